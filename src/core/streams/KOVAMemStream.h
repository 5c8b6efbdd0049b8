// KOVAMemStream.h: a script stream over a growable chunked memory stream.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/streams/KOVAStream.h>
#include <core/streams/USChunkedStream.h>

class KOVAMemStream : public KOVAStream {
	USChunkedStream mMemory;

	static int _close(lua_State* L);
	static int _getString(lua_State* L);
	static int _open(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAMemStream)

	KOVAMemStream();
	~KOVAMemStream() override;
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	void Close() override;
	/// Frees the memory; a chunk size of 0 fails and leaves nothing open.
	bool Open(uint32_t reserve, uint32_t chunkSize);
	/// All bytes from the start; the cursor is left where it was.
	STLString GetString();
};
