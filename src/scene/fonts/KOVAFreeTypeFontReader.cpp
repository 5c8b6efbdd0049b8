// KOVAFreeTypeFontReader.cpp: opening FreeType faces, reading metrics and kerning, and
// rendering glyph outlines into glyph-cache pages.
#include <scene/fonts/KOVAFreeTypeFontReader.h>
#include <scene/fonts/KOVAFont.h>
#include <scene/fonts/KOVAGlyphCacheBase.h>
#include <core/data/KOVADataBuffer.h>
#include <core/files/vfs.h>
#include <gfx/images/KOVAImage.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TAGS_H
#include FT_TRUETYPE_TABLES_H
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace {

/// Where the span callback writes: the page image and the glyph's origin in it.
struct SpanTarget {
	KOVAImage* mImage;
	int32_t mOriginX;
	int32_t mOriginY;
	int32_t mRowMin = INT32_MAX;  ///< the image rows any coverage went to, min and max
	int32_t mRowMax = INT32_MIN;
};

/// FreeType's anti-aliased span callback: one row of coverage runs, y upward.
void RenderSpans(int y, int count, const FT_Span* spans, void* user) {
	SpanTarget& target = *static_cast<SpanTarget*>(user);
	int32_t row = target.mOriginY - y;
	for (int i = 0; i < count; ++i) {
		const FT_Span& span = spans[i];
		if (span.len && span.coverage) {
			target.mRowMin = std::min(target.mRowMin, row);
			target.mRowMax = std::max(target.mRowMax, row);
		}
		for (int j = 0; j < (int)span.len; ++j) {
			KOVAFontReader::WriteCoverage(*target.mImage, target.mOriginX + span.x + j, row, span.coverage);
		}
	}
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>& out) {
	out.clear();
	VfsFile* file = vfs_fopen(path, "rb");
	if (!file) return false;
	uint8_t buffer[16384];
	size_t got = 0;
	while ((got = vfs_fread(buffer, 1, sizeof(buffer), file)) > 0) out.insert(out.end(), buffer, buffer + got);
	vfs_fclose(file);
	return true;
}

uint16_t ReadU16(const uint8_t* p) { return (uint16_t)((p[0] << 8) | p[1]); }

} // namespace

KOVAFreeTypeFontReader::KOVAFreeTypeFontReader() {
	RTTI_BEGIN(KOVAFreeTypeFontReader)
		RTTI_EXTEND(KOVAFontReader)
	RTTI_END
}

KOVAFreeTypeFontReader::~KOVAFreeTypeFontReader() { CloseFace(); }

void KOVAFreeTypeFontReader::CloseFace() {
	if (mFace) FT_Done_Face(mFace);
	if (mLibrary) FT_Done_FreeType(mLibrary);
	mFace = nullptr;
	mLibrary = nullptr;
	mSizeSelected = false;
	mFaceBytes.clear();
	mFaceBytes.shrink_to_fit();
	mFaceFromBuffer = false;
	mFacePath.clear();
}

void KOVAFreeTypeFontReader::ReleaseFace() {
	mSizeSelected = false;
}

bool KOVAFreeTypeFontReader::OpenMemoryFace() {
	if (FT_Init_FreeType(&mLibrary) != 0) {
		mLibrary = nullptr;
		mFaceBytes.clear();
		return false;
	}
	if (mFaceBytes.empty() ||
	    FT_New_Memory_Face(mLibrary, mFaceBytes.data(), (FT_Long)mFaceBytes.size(), 0, &mFace) != 0) {
		// A failed open leaves no handle behind: the library goes and both are cleared.
		mFace = nullptr;
		CloseFace();
		return false;
	}
	return true;
}

void KOVAFreeTypeFontReader::LoadFace(KOVAFont& font) {
	mLineHeight = 0.0f;
	mSizeSelected = false;
	if (KOVADataBuffer* data = font.GetDataBuffer()) {
		void* bytes = nullptr;
		size_t size = 0;
		data->LockBytes(&bytes, &size);
		// The same bytes as the open face's: keep it. Comparing costs far less than parsing.
		bool same = mFace && mFaceFromBuffer && bytes && size == mFaceBytes.size() &&
		            memcmp(bytes, mFaceBytes.data(), size) == 0;
		if (!same) {
			CloseFace();
			if (bytes && size) mFaceBytes.assign((const uint8_t*)bytes, (const uint8_t*)bytes + size);
		}
		data->UnlockBytes();
		if (same) return;
		mFaceFromBuffer = true;
		if (!OpenMemoryFace()) vfs_fprintf(vfs_stderr, "Error loading font buffer.\n");
		return;
	}
	const STLString& path = font.GetFilename();
	if (mFace && !mFaceFromBuffer && mFacePath == path) return;
	CloseFace();
	if (!ReadWholeFile(path.c_str(), mFaceBytes) || !OpenMemoryFace()) {
		CloseFace();
		vfs_fprintf(vfs_stderr, "Error loading font: %s\n", path.c_str());
		return;
	}
	mFacePath = path;
}

void KOVAFreeTypeFontReader::SelectFaceSize(float size) {
	if (!mFace) return;
	mLineHeight = 0.0f;
	mSizeSelected = false;
	if (!(size > 0.0f) || size > 16384.0f) return;
	if (FT_Set_Char_Size(mFace, 0, (FT_F26Dot6)(uint32_t)(size * 64.0f), 72, 72) != 0) return;
	mSizeSelected = true;
	FT_Fixed yScale = mFace->size->metrics.y_scale;
	long top = FT_MulFix(mFace->bbox.yMax, yScale) >> 6;
	long bottom = FT_MulFix(mFace->bbox.yMin, yScale) >> 6;
	mLineHeight = (float)(top - bottom);
}

