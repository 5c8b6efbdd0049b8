// KOVAVertexFormat.h: how one vertex is laid out in memory: an ordered list of attributes
// (GL location, component type and count, normalisation, byte offset) and the stride. The
// device binds a format over a block of vertex memory as client-side attribute arrays.
#pragma once
#include <core/containers/USLeanArray.h>
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/math/USBox.h>
#include <GLES2/gl2.h>
#include <cstdint>

struct KOVAVertexAttribute {
	uint32_t mIndex = 0;  ///< GL attribute location
	uint32_t mSize = 0;   ///< components
	uint32_t mType = 0;   ///< GL component type
	bool mNormalized = false;
	uint32_t mOffset = 0;  ///< bytes from the vertex start
};

class KOVAVertexFormat : public virtual KOVALuaObject {
public:
	/// What an attribute is used for (a slot remembers the attribute index).
	enum : uint32_t {
		ARRAY_COLOR = 0,
		ARRAY_NORMAL = 1,
		ARRAY_TEX_COORD = 2,
		ARRAY_VERTEX = 3,
		TOTAL_ARRAY_TYPES = 4,
	};

private:
	USLeanArray<KOVAVertexAttribute> mAttributes;
	uint32_t mTotalAttributes = 0;
	uint32_t mVertexSize = 0;  ///< stride in bytes
	int32_t mAttributeUseTable[TOTAL_ARRAY_TYPES];

	/// The shared body of the declare methods: (index - 1, type, components, use, normalised).
	static int DeclareFromLua(lua_State* L, const char* types, uint32_t components, uint32_t use, bool normalized);

	static int _declareAttribute(lua_State* L);
	static int _declareColor(lua_State* L);
	static int _declareCoord(lua_State* L);
	static int _declareNormal(lua_State* L);
	static int _declareUV(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAVertexFormat)

	KOVAVertexFormat();
	/// Tells the device, which drops the batch written for it when it is the bound format.
	~KOVAVertexFormat() override;

	/// Bytes of one component of a GL type (GL_INT and GL_UNSIGNED_INT take 4); 0 for a
	/// type a vertex attribute cannot have.
	static constexpr uint32_t GetComponentSize(uint32_t type) {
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

	/// Appends an attribute at the current stride. A type of unknown size, or 0 or more
	/// than 4 components, is refused (false, nothing added).
	bool DeclareAttribute(uint32_t index, uint32_t type, uint32_t size, uint32_t use, bool normalized);
	/// glVertexAttribPointer and glEnableVertexAttribArray for every attribute over data.
	void Bind(const void* data) const;
	/// glDisableVertexAttribArray for every attribute's location.
	void Unbind() const;
	/// Null data: false. Binds over data in a programmable context; true.
	bool BindOnDevice(const void* data) const;
	/// The box around the coordinates of every whole vertex in length bytes of data: the
	/// first point padded by 1e-7, then grown to each following point. False (box untouched)
	/// without float coordinates of at least two components, or without a whole vertex.
	bool ComputeBounds(const void* data, uint32_t length, USBox& bounds) const;

	/// The GL type constants.
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	uint32_t GetVertexSize() const { return mVertexSize; }
	uint32_t GetAttributeCount() const { return mTotalAttributes; }
	const KOVAVertexAttribute* GetAttribute(uint32_t i) const { return i < mTotalAttributes ? &mAttributes[i] : nullptr; }
	/// The attribute index used for a purpose, or -1.
	int32_t GetAttributeForUse(uint32_t use) const { return use < TOTAL_ARRAY_TYPES ? mAttributeUseTable[use] : -1; }
};
