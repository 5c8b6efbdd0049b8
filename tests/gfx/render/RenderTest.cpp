// RenderTest.cpp: the frame on the recorded null backend: the order in which the buffer table
// and render tables are walked, what a walk refuses, draw counts, clearing, the frame-rate
// ring, and renderables kept alive while they draw.
#include <support/GfxFixtures.h>
#include <support/FakeTimeSource.h>
#include <gfx/render/KOVAFrameBuffer.h>
#include <gfx/render/KOVARenderMgr.h>
#include <gfx/render/KOVARenderable.h>
#include <gfx/vertex/KOVAVertexFormatMgr.h>
#include <functional>

namespace {

/// A renderable that notes its name and draws triangles into the batch.
class TestRenderable : public KOVARenderable {
public:
	KOVA_DECL_LUA_FACTORY(TestRenderable)
	static std::vector<std::string>* sLog;
	std::string mName;
	uint32_t mTriangles = 0;
	std::function<void()> mDuringRender;

	TestRenderable() {
		RTTI_BEGIN(TestRenderable)
			RTTI_EXTEND(KOVARenderable)
		RTTI_END
	}
	void Render() override {
		if (sLog) sLog->push_back(mName);
		if (mDuringRender) mDuringRender();
		KOVAGfxDevice& device = *KOVAGlobals::GetGlobal<KOVAGfxDevice>();
		device.SetVertexPreset(KOVAVertexFormatMgr::XYZW_COLOR);
		for (uint32_t t = 0; t < mTriangles; ++t) {
			device.BeginPrimitive(GL_TRIANGLES);
			for (int v = 0; v < 3; ++v) {
				device.WriteVertex(0, 0);
				device.WritePenColor();
			}
			device.EndPrimitive();
		}
		if (mName == "alive?") sLog->push_back("still " + mName);  // reads this object after the callback
	}
};
std::vector<std::string>* TestRenderable::sLog = nullptr;

struct Render : RecordedDeviceTest {
	std::vector<std::string> mLog;

	void SetUp() override {
		RecordedDeviceTest::SetUp();
		TestRenderable::sLog = &mLog;
		// Three renderables and four frame buffers (GL names 11 to 14) as Lua globals.
		for (const char* name : {"A", "B", "C"}) {
			TestRenderable* renderable = new TestRenderable();
			renderable->mName = name;
			KOVALuaStateGuard state(AKUGetMainLuaState());
			KOVALuaObject::PushNewObject(state, renderable);
			lua_setglobal(state, name);
		}
		ASSERT_EQ(RunLua("fb1, fb2, fb3, fb4 = KOVAFrameBuffer.new(), KOVAFrameBuffer.new(), KOVAFrameBuffer.new(), "
		                 "KOVAFrameBuffer.new()"),
		          0);
		for (int i = 1; i <= 4; ++i) {
			LuaGlobalObject<KOVAFrameBuffer>(("fb" + std::to_string(i)).c_str())->SetGLFrameBuffer(10 + i);
		}
		ASSERT_EQ(RunLua("view = KOVAGfxDevice.getFrameBuffer()"), 0);
	}
	void TearDown() override {
		TestRenderable::sLog = nullptr;
		RecordedDeviceTest::TearDown();
	}
	static TestRenderable* Renderable(const char* name) { return LuaGlobalObject<TestRenderable>(name); }
	/// The GL frame buffer names bound during one frame, in order.
	std::vector<int> BoundDuringFrame() {
		mGL->Clear();
		AKURender();
		std::vector<int> names;
		for (const KOVAGLCall& call : mGL->Find("glBindFramebuffer")) names.push_back((int)call.Arg(1));
		return names;
	}
};

} // namespace

TEST_F(Render, TheBufferTableIsWalkedDepthFirstThenTheViewRenders) {
	struct Case {
		const char* mTable;
		std::vector<int> mBound;  ///< 0 is the view's buffer
	};
	const Case cases[] = {
		{"{fb1, {fb2, fb3}, fb4}", {11, 12, 13, 14, 0}},
		{"{fb1, false, fb2}", {11, 0}},
		{"{fb1, 42, fb2}", {11, 0}},
		{"{fb1, A, fb2}", {11, 12, 0}},  // a userdata of another class is skipped
		{"(function() local t = {fb1}; t[2] = t; t[3] = fb2; return t end)()", {11, 12, 0}},  // holds itself
		{"42", {}},  // not a table: nothing to walk; the view stays bound from the last frame
		{"nil", {}},
	};
	for (const Case& c : cases) {
		ASSERT_EQ(RunLua(std::string("KOVARenderMgr.setBufferTable(") + c.mTable + ")"), 0) << c.mTable;
		EXPECT_EQ(BoundDuringFrame(), c.mBound) << c.mTable;
	}
}

