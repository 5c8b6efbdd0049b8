// USBase64Codec.cpp: group encoding and decoding with a constant decode table.
#include <core/streams/USBase64Codec.h>

namespace {

// Splits 3 bytes into four 6-bit indexes into this string, and reverses that through a 256-entry
// table built from the same string at compile time, so both directions share one alphabet.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct DecodeTable {
	uint8_t value[256] = {};
	constexpr DecodeTable() {
		// Starts at 1 because 'A' stands for 0, which the zero-filled table already holds.
		for (int i = 1; i < 64; ++i) value[(uint8_t)kAlphabet[i]] = (uint8_t)i;
	}
};

constexpr DecodeTable kDecode;

}  // namespace

void USBase64Codec::EncodeGroup(const uint8_t* group, uint32_t count, char* out) {
	uint8_t b0 = group[0];
	uint8_t b1 = count > 1 ? group[1] : 0;
	uint8_t b2 = count > 2 ? group[2] : 0;
	out[0] = kAlphabet[b0 >> 2];
	out[1] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
	out[2] = count > 1 ? kAlphabet[((b1 & 15) << 2) | (b2 >> 6)] : PAD;
	out[3] = count > 2 ? kAlphabet[b2 & 63] : PAD;
}

uint8_t USBase64Codec::DecodeChar(char c) { return kDecode.value[(uint8_t)c]; }

uint32_t USBase64Codec::DecodeGroup(const char* in, uint8_t* group) {
	if (in[0] == PAD) return 0;
	uint8_t a = DecodeChar(in[0]), b = DecodeChar(in[1]), c = DecodeChar(in[2]), d = DecodeChar(in[3]);
	// For "TQ==", the values 19 and 16 give 76 | 1 = 77, the byte 'M', and the count is 1.
	group[0] = (uint8_t)((a << 2) | (b >> 4));
	if (in[2] == PAD) return 1;
	group[1] = (uint8_t)(((b & 15) << 4) | (c >> 2));
	if (in[3] == PAD) return 2;
	group[2] = (uint8_t)(((c & 3) << 6) | d);
	return 3;
}
