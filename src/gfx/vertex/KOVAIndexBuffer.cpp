// KOVAIndexBuffer.cpp: the index buffer's upload, deletion and Lua methods.
#include <gfx/vertex/KOVAIndexBuffer.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/device/KOVAGLBackend.h>
#include <core/lua/KOVABinding.h>
#include <cmath>

KOVAIndexBuffer::KOVAIndexBuffer() {
	RTTI_BEGIN(KOVAIndexBuffer)
		RTTI_EXTEND(KOVAGfxResource)
	RTTI_END
}

KOVAIndexBuffer::~KOVAIndexBuffer() { Destroy(); }

void KOVAIndexBuffer::UseOnDevice() {
	if (mGLBufferID) KOVAGLBackend::Get().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, mGLBufferID);
}

void KOVAIndexBuffer::UnbindElementArray() { KOVAGLBackend::Get().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0); }

void KOVAIndexBuffer::DropData() { mIndices.Clear(); }

void KOVAIndexBuffer::CreateGpuObject() {
	if (!mIndices.Size()) return;
	KOVAGLBackend& gl = KOVAGLBackend::Get();
	GLuint name = 0;
	gl.GenBuffers(1, &name);
	if (!name) return;
	gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
	gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)mIndices.Size() * 2, mIndices.Data(), mHint);
	// Left bound, it would turn the vertex batch's index array (client memory) into an
	// offset into this buffer: only a mesh's draw binds it, and unbinds it after.
	UnbindElementArray();
	mGLBufferID = name;
	mUploadedCount = mIndices.Size();
	mUploadedMax = 0;
	for (uint32_t i = 0; i < mIndices.Size(); ++i) {
		if (mIndices[i] > mUploadedMax) mUploadedMax = mIndices[i];
	}
}

void KOVAIndexBuffer::DeleteGpuObject() {
	if (!mGLBufferID) return;
	if (KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>()) {
		device->PushDeleter(KOVAGfxDeleter::DELETE_BUFFER, mGLBufferID);
	}
	mGLBufferID = 0;
	mUploadedCount = mUploadedMax = 0;
}

void KOVAIndexBuffer::ForgetGpuObject() {
	mGLBufferID = 0;
	mUploadedCount = mUploadedMax = 0;
}

bool KOVAIndexBuffer::Reserve(uint32_t count) {
	Destroy();
	if (count > MAX_RESERVE) return false;
	mIndices.Init(count);
	// Zeroed: vertex 0 is always a valid index, whatever a script leaves unset.
	for (uint32_t i = 0; i < mIndices.Size(); ++i) mIndices[i] = 0;
	Reload();
	return true;
}

bool KOVAIndexBuffer::SetIndex(uint32_t slot, uint16_t vertex) {
	if (slot >= mIndices.Size()) return false;
	mIndices[slot] = vertex;
	return true;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAIndexBuffer
/// Area: Graphics
/// A list of 16-bit vertex indices a mesh draws its primitives through; uploaded to the GPU at the next draw.
/// Made by: KOVAIndexBuffer.new()
void KOVAIndexBuffer::FillMethodTable(KOVALuaState& state) {
	// The resource's own methods are left out.
	luaL_Reg regTable[] = {
		{"release", _release},
		{"reserve", _reserve},
		{"setIndex", _setIndex},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: buffer:release() -> nil
/// Frees the indices and the GPU buffer.
int KOVAIndexBuffer::_release(lua_State* L) {
	KOVA_LUA_SETUP(KOVAIndexBuffer, "U")
	self->Destroy();
	return 0;
}

/// Lua: buffer:reserve(count: integer) -> nil
/// Makes count indices, each pointing at vertex 1; the old ones go. A count outside 0 to 16,777,216 logs a line and changes nothing: read as an unsigned number, -1 would ask for 4,294,967,295 indices, 8 GB the game would end on.
/// Param: count: the number of indices to make, from 0 to 16,777,216
int KOVAIndexBuffer::_reserve(lua_State* L) {
	KOVA_LUA_SETUP(KOVAIndexBuffer, "UN")
	double count = std::trunc(state.GetDouble(2, 0.0));
	if (!(count >= 0.0 && count <= (double)MAX_RESERVE)) {
		LogPrintf("KOVAIndexBuffer.reserve: a reserve of %g indices was refused (0 to %u)\n", count, MAX_RESERVE);
		return 0;
	}
	self->Reserve((uint32_t)count);
	return 0;
}

/// Lua: buffer:setIndex(index: integer, vertex: integer) -> nil
/// Sets index number index (from 1) to a vertex (from 1, up to 65,536); an index outside the reserved ones is ignored.
/// Param: index: the position in the buffer, from 1 to the count reserved
/// Param: vertex: the vertex it points at, from 1 to 65,536
int KOVAIndexBuffer::_setIndex(lua_State* L) {
	KOVA_LUA_SETUP(KOVAIndexBuffer, "UNN")
	self->SetIndex(state.GetUInt(2, 1) - 1u, (uint16_t)(state.GetUInt(3, 1) - 1u));
	return 0;
}
