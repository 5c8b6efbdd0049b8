// KOVAImageEdit.cpp: the image operations that build pixels from other pixels: scaled and
// mirrored copies, canvas changes, mip halving, colour conversion, comparison, border
// bleeding and the fills. Every write is clipped to the image.
#include <gfx/images/KOVAImage.h>
#include <core/math/USPixelMath.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

/// a * b / c for non-negative values, without overflow (c > 0).
int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
	return (int64_t)((__int128)a * b / c);
}

/// One axis of a scaled copy: the source range [s0, s1) of an image srcSize wide goes to the
/// destination range [d0, d1) of an image dstSize wide (both ordered and not empty). Narrows
/// both to the part that lies inside both images; false when nothing is left.
struct CopyAxis {
	int64_t mS0, mS1, mD0, mD1;

	bool Clip(int64_t srcSize, int64_t dstSize, bool flip) {
		int64_t s0 = mS0, s1 = mS1, d0 = mD0, d1 = mD1;
		int64_t S = s1 - s0, D = d1 - d0;
		int64_t sc0 = std::max<int64_t>(s0, 0), sc1 = std::min<int64_t>(s1, srcSize);
		int64_t dc0 = std::max<int64_t>(d0, 0), dc1 = std::min<int64_t>(d1, dstSize);
		if (sc1 <= sc0 || dc1 <= dc0) return false;

		// The destination part that the clipped source covers. The source pixels cut off in
		// front are converted to destination pixels at the copy's scale (D / S).
		int64_t ds0 = d0, ds1 = d1;
		if (sc1 - sc0 < S) {
			int64_t n = MulDiv(D, sc1 - sc0, S);
			int64_t o = MulDiv(sc0 - s0, D, S);
			ds0 = flip ? d1 - o - n : d0 + o;
			ds1 = flip ? d1 - o : d0 + o + n;
		}
		// The source part that the clipped destination shows, likewise at S / D.
		int64_t ss0 = s0, ss1 = s1;
		if (dc1 - dc0 < D) {
			int64_t n = MulDiv(S, dc1 - dc0, D);
			int64_t o = MulDiv(dc0 - d0, S, D);
			ss0 = flip ? s1 - o - n : s0 + o;
			ss1 = flip ? s1 - o : s0 + o + n;
		}
		mS0 = std::max(ss0, sc0);
		mS1 = std::min(ss1, sc1);
		mD0 = std::max(ds0, dc0);
		mD1 = std::min(ds1, dc1);
		return mS1 > mS0 && mD1 > mD0;
	}
};

/// Splits a sample position into a pixel (clamped into the image) and the 0-255 fraction.
void SplitSample(double pos, int64_t size, int32_t& i0, int32_t& i1, uint32_t& fraction) {
	double whole = std::floor(pos);
	fraction = (uint32_t)((pos - whole) * 255.0);
	int64_t i = (int64_t)whole;
	i = std::max<int64_t>(0, std::min<int64_t>(i, size - 1));
	i0 = (int32_t)i;
	i1 = (int32_t)std::min<int64_t>(i + 1, size - 1);
}

/// The histogram bucket of one channel byte: 0-127, 128-191, 192-254, 255.
uint32_t CompareBucket(uint32_t byte) {
	int32_t bucket = (4 * (int32_t)byte - 255) / 255;
	return bucket < 0 ? 0 : (uint32_t)bucket;
}

} // namespace

//----------------------------------------------------------------//
// Scaled copy

