// KOVABitmapFontReader.cpp: scanning bitmap font images for glyph boxes and cutting glyphs
// out of them into the glyph cache.
#include <scene/fonts/KOVABitmapFontReader.h>
#include <scene/fonts/KOVAFont.h>
#include <scene/fonts/KOVAGlyphCacheBase.h>
#include <core/data/KOVADataBuffer.h>
#include <core/lua/KOVABinding.h>
#include <core/streams/USChunkedStream.h>
#include <core/streams/USFileHandleStream.h>
#include <core/strings/utf8.h>
#include <cstdlib>

KOVABitmapFontReader::KOVABitmapFontReader() {
	RTTI_BEGIN(KOVABitmapFontReader)
		RTTI_EXTEND(KOVAFontReader)
	RTTI_END
}

KOVABitmapFontReader::~KOVABitmapFontReader() {}

KOVABitmapFontPage& KOVABitmapFontReader::AffirmPage(float size) {
	return mPages[KOVAFont::CleanSize(size)];
}

const KOVABitmapFontPage* KOVABitmapFontReader::FindPage(float size) const {
	auto found = mPages.find(size);
	return found == mPages.end() ? nullptr : &found->second;
}

bool KOVABitmapFontReader::FindFrameBox(const KOVAImage& image, int32_t x, int32_t y, uint32_t color,
                                        KOVABitmapGlyph& box) {
	int32_t width = (int32_t)image.GetWidth();
	int32_t height = (int32_t)image.GetHeight();
	int32_t right = -1;
	for (int32_t i = x + 1; i < width; ++i) {
		if (image.GetColor(i, y) == color) {
			right = i;
			break;
		}
	}
	if (right < 0) return false;
	int32_t top = -1;
	for (int32_t j = y; j >= 1; --j) {
		if (image.GetColor(x + 1, j) == color) {
			top = j;
			break;
		}
	}
	if (top < 0) return false;
	int32_t bottom = -1;
	for (int32_t j = y; j < height; ++j) {
		if (image.GetColor(x + 1, j) == color) {
			bottom = j;
			break;
		}
	}
	if (bottom < 0) return false;
	box = KOVABitmapGlyph();
	box.mXMin = x + 1;
	box.mXMax = right;
	box.mYMin = top + 1;
	box.mYMax = bottom;
	return true;
}

void KOVABitmapFontReader::TrimGlyphBox(const KOVAImage& image, KOVABitmapGlyph& box) {
	int32_t xMin = box.mXMax, xMax = box.mXMin, yMin = box.mYMax, yMax = box.mYMin;
	bool any = false;
	for (int32_t y = box.mYMin; y < box.mYMax; ++y) {
		for (int32_t x = box.mXMin; x < box.mXMax; ++x) {
			if ((image.GetColor(x, y) >> 24) == 0) continue;
			any = true;
			if (x < xMin) xMin = x;
			if (x + 1 > xMax) xMax = x + 1;
			if (y < yMin) yMin = y;
			if (y + 1 > yMax) yMax = y + 1;
		}
	}
	if (!any) {
		box.mEmpty = true;
		return;
	}
	box.mXMin = xMin;
	box.mXMax = xMax;
	box.mYMin = yMin;
	box.mYMax = yMax;
}

bool KOVABitmapFontReader::LoadPage(KOVABitmapFontPage& page, USStreamBase& stream, const char* characters,
                                    bool trim, bool cells) {
	page.mGlyphs.clear();
	page.mLargestBase = 0;
	page.mLargestHeight = 0;
	if (!page.mImage.Load(stream, 0) || !page.mImage.IsOK()) return false;
	const KOVAImage& image = page.mImage;
	int32_t width = (int32_t)image.GetWidth();
	int32_t height = (int32_t)image.GetHeight();
	if (!characters) characters = "";

	if (cells) {
		int32_t count = utf8_count_code_points(characters);
		if (count <= 0) return true;
		int32_t cellWidth = width / count;
		int position = 0;
		for (int32_t i = 0; i < count; ++i) {
			uint32_t code = utf8_decode_next(characters, &position);
			KOVABitmapGlyph box;
			box.mXMin = i * cellWidth;
			box.mXMax = (i + 1) * cellWidth;
			box.mYMin = 0;
			box.mYMax = height;
			if (trim) TrimGlyphBox(image, box);
			box.mBase = (uint32_t)height;
			page.mGlyphs[code] = box;
		}
		page.mLargestBase = (uint32_t)height;
		page.mLargestHeight = (uint32_t)height;
		return true;
	}

	uint32_t background = image.GetColor(0, 0);
	int position = 0;
	for (int32_t y = 0; y < height; ++y) {
		uint32_t marker = image.GetColor(0, y);
		if ((marker >> 24) == 0 || marker == background) continue;
		for (int32_t x = 1; x < width; ++x) {
			if (image.GetColor(x, y) != marker) continue;
			KOVABitmapGlyph box;
			if (!FindFrameBox(image, x, y, marker, box)) continue;
			if (box.mXMax - box.mXMin <= 0 || box.mYMax - box.mYMin <= 0) continue;
			uint32_t code = utf8_decode_next(characters, &position);
			if (!code) return true;  // the characters are exhausted: the scan ends
			if (trim) {
				TrimGlyphBox(image, box);
				box.mBase = (uint32_t)(y - box.mYMin);
				if (box.mEmpty) {
					page.mGlyphs[code] = box;
					continue;
				}
			} else {
				box.mBase = (uint32_t)(y - box.mYMin);
			}
			page.mGlyphs[code] = box;
			uint32_t boxHeight = (uint32_t)std::abs(box.mYMax - box.mYMin);
			if (boxHeight > page.mLargestHeight) page.mLargestHeight = boxHeight;
			if (box.mBase > page.mLargestBase) page.mLargestBase = box.mBase;
		}
	}
	return true;
}

