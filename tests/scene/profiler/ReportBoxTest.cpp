// ReportBoxTest.cpp: the profiler report box: its layout figures, memory bar and texts, and
// frames drawn with a real font into a headless GL frame buffer, including a font the
// script dropped before the draw, a frame compared with its reference image, and the stripes'
// short cut compared with the general path.
#include <gfx/support/GfxFixtures.h>
#include <scene/fonts/FontFixtures.h>
#include <scene/profiler/KOVAProfilerReportBox.h>
#include <sim/profiler/KOVAProfiler.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <gfx/images/KOVAImage.h>
#include <core/registry/KOVAShortCuts.h>
#include <core/streams/USFileHandleStream.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Box = KOVAProfilerReportBox;

USMetaRect<float> Rect(float x0, float y0, float x1, float y1) {
	USMetaRect<float> r;
	r.Init(x0, y0, x1, y1);
	return r;
}

void ExpectColor(const USColorVec& c, float r, float g, float b, float a) {
	EXPECT_NEAR(c.mR, r, 1e-5);
	EXPECT_NEAR(c.mG, g, 1e-5);
	EXPECT_NEAR(c.mB, b, 1e-5);
	EXPECT_NEAR(c.mA, a, 1e-5);
}

/// A 64 x 64 headless frame buffer with a layer showing one report box over the whole of it.
struct ReportBoxReadback : ::testing::Test {
	static constexpr uint32_t SIZE = 64;
	KOVAEGLHeadlessContext mGLContext;
	int mContext = 0;

	void SetUp() override {
		ASSERT_TRUE(mGLContext.Create(SIZE, SIZE)) << mGLContext.GetError();
		mContext = AKUNewContext();
		AKUResizeView((int)SIZE, (int)SIZE);
		AKUSetFrameBuffer(mGLContext.GetFrameBuffer());
		AKUProbeGfxContext();
		ASSERT_EQ(RunLua("viewport = KOVAViewport.new() viewport:setSize(64, 64) viewport:setScale(64, 64)\n"
		                 "layer = KOVALayer.new() layer:setViewport(viewport)\n"
		                 "KOVAGfxDevice.getFrameBuffer():setRenderTable({layer})\n"
		                 "box = KOVAProfilerReportBox.new() box:setRect(0, 0, 64, 64)\n"
		                 "box:setBackgroundColor(1, 0, 0, 1) box:setRowColor(0, 0, 1, 1) box:setTextColor(1, 1, 1, 1)\n"
		                 "layer:insertProp(box)\n"
		                 "font = KOVAFont.new() font:load('" + std::string(kDejaVuSans) + "')\n"
		                 "font:setCache(KOVAGlyphCache.new()) font:setReader(KOVAFreeTypeFontReader.new())\n"
		                 "font:setDefaultSize(8)\n"),
		          0);
	}
	void TearDown() override {
		if (mContext) AKUShutdown();
		mGLContext.Destroy();
	}
	static void Frame(const char* script) {
		ASSERT_EQ(RunLua(script), 0) << script;
		KOVANodeMgr::Get().RunQueue();
		AKURender();
	}
	static uint32_t Pixel(uint32_t x, uint32_t y) { return HeadlessGLTest::ReadPixel(x, y, SIZE); }
	/// Pixels of the rows y0 <= y < y1 that are nearly white (text on the blue cells).
	static int WhitePixels(uint32_t y0, uint32_t y1) {
		int count = 0;
		for (uint32_t y = y0; y < y1; ++y) {
			for (uint32_t x = 0; x < SIZE; ++x) {
				uint32_t p = Pixel(x, y);
				if ((p & 0xff) > 180 && ((p >> 8) & 0xff) > 180 && ((p >> 16) & 0xff) > 180) ++count;
			}
		}
		return count;
	}
};

constexpr uint32_t CLEAR = 0x00000000u;
constexpr uint32_t RED = 0xff0000ffu;
constexpr uint32_t BLUE = 0xffff0000u;

} // namespace