void KOVAImage::CopyRect(const KOVAImage& source, Rect srcRect, Rect destRect, uint32_t filter) {
	if (!mBitmap || !source.mBitmap) return;
	if (&source == this) {
		// Reading pixels this copy has already written would smear them: copy from a snapshot.
		KOVAImage snapshot;
		if (snapshot.Copy(*this)) CopyRect(snapshot, srcRect, destRect, filter);
		return;
	}

	bool flipX = (srcRect.mXMax < srcRect.mXMin) != (destRect.mXMax < destRect.mXMin);
	bool flipY = (srcRect.mYMax < srcRect.mYMin) != (destRect.mYMax < destRect.mYMin);
	CopyAxis x = {std::min(srcRect.mXMin, srcRect.mXMax), std::max(srcRect.mXMin, srcRect.mXMax),
	              std::min(destRect.mXMin, destRect.mXMax), std::max(destRect.mXMin, destRect.mXMax)};
	CopyAxis y = {std::min(srcRect.mYMin, srcRect.mYMax), std::max(srcRect.mYMin, srcRect.mYMax),
	              std::min(destRect.mYMin, destRect.mYMax), std::max(destRect.mYMin, destRect.mYMax)};

	int64_t srcW = x.mS1 - x.mS0, srcH = y.mS1 - y.mS0;
	int64_t dstW = x.mD1 - x.mD0, dstH = y.mD1 - y.mD0;
	if (!flipX && !flipY && mPixelFormat == source.mPixelFormat && mColorFormat == source.mColorFormat &&
	    srcW == dstW && srcH == dstH && srcW <= INT32_MAX && srcH <= INT32_MAX) {
		CopyBits(source, (int32_t)x.mS0, (int32_t)y.mS0, (int32_t)x.mD0, (int32_t)y.mD0, (int32_t)srcW, (int32_t)srcH);
		return;
	}
	if (mPixelFormat != USPixelFormat::PIXEL_TRUECOLOR) return;  // only colours can be blended in
	if (srcW == 0 || srcH == 0 || dstW == 0 || dstH == 0) return;
	if (!x.Clip(source.mWidth, mWidth, flipX) || !y.Clip(source.mHeight, mHeight, flipY)) return;

	int64_t dw = x.mD1 - x.mD0, dh = y.mD1 - y.mD0;
	double stepX = (double)(x.mS1 - x.mS0) / (double)dw;
	double stepY = (double)(y.mS1 - y.mS0) / (double)dh;
	// A mirrored axis samples from the far end: its first pixel is the source's last one.
	double u0 = flipX ? (double)x.mS1 - stepX : (double)x.mS0;
	double v = flipY ? (double)y.mS1 - stepY : (double)y.mS0;
	if (flipX) stepX = -stepX;
	if (flipY) stepY = -stepY;

	for (int64_t row = 0; row < dh; ++row, v += stepY) {
		int32_t iy, iy1;
		uint32_t fy;
		SplitSample(v, source.mHeight, iy, iy1, fy);
		double u = u0;
		for (int64_t col = 0; col < dw; ++col, u += stepX) {
			int32_t ix, ix1;
			uint32_t fx;
			SplitSample(u, source.mWidth, ix, ix1, fx);
			uint32_t c00 = source.GetColor(ix, iy);
			uint32_t c10 = source.GetColor(ix1, iy);
			uint32_t c01 = source.GetColor(ix, iy1);
			uint32_t c11 = source.GetColor(ix1, iy1);
			uint32_t pixel = filter == FILTER_LINEAR ? USPixelMath::BlendBilinear(c00, c10, c01, c11, fx, fy)
			                                         : USPixelMath::PickNearest(c00, c10, c01, c11, fx, fy);
			SetColor((int32_t)(x.mD0 + col), (int32_t)(y.mD0 + row), pixel);
		}
	}
}

//----------------------------------------------------------------//
// Canvas, mips, conversion

bool KOVAImage::ResizeCanvas(const KOVAImage& source, Rect rect) {
	int64_t x0 = std::min(rect.mXMin, rect.mXMax), x1 = std::max(rect.mXMin, rect.mXMax);
	int64_t y0 = std::min(rect.mYMin, rect.mYMax), y1 = std::max(rect.mYMin, rect.mYMax);
	if (!source.IsOK() || x1 - x0 > MAX_DIMENSION || y1 - y0 > MAX_DIMENSION) {
		Clear();
		return false;
	}
	KOVAImage result;
	if (!result.Init((uint32_t)(x1 - x0), (uint32_t)(y1 - y0), source.mColorFormat, source.mPixelFormat)) {
		Clear();
		return false;
	}
	// The indices keep their meaning only with their palette.
	if (result.mPalette && source.mPalette) memcpy(result.mPalette, source.mPalette, result.GetPaletteSize());

	if (result.mBitmap && source.mPixelFormat != USPixelFormat::PIXEL_INDEX_4) {
		size_t bytes = source.BytesPerPixel();
		int64_t from = std::max<int64_t>(x0, 0), to = std::min<int64_t>(x1, source.mWidth);
		int64_t rowFrom = std::max<int64_t>(y0, 0), rowTo = std::min<int64_t>(y1, source.mHeight);
		for (int64_t sy = rowFrom; from < to && sy < rowTo; ++sy) {
			memcpy(result.GetRowAddress((uint32_t)(sy - y0)) + (size_t)(from - x0) * bytes,
			       source.GetRowAddress((uint32_t)sy) + (size_t)from * bytes, (size_t)(to - from) * bytes);
		}
	}
	result.MoveTo(*this);
	return IsOK();
}

