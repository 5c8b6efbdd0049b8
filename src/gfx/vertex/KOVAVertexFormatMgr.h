// KOVAVertexFormatMgr.h: the vertex layouts the engine draws with itself: position and
// colour (lines and fills), position, UV and colour (quads, glyphs, meshes), and the same
// without z and w for the batch's quads in the plane z = 0. Their locations match the
// built-in shaders' attributes.
#pragma once
#include <gfx/vertex/KOVAVertexFormat.h>
#include <core/registry/KOVAGlobalClass.h>

class KOVAVertexFormatMgr : public KOVAGlobalClass<KOVAVertexFormatMgr, KOVAObjectBase> {
public:
	enum : uint32_t {
		XYZW_COLOR = 0,     ///< float x 4 at 0, normalised ubyte x 4 at 1; 20 bytes
		XYZW_UV_COLOR = 1,  ///< float x 4 at 0, float x 2 at 1, normalised ubyte x 4 at 2; 28 bytes
		/// float x 2 at 0, float x 2 at 1, normalised ubyte x 4 at 2; 20 bytes. GL gives the
		/// position z 0 and w 1, so a vertex reaches the shader as in XYZW_UV_COLOR with those
		/// values. The device's own layout for batched quads (KOVAGfxDevice::WriteQuad).
		XY_UV_COLOR = 2,
		TOTAL_PRESETS = 3,
	};

private:
	KOVAVertexFormat mFormats[TOTAL_PRESETS];

public:
	KOVAVertexFormatMgr();
	~KOVAVertexFormatMgr() override;
	const char* GetClassName() const override { return "KOVAVertexFormatMgr"; }

	/// The preset (0 to 2); null for another id.
	KOVAVertexFormat* GetFormat(uint32_t presetID) { return presetID < TOTAL_PRESETS ? &mFormats[presetID] : nullptr; }
};
