// KOVAVertexFormat.cpp: attribute declarations and binding over vertex memory.
#include <gfx/vertex/KOVAVertexFormat.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/device/KOVAGLBackend.h>
#include <core/log/KOVALogMgr.h>
#include <cstring>

namespace {

/// ComputeBounds over total vertices of stride bytes from the coordinate at bytes, of DIM
/// components (2 or 3; a 2D point's z is 0): the first point padded by 1e-7, then grown to
/// each following point as USBox::GrowToPoint grows it. In a loop of its own for each DIM, so
/// that the coordinate's reads are fixed-size loads and the box stays in registers (a
/// script's mesh of 20,000 vertices is blessed every frame).
template <int DIM>
void GrowBoundsOver(const uint8_t* bytes, uint32_t total, uint32_t stride, USBox& bounds) {
	float c[3] = {0.0f, 0.0f, 0.0f};
	memcpy(c, bytes, DIM * sizeof(float));
	float lo[3] = {c[0] - 1e-7f, c[1] - 1e-7f, c[2] - 1e-7f};
	float hi[3] = {c[0] + 1e-7f, c[1] + 1e-7f, c[2] + 1e-7f};
	for (uint32_t i = 1; i < total; ++i) {
		bytes += stride;
		memcpy(c, bytes, DIM * sizeof(float));
		// A 2D point's z (0) lies inside the first point's padding: only x and y can grow.
		for (int k = 0; k < DIM; ++k) {
			if (c[k] < lo[k]) lo[k] = c[k]; else if (c[k] > hi[k]) hi[k] = c[k];
		}
	}
	bounds.mMin.Init(lo[0], lo[1], lo[2]);
	bounds.mMax.Init(hi[0], hi[1], hi[2]);
}

} // namespace

KOVAVertexFormat::KOVAVertexFormat() {
	RTTI_BEGIN(KOVAVertexFormat)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
	mAttributes.Init(4);
	for (uint32_t i = 0; i < TOTAL_ARRAY_TYPES; ++i) mAttributeUseTable[i] = -1;
}

KOVAVertexFormat::~KOVAVertexFormat() {
	if (KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>()) device->OnVertexFormatDestroyed(*this);
}

bool KOVAVertexFormat::DeclareAttribute(uint32_t index, uint32_t type, uint32_t size, uint32_t use, bool normalized) {
	uint32_t componentSize = GetComponentSize(type);
	if (componentSize == 0 || size == 0 || size > 4) return false;
	if (mTotalAttributes >= mAttributes.Size()) mAttributes.Resize(mTotalAttributes + 1);
	if (mTotalAttributes >= mAttributes.Size()) return false;  // out of memory

	KOVAVertexAttribute& attribute = mAttributes[mTotalAttributes];
	attribute.mIndex = index;
	attribute.mSize = size;
	attribute.mType = type;
	attribute.mNormalized = normalized;
	attribute.mOffset = mVertexSize;
	if (use < TOTAL_ARRAY_TYPES) mAttributeUseTable[use] = (int32_t)mTotalAttributes;
	mVertexSize += size * componentSize;
	++mTotalAttributes;
	return true;
}

void KOVAVertexFormat::Bind(const void* data) const {
	KOVAGLBackend& gl = KOVAGLBackend::Get();
	const uint8_t* bytes = (const uint8_t*)data;
	for (uint32_t i = 0; i < mTotalAttributes; ++i) {
		const KOVAVertexAttribute& attribute = mAttributes[i];
		gl.VertexAttribPointer(attribute.mIndex, (GLint)attribute.mSize, attribute.mType,
		                       attribute.mNormalized ? GL_TRUE : GL_FALSE, (GLsizei)mVertexSize, bytes + attribute.mOffset);
		gl.EnableVertexAttribArray(attribute.mIndex);
	}
}

void KOVAVertexFormat::Unbind() const {
	KOVAGLBackend& gl = KOVAGLBackend::Get();
	for (uint32_t i = 0; i < mTotalAttributes; ++i) gl.DisableVertexAttribArray(mAttributes[i].mIndex);
}

bool KOVAVertexFormat::BindOnDevice(const void* data) const {
	if (!data) return false;
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	if (device && device->IsProgrammable()) Bind(data);
	return true;
}

