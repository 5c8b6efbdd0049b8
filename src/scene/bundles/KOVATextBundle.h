// KOVATextBundle.h: translated strings for scripts from one compiled gettext message
// catalogue (a .mo file, in either byte order), found through the catalogue's own hash
// table. A key without a translation comes back unchanged.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <cstddef>
#include <cstdint>
#include <vector>

class KOVADataBuffer;

class KOVATextBundle : public virtual KOVALuaObject {
	std::vector<uint8_t> mData;   ///< a private copy of the whole catalogue; empty when none
	bool mReversed = false;       ///< the catalogue's words are in the other byte order
	uint32_t mNumStrings = 0;
	uint32_t mKeysOffset = 0;
	uint32_t mTranslationsOffset = 0;
	uint32_t mHashSize = 0;
	uint32_t mHashOffset = 0;

	/// The 32-bit word at a byte offset (inside the data: the caller checked it).
	uint32_t Word(size_t offset) const;
	/// The zero-terminated string of pair index in the table at tableOffset.
	const char* StringAt(uint32_t tableOffset, uint32_t index) const;
	/// Every bound the lookups rely on; false when any is broken.
	bool Validate() const;
	void Reset();

	static int _load(lua_State* L);
	static int _lookup(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVATextBundle)

	static constexpr uint32_t MAGIC = 0x950412DE;
	static constexpr uint32_t MAGIC_REVERSED = 0xDE120495;
	static constexpr size_t HEADER_SIZE = 28;  ///< seven words: magic, revision, then the five read

	KOVATextBundle();
	~KOVATextBundle() override;

	/// Replaces the catalogue by a copy of the bytes. A catalogue that is short, has another
	/// magic number, a hash table of fewer than 3 slots, or any table, string or hash entry
	/// outside the data, is rejected: the bundle is left empty and the result is false.
	bool LoadFromBytes(const void* bytes, size_t size);
	/// The buffer's bytes (read under its lock); an empty buffer is rejected.
	bool LoadFromBuffer(KOVADataBuffer& buffer);
	/// The whole file; false when it cannot be read or is rejected.
	bool LoadFromFile(const char* path);
	bool IsLoaded() const { return !mData.empty(); }

	/// The pair index of the key, or -1.
	int64_t FindEntry(const char* key) const;
	/// The translation of the key, or the key itself; found tells which.
	const char* Lookup(const char* key, bool* found = nullptr) const;

	/// The gettext string hash.
	static uint32_t Hash(const char* key);

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