TEST(ReportBoxTest, LayoutFigures) {
	// A 400 x 300 box with lines 10 high.
	Box::Layout l = Box::ComputeLayout(Rect(0, 0, 400, 300), 10.0f);
	// The label cell takes 30 % of the width, the bar the rest of the summary row after a gap.
	EXPECT_FLOAT_EQ(l.mLabelX0, 2.0f);
	EXPECT_FLOAT_EQ(l.mLabelX1, 122.0f);
	EXPECT_FLOAT_EQ(l.mBarXStart, 124.0f);
	EXPECT_FLOAT_EQ(l.mBarXEnd, 396.0f);
	const float widths[] = {227, 19, 46, 23, 23, 23, 23};
	const float starts[] = {2, 231, 252, 300, 325, 350, 375};
	for (uint32_t i = 0; i < Box::COLUMNS; ++i) {
		EXPECT_FLOAT_EQ(l.mColumnWidth[i], widths[i]) << "column " << i;
		EXPECT_FLOAT_EQ(l.mColumnX[i], starts[i]) << "column " << i;
	}
	EXPECT_FLOAT_EQ(l.mRowHeight, 14.0f);
	EXPECT_FLOAT_EQ(l.mRowStep, 20.0f);
	EXPECT_FLOAT_EQ(l.mSummaryY0, 2.0f);
	EXPECT_FLOAT_EQ(l.mSummaryY1, 16.0f);
	// The header row one row step below the summary row, the first scope row one more.
	EXPECT_FLOAT_EQ(l.mHeaderY, 22.0f);
	EXPECT_FLOAT_EQ(l.mFirstRowY, 42.0f);
	EXPECT_FLOAT_EQ(l.mBottom, 300.0f);

	// An offset box moves every figure with it.
	l = Box::ComputeLayout(Rect(100, 50, 500, 350), 10.0f);
	EXPECT_FLOAT_EQ(l.mLabelX1, 222.0f);
	EXPECT_FLOAT_EQ(l.mBarXStart, 224.0f);
	EXPECT_FLOAT_EQ(l.mBarXEnd, 496.0f);
	EXPECT_FLOAT_EQ(l.mColumnX[6], 475.0f);
	EXPECT_FLOAT_EQ(l.mFirstRowY, 92.0f);
}

TEST(ReportBoxTest, MemoryBarColourAndFill) {
	ExpectColor(Box::BarColor(0.0f), 0.25f, 0.8f, 0.25f, 0.5f);
	ExpectColor(Box::BarColor(0.49f), 0.25f, 0.8f, 0.25f, 0.5f);
	// 0.6: green + (yellow - green) x 0.4.
	ExpectColor(Box::BarColor(0.6f), 0.25f + 0.45f * 0.4f, 0.8f - 0.1f * 0.4f, 0.25f, 0.5f);
	ExpectColor(Box::BarColor(1.0f), 0.8f, 0.25f, 0.25f, 0.5f);

	// The bar never overfills, whatever the ratio or the span.
	struct Case {
		float start, end, ratio, fill;
	} cases[] = {
		{124, 396, 0.5f, 136}, {124, 396, 1.0f, 272}, {124, 396, 1.7f, 272}, {124, 396, -0.2f, 0},
		{396, 124, 0.5f, 0}, {0, 0, 1.0f, 0},
	};
	for (const Case& c : cases) {
		EXPECT_FLOAT_EQ(Box::BarFill(c.start, c.end, c.ratio), c.fill) << c.start << ".." << c.end << " at " << c.ratio;
	}

	Box::MemoryStats stats;
	EXPECT_EQ(Box::MemoryRatio(stats), 0.0f) << "no total: no fill";
	stats.mTotalMB = 1000;
	stats.mUsedMB = 250;
	EXPECT_FLOAT_EQ(Box::MemoryRatio(stats), 0.25f);
	stats.mUsedMB = 4000;
	EXPECT_FLOAT_EQ(Box::MemoryRatio(stats), 1.0f);

	Box::MemoryStats machine = Box::GetMemoryStats();
	EXPECT_GT(machine.mTotalMB, 0u);
	EXPECT_GT(machine.mUsedMB, 0u) << "this process's resident size";
	EXPECT_LE(machine.mUsedMB, machine.mTotalMB);
}