bool KOVAImage::PadToPow2(const KOVAImage& source) {
	Rect rect;
	rect.Init(0, 0, (int32_t)NextPowerOfTwo(source.mWidth), (int32_t)NextPowerOfTwo(source.mHeight));
	return ResizeCanvas(source, rect);
}

bool KOVAImage::GenerateMipLevel() {
	if (!mBitmap || mWidth == 0 || mHeight == 0 || (mWidth == 1 && mHeight == 1)) return false;
	uint32_t width = mWidth == 1 ? 1 : mWidth / 2;
	uint32_t height = mHeight == 1 ? 1 : mHeight / 2;
	KOVAImage next;
	if (!next.Init(width, height, mColorFormat, mPixelFormat)) return false;
	for (uint32_t e = 0; e < height; ++e) {
		int32_t y = (int32_t)(2 * e);
		for (uint32_t f = 0; f < width; ++f) {
			int32_t x = (int32_t)(2 * f);
			uint32_t color;
			if (mWidth == 1) {
				color = USPixelMath::Average2(GetColor(0, y), GetColor(0, y + 1));
			} else if (mHeight == 1) {
				color = USPixelMath::Average2(GetColor(x, 0), GetColor(x + 1, 0));
			} else {
				color = USPixelMath::Average4(GetColor(x, y), GetColor(x + 1, y), GetColor(x, y + 1), GetColor(x + 1, y + 1));
			}
			next.SetColor((int32_t)f, (int32_t)e, color);
		}
	}
	next.MoveTo(*this);
	return true;
}

bool KOVAImage::ConvertColors(const KOVAImage& source, uint32_t colorFormat) {
	if (colorFormat >= USPixelFormat::TOTAL_COLOR_FORMATS) return false;
	if (&source == this) {
		if (colorFormat == mColorFormat) return IsOK();
		KOVAImage snapshot;
		snapshot.Copy(*this);
		return ConvertColors(snapshot, colorFormat);
	}
	if (source.mColorFormat == colorFormat) return Copy(source);
	if (!source.IsOK()) {
		Clear();
		return false;
	}
	if (!Init(source.mWidth, source.mHeight, colorFormat, source.mPixelFormat)) return false;
	if (mPixelFormat == USPixelFormat::PIXEL_TRUECOLOR) {
		USPixelFormat::ConvertRun(mBitmap, colorFormat, source.mBitmap, source.mColorFormat, (size_t)mWidth * mHeight);
	} else {
		USPixelFormat::ConvertRun(mPalette, colorFormat, source.mPalette, source.mColorFormat,
		                          USPixelFormat::PaletteCount(mPixelFormat));
		memcpy(mBitmap, source.mBitmap, GetBitmapSize());
	}
	return true;
}

bool KOVAImage::Compare(const KOVAImage& other) const {
	if (mWidth != other.mWidth || mHeight != other.mHeight) return false;
	uint64_t mine[16] = {}, theirs[16] = {};
	for (uint32_t y = 0; y < mHeight; ++y) {
		for (uint32_t x = 0; x < mWidth; ++x) {
			uint32_t a = GetColor((int32_t)x, (int32_t)y);
			uint32_t b = other.GetColor((int32_t)x, (int32_t)y);
			for (uint32_t channel = 0; channel < 4; ++channel) {
				++mine[channel * 4 + CompareBucket((a >> (channel * 8)) & 0xFF)];
				++theirs[channel * 4 + CompareBucket((b >> (channel * 8)) & 0xFF)];
			}
		}
	}
	double pixels = (double)mWidth * mHeight;
	if (pixels == 0.0) return true;
	double difference = 0.0;
	for (int i = 0; i < 16; ++i) difference += std::fabs((double)mine[i] / pixels - (double)theirs[i] / pixels);
	return difference < 0.02;
}

//----------------------------------------------------------------//
// Drawing

