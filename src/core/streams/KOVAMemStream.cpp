// KOVAMemStream.cpp: the memory stream class and its Lua binding.
#include <core/streams/KOVAMemStream.h>
#include <core/lua/KOVABinding.h>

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
	if (chunkSize > USChunkedStream::MAX_CHUNK_SIZE) {
		LogPrintf("KOVAMemStream: chunk size %u refused (at most %u); using %u\n", chunkSize,
		          USChunkedStream::MAX_CHUNK_SIZE, USChunkedStream::DEFAULT_CHUNK_SIZE);
	}
	mMemory.Reset(chunkSize);
	if (!mMemory.Reserve(reserve)) {
		LogPrintf("KOVAMemStream: reserve of %u bytes refused (at most %u); nothing reserved\n", reserve,
		          USChunkedStream::MAX_RESERVE);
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

/// Lua class: KOVAMemStream : KOVAStream
/// Area: Core
/// A stream in memory that grows in chunks as it is written; getString returns its bytes.
/// Made by: KOVAMemStream.new(), then stream:open()
/// Constant: DEFAULT_CHUNK_SIZE: the chunk size open uses by default, in bytes
/// Example:
///     local stream = KOVAMemStream.new()
///     stream:open()
///     stream:writeU32(42)
///     stream:seek(0)
///     print(stream:readU32())   --> 42  4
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

/// Lua: stream:close() -> nil
/// Closes the stream and frees its memory.
int KOVAMemStream::_close(lua_State* L) {
	return CloseBinding<KOVAMemStream>(L);
}

/// Lua: stream:getString() -> bytes: string?
/// All the stream's bytes as a string, whatever the cursor; nothing when it is empty.
/// Return: bytes: all the stream's bytes; nothing when it is empty
int KOVAMemStream::_getString(lua_State* L) {
	KOVA_LUA_SETUP(KOVAMemStream, "U")
	STLString text = self->GetString();
	if (text.empty()) return 0;
	state.PushString(text);
	return 1;
}

/// Lua: stream:open([reserve: integer = 0, chunkSize: integer = DEFAULT_CHUNK_SIZE]) -> ok: boolean
/// Opens an empty stream (closing the old content), reserving bytes up front; a negative or
/// too large size is refused with a log line and the default used.
/// Param: reserve: the bytes to reserve up front, 0 to 256 MB; absent means 0
/// Param: chunkSize: the bytes of each chunk of memory, 1 to 16 MB; absent means DEFAULT_CHUNK_SIZE (2,048)
/// Return: ok: true when the stream opened, false for a chunk size of 0
int KOVAMemStream::_open(lua_State* L) {
	KOVA_LUA_SETUP(KOVAMemStream, "U")
	// Sizes are read as numbers first: a negative or enormous size must not wrap into a
	// plausible one.
	double reserve = state.GetDouble(2, 0.0);
	double chunkSize = state.GetDouble(3, (double)USChunkedStream::DEFAULT_CHUNK_SIZE);
	if (!(reserve >= 0.0 && reserve <= (double)USChunkedStream::MAX_RESERVE)) {
		LogPrintf("KOVAMemStream: reserve of %g bytes refused (at most %u); nothing reserved\n", reserve,
		          USChunkedStream::MAX_RESERVE);
		reserve = 0.0;
	}
	if (!(chunkSize >= 0.0 && chunkSize <= (double)USChunkedStream::MAX_CHUNK_SIZE)) {
		LogPrintf("KOVAMemStream: chunk size %g refused (at most %u); using %u\n", chunkSize,
		          USChunkedStream::MAX_CHUNK_SIZE, USChunkedStream::DEFAULT_CHUNK_SIZE);
		chunkSize = (double)USChunkedStream::DEFAULT_CHUNK_SIZE;
	}
	state.PushBool(self->Open((uint32_t)reserve, (uint32_t)chunkSize));
	return 1;
}
