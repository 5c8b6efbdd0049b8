// KOVAVertexFormatMgr.h: the two vertex layouts the engine draws with itself: position and
// colour (lines and fills), and position, UV and colour (quads, glyphs, meshes). Their
// locations match the built-in shaders' attributes.
#pragma once
#include <gfx/vertex/KOVAVertexFormat.h>
#include <core/registry/KOVAGlobalClass.h>

class KOVAVertexFormatMgr : public KOVAGlobalClass<KOVAVertexFormatMgr, KOVAObjectBase> {
public:
	enum : uint32_t {
		XYZW_COLOR = 0,     ///< float x 4 at 0, normalised ubyte x 4 at 1; 20 bytes
		XYZW_UV_COLOR = 1,  ///< float x 4 at 0, float x 2 at 1, normalised ubyte x 4 at 2; 28 bytes
		TOTAL_PRESETS = 2,
	};

private:
	KOVAVertexFormat mFormats[TOTAL_PRESETS];

public:
	KOVAVertexFormatMgr();
	~KOVAVertexFormatMgr() override;
	const char* GetClassName() const override { return "KOVAVertexFormatMgr"; }

	/// The preset (0 or 1); null for another id.
	KOVAVertexFormat* GetFormat(uint32_t presetID) { return presetID < TOTAL_PRESETS ? &mFormats[presetID] : nullptr; }
};