void KOVAImage::BleedRect(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax) {
	if (!mBitmap || mPixelFormat == USPixelFormat::PIXEL_INDEX_4) return;
	int64_t width = mWidth, height = mHeight;
	int64_t x0 = std::max<int64_t>(0, xMin), x1 = std::min<int64_t>(width, xMax);
	int64_t y0 = std::max<int64_t>(0, yMin), y1 = std::min<int64_t>(height, yMax);
	if (x0 >= x1 || y0 >= y1 || x0 >= width || y0 >= height || x1 <= 0 || y1 <= 0) return;

	for (int64_t y = y0; y < y1; ++y) {
		if (xMin > 0) SetPixel((int32_t)(x0 - 1), (int32_t)y, GetPixel((int32_t)x0, (int32_t)y));
		if (x1 < width) SetPixel((int32_t)x1, (int32_t)y, GetPixel((int32_t)(x1 - 1), (int32_t)y));
	}
	// Whole rows, including the columns just bled, so the corners are filled too.
	size_t bytes = BytesPerPixel();
	int64_t from = std::max<int64_t>(0, x0 - 1), to = x1 < width ? x1 + 1 : width;
	size_t offset = (size_t)from * bytes, run = (size_t)(to - from) * bytes;
	if (yMin > 0) memcpy(GetRowAddress((uint32_t)(y0 - 1)) + offset, GetRowAddress((uint32_t)y0) + offset, run);
	if (y1 < height) memcpy(GetRowAddress((uint32_t)y1) + offset, GetRowAddress((uint32_t)(y1 - 1)) + offset, run);
}

void KOVAImage::FillRect(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax, uint32_t color) {
	if (color == 0) {
		ClearRect(xMin, yMin, xMax, yMax);
		return;
	}
	if (!mBitmap || mPixelFormat != USPixelFormat::PIXEL_TRUECOLOR) return;
	int64_t x0 = std::max<int64_t>(0, std::min(xMin, xMax)), x1 = std::min<int64_t>(mWidth, std::max(xMin, xMax));
	int64_t y0 = std::max<int64_t>(0, std::min(yMin, yMax)), y1 = std::min<int64_t>(mHeight, std::max(yMin, yMax));
	// An empty span: the run below takes its ends in either order.
	if (x0 >= x1) return;
	for (int64_t y = y0; y < y1; ++y) DrawHorizontalRun(x0, x1 - 1, y, color);
}

void KOVAImage::ClearRect(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax) {
	if (!mBitmap) return;
	int64_t x0 = std::max<int64_t>(0, std::min(xMin, xMax)), x1 = std::min<int64_t>(mWidth, std::max(xMin, xMax));
	int64_t y0 = std::max<int64_t>(0, std::min(yMin, yMax)), y1 = std::min<int64_t>(mHeight, std::max(yMin, yMax));
	if (x0 >= x1) return;
	for (int64_t y = y0; y < y1; ++y) ClearRowSpan((uint32_t)y, (uint32_t)x0, (uint32_t)x1);
}

void KOVAImage::ClearRowSpan(uint32_t y, uint32_t x0, uint32_t x1) {
	uint8_t* row = GetRowAddress(y);
	if (!row || x0 >= x1) return;
	if (mPixelFormat != USPixelFormat::PIXEL_INDEX_4) {
		size_t bytes = BytesPerPixel();
		memset(row + (size_t)x0 * bytes, 0, (size_t)(x1 - x0) * bytes);
		return;
	}
	// Two pixels a byte: an odd first column and an odd end share their bytes with pixels
	// outside the span.
	if (x0 & 1) SetPixel((int32_t)x0++, (int32_t)y, 0);
	if (x1 > x0 && (x1 & 1)) SetPixel((int32_t)--x1, (int32_t)y, 0);
	if (x1 > x0) memset(row + x0 / 2, 0, (x1 - x0) / 2);
}

void KOVAImage::DrawHorizontalRun(int64_t x0, int64_t x1, int64_t y, uint32_t color) {
	if (!mBitmap || mPixelFormat != USPixelFormat::PIXEL_TRUECOLOR) return;
	if (y < 0 || y >= mHeight) return;
	if (x1 < x0) std::swap(x0, x1);
	x0 = std::max<int64_t>(x0, 0);
	x1 = std::min<int64_t>(x1, (int64_t)mWidth - 1);
	if (x0 > x1) return;
	uint32_t bytes = BytesPerPixel();
	uint32_t packed = USPixelFormat::PackColor(color, mColorFormat);
	uint8_t* p = GetRowAddress((uint32_t)y) + (size_t)x0 * bytes;
	for (int64_t x = x0; x <= x1; ++x, p += bytes) USPixelFormat::WritePackedValue(p, packed, bytes);
}

