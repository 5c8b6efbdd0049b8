// KOVAVertexBuffer.cpp: reserving and writing vertex bytes, their bounds, binding them on
// the device, and the buffer's Lua methods.
#include <gfx/vertex/KOVAVertexBuffer.h>
#include <gfx/vertex/KOVAVertexFormat.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <core/log/KOVALogMgr.h>
#include <core/lua/KOVALuaCompiledCalls.h>
#include <core/registry/KOVAShortCuts.h>
#include <algorithm>
#include <cstring>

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
	for (Watcher* watcher : mWatchers) watcher->OnVertexBufferBlessed(*this);
}

void KOVAVertexBuffer::AddWatcher(Watcher* watcher) {
	if (watcher && std::find(mWatchers.begin(), mWatchers.end(), watcher) == mWatchers.end()) mWatchers.push_back(watcher);
}

void KOVAVertexBuffer::RemoveWatcher(Watcher* watcher) {
	mWatchers.erase(std::remove(mWatchers.begin(), mWatchers.end(), watcher), mWatchers.end());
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

/// Lua class: KOVAVertexBuffer
/// Area: Graphics
/// Vertex bytes in memory, written in order by the script and laid out by a vertex format; meshes draw from it.
/// A mesh drawn with the built-in KOVAShaderMgr.MESH_SHADER reads the position at attribute 1,
/// the UV at 2 and the colour at 3, so its format declares them there (as below); a colour at 2
/// is read as a UV and the mesh draws black.
/// Made by: KOVAVertexBuffer.new()
/// Example:
///     local format = KOVAVertexFormat.new()
///     format:declareCoord(1, KOVAVertexFormat.GL_FLOAT, 2)
///     format:declareUV(2, KOVAVertexFormat.GL_FLOAT, 2)
///     format:declareColor(3, KOVAVertexFormat.GL_UNSIGNED_BYTE)
///     local vbo = KOVAVertexBuffer.new()
///     vbo:setFormat(format)
///     vbo:reserveVerts(3)
///     vbo:writeFloat(-64, -64, 0, 1) -- x, y, then u, v
///     vbo:writeColor32(1, 0, 0)
///     vbo:writeFloat(64, -64, 1, 1)
///     vbo:writeColor32(0, 1, 0)
///     vbo:writeFloat(0, 64, 0.5, 0)
///     vbo:writeColor32(0, 0, 1)
///     vbo:bless()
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
	// A mesh written from a script makes these calls for every vertex of every frame.
	static const KOVACompiledMethod compiled[] = {
		{"writeFloat", "numbers", "int (*)(void *, int, double, double, double, double)",
		 reinterpret_cast<void*>(&CompiledWriteFloats), {0.0, 0.0, 0.0, 0.0}},
		{"writeColor32", "set4", "int (*)(void *, double, double, double, double)",
		 reinterpret_cast<void*>(&CompiledWriteColor32), {1.0, 1.0, 1.0, 1.0}},
	};
	KOVALuaCompiledCalls::Install(state, compiled);
}

/// Lua: buffer:bless() -> nil
/// Computes the buffer's bounds from the positions written since the last reset, for culling; call it after writing (with nothing written, or no format, the bounds are the zero box). The props showing a mesh of this buffer are culled and hit by the new bounds from then on.
int KOVAVertexBuffer::_bless(lua_State* L) {
	KOVA_LUA_SETUP(KOVAVertexBuffer, "U")
	self->Bless();
	return 0;
}

/// Lua: buffer:release() -> nil
/// Frees the bytes and drops the format.
int KOVAVertexBuffer::_release(lua_State* L) {
	KOVA_LUA_SETUP(KOVAVertexBuffer, "U")
	self->Release();
	return 0;
}

/// Lua: buffer:reserve(bytes: integer) -> nil
/// Makes room for a number of bytes (at most 256 MB; more logs a line) and starts writing at the first; the old bytes go.
/// Param: bytes: the room to make, in bytes, at most 256 MB
int KOVAVertexBuffer::_reserve(lua_State* L) {
	KOVA_LUA_SETUP(KOVAVertexBuffer, "UN")
	self->Reserve(state.GetUInt(2, 0));
	return 0;
}

/// Lua: buffer:reserveVerts(count: integer) -> nil
/// Makes room for count vertices of the format's size; nothing without a format.
/// Param: count: the number of vertices of the format's size to make room for
int KOVAVertexBuffer::_reserveVerts(lua_State* L) {
	KOVA_LUA_SETUP(KOVAVertexBuffer, "UN")
	if (!self->mFormat) return 0;
	uint64_t bytes = (uint64_t)state.GetUInt(2, 0) * self->mFormat->GetVertexSize();
	self->Reserve(bytes > 0xffffffffull ? 0xffffffffu : (uint32_t)bytes);
	return 0;
}

/// Lua: buffer:reset() -> nil
/// Starts writing again at the first byte, keeping the room reserved.
int KOVAVertexBuffer::_reset(lua_State* L) {
	KOVA_LUA_SETUP(KOVAVertexBuffer, "U")
	self->Reset();
	return 0;
}

/// Lua: buffer:setFormat([format: KOVAVertexFormat]) -> nil
/// Sets the vertex format; nil, or an object of another class, drops it.
/// Param: format: the format of the vertices written; nil or absent drops it
int KOVAVertexBuffer::_setFormat(lua_State* L) {
	KOVA_LUA_SETUP(KOVAVertexBuffer, "U")
	self->SetFormat(state.GetLuaObject<KOVAVertexFormat>(2, true));
	return 0;
}

