// USHashedString.h: an interned name with a 32-bit hash. Entries live for the process;
// two names with the same hash share the entry made for the first of them.
#pragma once
#include <cstddef>
#include <cstdint>

class USHashedString {
public:
	struct Entry {
		char* mText;
		uint32_t mHash;
	};

private:
	const Entry* mEntry;
	static const Entry* AffirmEntry(const char* name);

public:
	USHashedString();
	USHashedString(const char* name);

	const char* GetText() const { return mEntry->mText; }
	uint32_t GetHash() const { return mEntry->mHash; }
	bool operator==(const USHashedString& other) const { return mEntry == other.mEntry; }
	bool operator!=(const USHashedString& other) const { return mEntry != other.mEntry; }

	/// FNV-1a over the bytes (taken as signed), then a final mix; 0 for a null or empty name.
	static uint32_t HashText(const char* bytes, size_t length);
};