bool KOVAVertexFormat::ComputeBounds(const void* data, uint32_t length, USBox& bounds) const {
	if (!data || mVertexSize == 0) return false;
	uint32_t total = length / mVertexSize;
	if (total == 0) return false;
	int32_t coord = mAttributeUseTable[ARRAY_VERTEX];
	if (coord < 0 || (uint32_t)coord >= mTotalAttributes) return false;
	const KOVAVertexAttribute& attribute = mAttributes[(uint32_t)coord];
	if (attribute.mType != GL_FLOAT || attribute.mSize < 2) return false;
	// The coordinate must lie inside the vertex (it does for any declared attribute).
	if (attribute.mOffset + attribute.mSize * 4 > mVertexSize) return false;

	const uint8_t* bytes = (const uint8_t*)data + attribute.mOffset;
	if (attribute.mSize >= 3) {
		GrowBoundsOver<3>(bytes, total, mVertexSize, bounds);
	} else {
		GrowBoundsOver<2>(bytes, total, mVertexSize, bounds);
	}
	return true;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAVertexFormat
/// Area: Graphics
/// The layout of one vertex in a vertex buffer: its attributes in the order declared, each with a shader location, a component type and a count (1 to 4). A refused declaration logs a line.
/// Made by: KOVAVertexFormat.new()
/// Constants: GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT, GL_FLOAT: component types
/// Example:
///     local format = KOVAVertexFormat.new()
///     format:declareCoord(1, KOVAVertexFormat.GL_FLOAT, 2)
///     format:declareUV(2, KOVAVertexFormat.GL_FLOAT, 2)
///     format:declareColor(3, KOVAVertexFormat.GL_UNSIGNED_BYTE)
void KOVAVertexFormat::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "GL_BYTE", (uint32_t)GL_BYTE);
	state.SetField(-1, "GL_UNSIGNED_BYTE", (uint32_t)GL_UNSIGNED_BYTE);
	state.SetField(-1, "GL_SHORT", (uint32_t)GL_SHORT);
	state.SetField(-1, "GL_UNSIGNED_SHORT", (uint32_t)GL_UNSIGNED_SHORT);
	state.SetField(-1, "GL_FLOAT", (uint32_t)GL_FLOAT);
}

void KOVAVertexFormat::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"declareAttribute", _declareAttribute},
		{"declareColor", _declareColor},
		{"declareCoord", _declareCoord},
		{"declareNormal", _declareNormal},
		{"declareUV", _declareUV},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

int KOVAVertexFormat::DeclareFromLua(lua_State* L, const char* types, uint32_t components, uint32_t use,
                                     bool normalized) {
	KOVA_LUA_SETUP(KOVAVertexFormat, types)
	uint32_t index = state.GetUInt(2, 1) - 1;
	uint32_t type = state.GetUInt(3, 0);
	if (!self->DeclareAttribute(index, type, components, use, normalized)) {
		LogPrintf("KOVAVertexFormat: attribute %u refused (type 0x%x with %u components)\n", index + 1, type, components);
	}
	return 0;
}

/// Lua: format:declareAttribute(index: integer, type: integer, components: integer, [normalized: boolean = false]) -> nil
/// Appends an attribute for shader location index (from 1) of components values of a type; normalized maps integer types to 0-1.
/// Param: index: the shader's attribute location, from 1
/// Param: type: the component type: one of the class's GL_ constants, or GL_INT (5124) or
///   GL_UNSIGNED_INT (5125), which have no constant here and take 4 bytes a component (OpenGL
///   ES 2.0 itself has no integer attributes, so a driver may refuse to draw them); another
///   value logs a line and declares nothing
/// Param: components: the number of components, 1 to 4; another count logs a line and declares nothing
/// Param: normalized: true to map integer components to 0 to 1; false or absent passes them as they are
int KOVAVertexFormat::_declareAttribute(lua_State* L) {
	KOVALuaState state(L);
	return DeclareFromLua(L, "UNNN", state.GetUInt(4, 0), ARRAY_COLOR, state.GetBool(5, false));
}

/// Lua: format:declareColor(index: integer, type: integer) -> nil
/// Appends the colour attribute: four normalised components (GL_UNSIGNED_BYTE for writeColor32).
/// Param: index: the shader's attribute location, from 1
/// Param: type: the component type, one of the class's GL_ constants (GL_UNSIGNED_BYTE for writeColor32)
int KOVAVertexFormat::_declareColor(lua_State* L) { return DeclareFromLua(L, "UNN", 4, ARRAY_COLOR, true); }

/// Lua: format:declareCoord(index: integer, type: integer, components: integer) -> nil
/// Appends the position attribute (its values also give the buffer's bounds).
/// Param: index: the shader's attribute location, from 1
/// Param: type: the component type, one of the class's GL_ constants
/// Param: components: the number of position components, 1 to 4
int KOVAVertexFormat::_declareCoord(lua_State* L) {
	KOVALuaState state(L);
	return DeclareFromLua(L, "UNNN", state.GetUInt(4, 0), ARRAY_VERTEX, false);
}

/// Lua: format:declareNormal(index: integer, type: integer) -> nil
/// Appends the normal attribute: three components.
/// Param: index: the shader's attribute location, from 1
/// Param: type: the component type, one of the class's GL_ constants
int KOVAVertexFormat::_declareNormal(lua_State* L) { return DeclareFromLua(L, "UNN", 3, ARRAY_NORMAL, false); }

/// Lua: format:declareUV(index: integer, type: integer, components: integer) -> nil
/// Appends the texture-coordinate attribute.
/// Param: index: the shader's attribute location, from 1
/// Param: type: the component type, one of the class's GL_ constants
/// Param: components: the number of texture coordinates, 1 to 4
int KOVAVertexFormat::_declareUV(lua_State* L) {
	KOVALuaState state(L);
	return DeclareFromLua(L, "UNNN", state.GetUInt(4, 0), ARRAY_TEX_COORD, false);
}
