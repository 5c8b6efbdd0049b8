// KOVADataBufferStream.h: a fixed-size script stream over the bytes of a data buffer. While
// open it pins the buffer's bytes (other threads wait; the buffer's own changes are refused).
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/streams/KOVAStream.h>
#include <core/streams/USBlockStream.h>

class KOVADataBuffer;

class KOVADataBufferStream : public KOVAStream {
	USBlockStream mBlock;
	KOVADataBuffer* mBuffer = nullptr;  ///< held and pinned while open

	static int _close(lua_State* L);
	static int _open(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVADataBufferStream)

	KOVADataBufferStream();
	~KOVADataBufferStream() override;
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	void Close() override;
	/// Closes first, then holds and pins the buffer; reads see its bytes and writes overwrite
	/// them in place (the size never changes).
	bool Open(KOVADataBuffer* buffer);
};
