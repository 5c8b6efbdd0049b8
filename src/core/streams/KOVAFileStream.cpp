// KOVAFileStream.cpp: the file stream class and its Lua binding.
#include <core/streams/KOVAFileStream.h>
#include <core/lua/KOVABinding.h>

KOVAFileStream::KOVAFileStream() {
	RTTI_BEGIN(KOVAFileStream)
		RTTI_EXTEND(KOVAStream)
	RTTI_END
}

KOVAFileStream::~KOVAFileStream() {
	KOVAFileStream::Close();
}

void KOVAFileStream::Close() {
	KOVAStream::Close();
	mFile.Close();
}

bool KOVAFileStream::Open(const char* fileName, uint32_t mode) {
	Close();
	bool ok = mFile.Open(fileName, mode);
	mStream = &mFile;
	return ok;
}

/// Lua class: KOVAFileStream : KOVAStream
/// Area: Core
/// A stream on a file (through the engine's file layer, so mounted zip folders read too).
/// Made by: KOVAFileStream.new(), then stream:open(fileName, mode)
/// Constants: READ, WRITE, APPEND, READ_WRITE, READ_WRITE_AFFIRM, READ_WRITE_NEW: open modes: read only; write into an existing file without emptying it (fails on a missing one); write at the end; read and write an existing file; the same, made when missing; the same, emptied first
void KOVAFileStream::FillClassTable(KOVALuaState& state) {
	KOVAStream::FillClassTable(state);
	state.SetField(-1, "APPEND", (uint32_t)USFileHandleStream::APPEND);
	state.SetField(-1, "READ", (uint32_t)USFileHandleStream::READ);
	state.SetField(-1, "READ_WRITE", (uint32_t)USFileHandleStream::READ_WRITE);
	state.SetField(-1, "READ_WRITE_AFFIRM", (uint32_t)USFileHandleStream::READ_WRITE_AFFIRM);
	state.SetField(-1, "READ_WRITE_NEW", (uint32_t)USFileHandleStream::READ_WRITE_NEW);
	state.SetField(-1, "WRITE", (uint32_t)USFileHandleStream::WRITE);
}

void KOVAFileStream::FillMethodTable(KOVALuaState& state) {
	KOVAStream::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"close", _close},
		{"open", _open},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua: stream:close() -> nil
/// Closes the file (writing out what is buffered).
int KOVAFileStream::_close(lua_State* L) {
	return CloseBinding<KOVAFileStream>(L);
}

/// Lua: stream:open(fileName: string, [mode: integer = READ]) -> ok: boolean
/// Opens the file in one of the open modes; false when it cannot be opened.
/// Param: fileName: the path of the file to open
/// Param: mode: READ, WRITE, APPEND, READ_WRITE, READ_WRITE_AFFIRM or READ_WRITE_NEW; absent means READ
/// Return: ok: true when the file was opened, false otherwise
int KOVAFileStream::_open(lua_State* L) {
	KOVA_LUA_SETUP(KOVAFileStream, "US")
	state.PushBool(self->Open(state.GetString(2, ""), state.GetUInt(3, USFileHandleStream::READ)));
	return 1;
}
