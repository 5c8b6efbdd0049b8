// KOVASCFontReader.cpp: finding installed faces by name with fontconfig, and drawing single
// characters with FreeType into glyph-cache pages.
#include <scene/fonts/KOVASCFontReader.h>
#include <scene/fonts/KOVAFont.h>
#include <scene/fonts/KOVAGlyphCacheBase.h>
#include <core/files/USFileUtil.h>
#include <core/files/vfs.h>
#include <core/strings/utf8.h>
#include <gfx/images/KOVAImage.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr const char* kSystemFamily = "DejaVu Sans";
constexpr const char* kSystemFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

/// Lower case without spaces, hyphens or underscores: "DejaVu Sans" matches "dejavusans".
std::string Squash(const char* text) {
	std::string out;
	for (; text && *text; ++text) {
		unsigned char c = (unsigned char)*text;
		if (c == ' ' || c == '-' || c == '_') continue;
		out.push_back((char)tolower(c));
	}
	return out;
}

/// The face name's last path component without its extension.
std::string BaseName(const char* faceName) {
	std::string name = faceName ? faceName : "";
	size_t slash = name.find_last_of('/');
	if (slash != std::string::npos) name = name.substr(slash + 1);
	size_t dot = name.find_last_of('.');
	if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
	return name;
}

/// fontconfig's best match for a family; its file when one of its names equals the wanted
/// name (squashed), else empty.
std::string MatchFamily(const std::string& wanted) {
	if (wanted.empty()) return std::string();
	std::string result;
	FcPattern* pattern = FcPatternCreate();
	if (!pattern) return result;
	FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)wanted.c_str());
	FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	FcResult status = FcResultNoMatch;
	FcPattern* match = FcFontMatch(nullptr, pattern, &status);
	if (match) {
		std::string squashed = Squash(wanted.c_str());
		bool named = false;
		const char* objects[] = {FC_FAMILY, FC_FULLNAME, FC_POSTSCRIPT_NAME};
		for (const char* object : objects) {
			FcChar8* value = nullptr;
			for (int i = 0; !named && FcPatternGetString(match, object, i, &value) == FcResultMatch; ++i) {
				named = Squash((const char*)value) == squashed;
			}
		}
		FcChar8* file = nullptr;
		if (named && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) result = (const char*)file;
		FcPatternDestroy(match);
	}
	FcPatternDestroy(pattern);
	return result;
}

/// The file of the installed face whose PostScript name, else full name, equals the wanted
/// name (squashed); empty when none has it. Lists every installed face.
std::string MatchListedName(const std::string& wanted) {
	if (wanted.empty()) return std::string();
	std::string squashed = Squash(wanted.c_str());
	FcPattern* all = FcPatternCreate();
	FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_FULLNAME, FC_POSTSCRIPT_NAME, (char*)nullptr);
	FcFontSet* fonts = all && objects ? FcFontList(nullptr, all, objects) : nullptr;
	std::string result;
	for (const char* object : {FC_POSTSCRIPT_NAME, FC_FULLNAME}) {
		for (int f = 0; fonts && result.empty() && f < fonts->nfont; ++f) {
			FcChar8* value = nullptr;
			for (int i = 0; result.empty() && FcPatternGetString(fonts->fonts[f], object, i, &value) == FcResultMatch; ++i) {
				FcChar8* file = nullptr;
				if (Squash((const char*)value) == squashed &&
				    FcPatternGetString(fonts->fonts[f], FC_FILE, 0, &file) == FcResultMatch) {
					result = (const char*)file;
				}
			}
		}
	}
	if (fonts) FcFontSetDestroy(fonts);
	if (objects) FcObjectSetDestroy(objects);
	if (all) FcPatternDestroy(all);
	return result;
}

} // namespace

KOVASCFontReader::KOVASCFontReader() {
	RTTI_BEGIN(KOVASCFontReader)
		RTTI_EXTEND(KOVAFontReader)
	RTTI_END
}

KOVASCFontReader::~KOVASCFontReader() { CloseFace(); }

std::string KOVASCFontReader::ResolveFaceFile(const char* faceName) {
	// A family's regular face first ("DejaVu Serif"), then a face by its PostScript name
	// ("DejaVuSerif-Bold") or full name ("DejaVu Serif Bold").
	std::string name = BaseName(faceName);
	std::string file = MatchFamily(name);
	if (file.empty()) file = MatchListedName(name);
	return file;
}

