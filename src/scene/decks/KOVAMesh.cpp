// KOVAMesh.cpp: the mesh's buffers, its direct draw and its Lua methods.
#include <scene/decks/KOVAMesh.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/device/KOVAGLBackend.h>
#include <gfx/shaders/KOVAShaderMgr.h>
#include <gfx/vertex/KOVAIndexBuffer.h>
#include <gfx/vertex/KOVAVertexBuffer.h>
#include <core/lua/KOVABinding.h>

KOVAMesh::KOVAMesh() {
	RTTI_BEGIN(KOVAMesh)
		RTTI_EXTEND(KOVADeck)
	RTTI_END
	mContentMask = 1;
	mDefaultShaderID = KOVAShaderMgr::MESH_SHADER;
}

KOVAMesh::~KOVAMesh() {
	SetIndexBuffer(nullptr);
	SetTexture(nullptr);
	SetVertexBuffer(nullptr);
}

void KOVAMesh::SetIndexBuffer(KOVAIndexBuffer* buffer) {
	if (buffer == mIndexBuffer) return;
	RetainHeldObject(buffer);
	KOVAIndexBuffer* old = mIndexBuffer;
	mIndexBuffer = buffer;
	ReleaseHeldObject(old);
}

void KOVAMesh::SetVertexBuffer(KOVAVertexBuffer* buffer) {
	if (buffer != mVertexBuffer) {
		RetainHeldObject(buffer);
		if (buffer) buffer->AddWatcher(this);
		KOVAVertexBuffer* old = mVertexBuffer;
		mVertexBuffer = buffer;
		if (old) old->RemoveWatcher(this);
		ReleaseHeldObject(old);
	}
	SetBoundsDirty();
}

void KOVAMesh::OnVertexBufferBlessed(KOVAVertexBuffer& buffer) { SetBoundsDirty(); }

USBox KOVAMesh::ComputeDeckBounds() { return ComputeItemBounds(0); }

USBox KOVAMesh::ComputeItemBounds(uint32_t item) {
	return mVertexBuffer ? mVertexBuffer->GetBounds() : ZeroBox();
}