void KOVAFreeTypeFontReader::ReadFaceMetrics(KOVAGlyphSet& glyphSet) {
	if (!mFace || !mSizeSelected) return;
	glyphSet.SetAscent((float)(mFace->size->metrics.ascender >> 6));
	glyphSet.SetHeight((float)(mFace->size->metrics.height >> 6));
}

bool KOVAFreeTypeFontReader::SupportsKerning() {
	return mFace && FT_HAS_KERNING(mFace);
}

bool KOVAFreeTypeFontReader::ReadKerning(const KOVAGlyph& glyph, const KOVAGlyph& following, KOVAKernVec& kern) {
	kern = KOVAKernVec();
	if (!mFace) return false;
	FT_Vector delta;
	FT_UInt left = FT_Get_Char_Index(mFace, glyph.GetCode());
	FT_UInt right = FT_Get_Char_Index(mFace, following.GetCode());
	if (FT_Get_Kerning(mFace, left, right, FT_KERNING_DEFAULT, &delta) != 0) return false;
	if (delta.x == 0 && delta.y == 0) return false;
	kern.mX = (float)(delta.x >> 6);
	kern.mY = (float)(delta.y >> 6);
	kern.mName = following.GetCode();
	return true;
}

bool KOVAFreeTypeFontReader::ListKernedPairs(const std::vector<uint32_t>& codes,
                                             std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
	pairs.clear();
	if (!mFace || !FT_IS_SFNT(mFace)) return false;
	FT_ULong length = 0;
	if (FT_Load_Sfnt_Table(mFace, TTAG_kern, 0, nullptr, &length) != 0 || length < 4) return false;
	std::vector<uint8_t> table(length);
	if (FT_Load_Sfnt_Table(mFace, TTAG_kern, 0, table.data(), &length) != 0) return false;
	const uint8_t* p = table.data();
	const uint8_t* end = p + length;
	// Only the common form is understood: version 0, horizontal format-0 subtables.
	if (ReadU16(p) != 0) return false;
	uint32_t subtables = ReadU16(p + 2);
	p += 4;

	std::unordered_map<uint32_t, std::vector<uint32_t>> codesOfIndex;
	for (uint32_t code : codes) codesOfIndex[FT_Get_Char_Index(mFace, code)].push_back(code);

	for (uint32_t s = 0; s < subtables; ++s) {
		if (end - p < 6) return false;
		uint16_t coverage = ReadU16(p + 4);
		if ((coverage >> 8) != 0 || !(coverage & 1)) return false;
		const uint8_t* body = p + 6;
		if (end - body < 8) return false;
		uint32_t count = ReadU16(body);
		const uint8_t* entry = body + 8;
		if ((size_t)(end - entry) < (size_t)count * 6) return false;
		for (uint32_t i = 0; i < count; ++i, entry += 6) {
			auto left = codesOfIndex.find(ReadU16(entry));
			if (left == codesOfIndex.end()) continue;
			auto right = codesOfIndex.find(ReadU16(entry + 2));
			if (right == codesOfIndex.end()) continue;
			for (uint32_t a : left->second) {
				for (uint32_t b : right->second) pairs.emplace_back(a, b);
			}
		}
		// The subtable's 16-bit length wraps for large tables: step by the pair count.
		p = entry;
	}
	return true;
}

void KOVAFreeTypeFontReader::RasterizeGlyph(KOVAFont& font, KOVAGlyph& glyph) {
	// A size FreeType refused (or none selected) leaves the glyph's metrics unset.
	if (!mFace || !mSizeSelected) return;
	bool grows = font.CacheGrowsOnDemand();
	FT_UInt index = FT_Get_Char_Index(mFace, glyph.GetCode());
	if (FT_Load_Glyph(mFace, index, FT_LOAD_NO_BITMAP) != 0) return;
	FT_GlyphSlot slot = mFace->glyph;
	if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return;
	const FT_Glyph_Metrics& metrics = slot->metrics;
	glyph.SetMetrics((float)(metrics.width >> 6), mLineHeight, (float)(metrics.horiAdvance >> 6),
	                 (float)(metrics.horiBearingX >> 6), (float)(metrics.horiBearingY >> 6));
	if (!grows) return;

	KOVAGlyphCacheBase* cache = font.GetCache();
	cache->ReserveGlyphSpace(font, glyph);
	KOVAImage* image = cache->PageImageFor(glyph);
	if (!image) return;

	SpanTarget target;
	target.mImage = image;
	target.mOriginX = (int32_t)glyph.GetSrcX() - (int32_t)glyph.GetBearingX();
	target.mOriginY = (int32_t)glyph.GetSrcY() + (int32_t)glyph.GetBearingY();
	FT_Raster_Params params = {};
	params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT;
	params.gray_spans = RenderSpans;
	params.user = &target;
	FT_Outline_Render(mLibrary, &slot->outline, &params);
	// Where the ink went, so that a text box can leave the empty rows of the box undrawn.
	int32_t srcY = (int32_t)glyph.GetSrcY();
	if (target.mRowMin > target.mRowMax) {
		glyph.SetInkRows(0, 0);
	} else {
		glyph.SetInkRows(target.mRowMin - srcY, target.mRowMax + 1 - srcY);
	}
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAFreeTypeFontReader
/// Area: Text
/// The font reader for TrueType and OpenType files (and data buffers): renders glyphs and reads kerning with FreeType. Give it to a font with font:setReader.
/// Made by: KOVAFreeTypeFontReader.new()
void KOVAFreeTypeFontReader::FillMethodTable(KOVALuaState& state) {
	(void)state;
}