std::string KOVASCFontReader::SystemFontFile() {
	std::string file = MatchFamily(kSystemFamily);
	if (file.empty() && USFileUtil::CheckFileExists(kSystemFontPath)) file = kSystemFontPath;
	return file;
}

void KOVASCFontReader::ShutdownFontLookup() {
	FcFini();
}

void KOVASCFontReader::CloseFace() {
	if (mFace) FT_Done_Face(mFace);
	if (mLibrary) FT_Done_FreeType(mLibrary);
	mFace = nullptr;
	mLibrary = nullptr;
	mFaceKey.clear();
}

FT_FaceRec_* KOVASCFontReader::AffirmFace(const char* faceName) {
	std::string key = faceName ? faceName : "";
	if (mFace && key == mFaceKey) return mFace;
	CloseFace();
	std::string file = ResolveFaceFile(faceName);
	if (file.empty()) {
		// A font without a name asks for the system font: nothing to report. A name is told as
		// the script gave it, not as the path the font made of it in the game folder.
		file = SystemFontFile();
		std::string name = BaseName(faceName);
		if (!name.empty()) vfs_fprintf(vfs_stderr, "No installed font named \"%s\": using %s\n", name.c_str(), kSystemFamily);
	}
	if (file.empty()) return nullptr;
	if (FT_Init_FreeType(&mLibrary) != 0) {
		mLibrary = nullptr;
		return nullptr;
	}
	// Installed font files are opened by path: FreeType reads them itself.
	if (FT_New_Face(mLibrary, file.c_str(), 0, &mFace) != 0) {
		mFace = nullptr;
		CloseFace();
		vfs_fprintf(vfs_stderr, "Error loading font: %s\n", file.c_str());
		return nullptr;
	}
	mFaceKey = key;
	return mFace;
}

// The face stays open for the next pass: finding it again means asking fontconfig again.
void KOVASCFontReader::ReleaseFace() {}

void KOVASCFontReader::ReadFaceMetrics(KOVAGlyphSet& glyphSet) {
	glyphSet.SetHeight(mSize + 1.0f);
	glyphSet.SetAscent(mSize + 1.0f);
}

bool KOVASCFontReader::ReadKerning(const KOVAGlyph&, const KOVAGlyph& following, KOVAKernVec& kern) {
	kern = KOVAKernVec();
	kern.mName = following.GetCode();
	return true;
}

void KOVASCFontReader::LoadFace(KOVAFont& font) { mFaceName = font.GetFilename(); }

/// Text drawn in white with the open face at the selected size: its advance, its box and its
/// coverage over the box. Box coordinates are pixels from the pen on the first line's
/// baseline, y down.
struct KOVASCFontReader::DrawnText {
	int32_t mAdvance = 0;
	int32_t mLeft = 0, mTop = 0, mRight = 0, mBottom = 0;
	std::vector<uint8_t> mCoverage;  ///< (mRight - mLeft) x (mBottom - mTop), rows top down
};

void KOVASCFontReader::RasterizeGlyph(KOVAFont& font, KOVAGlyph& glyph) {
	// A square of the size, drawn nowhere, until a face draws the character.
	glyph.SetWidth(mSize);
	glyph.SetHeight(mSize);
	char text[8] = {0};
	utf8_encode_code_point(text, glyph.GetCode());
	DrawnText drawn;
	if (!DrawSystemText(text, mFaceName.c_str(), drawn)) return;
	glyph.SetMetrics((float)(drawn.mRight - drawn.mLeft), (float)(drawn.mBottom - drawn.mTop), (float)drawn.mAdvance,
	                 (float)drawn.mLeft, (float)-drawn.mTop);
	if (!font.CacheGrowsOnDemand()) return;
	KOVAGlyphCacheBase* cache = font.GetCache();
	cache->ReserveGlyphSpace(font, glyph);
	KOVAImage* image = cache->PageImageFor(glyph);
	if (!image) return;
	int32_t width = drawn.mRight - drawn.mLeft;
	for (int32_t y = 0; y < drawn.mBottom - drawn.mTop; ++y) {
		const uint8_t* row = &drawn.mCoverage[(size_t)y * (size_t)width];
		for (int32_t x = 0; x < width; ++x) {
			if (row[x]) WriteCoverage(*image, (int32_t)glyph.GetSrcX() + x, (int32_t)glyph.GetSrcY() + y, row[x]);
		}
	}
}

