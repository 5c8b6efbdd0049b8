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
#include <map>
#include <utility>
#include <cctype>
#include <climits>
#include <cstdint>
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
	mLineFits.clear();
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

namespace {

/// Text drawn at one size into a coverage bitmap with room around it, and where its ink is.
struct DrawnBlock {
	int32_t mMargin = 0;  ///< rows and columns of room on each side of the block
	int32_t mWidth = 0;   ///< the block: its widest line's advances
	int32_t mHeight = 0;  ///< the block: its lines, ascender to descender each
	int32_t mStride = 0;
	std::vector<uint8_t> mCoverage;  ///< (mWidth + 2 margins) x (mHeight + 2 margins)
	/// The ink, in block coordinates; empty (mInkX1 <= mInkX0) when nothing shows.
	int32_t mInkX0 = 0, mInkY0 = 0, mInkX1 = 0, mInkY1 = 0;
};

/// The lines in white at the face's current size, each centred, with margin pixels of room
/// around the block for ink beyond the line (accents above the ascender, overhangs).
void DrawBlock(FT_Face face, const std::vector<std::vector<uint32_t>>& lines, int32_t ascender, int32_t lineHeight,
               int32_t margin, DrawnBlock& block) {
	std::vector<int32_t> widths;
	block.mWidth = 0;
	for (const auto& line : lines) {
		FT_Pos advance = 0;
		for (uint32_t code : line) {
			if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) == 0) advance += face->glyph->advance.x;
		}
		widths.push_back((int32_t)((advance + 63) >> 6));
		block.mWidth = std::max(block.mWidth, widths.back());
	}
	block.mMargin = margin;
	block.mHeight = lineHeight * (int32_t)lines.size();
	block.mStride = block.mWidth + 2 * margin;
	int32_t rows = block.mHeight + 2 * margin;
	block.mCoverage.assign((size_t)block.mStride * (size_t)rows, 0);
	block.mInkX0 = block.mInkY0 = INT32_MAX;
	block.mInkX1 = block.mInkY1 = INT32_MIN;
	for (size_t l = 0; l < lines.size(); ++l) {
		int32_t penX = (block.mWidth - widths[l]) / 2;
		int32_t baseline = (int32_t)l * lineHeight + ascender;
		for (uint32_t code : lines[l]) {
			if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) continue;
			FT_GlyphSlot slot = face->glyph;
			const FT_Bitmap& bitmap = slot->bitmap;
			if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
				for (uint32_t row = 0; row < bitmap.rows; ++row) {
					int32_t y = baseline - slot->bitmap_top + (int32_t)row;
					if (y < -margin || y >= block.mHeight + margin) continue;
					const uint8_t* src = bitmap.buffer + (ptrdiff_t)row * bitmap.pitch;
					for (uint32_t col = 0; col < bitmap.width; ++col) {
						int32_t x = penX + slot->bitmap_left + (int32_t)col;
						if (!src[col] || x < -margin || x >= block.mWidth + margin) continue;
						uint8_t& dest = block.mCoverage[(size_t)(y + margin) * (size_t)block.mStride + (size_t)(x + margin)];
						dest = std::max(dest, src[col]);
						block.mInkX0 = std::min(block.mInkX0, x);
						block.mInkX1 = std::max(block.mInkX1, x + 1);
						block.mInkY0 = std::min(block.mInkY0, y);
						block.mInkY1 = std::max(block.mInkY1, y + 1);
					}
				}
			}
			penX += (int32_t)((slot->advance.x + 63) >> 6);
		}
	}
	if (block.mInkX1 <= block.mInkX0) block.mInkX0 = block.mInkX1 = block.mInkY0 = block.mInkY1 = 0;
}

/// Characters that reach highest above the baseline and lowest below it in common text.
constexpr uint32_t kTallest[] = {0xC5, 0xC9, 0xCA, 0xD6, 0xC7, 0xC3, 'g', 'j', 'y', 'Q', '|'};

/// The size (26.6 pixels) at which the face's common characters fit s rows on one baseline,
/// and that baseline's row.
std::pair<FT_F26Dot6, int32_t> FitLine(FT_Face face, int32_t s) {
	for (FT_F26Dot6 size = (FT_F26Dot6)s * 64; size > 64; size -= 4) {
		if (FT_Set_Char_Size(face, 0, size, 72, 72) != 0) break;
		int32_t above = 0, below = 0;
		for (uint32_t code : kTallest) {
			if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0 || !face->glyph->bitmap.rows) continue;
			above = std::max(above, (int32_t)face->glyph->bitmap_top);
			below = std::max(below, (int32_t)face->glyph->bitmap.rows - (int32_t)face->glyph->bitmap_top);
		}
		if (above + below <= s) return {size, above + (s - above - below) / 2};
	}
	return {64, s};
}