void KOVABitmapFontReader::SelectFaceSize(float size) {
	auto found = mPages.find(size);
	mSelected = found == mPages.end() ? nullptr : &found->second;
}

void KOVABitmapFontReader::ReadFaceMetrics(KOVAGlyphSet& glyphSet) {
	if (!mSelected) return;
	glyphSet.SetAscent((float)mSelected->mLargestBase);
	glyphSet.SetHeight((float)mSelected->mLargestHeight);
}

bool KOVABitmapFontReader::ReadKerning(const KOVAGlyph&, const KOVAGlyph&, KOVAKernVec& kern) {
	kern = KOVAKernVec();
	return false;
}

void KOVABitmapFontReader::RasterizeGlyph(KOVAFont& font, KOVAGlyph& glyph) {
	if (!mSelected) return;
	auto found = mSelected->mGlyphs.find(glyph.GetCode());
	if (found == mSelected->mGlyphs.end()) return;
	const KOVABitmapGlyph& box = found->second;
	int32_t width = std::abs(box.mXMax - box.mXMin);
	int32_t height = std::abs(box.mYMax - box.mYMin);
	glyph.SetMetrics((float)width, (float)height, (float)width, 0.0f, (float)box.mBase);
	if (box.mEmpty) {
		glyph.SetWidth(0.0f);
		return;
	}
	if (!font.CacheGrowsOnDemand()) return;
	KOVAGlyphCacheBase* cache = font.GetCache();
	cache->ReserveGlyphSpace(font, glyph);
	KOVAImage* image = cache->PageImageFor(glyph);
	if (!image) return;
	const KOVAImage& source = mSelected->mImage;
	int32_t destX = (int32_t)glyph.GetSrcX();
	int32_t destY = (int32_t)glyph.GetSrcY();
	if (image->GetColorFormat() == source.GetColorFormat() && image->GetPixelFormat() == source.GetPixelFormat()) {
		image->CopyBits(source, box.mXMin, box.mYMin, destX, destY, width, height);
		return;
	}
	// The page keeps its own format (one-byte alpha by default): convert texel by texel.
	for (int32_t y = 0; y < height; ++y) {
		for (int32_t x = 0; x < width; ++x) {
			image->SetColor(destX + x, destY + y, source.GetColor(box.mXMin + x, box.mYMin + y));
		}
	}
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVABitmapFontReader
/// Area: Text
/// A font reader that takes glyphs from images: each page is an image of the characters, found as equal cells or as boxes framed by a marker colour, stored per size.
/// Made by: KOVABitmapFontReader.new()
void KOVABitmapFontReader::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"loadPage", _loadPage},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: reader:loadPage(source: KOVADataBuffer|string, [characters: string = ""], [points: number = 0], [dpi: number = 72], [trim: boolean = true], [cells: boolean = false]) -> nil
/// Loads a page image (a data buffer holding an image file, or a file path) for the characters (UTF-8, in order), stored under the size points x dpi / 72, replacing a page of that size. cells cuts the image into equal cells, else boxes are found by their frame colour; trim shrinks each box to its visible pixels. Another kind of source changes nothing.
/// Param: source: a data buffer holding an image file, or an image file's path
/// Param: characters: the characters the boxes hold, in UTF-8, in order; absent means none
/// Param: points: the size the page is stored under, in points; absent means 0
/// Param: dpi: the dots per inch the points are taken at; absent means 72
/// Param: trim: true shrinks each box to its visible pixels; absent means true
/// Param: cells: true cuts the image into equal cells; absent means false (frame colour)
int KOVABitmapFontReader::_loadPage(lua_State* L) {
	KOVA_LUA_SETUP(KOVABitmapFontReader, "U")
	USChunkedStream stream;
	if (KOVADataBuffer* data = state.GetLuaObject<KOVADataBuffer>(2, false)) {
		void* bytes = nullptr;
		size_t size = 0;
		data->LockBytes(&bytes, &size);
		if (size <= 0xFFFFFFFFu && bytes) stream.WriteBytes(bytes, (uint32_t)size);
		data->UnlockBytes();
	} else if (const char* path = state.GetString(2, nullptr)) {
		USFileHandleStream file;
		if (file.OpenRead(path)) stream.WriteFrom(file, file.GetLength());
	} else {
		return 0;
	}
	stream.SetCursor(0);
	const char* characters = state.GetString(3, "");
	float size = KOVAFont::PointsToSize(state.GetFloat(4, 0.0f), state.GetFloat(5, 72.0f));
	bool trim = state.GetBool(6, true);
	bool cells = state.GetBool(7, false);
	LoadPage(self->AffirmPage(size), stream, characters, trim, cells);
	return 0;
}
