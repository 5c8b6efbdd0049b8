// StyleMarkupFuzz.cpp: libFuzzer target: the style markup parser over arbitrary bytes. The
// text sits at the very end of its buffer, so a read past its terminator is caught; the
// spans must be non-empty, in order, apart and inside the text, in styles the target gave.
#include <scene/text/KOVAStyleMarkupParser.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct CheckingTarget : KOVAStyleMarkupTarget {
	uint32_t mLength = 0;
	uint32_t mLastEnd = 0;
	std::vector<std::unique_ptr<char>> mStyles;  // opaque style handles

	KOVATextStyle* Make() {
		mStyles.emplace_back(new char(0));
		return reinterpret_cast<KOVATextStyle*>(mStyles.back().get());
	}
	bool Known(KOVATextStyle* style) const {
		for (const auto& each : mStyles) {
			if (reinterpret_cast<KOVATextStyle*>(each.get()) == style) return true;
		}
		return false;
	}
	void ResetStyleSpans() override { mLastEnd = 0; }
	KOVATextStyle* GetStyle(const char* name, size_t length) override {
		// Odd-length names resolve to nothing, so both fallbacks are taken.
		if (length == 0) return mStyles.empty() ? Make() : reinterpret_cast<KOVATextStyle*>(mStyles[0].get());
		return (length & 1) ? nullptr : Make();
	}
	KOVATextStyle* NewColorStyle(KOVATextStyle* current, uint32_t, bool) override {
		if (!Known(current)) abort();
		return Make();
	}
	void PushStyleSpan(uint32_t first, uint32_t end, KOVATextStyle* style) override {
		if (first >= end || first < mLastEnd || end > mLength || !Known(style)) abort();
		mLastEnd = end;
	}
	void AffirmGlyph(KOVATextStyle* style, uint32_t code) override {
		if (!Known(style) || code == 0) abort();
	}
	void RenderGlyphs(KOVATextStyle* style) override {
		if (!Known(style)) abort();
	}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	std::unique_ptr<char[]> text(new char[size + 1]);
	memcpy(text.get(), data, size);
	text[size] = 0;
	CheckingTarget target;
	target.mLength = (uint32_t)strlen(text.get());
	KOVAStyleMarkupParser parser;
	parser.Parse(text.get(), target);
	return 0;
}
