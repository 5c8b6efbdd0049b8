// KOVAVertexBuffer.cpp: reserving and writing vertex bytes, their bounds, binding them on
// the device, and the buffer's Lua methods.
#include <gfx/vertex/KOVAVertexBuffer.h>
#include <gfx/vertex/KOVAVertexFormat.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <core/log/KOVALogMgr.h>

namespace {

USBox ZeroBox() {
	USBox box;
	box.mMin.Init(0.0f, 0.0f, 0.0f);
	box.mMax.Init(0.0f, 0.0f, 0.0f);
	return box;
}

} // namespace

KOVAVertexBuffer::KOVAVertexBuffer() {
	RTTI_BEGIN(KOVAVertexBuffer)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
	mStream.SetBuffer(nullptr, 0, 0);
	mBounds = ZeroBox();
}

KOVAVertexBuffer::~KOVAVertexBuffer() {
	FreeBytes();
	SetFormat(nullptr);
}

void KOVAVertexBuffer::FreeBytes() {
	if (mBuffer.Data()) {
		if (KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>()) device->OnVertexDataReleased(mBuffer.Data());
	}
	mBuffer.Clear();
	mStream.SetBuffer(nullptr, 0, 0);
}

bool KOVAVertexBuffer::ApplyToDevice() {
	if (!mFormat || !mBuffer.Data()) return false;
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	if (!device) return false;
	device->SetVertexFormat(mFormat, mBuffer.Data());
	return true;
}

uint32_t KOVAVertexBuffer::GetVertexCount() {
	uint32_t stride = mFormat ? mFormat->GetVertexSize() : 0;
	return stride ? mStream.GetLength() / stride : 0;
}

bool KOVAVertexBuffer::HasVertices() { return mFormat && mStream.GetLength() > 0; }

bool KOVAVertexBuffer::Reserve(uint32_t count) {
	FreeBytes();
	if (count == 0) return true;
	if (count > MAX_RESERVE) {
		LogPrintf("KOVAVertexBuffer: a reserve of %u bytes was refused (at most %u)\n", count, MAX_RESERVE);
		return false;
	}
	mBuffer.Init(count);
	if (!mBuffer.Data()) return false;
	mStream.SetBuffer(mBuffer.Data(), mBuffer.Size(), 0);
	return true;
}

void KOVAVertexBuffer::Release() {
	FreeBytes();
	SetFormat(nullptr);
}

void KOVAVertexBuffer::Reset() {
	mStream.SetBuffer(mBuffer.Data(), mBuffer.Size(), 0);
}

void KOVAVertexBuffer::Bless() {
	mBounds = ZeroBox();
	if (mFormat) mFormat->ComputeBounds(mBuffer.Data(), mStream.GetLength(), mBounds);
}

void KOVAVertexBuffer::SetFormat(KOVAVertexFormat* format) {
	if (format == mFormat) return;
	KOVAVertexFormat* old = mFormat;
	RetainHeldObject(format);
	mFormat = format;
	ReleaseHeldObject(old);
}

//================================================================//
// --- Lua binding ---
//================================================================//

void KOVAVertexBuffer::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"bless", _bless},
		{"release", _release},
		{"reserve", _reserve},
		{"reserveVerts", _reserveVerts},
		{"reset", _reset},
		{"setFormat", _setFormat},
		{"writeColor32", _writeColor32},
		{"writeFloat", _writeFloat},
		{"writeInt16", _writeInt16},
		{"writeInt32", _writeInt32},
		{"writeInt8", _writeInt8},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: buffer:bless() -> nil   (bounds of the coordinates written)
int KOVAVertexBuffer::_bless(lua_State* L) {
	KOVA_LUA_SETUP(KOVAVertexBuffer, "U")
	self->Bless();
	return 0;
}

/// Lua: buffer:release() -> nil   (no bytes, no format)
int KOVAVertexBuffer::_release(lua_State* L) {
	KOVA_LUA_SETUP(KOVAVertexBuffer, "U")
	self->Release();
	return 0;
}