void KOVAImage::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color) {
	if (!mBitmap) return;
	if (y0 == y1) {
		DrawHorizontalRun(x0, x1, y0, color);
		return;
	}
	if (x0 == x1) {
		if (x0 < 0 || (uint32_t)x0 >= mWidth) return;
		int64_t from = std::max<int64_t>(0, std::min(y0, y1)), to = std::min<int64_t>((int64_t)mHeight - 1, std::max(y0, y1));
		for (int64_t y = from; y <= to; ++y) SetColor(x0, (int32_t)y, color);
		return;
	}
	if (x1 < x0) {
		std::swap(x0, x1);
		std::swap(y0, y1);
	}
	int64_t dx = (int64_t)x1 - x0, dy = (int64_t)y1 - y0;
	int64_t ady = dy < 0 ? -dy : dy;
	int64_t stepY = dy < 0 ? -1 : 1;
	int64_t x = x0, y = y0;
	if (ady <= dx) {
		int64_t error = 2 * ady - dx;
		for (int64_t i = 0; i <= dx; ++i, ++x) {
			SetColor((int32_t)x, (int32_t)y, color);
			if (error > 0) {
				y += stepY;
				error -= 2 * dx;
			}
			error += 2 * ady;
		}
	} else {
		int64_t error = 2 * dx - ady;
		for (int64_t i = 0; i <= ady; ++i, y += stepY) {
			SetColor((int32_t)x, (int32_t)y, color);
			if (error > 0) {
				++x;
				error -= 2 * ady;
			}
			error += 2 * dx;
		}
	}
}

void KOVAImage::FillCircle(float fx, float fy, float fradius, uint32_t color) {
	if (!mBitmap || mPixelFormat != USPixelFormat::PIXEL_TRUECOLOR) return;
	// Truncated to 32-bit integers (saturating; NaN is 0).
	auto truncate = [](float v) -> int64_t {
		if (v != v) return 0;
		if (v >= 2147483647.0f) return INT32_MAX;
		if (v <= -2147483648.0f) return INT32_MIN;
		return (int64_t)v;
	};
	int64_t x = truncate(fx), y = truncate(fy), r = truncate(fradius);

	// Shortcuts that give what the spans below would: a circle that cannot reach the image
	// draws nothing, and one that holds every corner with room to spare fills the image.
	if (r >= 1) {
		auto gap = [](int64_t c, int64_t size) -> double { return c < 0 ? (double)-c : (c >= size ? (double)(c - size + 1) : 0.0); };
		double nearX = gap(x, mWidth), nearY = gap(y, mHeight);
		if (nearX * nearX + nearY * nearY > (double)r * r + 2.0 * r) return;
		double farX = (double)std::max<int64_t>(std::llabs(x), std::llabs(x - (int64_t)mWidth + 1));
		double farY = (double)std::max<int64_t>(std::llabs(y), std::llabs(y - (int64_t)mHeight + 1));
		if (std::sqrt(farX * farX + farY * farY) + 2.0 < (double)r) {
			for (uint32_t row = 0; row < mHeight; ++row) DrawHorizontalRun(0, (int64_t)mWidth - 1, row, color);
			return;
		}
	}

	// The two diameters, then the midpoint circle's spans, four per step.
	int64_t top = std::max<int64_t>(0, std::min(y - r, y + r));
	int64_t bottom = std::min<int64_t>((int64_t)mHeight - 1, std::max(y - r, y + r));
	for (int64_t row = top; row <= bottom; ++row) DrawHorizontalRun(x, x, row, color);
	DrawHorizontalRun(x + r, x - r, y, color);
	if (r < 1) return;
	int64_t e = r, d = 1 - r, i = 1, g = 3, s = -2 * r;
	int64_t previous;
	do {
		if (d >= 0) {
			e -= 1;
			s += 2;
			d += s;
		}
		DrawHorizontalRun(x - i, x + i, y + e, color);
		DrawHorizontalRun(x - i, x + i, y - e, color);
		DrawHorizontalRun(x + e, x - e, y + i, color);
		DrawHorizontalRun(x + e, x - e, y - i, color);
		d += g;
		g += 2;
		previous = i++;
	} while (previous < e);
}
