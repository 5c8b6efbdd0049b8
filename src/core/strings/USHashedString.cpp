// USHashedString.cpp: the process-wide name table.
#include <core/strings/USHashedString.h>
#include <core/files/heap.h>
#include <cstring>
#include <map>

namespace {

// Entries live for the whole process (hashed strings are copied freely into long-lived
// objects), so the table is never torn down either.
std::map<uint32_t, USHashedString::Entry*>& Table() {
	static auto* table = new std::map<uint32_t, USHashedString::Entry*>();
	return *table;
}

} // namespace

uint32_t USHashedString::HashText(const char* bytes, size_t length) {
	if (!bytes || length == 0) return 0;
	uint32_t h = 2166136261u;
	for (size_t i = 0; i < length; ++i) {
		h ^= (uint32_t)(int32_t)(int8_t)bytes[i];
		h *= 16777619u;
	}
	h += h << 13;
	h ^= h >> 7;
	h += h << 3;
	h ^= h >> 17;
	h += h << 5;
	return h;
}

const USHashedString::Entry* USHashedString::AffirmEntry(const char* name) {
	size_t length = name ? strlen(name) : 0;
	uint32_t hash = HashText(name, length);
	auto& table = Table();
	auto it = table.find(hash);
	if (it != table.end()) return it->second;
	Entry* entry = (Entry*)heap_malloc(sizeof(Entry));
	entry->mText = (char*)heap_malloc(length + 1);
	if (length) memcpy(entry->mText, name, length);
	entry->mText[length] = 0;
	entry->mHash = hash;
	table[hash] = entry;
	return entry;
}

USHashedString::USHashedString() : mEntry(AffirmEntry(nullptr)) {}

USHashedString::USHashedString(const char* name) : mEntry(AffirmEntry(name)) {}
