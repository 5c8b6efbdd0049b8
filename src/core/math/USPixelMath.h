// USPixelMath.h: 8-bit channel arithmetic on working RGBA8888 values (red in bits 0-7,
// green 8-15, blue 16-23, alpha 24-31), used when images are resampled. Channels are
// independent; results are truncated.
#pragma once
#include <cstdint>

class USPixelMath {
	static uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

	// a + floor((b - a) * t / 256) for one channel; lies between a and b.
	static uint32_t LerpChannel(uint32_t a, uint32_t b, uint32_t t) {
		int32_t diff = ((int32_t)b - (int32_t)a) * (int32_t)t;
		int32_t step = diff >= 0 ? diff / 256 : -((-diff + 255) / 256);
		return (uint32_t)((int32_t)a + step);
	}

public:
	static uint32_t PackRGBA(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
		return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16) | ((a & 0xFF) << 24);
	}

	/// Per channel (a + b) / 2.
	static uint32_t Average2(uint32_t a, uint32_t b) {
		uint32_t r = 0;
		for (int s = 0; s < 32; s += 8) r |= ((Channel(a, s) + Channel(b, s)) / 2) << s;
		return r;
	}

	/// Per channel (a + b + c + d) / 4.
	static uint32_t Average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
		uint32_t r = 0;
		for (int s = 0; s < 32; s += 8) {
			r |= ((Channel(a, s) + Channel(b, s) + Channel(c, s) + Channel(d, s)) / 4) << s;
		}
		return r;
	}

	/// Per channel a + (b - a) * t / 256 rounded down, t in 0-255: t = 0 gives a, and
	/// t = 255 stops just short of b.
	static uint32_t BlendLinear(uint32_t a, uint32_t b, uint32_t t) {
		t &= 0xFF;
		uint32_t r = 0;
		for (int s = 0; s < 32; s += 8) r |= LerpChannel(Channel(a, s), Channel(b, s), t) << s;
		return r;
	}

	/// a top-left, b top-right, c bottom-left, d bottom-right; tx across, ty down (0-255).
	static uint32_t BlendBilinear(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t tx, uint32_t ty) {
		return BlendLinear(BlendLinear(a, b, tx), BlendLinear(c, d, tx), ty);
	}

	/// Nearest-neighbour counterpart of BlendBilinear: tx below 128 picks the left column,
	/// ty below 128 the top row.
	static uint32_t PickNearest(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t tx, uint32_t ty) {
		if (ty < 128) return tx < 128 ? a : b;
		return tx < 128 ? c : d;
	}
};
