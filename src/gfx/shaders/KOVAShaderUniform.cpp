// KOVAShaderUniform.cpp: uniform values and their upload by kind.
#include <gfx/shaders/KOVAShaderUniform.h>
#include <gfx/device/KOVAGLBackend.h>
#include <cstring>

namespace {

// Stores count floats into the record's buffer; true when anything changed.
bool StoreFloats(USLeanArray<float>& buffer, const float* values, uint32_t count) {
	// Init runs only on a size change, so repeated sets of one kind reuse the storage. The second
	// size test stops the copy if the buffer did not reach the requested count.
	if (buffer.Size() != count) buffer.Init(count);
	if (buffer.Size() != count) return false;
	// The comparison is bitwise: 0.0 and -0.0 count as a change, while a NaN with the same bits
	// does not.
	if (memcmp(buffer.Data(), values, count * sizeof(float)) == 0) return false;
	memcpy(buffer.Data(), values, count * sizeof(float));
	return true;
}

} // namespace

void KOVAShaderUniform::Clear() {
	mName.clear();
	mAddr = -1;
	mType = UNIFORM_NONE;
	mIsDirty = false;
	mBuffer.Clear();
	// The scalar members share a union, so this also makes mFloat 0.0.
	mInt = 0;
}

void KOVAShaderUniform::SetType(uint32_t type) {
	mType = type;
	mBuffer.Clear();
	switch (type) {
		case UNIFORM_COLOR:
		case UNIFORM_PEN_COLOR: {
			const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
			StoreFloats(mBuffer, white, 4);
			break;
		}
		case UNIFORM_TRANSFORM:
		case UNIFORM_VIEW_PROJ:
		case UNIFORM_WORLD:
		case UNIFORM_WORLD_VIEW_PROJ: {
			USMetaMatrix4x4<float> identity;
			identity.Ident();
			StoreFloats(mBuffer, identity.m, 16);
			break;
		}
		default: break;
	}
	// Set whatever StoreFloats returned, so the starting value reaches GL on the next Apply.
	mIsDirty = true;
}

void KOVAShaderUniform::Apply() {
	if (!mIsDirty) return;
	mIsDirty = false;
	KOVAGLBackend& gl = KOVAGLBackend::Get();
	switch (mType) {
		case UNIFORM_COLOR:
		case UNIFORM_PEN_COLOR:
			// Uniform4fv reads four floats, so a buffer left at another size by a matrix setter is
			// not uploaded.
			if (mBuffer.Size() == 4) gl.Uniform4fv(mAddr, 1, mBuffer.Data());
			break;
		case UNIFORM_FLOAT: gl.Uniform1f(mAddr, mFloat); break;
		case UNIFORM_INT: gl.Uniform1i(mAddr, mInt); break;
		case UNIFORM_SAMPLER:
			// The value is a 1-based unit; GL takes the 0-based index (never below unit 0).
			gl.Uniform1i(mAddr, mInt > 0 ? mInt - 1 : 0);
			break;
		case UNIFORM_TRANSFORM:
		case UNIFORM_VIEW_PROJ:
		case UNIFORM_WORLD:
		case UNIFORM_WORLD_VIEW_PROJ:
			// ES 2 accepts only GL_FALSE for the transpose argument, so kinds that need a
			// transpose get it on the CPU in SetValueTransposed.
			if (mBuffer.Size() == 16) gl.UniformMatrix4fv(mAddr, 1, GL_FALSE, mBuffer.Data());
			break;
		default: break;
	}
}

void KOVAShaderUniform::SetValue(float value) {
	if (mFloat == value) return;
	mFloat = value;
	mIsDirty = true;
}

void KOVAShaderUniform::SetValue(int32_t value) {
	if (mInt == value) return;
	mInt = value;
	mIsDirty = true;
}

void KOVAShaderUniform::SetValue(const USColorVec& value) {
	const float values[4] = {value.mR, value.mG, value.mB, value.mA};
	if (StoreFloats(mBuffer, values, 4)) mIsDirty = true;
}

void KOVAShaderUniform::SetValue(const USMetaAffine3D<float>& value) {
	USMetaMatrix4x4<float> mtx;
	mtx.Init(value);
	if (StoreFloats(mBuffer, mtx.m, 16)) mIsDirty = true;
}

void KOVAShaderUniform::SetValueTransposed(const USMetaMatrix4x4<float>& value) {
	float transposed[16];
	for (int col = 0; col < 4; ++col) {
		// Swaps row and column: with col 3 and row 0, m[12] lands in element 3; m[13] and m[14]
		// land in 7 and 11.
		for (int row = 0; row < 4; ++row) transposed[row * 4 + col] = value.m[col * 4 + row];
	}
	if (StoreFloats(mBuffer, transposed, 16)) mIsDirty = true;
}
