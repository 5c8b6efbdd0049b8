// KOVASCFontReader.cpp: finding installed faces by name with fontconfig, and drawing single
// characters with FreeType into glyph-cache pages as square cells.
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

void KOVASCFontReader::RasterizeGlyph(KOVAFont& font, KOVAGlyph& glyph) {
	glyph.SetWidth(mSize);
	glyph.SetHeight(mSize);
	if (!font.CacheGrowsOnDemand()) return;
	KOVAGlyphCacheBase* cache = font.GetCache();
	cache->ReserveGlyphSpace(font, glyph);
	KOVAImage* image = cache->PageImageFor(glyph);
	if (!image) return;
	char text[8] = {0};
	utf8_encode_code_point(text, glyph.GetCode());
	DrawSystemText(*image, text, mFaceName.c_str(), glyph);
}

void KOVASCFontReader::DrawSystemText(KOVAImage& image, const char* text, const char* faceName, KOVAGlyph& glyph) {
	float height = glyph.GetHeight();
	if (!(height >= 1.0f) || height > 4096.0f) return;
	int32_t s = (int32_t)height;
	FT_Face face = AffirmFace(faceName);
	if (!face || FT_Set_Pixel_Sizes(face, 0, (FT_UInt)s) != 0) return;

	// Measure: lines split at "\n"; each as wide as its advances, as tall as the face's line.
	std::vector<std::vector<uint32_t>> lines(1);
	int position = 0;
	for (uint32_t code = utf8_decode_next(text, &position); code; code = utf8_decode_next(text, &position)) {
		if (code == '\n') lines.emplace_back();
		else lines.back().push_back(code);
	}
	int32_t lineHeight = (int32_t)((face->size->metrics.height + 63) >> 6);
	int32_t ascender = (int32_t)((face->size->metrics.ascender + 63) >> 6);
	std::vector<int32_t> widths;
	int32_t w = 0;
	for (const auto& line : lines) {
		FT_Pos advance = 0;
		for (uint32_t code : line) {
			if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) == 0) advance += face->glyph->advance.x;
		}
		widths.push_back((int32_t)((advance + 63) >> 6));
		w = std::max(w, widths.back());
	}
	int32_t h = lineHeight * (int32_t)lines.size();
	if (w <= 0 || h <= 0) return;

	// Draw white text into a coverage bitmap, each line centred.
	std::vector<uint8_t> bitmap((size_t)w * (size_t)h, 0);
	for (size_t l = 0; l < lines.size(); ++l) {
		int32_t penX = (w - widths[l]) / 2;
		int32_t baseline = (int32_t)l * lineHeight + ascender;
		for (uint32_t code : lines[l]) {
			if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) continue;
			FT_GlyphSlot slot = face->glyph;
			const FT_Bitmap& glyphBitmap = slot->bitmap;
			if (glyphBitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
				for (uint32_t row = 0; row < glyphBitmap.rows; ++row) {
					int32_t y = baseline - slot->bitmap_top + (int32_t)row;
					if (y < 0 || y >= h) continue;
					const uint8_t* src = glyphBitmap.buffer + (ptrdiff_t)row * glyphBitmap.pitch;
					for (uint32_t col = 0; col < glyphBitmap.width; ++col) {
						int32_t x = penX + slot->bitmap_left + (int32_t)col;
						if (x < 0 || x >= w) continue;
						uint8_t& dest = bitmap[(size_t)y * (size_t)w + (size_t)x];
						dest = std::max(dest, src[col]);
					}
				}
			}
			penX += (int32_t)((slot->advance.x + 63) >> 6);
		}
	}

	float advance = (float)std::min(s, w);
	glyph.SetWidth(advance);
	glyph.SetAdvanceX(advance);
	glyph.SetBearingY((float)s);

	// Rows centred on the glyph's square, columns from its source x; outside rows and
	// columns are skipped by the image.
	int32_t top = (int32_t)glyph.GetSrcY() - (h - s + 1) / 2;
	int32_t left = (int32_t)glyph.GetSrcX();
	for (int32_t i = 0; i < h; ++i) {
		for (int32_t k = 0; k < w; ++k) {
			uint8_t coverage = bitmap[(size_t)i * (size_t)w + (size_t)k];
			if (coverage) WriteCoverage(image, left + k, top + i, coverage);
		}
	}
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVASCFontReader
/// Area: Text
/// A font reader for the system's installed faces: the font's file name is taken as a face name looked up with fontconfig, and each character is drawn into a square cell.
/// Made by: KOVASCFontReader.new()
void KOVASCFontReader::FillMethodTable(KOVALuaState& state) {
	(void)state;
}
