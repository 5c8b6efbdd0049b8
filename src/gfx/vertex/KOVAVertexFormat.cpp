// KOVAVertexFormat.cpp: attribute declarations and binding over vertex memory.
#include <gfx/vertex/KOVAVertexFormat.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/device/KOVAGLBackend.h>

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

uint32_t KOVAVertexFormat::GetComponentSize(uint32_t type) {
	switch (type) {
		case GL_BYTE:
		case GL_UNSIGNED_BYTE: return 1;
		case GL_SHORT:
		case GL_UNSIGNED_SHORT: return 2;
		case GL_INT:
		case GL_UNSIGNED_INT:
		case GL_FLOAT: return 4;
		default: return 0;
	}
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
