// FontBench.cpp: glyph placements per second on the dynamic glyph cache's pages (row
// packing only, glyph boxes of mixed sizes), page uploads per frame when a frame
// rasterises new FreeType glyphs and draws them (the GPU-less backend counts the texture
// uploads: each page touched by new glyphs is sent again in full), and glyphs per second
// when each line of text brings new characters of a ~20 MB font.
#include <benchmark/benchmark.h>
#include <aku/AKU.h>
#include <core/registry/KOVAGlobals.h>
#include <gfx/device/KOVAGLNullBackend.h>
#include <gfx/device/KOVAGLRecorder.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <scene/decks/KOVAQuadBrush.h>
#include <scene/fonts/KOVAFont.h>
#include <scene/fonts/KOVAFreeTypeFontReader.h>
#include <scene/fonts/KOVAGlyphCache.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <vector>

namespace {

/// One engine context on the null GL backend for the benchmark's lifetime.
struct BenchContext {
	KOVAGLNullBackend mNull;
	KOVAGLRecorder mGL{&mNull};
	BenchContext() {
		AKUNewContext();
		AKUResizeView(256, 256);
		AKUProbeGfxContext();
	}
	~BenchContext() { AKUShutdown(); }
};

/// A font held by the benchmark (with its own reference) and its cache.
struct HeldFont {
	KOVAFont* mFont = new KOVAFont();
	HeldFont() { mFont->AddRef(); }
	~HeldFont() { mFont->DropRef(); }
};

void BM_GlyphPlacement(benchmark::State& state) {
	BenchContext context;
	// Box sizes of a typical text mix: 6 to 37 texels wide, 12 to 41 tall.
	std::vector<KOVAGlyph> glyphs(4096);
	for (size_t i = 0; i < glyphs.size(); ++i) {
		float width = (float)(6 + (i * 7) % 32);
		float height = (float)(12 + (i * 5) % 30);
		glyphs[i].SetMetrics(width, height, width, 0, height);
	}
	std::unique_ptr<HeldFont> font;
	size_t next = glyphs.size();
	uint64_t placed = 0;
	for (auto _ : state) {
		if (next == glyphs.size()) {
			state.PauseTiming();
			font.reset(new HeldFont());
			font->mFont->SetCache(new KOVAGlyphCache());
			next = 0;
			state.ResumeTiming();
		}
		KOVAGlyph& glyph = glyphs[next++];
		font->mFont->GetCache()->ReserveGlyphSpace(*font->mFont, glyph);
		benchmark::DoNotOptimize(glyph.GetSrcX());
		++placed;
	}
	font.reset();
	state.SetItemsProcessed((int64_t)placed);
}
BENCHMARK(BM_GlyphPlacement);

void BM_PageUploadsPerFrame(benchmark::State& state) {
	BenchContext context;
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	const uint32_t perFrame = (uint32_t)state.range(0);
	std::unique_ptr<HeldFont> font;
	uint32_t code = 0;
	uint64_t uploads = 0, frames = 0;
	auto freshFont = [&] {
		font.reset(new HeldFont());
		font->mFont->Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
		font->mFont->SetCache(new KOVAGlyphCache());
		font->mFont->SetReader(new KOVAFreeTypeFontReader());
		code = 0x21;
	};
	freshFont();
	context.mGL.SetKeepCalls(true);
	for (auto _ : state) {
		if (code + perFrame > 0x52F) {
			state.PauseTiming();
			freshFont();
			state.ResumeTiming();
		}
		context.mGL.Clear();
		// One frame: this frame's new characters are rasterised, then every one is drawn.
		std::vector<uint32_t> codes;
		for (uint32_t i = 0; i < perFrame; ++i) codes.push_back(code++);
		for (uint32_t c : codes) font->mFont->RequestGlyph(24, c);
		font->mFont->RenderPendingGlyphs();
		KOVAQuadBrush::BindVertexFormat(*device);
		KOVAGlyphSet* set = font->mFont->FindGlyphSet(24);
		float x = 0;
		for (uint32_t c : codes) {
			const KOVAGlyph* glyph = set->FindGlyph(c);
			glyph->RenderAt(font->mFont->GetGlyphTexture(*glyph), x, 24, 1);
			x += glyph->GetAdvanceX();
		}
		device->Flush();
		uploads += context.mGL.Count("glTexImage2D") + context.mGL.Count("glTexSubImage2D");
		++frames;
	}
	font.reset();
	state.counters["uploads_per_frame"] = frames ? (double)uploads / (double)frames : 0.0;
	state.counters["glyphs_per_frame"] = perFrame;
}
BENCHMARK(BM_PageUploadsPerFrame)->Arg(1)->Arg(16)->Arg(64);

/// A big font: $KOVA_BIG_FONT, else an installed CJK font (~20 MB), else DejaVu Sans padded
/// with zeros to 20 MB in a temporary file (FreeType ignores bytes after the tables), so the
/// cost of the file's size shows on any machine. firstCode is where its run of glyphs starts.
struct BigFont {
	std::string mPath;
	std::string mMade;  ///< the padded file this benchmark wrote (removed at the end)
	uint32_t mFirstCode = 0x21;
	uint32_t mCodeCount = 0x52F - 0x21;