TEST(ReportBoxTest, TextsPrintSixtyFourBitSizesWhole) {
	EXPECT_EQ(Box::FormatPerfLine(0.0123, 0.0045), "Perf - sim:12.3ms rnd:4.5ms");
	Box::MemoryStats stats;
	stats.mUsedMB = 5000000000ull;   // beyond 32 bits: a 32-bit format would print garbage
	stats.mTotalMB = 6000000000ull;
	EXPECT_EQ(Box::FormatMemLine(2048, 3u << 20, 4096, stats),
	          "Mem - lua:2kb tex:3mb usr:4kb used:5000000000mb avail:6000000000mb");
	EXPECT_EQ(Box::FormatSecondMemLine(2048, 4096, stats), "Mem - lua:2kb usr:4kb used:5000000000mb avail:6000000000mb");
}

TEST(ReportBoxTest, WindowProjectionPutsTheOriginTopLeft) {
	USMetaMatrix4x4<float> proj = Box::WindowProjection(64, 32, 0);
	USMetaVec3D<float> corner(0, 0, 0), far(64, 32, 0);
	proj.Transform(corner);
	proj.Transform(far);
	EXPECT_NEAR(corner.mX, -1.0f, 1e-6);
	EXPECT_NEAR(corner.mY, 1.0f, 1e-6);
	EXPECT_NEAR(far.mX, 1.0f, 1e-6);
	EXPECT_NEAR(far.mY, -1.0f, 1e-6);
	// Orientation 1 turns by a quarter: the top-left corner goes to the top-right.
	USMetaVec3D<float> turned(0, 0, 0);
	Box::WindowProjection(64, 32, 1).Transform(turned);
	EXPECT_NEAR(turned.mX, -1.0f, 1e-2);
	EXPECT_NEAR(turned.mY, -1.0f, 1e-2);
	USMetaVec3D<float> other(0, 0, 0);
	Box::WindowProjection(64, 32, 7).Transform(other);
	EXPECT_NEAR(other.mX, -1.0f, 1e-6) << "other values draw unturned";
}

TEST_F(ReportBoxReadback, DrawsPanelsAndTextsOnlyWithALiveFont) {
	// No font: nothing at all.
	Frame("");
	EXPECT_EQ(Pixel(0, 60), CLEAR);
	EXPECT_EQ(Pixel(63, 60), CLEAR);

	Frame("box:setFont(font)");
	KOVAProfilerReportBox* box = LuaGlobalObject<KOVAProfilerReportBox>("box");
	ASSERT_NE(box, nullptr);
	EXPECT_FLOAT_EQ(box->GetFontSize(), 8.0f) << "the font's default size, stored back";
	const Box::Layout& l = box->GetLayout();
	EXPECT_GT(l.mRowHeight, 4.0f) << "from the glyph set's line height";
	// Outside the stripes only the background shows; the stripes are in the row colour.
	EXPECT_EQ(Pixel(0, 60), RED);
	EXPECT_EQ(Pixel(63, 60), RED);
	uint32_t stripeY = (uint32_t)(l.mHeaderY + l.mRowStep + l.mRowHeight / 2);
	ASSERT_LT(stripeY, 64u);
	EXPECT_EQ(Pixel(30, stripeY), BLUE);
	EXPECT_GT(WhitePixels(0, (uint32_t)l.mSummaryY1), 0) << "the summary texts are drawn";

	// The script drops the font: the box holds it weakly and draws nothing, safely.
	Frame("box:setFont(nil) box:setFont(font) font = nil collectgarbage('collect') collectgarbage('collect')");
	Frame("");
	EXPECT_EQ(box->GetFont(), nullptr);
	EXPECT_EQ(Pixel(0, 60), CLEAR);
	ASSERT_EQ(RunLua("assert(select('#', box:getFont()) == 0)"), 0);
}

