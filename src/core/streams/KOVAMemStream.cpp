// KOVAMemStream.cpp: the memory stream class and its Lua binding.
#include <core/streams/KOVAMemStream.h>
#include <core/log/KOVALogMgr.h>

KOVAMemStream::KOVAMemStream() {
	RTTI_BEGIN(KOVAMemStream)
		RTTI_EXTEND(KOVAStream)
	RTTI_END
}

KOVAMemStream::~KOVAMemStream() {
	KOVAMemStream::Close();
}

void KOVAMemStream::Close() {
	CloseDependents();
	mStream = nullptr;
	mMemory.Clear();
}

bool KOVAMemStream::Open(uint32_t reserve, uint32_t chunkSize) {
	Close();
	if (chunkSize == 0) return false;
	mMemory.Reset(chunkSize);
	if (!mMemory.Reserve(reserve)) {
		// A reserve or chunk size the heap cannot give: the stream stays closed.
		mMemory.Clear();
		return false;
	}
	mStream = &mMemory;
	return true;
}

STLString KOVAMemStream::GetString() {
	STLString text;
	uint32_t length = mMemory.GetLength();
	if (length == 0) return text;
	uint32_t cursor = mMemory.GetCursor();
	text.resize(length);
	mMemory.SetCursor(0);
	uint32_t n = mMemory.ReadBytes(&text[0], length);
	text.resize(n);
	mMemory.SetCursor(cursor);
	return text;
}

void KOVAMemStream::FillClassTable(KOVALuaState& state) {
	KOVAStream::FillClassTable(state);
	state.SetField(-1, "DEFAULT_CHUNK_SIZE", (size_t)USChunkedStream::DEFAULT_CHUNK_SIZE);
}

void KOVAMemStream::FillMethodTable(KOVALuaState& state) {
	KOVAStream::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"close", _close},
		{"getString", _getString},
		{"open", _open},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua: stream:close() -> nil   (frees the memory)
int KOVAMemStream::_close(lua_State* L) {
	return CloseBinding<KOVAMemStream>(L);
}

/// Lua: stream:getString() -> all the bytes as a string, or nothing when empty
int KOVAMemStream::_getString(lua_State* L) {
	KOVA_LUA_SETUP(KOVAMemStream, "U")
	STLString text = self->GetString();
	if (text.empty()) return 0;
	state.PushString(text);
	return 1;
}

/// Lua: stream:open([reserve = 0, chunkSize = DEFAULT_CHUNK_SIZE]) -> boolean
int KOVAMemStream::_open(lua_State* L) {
	KOVA_LUA_SETUP(KOVAMemStream, "U")
	uint32_t reserve = state.GetUInt(2, 0);
	uint32_t chunkSize = state.GetUInt(3, USChunkedStream::DEFAULT_CHUNK_SIZE);
	state.PushBool(self->Open(reserve, chunkSize));
	return 1;
}