	BigFont() {
		const char* given = getenv("KOVA_BIG_FONT");
		const char* installed[] = {
		    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
		    "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc",
		};
		struct stat info;
		if (given && stat(given, &info) == 0) mPath = given;
		for (const char* path : installed) {
			if (mPath.empty() && stat(path, &info) == 0) mPath = path;
		}
		if (!mPath.empty()) {
			if (!given) {
				mFirstCode = 0x4E00;  // CJK ideographs
				mCodeCount = 0x9FA5 - 0x4E00;
			}
			return;
		}
		char name[] = "/tmp/kova-bigfont-XXXXXX";
		int fd = mkstemp(name);
		if (fd < 0) return;
		close(fd);
		mMade = mPath = name;
		FILE* in = fopen("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb");
		FILE* out = fopen(name, "wb");
		std::vector<char> chunk(1 << 16);
		size_t total = 0, got = 0;
		while (in && out && (got = fread(chunk.data(), 1, chunk.size(), in)) > 0) total += fwrite(chunk.data(), 1, got, out);
		std::fill(chunk.begin(), chunk.end(), 0);
		while (out && total < (20u << 20)) total += fwrite(chunk.data(), 1, chunk.size(), out);
		if (in) fclose(in);
		if (out) fclose(out);
	}
	~BigFont() {
		if (!mMade.empty()) unlink(mMade.c_str());
	}
};

/// Each iteration is one rendering pass of a line of 16 characters not seen before.
void BM_BigFontNewGlyphs(benchmark::State& state) {
	BenchContext context;
	BigFont big;
	if (big.mPath.empty()) {
		state.SkipWithError("no big font");
		return;
	}
	const uint32_t perLine = 16;
	std::unique_ptr<HeldFont> font;
	uint32_t next = 0;
	auto freshFont = [&] {
		font.reset(new HeldFont());
		font->mFont->Load(big.mPath.c_str());
		font->mFont->SetCache(new KOVAGlyphCache());
		font->mFont->SetReader(new KOVAFreeTypeFontReader());
		next = 0;
	};
	freshFont();
	uint64_t glyphs = 0;
	for (auto _ : state) {
		if (next + perLine > big.mCodeCount) {
			state.PauseTiming();
			freshFont();
			state.ResumeTiming();
		}
		for (uint32_t i = 0; i < perLine; ++i) font->mFont->RequestGlyph(24, big.mFirstCode + next++);
		font->mFont->RenderPendingGlyphs();
		glyphs += perLine;
	}
	font.reset();
	state.SetItemsProcessed((int64_t)glyphs);
	struct stat info;
	state.counters["font_MB"] = stat(big.mPath.c_str(), &info) == 0 ? (double)info.st_size / (1 << 20) : 0.0;
}
BENCHMARK(BM_BigFontNewGlyphs)->Unit(benchmark::kMillisecond);

} // namespace
