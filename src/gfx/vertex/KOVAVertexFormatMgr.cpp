// KOVAVertexFormatMgr.cpp: the preset layouts.
#include <gfx/vertex/KOVAVertexFormatMgr.h>

KOVAVertexFormatMgr::KOVAVertexFormatMgr() {
	RTTI_BEGIN(KOVAVertexFormatMgr)
		RTTI_EXTEND(RTTIBase)
	RTTI_END

	KOVAVertexFormat& lines = mFormats[XYZW_COLOR];
	lines.DeclareAttribute(0, GL_FLOAT, 4, KOVAVertexFormat::ARRAY_VERTEX, false);
	lines.DeclareAttribute(1, GL_UNSIGNED_BYTE, 4, KOVAVertexFormat::ARRAY_COLOR, true);

	KOVAVertexFormat& quads = mFormats[XYZW_UV_COLOR];
	quads.DeclareAttribute(0, GL_FLOAT, 4, KOVAVertexFormat::ARRAY_VERTEX, false);
	quads.DeclareAttribute(1, GL_FLOAT, 2, KOVAVertexFormat::ARRAY_TEX_COORD, false);
	quads.DeclareAttribute(2, GL_UNSIGNED_BYTE, 4, KOVAVertexFormat::ARRAY_COLOR, true);

	KOVAVertexFormat& flatQuads = mFormats[XY_UV_COLOR];
	flatQuads.DeclareAttribute(0, GL_FLOAT, 2, KOVAVertexFormat::ARRAY_VERTEX, false);
	flatQuads.DeclareAttribute(1, GL_FLOAT, 2, KOVAVertexFormat::ARRAY_TEX_COORD, false);
	flatQuads.DeclareAttribute(2, GL_UNSIGNED_BYTE, 4, KOVAVertexFormat::ARRAY_COLOR, true);
}

KOVAVertexFormatMgr::~KOVAVertexFormatMgr() {}