/// Lua: buffer:reserve([bytes = 0]) -> nil
int KOVAVertexBuffer::_reserve(lua_State* L) {
	KOVA_LUA_SETUP(KOVAVertexBuffer, "UN")
	self->Reserve(state.GetUInt(2, 0));
	return 0;
}

/// Lua: buffer:reserveVerts([count = 0]) -> nil   (count x the format's stride; needs a format)
int KOVAVertexBuffer::_reserveVerts(lua_State* L) {
	KOVA_LUA_SETUP(KOVAVertexBuffer, "UN")
	if (!self->mFormat) return 0;
	uint64_t bytes = (uint64_t)state.GetUInt(2, 0) * self->mFormat->GetVertexSize();
	self->Reserve(bytes > 0xffffffffull ? 0xffffffffu : (uint32_t)bytes);
	return 0;
}

/// Lua: buffer:reset() -> nil   (writing starts again at the first byte)
int KOVAVertexBuffer::_reset(lua_State* L) {
	KOVA_LUA_SETUP(KOVAVertexBuffer, "U")
	self->Reset();
	return 0;
}

/// Lua: buffer:setFormat([format]) -> nil   (nil, or an object of another class, drops it)
int KOVAVertexBuffer::_setFormat(lua_State* L) {
	KOVA_LUA_SETUP(KOVAVertexBuffer, "U")
	self->SetFormat(state.GetLuaObject<KOVAVertexFormat>(2, true));
	return 0;
}

/// Lua: buffer:writeColor32([r = 1, g = 1, b = 1, a = 1]) -> nil   (RGBA8, channels clamped)
int KOVAVertexBuffer::_writeColor32(lua_State* L) {
	KOVA_LUA_SETUP(KOVAVertexBuffer, "U")
	uint32_t color = state.GetPackedColorFromArgs(2, 1.0f, 1.0f, 1.0f, 1.0f);
	self->mStream.WriteBytes(&color, 4);
	return 0;
}

/// Lua: buffer:writeFloat(...) -> nil   (each argument as a 32-bit float; non-numbers write 0)
int KOVAVertexBuffer::_writeFloat(lua_State* L) {
	KOVA_LUA_SETUP(KOVAVertexBuffer, "U")
	int top = state.Top();
	for (int i = 2; i <= top; ++i) {
		float value = state.GetFloat(i, 0.0f);
		self->mStream.WriteBytes(&value, 4);
	}
	return 0;
}

/// Lua: buffer:writeInt8(...) -> nil   (the low byte of each)
int KOVAVertexBuffer::_writeInt8(lua_State* L) {
	KOVA_LUA_SETUP(KOVAVertexBuffer, "U")
	int top = state.Top();
	for (int i = 2; i <= top; ++i) {
		uint8_t value = (uint8_t)state.GetInt(i, 0);
		self->mStream.WriteBytes(&value, 1);
	}
	return 0;
}

/// Lua: buffer:writeInt16(...) -> nil   (the low two bytes of each, little-endian)
int KOVAVertexBuffer::_writeInt16(lua_State* L) {
	KOVA_LUA_SETUP(KOVAVertexBuffer, "U")
	int top = state.Top();
	for (int i = 2; i <= top; ++i) {
		uint32_t value = (uint32_t)state.GetInt(i, 0);
		uint8_t bytes[2] = {(uint8_t)value, (uint8_t)(value >> 8)};
		self->mStream.WriteBytes(bytes, 2);
	}
	return 0;
}

/// Lua: buffer:writeInt32(...) -> nil   (each as a 32-bit integer, little-endian)
int KOVAVertexBuffer::_writeInt32(lua_State* L) {
	KOVA_LUA_SETUP(KOVAVertexBuffer, "U")
	int top = state.Top();
	for (int i = 2; i <= top; ++i) {
		uint32_t value = (uint32_t)state.GetInt(i, 0);
		uint8_t bytes[4] = {(uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16), (uint8_t)(value >> 24)};
		self->mStream.WriteBytes(bytes, 4);
	}
	return 0;
}