// A rect set while the box was in a layer left it filed, and culled, by the rect before: a
// box moved into the window from outside it was never drawn.
TEST_F(ReportBoxReadback, ARectSetInTheLayerMovesTheBox) {
	Frame("box:setFont(font) box:setRect(100, 100, 200, 200)");
	EXPECT_EQ(Pixel(0, 60), CLEAR) << "outside the window: culled";
	Frame("box:setRect(0, 0, 64, 64)");
	EXPECT_EQ(Pixel(0, 60), RED) << "back in the window: drawn";
	ASSERT_EQ(RunLua("local x0, y0, _, x1, y1 = box:getWorldBounds() assert(x0 == 0 and y0 == 0 and x1 == 64 and y1 == 64)"), 0);
}

TEST_F(ReportBoxReadback, RecordedScopesGetRowsWithBarsThatStayInTheirCell) {
	// A worker thread's context with two frames of one scope; its share of the root is
	// above 1 (timed longer than the frame), which must not push the bar out of its cell.
	KOVAProfiler& profiler = KOVAProfiler::Get();
	KOVAProfilerContext* worker = profiler.AddContext("worker");
	ASSERT_NE(worker, nullptr);
	worker->SetRecording(true);
	worker->GetCurrentFrame().mEntryCount = 1;
	profiler.Enable(true);
	KOVAScopeTree* report = profiler.LockReport(1);
	ASSERT_NE(report, nullptr);
	for (int frame = 0; frame < 2; ++frame) {
		report->BeginFrame();
		KOVAScopeStat& scope = report->AffirmScope(report->GetRoot(), USHashedString("physics"));
		KOVAScopeTree::EnterScope(scope);
		scope.mDuration = 200000;  // directly: the root is left at 0 ...
		report->GetRoot().mDuration = 1000;  // ... then made shorter than its child
		report->EndFrame();
	}
	report->GetRoot().FindChild(USHashedString("physics"))->mAverage = 5000.0f;
	profiler.UnlockReport(1);

	// A small size, so that the first scope row fits below the summary and header rows.
	Frame("box:setFont(font) box:setFontSize(5)");
	KOVAProfilerReportBox* box = LuaGlobalObject<KOVAProfilerReportBox>("box");
	const Box::Layout& l = box->GetLayout();
	ASSERT_LE(l.mFirstRowY + l.mRowHeight, 64.0f);
	uint32_t rowY = (uint32_t)(l.mFirstRowY + l.mRowHeight / 2);
	ASSERT_LT(rowY, 64u);
	// The bar cell (column 2) is filled over the blue stripe in half-transparent white.
	uint32_t cellX = (uint32_t)(l.mColumnX[2] + l.mColumnWidth[2] / 2);
	uint32_t inCell = Pixel(cellX, rowY);
	EXPECT_NE(inCell, BLUE);
	EXPECT_GT(inCell & 0xff, 60u) << std::hex << inCell;
	// At the row's left end (before the indented name) the stripe is untouched: a share of
	// 200 taken as it is would have stretched the bar from its cell across the whole row.
	EXPECT_EQ(Pixel(3, (uint32_t)(l.mFirstRowY + l.mRowHeight - 1)), BLUE);
	EXPECT_FALSE(worker->IsReportInUse()) << "the draw gave the report back";
	profiler.Enable(false);
}

namespace {

/// A report box showing fixed figures, so that its frame is the same on every run.
class FixedFiguresBox : public KOVAProfilerReportBox {
public:
	using KOVAProfilerReportBox::RenderProp;
	void RenderProp(KOVAGfxDevice& device, int32_t) override {
		Figures figures;
		figures.mSimSeconds = 0.0167;
		figures.mRenderSeconds = 0.0021;
		figures.mLuaBytes = 1234 * 1024;
		figures.mTextureBytes = 3u << 20;
		figures.mMemory.mUsedMB = 512;
		figures.mMemory.mTotalMB = 2048;
		RenderReport(device, figures);
	}
};

} // namespace