TEST_F(Render, RenderTablesDrawTheirRenderablesInOrder) {
	struct Case {
		const char* mTable;
		std::vector<std::string> mDrawn;
	};
	const Case cases[] = {
		{"{A, 42, B}", {"A"}},
		{"{A, fb1, B}", {"A", "B"}},
		{"{A, {B, {C}}, A}", {"A", "B", "C", "A"}},
		{"(function() local t = {A}; t[2] = t; t[3] = {t, B}; return t end)()", {"A", "B"}},
		{"(function() local t = {A}; for i = 1, 5000 do t = {t} end; return {B, t, C} end)()", {"B", "C"}},
		{"'not a table'", {}},
		{"nil", {}},
	};
	for (const Case& c : cases) {
		mLog.clear();
		ASSERT_EQ(RunLua(std::string("view:setRenderTable(") + c.mTable + ")"), 0) << c.mTable;
		AKURender();
		EXPECT_EQ(mLog, c.mDrawn) << c.mTable;
	}
	EXPECT_EQ(RunLua("assert(view:getRenderTable() == nil)"), 0);
}

TEST_F(Render, DrawCountsAddUpOverTheFrameBuffers) {
	Renderable("A")->mTriangles = 1;
	Renderable("B")->mTriangles = 600;  // 546 of the 20-byte layout to a draw: two draws
	ASSERT_EQ(RunLua("fb1:setRenderTable({A}) fb2:setRenderTable({B}) view:setRenderTable({A, B})\n"
	                 "KOVARenderMgr.setBufferTable({fb1, fb2})"),
	          0);
	AKURender();
	EXPECT_EQ(RunLua("assert(fb1:getPerformanceDrawCount() == 1)\n"
	                 "assert(fb2:getPerformanceDrawCount() == 2)\n"
	                 "assert(view:getPerformanceDrawCount() == 2)\n"  // A and B's first 545 share a draw
	                 "assert(KOVARenderMgr.getPerformanceDrawCount() == 5)\n"),
	          0);
}

TEST_F(Render, FrameBuffersClearWithTheirSettings) {
	struct Case {
		const char* mLua;
		uint32_t mMask;
		std::vector<double> mColor;
	};
	const Case cases[] = {
		{"", 0x4000, {0, 0, 0, 0}},
		{"view:setClearColor(1, 0, 0)", 0x4000, {1, 0, 0, 1}},
		{"view:setClearDepth(true)", 0x4100, {1, 0, 0, 1}},
		{"view:setClearDepth(false)", 0x4000, {1, 0, 0, 1}},
		{"view:setClearColor(2, -1, 0.5, 1)", 0x4000, {1, 0, 127.0 / 255.0, 1}},
	};
	for (const Case& c : cases) {
		ASSERT_EQ(RunLua(c.mLua), 0);
		mGL->Clear();
		AKURender();
		std::vector<KOVAGLCall> clears = mGL->Find("glClear");
		ASSERT_EQ(clears.size(), 1u) << c.mLua;
		EXPECT_EQ(clears[0].Arg(0), (double)c.mMask) << c.mLua;
		std::vector<KOVAGLCall> colors = mGL->Find("glClearColor");
		ASSERT_EQ(colors.size(), 1u);
		for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(colors[0].Arg(i), c.mColor[i], 1e-6) << c.mLua << " " << i;
	}
}

TEST_F(Render, RenderablesAndFrameBuffersLiveWhileTheyRender) {
	// A renderable whose drawing drops every reference to it (and to its frame buffer) and
	// collects garbage keeps running (the sanitizer build sees any use after free).
	TestRenderable* renderable = new TestRenderable();
	renderable->mName = "alive?";
	renderable->mDuringRender = [] {
		RunLua("fb1:setRenderTable(nil) KOVARenderMgr.setBufferTable(nil) fb1 = nil temp = nil collectgarbage() "
		       "collectgarbage()");
	};
	{
		KOVALuaStateGuard state(AKUGetMainLuaState());
		KOVALuaObject::PushNewObject(state, renderable);
		lua_setglobal(state, "temp");
	}
	ASSERT_EQ(RunLua("fb1:setRenderTable({temp}) KOVARenderMgr.setBufferTable({fb1})"), 0);
	AKURender();
	EXPECT_EQ(mLog, (std::vector<std::string>{"alive?", "still alive?"}));
	AKURender();
	RunLua("collectgarbage()");
}

TEST(RenderFrameRate, TheMeanOfThirtySamplesOfTheRenderRate) {
	FakeTimeSource clock;
	KOVAGLNullBackend null;
	KOVAGLRecorder gl(&null);
	AKUNewContext();
	AKUProbeGfxContext();
	KOVARenderMgr& renderMgr = *KOVAGlobals::GetGlobal<KOVARenderMgr>();
	for (int frame = 1; frame <= 31; ++frame) {
		clock.Advance(1.0 / 60.0);
		AKURender();
		if (frame == 4) {
			EXPECT_NEAR(renderMgr.GetPerformance(), 8.0f, 1e-3);  // the zero samples still count
		}
		if (frame >= 30) {
			EXPECT_NEAR(renderMgr.GetPerformance(), 60.0f, 1e-3) << frame;
		}
	}
	EXPECT_EQ(renderMgr.GetRenderCounter(), 31u);
	// The render's cost is real time, though the device clock stood still during it.
	EXPECT_GT(renderMgr.GetRenderDuration(), 0.0);
	AKUShutdown();
}