void KOVAMesh::RenderItem(KOVAGfxDevice& device, uint32_t item, float xOff, float yOff, float zOff,
                          float xScale, float yScale, float zScale) {
	if (!mVertexBuffer || !mVertexBuffer->HasVertices()) return;
	if (!mVertexBuffer->ApplyToDevice()) return;
	// The mesh shader carries the vertices through the matrices on the GPU.
	device.SetVertexTransformMode(KOVAGfxDevice::VTX_STAGE_MODEL, KOVAGfxDevice::VTX_STAGE_MODEL);
	device.SetUVTransformMode(KOVAGfxDevice::UV_STAGE_MODEL, KOVAGfxDevice::UV_STAGE_TEXTURE);
	if (mTexture) device.ApplyGfxState(mTexture);
	device.SetPenWidth(mPenWidth);
	device.SetPointSize(mPointSize);

	// A shader without a program draws nothing (GL would draw with the last program).
	if (device.IsShaderFailed()) return;
	uint32_t vertexCount = mVertexBuffer->GetVertexCount();
	device.ReleaseHeldBlend();
	device.CutDrawToView();
	KOVAGLBackend& gl = KOVAGLBackend::Get();
	if (mIndexBuffer) {
		if (!mIndexBuffer->Bind()) return;
		// The GPU would read past the end of the vertex bytes.
		if (mIndexBuffer->GetUploadedMax() >= vertexCount) {
			if (!mRefusing) {
				LogPrintf("KOVAMesh: not drawn: its index buffer names vertex %u, past its %u vertices\n",
				          mIndexBuffer->GetUploadedMax() + 1, vertexCount);
			}
			mRefusing = true;
			++mRefusedDraws;
		} else {
			mRefusing = false;
			gl.DrawElements(mPrimType, (GLsizei)mIndexBuffer->GetUploadedCount(), GL_UNSIGNED_SHORT, nullptr);
		}
		KOVAIndexBuffer::UnbindElementArray();
	} else {
		gl.DrawArrays(mPrimType, 0, (GLsizei)vertexCount);
	}
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAMesh : KOVADeck
/// Area: Scene
/// A deck of one item drawn from a vertex buffer (and optionally an index buffer) as points, lines or triangles, with the built-in mesh shader unless another is set. The item's bounds are the vertex buffer's (from its last bless): the zero box without a buffer or before anything was blessed.
/// That shader, KOVAShaderMgr.MESH_SHADER, reads the position at attribute 1, the UV at 2 and the colour at 3 of the vertex
/// format, and colours by the vertex colour × the prop's colour (× the texture, when the mesh has one): a format with the
/// colour at 2 (no UV) draws black.
/// Made by: KOVAMesh.new()
/// Constants: GL_POINTS, GL_LINES, GL_LINE_LOOP, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN: primitive types
/// Example:
///     local mesh = KOVAMesh.new()
///     mesh:setVertexBuffer(vbo)
///     mesh:setPrimType(KOVAMesh.GL_TRIANGLES)
///     mesh:setTexture("skin.png")
///     prop:setDeck(mesh)
void KOVAMesh::FillClassTable(KOVALuaState& state) {
	KOVADeck::FillClassTable(state);
	state.SetField(-1, "GL_POINTS", (uint32_t)GL_POINTS_MODE);
	state.SetField(-1, "GL_LINES", (uint32_t)GL_LINES_MODE);
	state.SetField(-1, "GL_LINE_LOOP", (uint32_t)GL_LINE_LOOP_MODE);
	state.SetField(-1, "GL_LINE_STRIP", (uint32_t)GL_LINE_STRIP_MODE);
	state.SetField(-1, "GL_TRIANGLES", (uint32_t)GL_TRIANGLES_MODE);
	state.SetField(-1, "GL_TRIANGLE_STRIP", (uint32_t)GL_TRIANGLE_STRIP_MODE);
	state.SetField(-1, "GL_TRIANGLE_FAN", (uint32_t)GL_TRIANGLE_FAN_MODE);
}

void KOVAMesh::FillMethodTable(KOVALuaState& state) {
	KOVADeck::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"setIndexBuffer", _setIndexBuffer},
		{"setPenWidth", _setPenWidth},
		{"setPointSize", _setPointSize},
		{"setPrimType", _setPrimType},
		{"setVertexBuffer", _setVertexBuffer},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: mesh:setIndexBuffer([buffer: KOVAIndexBuffer]) -> nil
/// Draws the vertices in the order of an index buffer; anything but an index buffer clears it (the vertices are drawn in order).
/// Param: buffer: the index buffer giving the vertex order; nil or another value clears it
int KOVAMesh::_setIndexBuffer(lua_State* L) {
	KOVA_LUA_SETUP(KOVAMesh, "U")
	self->SetIndexBuffer(state.GetLuaObject<KOVAIndexBuffer>(2, true));
	return 0;
}

/// Lua: mesh:setPenWidth(width: number) -> nil
/// Sets the line width, in pixels, of line primitives.
/// Param: width: the line width, in pixels
int KOVAMesh::_setPenWidth(lua_State* L) {
	KOVA_LUA_SETUP(KOVAMesh, "UN")
	self->mPenWidth = state.GetFloat(2, 1.0f);
	return 0;
}

/// Lua: mesh:setPointSize(size: number) -> nil
/// Stores a point size; point sizes come from the shader.
/// Param: size: the stored point size, in pixels
int KOVAMesh::_setPointSize(lua_State* L) {
	KOVA_LUA_SETUP(KOVAMesh, "UN")
	self->mPointSize = state.GetFloat(2, 1.0f);
	return 0;
}

/// Lua: mesh:setPrimType(type: integer) -> nil
/// Sets the primitive type the vertices are drawn as (a GL_ constant of this class).
/// Param: type: a GL_ primitive constant of KOVAMesh
int KOVAMesh::_setPrimType(lua_State* L) {
	KOVA_LUA_SETUP(KOVAMesh, "UN")
	self->mPrimType = state.GetUInt(2, 0);
	return 0;
}

/// Lua: mesh:setVertexBuffer([buffer: KOVAVertexBuffer]) -> nil
/// Sets the vertices drawn; anything but a vertex buffer clears it (nothing is drawn).
/// Param: buffer: the vertex buffer to draw; nil or another value clears it
int KOVAMesh::_setVertexBuffer(lua_State* L) {
	KOVA_LUA_SETUP(KOVAMesh, "U")
	self->SetVertexBuffer(state.GetLuaObject<KOVAVertexBuffer>(2, true));
	return 0;
}