// The layout as drawn, in a 640 x 160 window with the box inset: on the summary row the label
// cell (the times) over 30 % of the width and the memory bar after it, the header row one row
// step below, stripes begun while above the box's bottom (the last reaching below it), and the
// second memory line in a 600-pixel band at the window's top-left corner. Checked where no
// glyph reaches (the bottom line of each row), then compared whole with the reference image
// (KOVA_UPDATE_GOLDEN=1 writes the reference instead).
TEST(ReportBoxGolden, SummaryRowStripesAndSecondMemoryLine) {
	constexpr uint32_t W = 640, H = 160;
	HeadlessEngine engine;
	ASSERT_TRUE(engine.Open(W, H));
	ASSERT_EQ(RunLua("viewport = KOVAViewport.new() viewport:setSize(640, 160)\n"
	                 "viewport:setScale(640, -160) viewport:setOffset(-1, 1)\n"
	                 "layer = KOVALayer.new() layer:setViewport(viewport)\n"
	                 "KOVAGfxDevice.getFrameBuffer():setRenderTable({layer})\n"
	                 "font = KOVAFont.new() font:load('" + std::string(kDejaVuSans) + "')\n"
	                 "font:setCache(KOVAGlyphCache.new()) font:setReader(KOVAFreeTypeFontReader.new())\n"),
	          0);
	FixedFiguresBox* box = new FixedFiguresBox();
	{
		KOVALuaState state(AKUGetMainLuaState());
		ASSERT_TRUE(box->BindToNewUserdata(state));
		lua_setglobal(state, "box");
	}
	// Wide enough for the times in the label cell and the memory figures on the bar.
	ASSERT_EQ(RunLua("box:setRect(20, 30, 600, 150) box:setFont(font) box:setFontSize(8)\n"
	                 "box:setBackgroundColor(0, 0, 0.5, 1) box:setRowColor(0.3, 0.3, 0.3, 1)\n"
	                 "layer:insertProp(box)"),
	          0);
	// The memory bar's fill follows the previous draw's layout: the second frame shows it.
	for (int frame = 0; frame < 2; ++frame) {
		KOVANodeMgr::Get().RunQueue();
		AKURender();
	}
	std::vector<uint32_t> frame = HeadlessEngine::ReadFrame(W, H);
	auto pixel = [&](uint32_t x, uint32_t y) { return frame[(H - 1 - y) * W + x]; };  // y down
	auto near = [](uint32_t p, int r, int g, int b, int a) {
		const int want[4] = {r, g, b, a};
		for (int i = 0; i < 4; ++i) {
			if (std::abs((int)((p >> (8 * i)) & 0xff) - want[i]) > 3) return false;
		}
		return true;
	};
	const int ROW[4] = {76, 76, 76, 255};      // (0.3, 0.3, 0.3, 1) packed
	const int NAVY[4] = {0, 0, 127, 255};      // the background
	auto isRow = [&](uint32_t x, uint32_t y) { return near(pixel(x, y), ROW[0], ROW[1], ROW[2], ROW[3]); };
	auto isNavy = [&](uint32_t x, uint32_t y) { return near(pixel(x, y), NAVY[0], NAVY[1], NAVY[2], NAVY[3]); };

	const Box::Layout& l = box->GetLayout();
	EXPECT_FLOAT_EQ(l.mLabelX0, 22.0f);
	EXPECT_FLOAT_EQ(l.mLabelX1, 196.0f);
	EXPECT_FLOAT_EQ(l.mBarXStart, 198.0f);
	EXPECT_FLOAT_EQ(l.mBarXEnd, 596.0f);
	EXPECT_FLOAT_EQ(l.mHeaderY, l.mSummaryY0 + l.mRowStep);
	ASSERT_LT(l.mRowHeight + 1.0f, 30.0f) << "the band at the corner ends above the box";

	// The summary row: label cell, a gap of background, the bar's green fill (512 of 2048 MB:
	// a quarter), its unfilled rest in the row colour, background after x-max - 4.
	const uint32_t summary = (uint32_t)l.mSummaryY1 - 1;
	EXPECT_TRUE(isRow(23, summary));
	EXPECT_TRUE(isRow(195, summary));
	EXPECT_TRUE(isNavy(197, summary)) << std::hex << pixel(197, summary);
	for (uint32_t x : {200u, 290u}) {
		uint32_t bar = pixel(x, summary);
		EXPECT_GT((int)((bar >> 8) & 0xff), (int)(bar & 0xff) + 40) << "green fill at " << x << ": " << std::hex << bar;
	}
	EXPECT_TRUE(isRow(305, summary)) << std::hex << pixel(305, summary);
	EXPECT_TRUE(isRow(595, summary)) << std::hex << pixel(595, summary);
	EXPECT_TRUE(isNavy(597, summary)) << std::hex << pixel(597, summary);

	// The header cells, one row step below the summary row, over background.
	EXPECT_TRUE(isNavy(40, (uint32_t)l.mSummaryY1 + 1));
	EXPECT_TRUE(isRow(40, (uint32_t)(l.mHeaderY + l.mRowHeight) - 1));

	// Stripes begin while above y-max: the last reaches below the box.
	float last = l.mHeaderY + l.mRowStep;
	while (last + l.mRowStep < 150.0f) last += l.mRowStep;
	ASSERT_GE(last + l.mRowHeight, 151.0f) << "the fixture's last stripe reaches below the box";
	ASSERT_LT(last + l.mRowHeight, (float)H);
	EXPECT_TRUE(isRow(100, 150)) << std::hex << pixel(100, 150);
	EXPECT_EQ(pixel(21, 150), 0u) << "the stripe keeps within x-min + 2 .. x-max - 4";
	EXPECT_EQ(pixel(100, (uint32_t)(last + l.mRowHeight)), 0u) << "and ends a row height below its start";

	// The second memory line's band: the row colour at half its alpha over nothing, across the
	// window's top, outside the box; nothing between it and the box.
	const uint32_t band = (uint32_t)l.mRowHeight - 1;
	EXPECT_TRUE(near(pixel(599, band), 38, 38, 38, 64)) << std::hex << pixel(599, band);
	EXPECT_TRUE(near(pixel(2, band), 38, 38, 38, 64)) << std::hex << pixel(2, band);
	EXPECT_EQ(pixel(601, band), 0u) << "the band is 600 pixels wide";
	EXPECT_EQ(pixel(599, (uint32_t)l.mRowHeight + 1), 0u);
	EXPECT_EQ(pixel(10, 60), 0u) << "left of the box";

	const std::string reference = std::string(KOVA_TEST_DATA_DIR) + "/profiler/report_box.png";
	if (const char* update = getenv("KOVA_UPDATE_GOLDEN"); update && std::string(update) == "1") {
		KOVAImage image;
		ASSERT_TRUE(image.Init(W, H, USPixelFormat::COLOR_RGBA_8888));
		for (uint32_t y = 0; y < H; ++y) {
			for (uint32_t x = 0; x < W; ++x) image.SetColor((int32_t)x, (int32_t)y, pixel(x, y));
		}
		USFileHandleStream file;
		ASSERT_TRUE(file.OpenWrite(reference.c_str()));
		ASSERT_TRUE(image.WritePNG(file));
		engine.Close();
		GTEST_SKIP() << "wrote " << reference;
	}
	KOVAImage expected;
	ASSERT_TRUE(expected.LoadFromFile(reference.c_str(), KOVAImage::TRUECOLOR)) << reference;
	ASSERT_EQ(expected.GetWidth(), W);
	ASSERT_EQ(expected.GetHeight(), H);
	// As the samples' golden frames: 4 levels a channel, and a few edge pixels of glyphs that
	// another rasteriser build may round otherwise.
	int differing = 0;
	for (uint32_t y = 0; y < H; ++y) {
		for (uint32_t x = 0; x < W; ++x) {
			uint32_t a = pixel(x, y), b = expected.GetColor((int32_t)x, (int32_t)y);
			for (int shift = 0; shift < 32; shift += 8) {
				if (std::abs((int)((a >> shift) & 0xff) - (int)((b >> shift) & 0xff)) > 4) {
					++differing;
					break;
				}
			}
		}
	}
	EXPECT_LE(differing, (int)(W * H / 2000)) << "pixels differing from " << reference;
	engine.Close();
}

