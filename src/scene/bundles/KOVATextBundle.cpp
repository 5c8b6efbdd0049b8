// KOVATextBundle.cpp: catalogue loading with validation, the hash-table lookup and the Lua
// methods.
#include <scene/bundles/KOVATextBundle.h>
#include <core/data/KOVADataBuffer.h>
#include <core/lua/KOVABinding.h>
#include <cstring>

namespace {

uint32_t Swap32(uint32_t v) {
	return (v >> 24) | ((v >> 8) & 0x0000FF00) | ((v << 8) & 0x00FF0000) | (v << 24);
}

} // namespace

KOVATextBundle::KOVATextBundle() {
	RTTI_BEGIN(KOVATextBundle)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVATextBundle::~KOVATextBundle() {}

void KOVATextBundle::Reset() {
	std::vector<uint8_t>().swap(mData);
	mReversed = false;
	mNumStrings = 0;
	mKeysOffset = 0;
	mTranslationsOffset = 0;
	mHashSize = 0;
	mHashOffset = 0;
}

uint32_t KOVATextBundle::Word(size_t offset) const {
	uint32_t v;
	std::memcpy(&v, mData.data() + offset, sizeof(v));
	return mReversed ? Swap32(v) : v;
}

const char* KOVATextBundle::StringAt(uint32_t tableOffset, uint32_t index) const {
	uint32_t offset = Word((size_t)tableOffset + (size_t)index * 8 + 4);
	return reinterpret_cast<const char*>(mData.data() + offset);
}

bool KOVATextBundle::Validate() const {
	const uint64_t size = mData.size();
	// A hash table of 1 or 2 slots would make the probe step divide by 0 or loop on itself.
	if (mHashSize < 3) return false;
	const uint64_t tableBytes = (uint64_t)mNumStrings * 8;
	if (mKeysOffset + tableBytes > size) return false;
	if (mTranslationsOffset + tableBytes > size) return false;
	if (mHashOffset + (uint64_t)mHashSize * 4 > size) return false;
	for (uint32_t table : {mKeysOffset, mTranslationsOffset}) {
		for (uint32_t i = 0; i < mNumStrings; ++i) {
			uint64_t length = Word((size_t)table + (size_t)i * 8);
			uint64_t offset = Word((size_t)table + (size_t)i * 8 + 4);
			// The terminating zero, at offset + length, must lie inside the data.
			if (offset + length >= size || mData[offset + length] != 0) return false;
		}
	}
	for (uint32_t slot = 0; slot < mHashSize; ++slot) {
		if (Word((size_t)mHashOffset + (size_t)slot * 4) > mNumStrings) return false;
	}
	return true;
}

bool KOVATextBundle::LoadFromBytes(const void* bytes, size_t size) {
	Reset();
	if (!bytes || size < HEADER_SIZE) return false;
	mData.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);

	uint32_t magic;
	std::memcpy(&magic, mData.data(), sizeof(magic));
	if (magic == MAGIC_REVERSED) {
		mReversed = true;
	} else if (magic != MAGIC) {
		Reset();
		return false;
	}
	mNumStrings = Word(8);
	mKeysOffset = Word(12);
	mTranslationsOffset = Word(16);
	mHashSize = Word(20);
	mHashOffset = Word(24);
	if (!Validate()) {
		Reset();
		return false;
	}
	return true;
}

bool KOVATextBundle::LoadFromBuffer(KOVADataBuffer& buffer) {
	Reset();
	void* bytes = nullptr;
	size_t size = 0;
	buffer.LockBytes(&bytes, &size);
	bool ok = size > 0 && LoadFromBytes(bytes, size);
	buffer.UnlockBytes();
	return ok;
}

bool KOVATextBundle::LoadFromFile(const char* path) {
	Reset();
	if (!path) return false;
	KOVADataBuffer buffer;
	if (!buffer.LoadFile(path)) return false;
	return LoadFromBuffer(buffer);
}

uint32_t KOVATextBundle::Hash(const char* key) {
	uint32_t h = 0;
	for (const unsigned char* c = reinterpret_cast<const unsigned char*>(key); *c; ++c) {
		h = (h << 4) + *c;
		uint32_t g = h & 0xF0000000;
		if (g) {
			h ^= g >> 24;
			h ^= g;
		}
	}
	return h;
}

int64_t KOVATextBundle::FindEntry(const char* key) const {
	if (!key || mData.empty()) return -1;
	uint32_t h = Hash(key);
	const uint32_t size = mHashSize;
	const uint32_t first = h % size;
	const uint32_t step = 1 + (h % (size - 2));
	uint32_t slot = first;
	// Every probe moves on; at most one visit per slot even when step and size share a factor.
	for (uint32_t probes = 0; probes < size; ++probes) {
		uint32_t word = Word((size_t)mHashOffset + (size_t)slot * 4);
		if (word == 0) return -1;
		uint32_t index = word - 1;
		if (std::strcmp(StringAt(mKeysOffset, index), key) == 0) return index;
		slot = (uint32_t)(((uint64_t)slot + step) % size);
		if (slot == first) return -1;
	}
	return -1;
}

const char* KOVATextBundle::Lookup(const char* key, bool* found) const {
	int64_t index = FindEntry(key);
	if (found) *found = index >= 0;
	if (index < 0) return key;
	return StringAt(mTranslationsOffset, (uint32_t)index);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVATextBundle
/// Area: Text
/// A compiled message catalogue (a .mo file) for translating a game's strings: load one per language and look keys up.
/// Made by: KOVATextBundle.new()
/// Example:
///     local fr = KOVATextBundle.new()
///     if fr:load("lang/fr.mo") then
///         box:setString((fr:lookup("Start game")))
///     end
void KOVATextBundle::FillClassTable(KOVALuaState& state) {}

void KOVATextBundle::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"load", _load},
		{"lookup", _lookup},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: bundle:load(source: KOVADataBuffer|string) -> ok: boolean
/// Replaces the catalogue with a copy of a data buffer's bytes or of a file; false, loading nothing, for a catalogue that is short, of another kind or broken, or for any other argument.
/// Param: source: a data buffer holding the catalogue, or a catalogue file's path
/// Return: ok: true when the catalogue was loaded
int KOVATextBundle::_load(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBundle, "U")
	bool ok = false;
	if (KOVADataBuffer* buffer = state.GetLuaObject<KOVADataBuffer>(2, false)) {
		ok = self->LoadFromBuffer(*buffer);
	} else if (state.HasType(2, LUA_TSTRING)) {
		ok = self->LoadFromFile(state.GetString(2, ""));
	}
	state.PushBool(ok);
	return 1;
}

/// Lua: bundle:lookup(key: string) -> text: string, found: boolean
/// Returns the translation of key and true, or key itself and false when the catalogue has none.
/// Param: key: the text to translate
/// Return: text: the translation; key itself when there is none
/// Return: found: true when the catalogue has a translation
int KOVATextBundle::_lookup(lua_State* L) {
	KOVA_LUA_SETUP(KOVATextBundle, "US")
	const char* key = state.GetString(2, nullptr);
	if (!key) return 0;
	bool found = false;
	const char* text = self->Lookup(key, &found);
	state.PushString(text);
	state.PushBool(found);
	return 2;
}