/// Lua: buffer:writeColor32([r: number = 1], [g: number = 1], [b: number = 1], [a: number = 1]) -> nil
/// Writes a colour as four bytes (RGBA, each 0-1 component clamped and scaled to 255).
/// Param: r: the red component, 0 to 1 (clamped); absent means 1
/// Param: g: the green component, 0 to 1 (clamped); absent means 1
/// Param: b: the blue component, 0 to 1 (clamped); absent means 1
/// Param: a: the alpha component, 0 to 1 (clamped); absent means 1
int KOVAVertexBuffer::_writeColor32(lua_State* L) {
	KOVA_LUA_SETUP_ROW(KOVAVertexBuffer)
	// Short cut: the components read from the stack's row (an absent one is 1), and with the
	// room for it the colour goes straight into the bytes.
	if (KOVAShortCuts::On()) {
		uint32_t color;
		if (row) {
			float rgba[4];
			for (int i = 0; i < 4; ++i) rgba[i] = i + 1 < top ? KOVALuaArgs::GetFloat(row[i + 1], 1.0f) : 1.0f;
			color = KOVALuaState::PackColor(rgba[0], rgba[1], rgba[2], rgba[3]);
		} else {
			color = state.GetPackedColorFromArgs(2, 1.0f, 1.0f, 1.0f, 1.0f);
		}
		if (uint8_t* at = self->mStream.ClaimBytes(4)) {
			memcpy(at, &color, 4);
		} else {
			self->mStream.WriteBytes(&color, 4);
		}
		return 0;
	}
	uint32_t color = state.GetPackedColorFromArgs(2, 1.0f, 1.0f, 1.0f, 1.0f);
	self->mStream.WriteBytes(&color, 4);
	return 0;
}

/// Lua: buffer:writeFloat(...: number) -> nil
/// Writes each argument as a 32-bit float (a non-number writes 0). Writes past the room reserved are dropped.
/// Param: ...: the values to write, four bytes each
int KOVAVertexBuffer::_writeFloat(lua_State* L) {
	KOVA_LUA_SETUP_ROW(KOVAVertexBuffer)
	// Short cut: when there is room for every value, the room is claimed once and the values
	// go straight into the bytes, read from the stack's row where its layout is known (a mesh
	// written from a script makes this call for every vertex of every frame).
	if (KOVAShortCuts::On() && top >= 2) {
		if (uint8_t* at = self->mStream.ClaimBytes((uint32_t)(top - 1) * 4u)) {
			if (row) {
				for (int i = 1; i < top; ++i, at += 4) {
					float value = KOVALuaArgs::GetFloat(row[i], 0.0f);
					memcpy(at, &value, 4);
				}
				return 0;
			}
			for (int i = 2; i <= top; ++i, at += 4) {
				float value = state.GetFloat(i, 0.0f);
				memcpy(at, &value, 4);
			}
			return 0;
		}
	}
	for (int i = 2; i <= top; ++i) {
		float value = state.GetFloat(i, 0.0f);
		self->mStream.WriteBytes(&value, 4);
	}
	return 0;
}

// The compiled calls: the short cuts of writeFloat and writeColor32 above, with the numbers
// the Lua side read as they read them.

int KOVAVertexBuffer::CompiledWriteFloats(void* block, int count, double a, double b, double c, double d) {
	KOVAVertexBuffer* self = KOVALuaCompiledCalls::Self<KOVAVertexBuffer>(block);
	if (!self || count < 1 || count > 4) return 1;
	uint8_t* at = self->mStream.ClaimBytes((uint32_t)count * 4u);
	if (!at) return 1;
	const float values[4] = {(float)a, (float)b, (float)c, (float)d};
	memcpy(at, values, (size_t)count * 4u);
	return 0;
}

int KOVAVertexBuffer::CompiledWriteColor32(void* block, double r, double g, double b, double a) {
	KOVAVertexBuffer* self = KOVALuaCompiledCalls::Self<KOVAVertexBuffer>(block);
	if (!self) return 1;
	uint8_t* at = self->mStream.ClaimBytes(4);
	if (!at) return 1;
	const uint32_t color = KOVALuaState::PackColor((float)r, (float)g, (float)b, (float)a);
	memcpy(at, &color, 4);
	return 0;
}

/// Lua: buffer:writeInt8(...: integer) -> nil
/// Writes the low byte of each argument.
/// Param: ...: the values to write, one byte each (the low byte)
int KOVAVertexBuffer::_writeInt8(lua_State* L) {
	KOVA_LUA_SETUP(KOVAVertexBuffer, "U")
	int top = state.Top();
	for (int i = 2; i <= top; ++i) {
		uint8_t value = (uint8_t)state.GetInt(i, 0);
		self->mStream.WriteBytes(&value, 1);
	}
	return 0;
}

/// Lua: buffer:writeInt16(...: integer) -> nil
/// Writes the low two bytes of each argument, little-endian.
/// Param: ...: the values to write, two bytes each (the low two)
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

/// Lua: buffer:writeInt32(...: integer) -> nil
/// Writes each argument as a 32-bit integer, little-endian.
/// Param: ...: the values to write, four bytes each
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
