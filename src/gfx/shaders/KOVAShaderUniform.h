// KOVAShaderUniform.h: one uniform of a shader program: its GLSL name and location, its kind
// (which says where its value comes from and how it is uploaded), and the value waiting to
// be uploaded when dirty.
#pragma once
#include <core/containers/USLeanArray.h>
#include <core/math/USColorVec.h>
#include <core/math/USMetaAffine3D.h>
#include <core/math/USMetaMatrix4x4.h>
#include <core/strings/STLString.h>
#include <cstdint>

class KOVAShaderUniform {
public:
	/// Kinds (published on the shader class as UNIFORM_...).
	enum : uint32_t {
		UNIFORM_NONE = 0,
		UNIFORM_COLOR = 1,            ///< 4 floats from a colour
		UNIFORM_FLOAT = 2,            ///< a float
		UNIFORM_INT = 3,              ///< an integer
		UNIFORM_PEN_COLOR = 4,        ///< the device's final colour, pushed while bound
		UNIFORM_SAMPLER = 5,          ///< a 1-based texture unit
		UNIFORM_TRANSFORM = 6,        ///< 16 floats from an affine transform
		UNIFORM_VIEW_PROJ = 7,        ///< view then projection, transposed, pushed while bound
		UNIFORM_WORLD = 8,            ///< world, transposed, pushed while bound
		UNIFORM_WORLD_VIEW_PROJ = 9,  ///< world then view then projection, transposed, pushed
	};

	STLString mName;
	int32_t mAddr = -1;  ///< GL location after the last link
	uint32_t mType = UNIFORM_NONE;
	bool mIsDirty = false;
	USLeanArray<float> mBuffer;  ///< 4 floats for colours, 16 for matrices
	union {
		float mFloat;
		int32_t mInt;
	};

	KOVAShaderUniform() : mInt(0) {}

	/// Empties the record: no name, kind 0, not dirty, scalar 0.
	void Clear();
	/// Sets the kind with its initial values (colours 1,1,1,1, matrices identity) and dirty.
	void SetType(uint32_t type);
	/// Uploads the value when dirty (to the program in use) and clears the flag.
	void Apply();

	/// Each setter marks the record dirty only when the value changes.
	void SetValue(float value);
	void SetValue(int32_t value);
	void SetValue(const USColorVec& value);
	void SetValue(const USMetaAffine3D<float>& value);
	/// The matrix's transpose (uniform kinds 7 to 9: applied as position * matrix in GLSL).
	void SetValueTransposed(const USMetaMatrix4x4<float>& value);
};