// No stripe is begun two frame-buffer heights below the window's top: the frames are the
// general path's (every stripe down to the box's bottom) to the bit, over random boxes at
// window sizes wider, taller and square, in the three orientations (the turned ones put what
// lies below the window beside it), boxes reaching far below, starting below or above the
// window among them. A box reaching to 1e30, whose stripes would never end, draws the frame of
// a box that ends just below the window.
TEST(ReportBoxShortCut, StripesFarBelowTheWindowChangeNoPixel) {
	struct Size {
		uint32_t w, h;
	};
	const Size sizes[] = {{96, 40}, {40, 96}, {64, 64}};
	uint32_t seed = 12345;
	auto next = [&seed](float lo, float hi) {
		seed = seed * 1664525u + 1013904223u;
		return lo + (hi - lo) * (float)(seed >> 8) / (float)(1u << 24);
	};
	for (const Size& size : sizes) {
		HeadlessEngine engine;
		ASSERT_TRUE(engine.Open(size.w, size.h));
		const std::string w = std::to_string(size.w), h = std::to_string(size.h);
		ASSERT_EQ(RunLua("viewport = KOVAViewport.new() viewport:setSize(" + w + ", " + h + ")\n"
		                 "viewport:setScale(" + w + ", -" + h + ") viewport:setOffset(-1, 1)\n"
		                 "layer = KOVALayer.new() layer:setViewport(viewport)\n"
		                 "KOVAGfxDevice.getFrameBuffer():setRenderTable({layer})\n"
		                 "font = KOVAFont.new() font:load('" + std::string(kDejaVuSans) + "')\n"
		                 "font:setCache(KOVAGlyphCache.new()) font:setReader(KOVAFreeTypeFontReader.new())\n"),
		          0);
		FixedFiguresBox* box = new FixedFiguresBox();
		{
			KOVALuaState state(AKUGetMainLuaState());
			ASSERT_TRUE(box->BindToNewUserdata(state));
			lua_setglobal(state, "box");
		}
		// Half-transparent stripes: one drawn twice would show.
		ASSERT_EQ(RunLua("box:setFont(font) box:setFontSize(4) box:setRowColor(0.2, 0.6, 0.2, 0.5)\n"
		                 "layer:insertProp(box)"),
		          0);
		// Two draws a frame: the memory bar's fill follows the previous draw's layout.
		auto frame = [&](bool shortCuts) {
			KOVAShortCuts::Scope scope(shortCuts);
			for (int i = 0; i < 2; ++i) {
				KOVANodeMgr::Get().RunQueue();
				AKURender();
			}
			return HeadlessEngine::ReadFrame(size.w, size.h);
		};
		const float W = (float)size.w, H = (float)size.h;
		for (int n = 0; n < 24; ++n) {
			float x0 = next(-W, W), y0 = next(-2 * H, 2 * H);
			float x1 = x0 + next(0, 2 * W);
			// Bottoms from inside the window to two hundred heights below it.
			float y1 = y0 + (n % 3 == 0 ? next(0, H) : n % 3 == 1 ? next(H, 8 * H) : next(8 * H, 200 * H));
			if (n % 8 == 7) y0 = next(2 * H, 3 * H), y1 = y0 + 50 * H;  // the whole box below
			uint32_t orientation = (uint32_t)n % 3;
			char script[160];
			snprintf(script, sizeof(script), "box:setRect(%.9g, %.9g, %.9g, %.9g) box:setOrientation(%u)", x0, y0, x1, y1,
			         orientation);
			ASSERT_EQ(RunLua(script), 0);
			std::vector<uint32_t> general = frame(false);
			std::vector<uint32_t> shortCut = frame(true);
			ASSERT_EQ(general, shortCut) << size.w << " x " << size.h << ": " << script;
		}

		// The box to 1e30 ends its frame, and looks as one ending just below the window.
		ASSERT_EQ(RunLua("box:setRect(2, 3, " + std::to_string(size.w - 2) + ", " + std::to_string(2 * size.h + 5) +
		                 ") box:setOrientation(0)"),
		          0);
		std::vector<uint32_t> shorter = frame(false);
		ASSERT_EQ(RunLua("box:setRect(2, 3, " + std::to_string(size.w - 2) + ", 1e30)"), 0);
		EXPECT_EQ(frame(true), shorter) << size.w << " x " << size.h;
		engine.Close();
	}
}