/// Where a span of ink [ink0, ink1) goes inside [0, room) when its box [0, size) is centred
/// there: the offset of the box, moved just enough to bring ink that sticks out back in.
int32_t FitSpan(int32_t size, int32_t ink0, int32_t ink1, int32_t room) {
	int32_t offset = (room - size) / 2;
	if (ink0 + offset < 0) offset = -ink0;
	if (ink1 + offset > room) offset = room - ink1;
	return offset;
}

} // namespace

void KOVASCFontReader::DrawSystemText(KOVAImage& image, const char* text, const char* faceName, KOVAGlyph& glyph) {
	float height = glyph.GetHeight();
	if (!(height >= 1.0f) || height > 4096.0f) return;
	int32_t s = (int32_t)height;
	FT_Face face = AffirmFace(faceName);
	if (!face || FT_Set_Pixel_Sizes(face, 0, (FT_UInt)s) != 0) return;

	// Lines split at "\n"; the advance is the widest line's at the cell's size.
	std::vector<std::vector<uint32_t>> lines(1);
	int position = 0;
	for (uint32_t code = utf8_decode_next(text, &position); code; code = utf8_decode_next(text, &position)) {
		if (code == '\n') lines.emplace_back();
		else lines.back().push_back(code);
	}
	int32_t w = 0;
	for (const auto& line : lines) {
		FT_Pos advance = 0;
		for (uint32_t code : line) {
			if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) == 0) advance += face->glyph->advance.x;
		}
		w = std::max(w, (int32_t)((advance + 63) >> 6));
	}
	if (w <= 0) return;
	int32_t advance = std::min(s, w);
	glyph.SetWidth((float)advance);
	glyph.SetAdvanceX((float)advance);
	glyph.SetBearingY((float)s);

	// The cell is s rows by the advance; a face's line (ascender to descender) is taller than
	// its size, and accents on capitals reach up to the ascender. So a character is drawn at
	// the size at which the face's tallest and deepest common characters fit the cell's rows
	// (found once a size), on the same baseline row as every other character of the size;
	// lines of text are drawn at the size whose lines fit, centred. Ink that still sticks out
	// (a rarer mark, an overhang past the advance) moves the drawing just enough to bring it
	// in, and ink taller or wider than the cell draws at a smaller size: nothing a character
	// draws is cut.
	FT_F26Dot6 size = (FT_F26Dot6)s * 64;
	int32_t baseline = -1;  // the first line's, in the cell; -1: the face's ascender
	if (lines.size() == 1 && FT_IS_SCALABLE(face)) {
		auto found = mLineFits.find(s);
		if (found == mLineFits.end()) found = mLineFits.emplace(s, FitLine(face, s)).first;
		size = found->second.first;
		baseline = found->second.second;
	} else {
		int64_t lineUnits = ((int64_t)face->ascender - (int64_t)face->descender) * (int64_t)lines.size();
		if (FT_IS_SCALABLE(face) && lineUnits > 0) {
			auto fitted = (FT_F26Dot6)((int64_t)s * 64 * (int64_t)face->units_per_EM / lineUnits);
			size = std::min(size, std::max<FT_F26Dot6>(64, fitted));
		}
	}
	DrawnBlock block;
	for (;;) {
		bool sized = FT_Set_Char_Size(face, 0, size, 72, 72) == 0;
		if (sized) {
			const FT_Size_Metrics& metrics = face->size->metrics;
			int32_t ascender = (int32_t)((metrics.ascender + 63) >> 6);
			int32_t lineHeight = std::max<int32_t>(1, ascender + (int32_t)((-metrics.descender + 63) >> 6));
			if (baseline >= 0) {
				ascender = baseline;
				lineHeight = s;
			}
			DrawBlock(face, lines, ascender, lineHeight, s + 2, block);
		}
		bool fits = sized && block.mInkY1 - block.mInkY0 <= s && block.mInkX1 - block.mInkX0 <= advance;
		if (fits || size <= 64) {
			if (!sized) return;
			break;
		}
		size = std::max<FT_F26Dot6>(64, size * 15 / 16);
	}
	if (block.mInkX1 <= block.mInkX0) return;

	int32_t top = (int32_t)glyph.GetSrcY() + FitSpan(block.mHeight, block.mInkY0, block.mInkY1, s);
	int32_t left = (int32_t)glyph.GetSrcX() + FitSpan(block.mWidth, block.mInkX0, block.mInkX1, advance);
	int32_t bottom = (int32_t)glyph.GetSrcY() + s, right = (int32_t)glyph.GetSrcX() + advance;
	for (int32_t y = block.mInkY0; y < block.mInkY1; ++y) {
		const uint8_t* row = &block.mCoverage[(size_t)(y + block.mMargin) * (size_t)block.mStride];
		for (int32_t x = block.mInkX0; x < block.mInkX1; ++x) {
			uint8_t coverage = row[x + block.mMargin];
			// Only the smallest size's drawing can still be larger than the cell.
			if (coverage && top + y >= (int32_t)glyph.GetSrcY() && top + y < bottom && left + x >= (int32_t)glyph.GetSrcX() &&
			    left + x < right) {
				WriteCoverage(image, left + x, top + y, coverage);
			}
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
