// KOVAFileStream.h: a script stream over one file of the virtual file layer, opened in one
// of six modes (APPEND, READ, READ_WRITE, READ_WRITE_AFFIRM, READ_WRITE_NEW, WRITE).
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/streams/KOVAStream.h>
#include <core/streams/USFileHandleStream.h>

class KOVAFileStream : public KOVAStream {
	USFileHandleStream mFile;

	static int _close(lua_State* L);
	static int _open(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAFileStream)

	KOVAFileStream();
	~KOVAFileStream() override;
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	void Close() override;
	/// Closes first. The file stream stays current even when the open fails, so the stream
	/// methods then handle nothing (length 0, cursor 4294967295).
	bool Open(const char* fileName, uint32_t mode);
};
