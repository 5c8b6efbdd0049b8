// KOVAStream.h: the common base of the script-visible streams (file, memory, data buffer,
// reader and writer filters, hash writer). Holds the engine stream that is open and gives
// scripts typed little-endian reads and writes, format-driven reads and writes, seeking and
// stream-to-stream copies. Never published itself: scripts meet only its subclasses.
#pragma once
#include <core/lua/KOVABinding.h>
#include <core/lua/KOVALuaObject.h>
#include <core/streams/USStreamBase.h>
#include <cstdint>
#include <vector>

class KOVAStream : public virtual KOVALuaObject {
public:
	/// The value kinds of the typed reads and writes and of format tokens.
	enum ValueKind : uint8_t {
		VALUE_S8,
		VALUE_S16,
		VALUE_S32,
		VALUE_U8,
		VALUE_U16,
		VALUE_U32,
		VALUE_FLOAT,
		VALUE_DOUBLE,
	};
	/// Most values one typed read or readFormat returns; larger counts are cut to this
	/// (Lua cannot take many more results from one call).
	static constexpr uint32_t MAX_VALUES = 4096;
	/// Bytes "read" takes from the stream at a time, so that it holds at most what came plus one block.
	static constexpr uint32_t READ_BLOCK_SIZE = 65536;

protected:
	USStreamBase* mStream = nullptr;  ///< what is open; null when nothing is

	/// Closes every stream attached to this one (filters reading from it, writers writing
	/// into it) while this one's engine stream still exists; writers flush into it.
	/// Subclasses call it first in their Close.
	void CloseDependents();

	static int PushTypedReads(lua_State* L, ValueKind kind);
	static int WriteTypedValues(lua_State* L, ValueKind kind);
	/// The "close" binding of every stream class (TYPE: the class whose method it is).
	template <typename TYPE>
	static int CloseBinding(lua_State* L) {
		KOVA_LUA_SETUP(TYPE, "U")
		self->Close();
		return 0;
	}

private:
	/// Streams attached to this one; each holds this object while attached.
	std::vector<KOVAStream*> mDependents;

	static int _flush(lua_State* L);
	static int _getCursor(lua_State* L);
	static int _getLength(lua_State* L);
	static int _read(lua_State* L);
	static int _read8(lua_State* L);
	static int _read16(lua_State* L);
	static int _read32(lua_State* L);
	static int _readDouble(lua_State* L);
	static int _readFloat(lua_State* L);
	static int _readFormat(lua_State* L);
	static int _readU8(lua_State* L);
	static int _readU16(lua_State* L);
	static int _readU32(lua_State* L);
	static int _seek(lua_State* L);
	static int _write(lua_State* L);
	static int _write8(lua_State* L);
	static int _write16(lua_State* L);
	static int _write32(lua_State* L);
	static int _writeDouble(lua_State* L);
	static int _writeFloat(lua_State* L);
	static int _writeFormat(lua_State* L);
	static int _writeStream(lua_State* L);
	static int _writeU8(lua_State* L);
	static int _writeU16(lua_State* L);
	static int _writeU32(lua_State* L);

public:
	KOVAStream();
	/// Closes whatever is still attached to this stream.
	~KOVAStream() override;
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// Each class closes what it opened (and everything attached to it); the base closes
	/// what is attached and forgets the stream.
	virtual void Close();

	/// The open engine stream, or null (textures and images read through it).
	USStreamBase* GetUSStream() const { return mStream; }
	/// Records a stream attached to this one (it must hold this object while attached and
	/// call RemoveDependent when it lets go); this one closes it before its own stream goes.
	void AddDependent(KOVAStream* dependent);
	void RemoveDependent(KOVAStream* dependent);

	/// Bytes in one value of the kind.
	static uint32_t KindWidth(ValueKind kind);
	/// Reads one value; pushes it, or nil when fewer bytes came. Returns the bytes read.
	static uint32_t ReadValue(USStreamBase& stream, ValueKind kind, KOVALuaState& state);
	/// Converts the Lua value at idx as the state's getter of that width does and writes it.
	/// Returns the bytes the stream accepted.
	static uint32_t WriteValue(USStreamBase& stream, ValueKind kind, KOVALuaState& state, int idx);
	/// Splits a format ("u8, s16, u32, f, d"; a bare width is signed) into value kinds.
	static std::vector<ValueKind> ParseFormat(const char* format);
};
