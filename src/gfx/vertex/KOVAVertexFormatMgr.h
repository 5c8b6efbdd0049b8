// KOVAVertexFormatMgr.h: the vertex layouts the engine draws with itself: position and
// colour (lines and fills), position, UV and colour (quads, glyphs, meshes), and the same
// without z and w for the batch's quads in the plane z = 0. Their locations match the
// built-in shaders' attributes. Each layout is stated once, in PRESETS: the formats are
// declared from it, and the device's batch takes its strides and offsets from it.
#pragma once
#include <gfx/vertex/KOVAVertexFormat.h>
#include <core/registry/KOVAGlobalClass.h>

/// One attribute of a preset layout, in declaration order.
struct KOVAPresetAttribute {
	uint32_t mLocation;    ///< GL attribute location
	uint32_t mType;        ///< GL component type
	uint32_t mComponents;  ///< components
	uint32_t mUse;         ///< KOVAVertexFormat::ARRAY_*
	bool mNormalized;
};

class KOVAVertexFormatMgr : public KOVAGlobalClass<KOVAVertexFormatMgr, KOVAObjectBase> {
public:
	enum : uint32_t {
		XYZW_COLOR = 0,     ///< float x 4 at 0, normalised ubyte x 4 at 1
		XYZW_UV_COLOR = 1,  ///< float x 4 at 0, float x 2 at 1, normalised ubyte x 4 at 2
		/// float x 2 at 0, float x 2 at 1, normalised ubyte x 4 at 2. GL gives the position
		/// z 0 and w 1, so a vertex reaches the shader as in XYZW_UV_COLOR with those values.
		/// The device's own layout for batched quads (KOVAGfxDevice::WriteQuad).
		XY_UV_COLOR = 2,
		TOTAL_PRESETS = 3,
	};

	static constexpr uint32_t MAX_PRESET_ATTRIBUTES = 3;

	/// The presets' attributes, in declaration order (each attribute at the stride so far).
	struct Layout {
		KOVAPresetAttribute mAttributes[MAX_PRESET_ATTRIBUTES];
		uint32_t mCount;
	};
	static constexpr Layout PRESETS[TOTAL_PRESETS] = {
		// XYZW_COLOR
		{{{0, GL_FLOAT, 4, KOVAVertexFormat::ARRAY_VERTEX, false},
		  {1, GL_UNSIGNED_BYTE, 4, KOVAVertexFormat::ARRAY_COLOR, true}},
		 2},
		// XYZW_UV_COLOR
		{{{0, GL_FLOAT, 4, KOVAVertexFormat::ARRAY_VERTEX, false},
		  {1, GL_FLOAT, 2, KOVAVertexFormat::ARRAY_TEX_COORD, false},
		  {2, GL_UNSIGNED_BYTE, 4, KOVAVertexFormat::ARRAY_COLOR, true}},
		 3},
		// XY_UV_COLOR
		{{{0, GL_FLOAT, 2, KOVAVertexFormat::ARRAY_VERTEX, false},
		  {1, GL_FLOAT, 2, KOVAVertexFormat::ARRAY_TEX_COORD, false},
		  {2, GL_UNSIGNED_BYTE, 4, KOVAVertexFormat::ARRAY_COLOR, true}},
		 3},
	};

	/// Bytes of one attribute of a preset (0 for an attribute past its count).
	static constexpr uint32_t AttributeBytes(uint32_t preset, uint32_t attribute) {
		const Layout& layout = PRESETS[preset];
		if (attribute >= layout.mCount) return 0;
		const KOVAPresetAttribute& a = layout.mAttributes[attribute];
		return a.mComponents * KOVAVertexFormat::GetComponentSize(a.mType);
	}
	/// A preset's stride: the bytes of all its attributes.
	static constexpr uint32_t Stride(uint32_t preset) {
		uint32_t bytes = 0;
		for (uint32_t i = 0; i < PRESETS[preset].mCount; ++i) bytes += AttributeBytes(preset, i);
		return bytes;
	}
	/// Index of the preset's attribute of a use (KOVAVertexFormat::ARRAY_*); the count when
	/// it has none.
	static constexpr uint32_t AttributeFor(uint32_t preset, uint32_t use) {
		const Layout& layout = PRESETS[preset];
		for (uint32_t i = 0; i < layout.mCount; ++i) {
			if (layout.mAttributes[i].mUse == use) return i;
		}
		return layout.mCount;
	}
	/// Byte offset of the preset's attribute of a use in a vertex.
	static constexpr uint32_t Offset(uint32_t preset, uint32_t use) {
		uint32_t bytes = 0;
		for (uint32_t i = 0; i < AttributeFor(preset, use); ++i) bytes += AttributeBytes(preset, i);
		return bytes;
	}
	/// Bytes of the preset's attribute of a use (0 when it has none).
	static constexpr uint32_t Bytes(uint32_t preset, uint32_t use) {
		return AttributeBytes(preset, AttributeFor(preset, use));
	}

private:
	KOVAVertexFormat mFormats[TOTAL_PRESETS];

public:
	/// Declares each preset's attributes from PRESETS.
	KOVAVertexFormatMgr();
	~KOVAVertexFormatMgr() override;
	const char* GetClassName() const override { return "KOVAVertexFormatMgr"; }

	/// The preset (0 to 2); null for another id.
	KOVAVertexFormat* GetFormat(uint32_t presetID) { return presetID < TOTAL_PRESETS ? &mFormats[presetID] : nullptr; }
};