bool KOVASCFontReader::DrawSystemText(const char* text, const char* faceName, DrawnText& drawn) {
	if (!(mSize >= 1.0f) || mSize > 4096.0f) return false;
	FT_Face face = AffirmFace(faceName);
	if (!face || FT_Set_Pixel_Sizes(face, 0, (FT_UInt)mSize) != 0) return false;
	// Scalable faces are drawn from their outlines, as the FreeType reader draws them.
	FT_Int32 load = FT_LOAD_RENDER | (FT_IS_SCALABLE(face) ? FT_LOAD_NO_BITMAP : 0);

	// The face's line at this size; lines split at "\n" follow each other by it.
	const FT_Size_Metrics& metrics = face->size->metrics;
	int32_t ascender = (int32_t)((metrics.ascender + 63) >> 6);
	int32_t descender = (int32_t)((-metrics.descender + 63) >> 6);
	int32_t lineHeight = std::max<int32_t>(1, ascender + descender);

	// Each character's ink where its line puts it (lines start at the pen), and the lines' widths.
	struct Ink {
		int32_t mLine, mX, mY, mWidth, mRows;
		std::vector<uint8_t> mCoverage;
	};
	std::vector<Ink> inks;
	std::vector<int32_t> widths(1, 0);
	int position = 0;
	for (uint32_t code = utf8_decode_next(text, &position); code; code = utf8_decode_next(text, &position)) {
		if (code == '\n') {
			widths.push_back(0);
			continue;
		}
		if (FT_Load_Char(face, code, load) != 0) continue;
		FT_GlyphSlot slot = face->glyph;
		const FT_Bitmap& bitmap = slot->bitmap;
		if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.width && bitmap.rows) {
			int32_t line = (int32_t)widths.size() - 1;
			Ink ink{line, widths.back() + slot->bitmap_left, line * lineHeight - slot->bitmap_top, (int32_t)bitmap.width,
			        (int32_t)bitmap.rows, {}};
			ink.mCoverage.resize((size_t)ink.mWidth * (size_t)ink.mRows);
			for (int32_t row = 0; row < ink.mRows; ++row) {
				const uint8_t* src = bitmap.buffer + (ptrdiff_t)row * bitmap.pitch;
				std::copy(src, src + ink.mWidth, ink.mCoverage.begin() + (ptrdiff_t)row * ink.mWidth);
			}
			inks.push_back(std::move(ink));
		}
		widths.back() += (int32_t)((slot->advance.x + 32) >> 6);
	}

	// The box: the advance by the face's lines, grown to hold every pixel of ink (a mark above
	// the ascender, a tail left of the pen), so that nothing drawn is cut.
	drawn.mAdvance = *std::max_element(widths.begin(), widths.end());
	if (drawn.mAdvance <= 0 && inks.empty()) return false;
	drawn.mLeft = 0;
	drawn.mRight = drawn.mAdvance;
	drawn.mTop = -ascender;
	drawn.mBottom = (int32_t)(widths.size() - 1) * lineHeight + descender;
	for (Ink& ink : inks) {
		ink.mX += (drawn.mAdvance - widths[(size_t)ink.mLine]) / 2;  // lines centred
		drawn.mLeft = std::min(drawn.mLeft, ink.mX);
		drawn.mRight = std::max(drawn.mRight, ink.mX + ink.mWidth);
		drawn.mTop = std::min(drawn.mTop, ink.mY);
		drawn.mBottom = std::max(drawn.mBottom, ink.mY + ink.mRows);
	}
	int32_t width = drawn.mRight - drawn.mLeft;
	drawn.mCoverage.assign((size_t)width * (size_t)(drawn.mBottom - drawn.mTop), 0);
	for (const Ink& ink : inks) {
		for (int32_t row = 0; row < ink.mRows; ++row) {
			uint8_t* dest = &drawn.mCoverage[(size_t)(ink.mY - drawn.mTop + row) * (size_t)width + (size_t)(ink.mX - drawn.mLeft)];
			const uint8_t* src = &ink.mCoverage[(size_t)row * (size_t)ink.mWidth];
			for (int32_t col = 0; col < ink.mWidth; ++col) dest[col] = std::max(dest[col], src[col]);
		}
	}
	return true;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVASCFontReader
/// Area: Text
/// A font reader for the system's installed faces: the font's file name is taken as a face name looked up with fontconfig, and each character is drawn at the selected size with the face's own advance, on one baseline.
/// A glyph's box is the face's line (ascender to descender) grown to hold all its ink, not a square cell of the size centred on the character: square cells drew the text 15-22% small and spaced its letters apart.
/// Made by: KOVASCFontReader.new()
void KOVASCFontReader::FillMethodTable(KOVALuaState& state) {
	(void)state;
}
