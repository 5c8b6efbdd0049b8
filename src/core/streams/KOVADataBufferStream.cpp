// KOVADataBufferStream.cpp: the data-buffer stream class and its Lua binding.
#include <core/streams/KOVADataBufferStream.h>
#include <core/data/KOVADataBuffer.h>
#include <core/lua/KOVABinding.h>

KOVADataBufferStream::KOVADataBufferStream() {
	RTTI_BEGIN(KOVADataBufferStream)
		RTTI_EXTEND(KOVAStream)
	RTTI_END
}

KOVADataBufferStream::~KOVADataBufferStream() {
	KOVADataBufferStream::Close();
}

void KOVADataBufferStream::Close() {
	KOVAStream::Close();
	mBlock.SetBuffer(nullptr, 0, 0);
	if (KOVADataBuffer* buffer = mBuffer) {
		mBuffer = nullptr;
		buffer->UnlockBytes();
		ReleaseHeldObject(buffer);
	}
}

bool KOVADataBufferStream::Open(KOVADataBuffer* buffer) {
	Close();
	if (!buffer) return false;
	RetainHeldObject(buffer);
	mBuffer = buffer;
	void* bytes = nullptr;
	size_t size = 0;
	buffer->LockBytes(&bytes, &size);
	mBlock.SetBuffer(bytes, (uint32_t)size, (uint32_t)size);
	mStream = &mBlock;
	return true;
}

/// Lua class: KOVADataBufferStream : KOVAStream
/// Area: Core
/// A stream over the bytes of a KOVADataBuffer, which it holds (and keeps from being
/// changed otherwise) while open.
/// Made by: KOVADataBufferStream.new(), then stream:open(buffer)
void KOVADataBufferStream::FillClassTable(KOVALuaState& state) {
	KOVAStream::FillClassTable(state);
}

void KOVADataBufferStream::FillMethodTable(KOVALuaState& state) {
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
/// Closes the stream and lets go of the buffer.
int KOVADataBufferStream::_close(lua_State* L) {
	return CloseBinding<KOVADataBufferStream>(L);
}

/// Lua: stream:open(dataBuffer: KOVADataBuffer) -> ok: boolean?
/// Opens the stream on the buffer's bytes, the cursor at the start; nothing when the
/// argument is not a data buffer.
/// Param: dataBuffer: the buffer whose bytes are read and written
/// Return: ok: true when the stream opened; nothing when the argument is not a data buffer
int KOVADataBufferStream::_open(lua_State* L) {
	KOVA_LUA_SETUP(KOVADataBufferStream, "UU")
	self->Close();
	KOVADataBuffer* buffer = state.GetLuaObject<KOVADataBuffer>(2, true);
	if (!buffer) return 0;
	state.PushBool(self->Open(buffer));
	return 1;
}
