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
int KOVAFileStream::_close(lua_State* L) {
	return CloseBinding<KOVAFileStream>(L);
}

/// Lua: stream:open(fileName [, mode = READ]) -> boolean
int KOVAFileStream::_open(lua_State* L) {
	KOVA_LUA_SETUP(KOVAFileStream, "US")
	state.PushBool(self->Open(state.GetString(2, ""), state.GetUInt(3, USFileHandleStream::READ)));
	return 1;
}
