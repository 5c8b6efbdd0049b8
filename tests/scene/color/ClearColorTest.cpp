// ClearColorTest.cpp: frame buffers clearing to a colour node's resulting colour at each
// render, read back from a headless GL context.
#include <gfx/support/GfxFixtures.h>
#include <gfx/render/KOVAFrameBuffer.h>
#include <scene/color/KOVAColor.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <cstdlib>

namespace {

using ClearColor = HeadlessGLTest;

/// Runs the script, updates the scheduled nodes, renders a frame and reads a pixel.
uint32_t FrameAfter(const char* script) {
	EXPECT_EQ(RunLua(script), 0) << script;
	KOVANodeMgr::Get().RunQueue();
	AKURender();
	return HeadlessGLTest::ReadPixel(HeadlessGLTest::WIDTH / 2, HeadlessGLTest::HEIGHT / 2);
}

} // namespace

TEST_F(ClearColor, FrameBufferClearsToTheNodesColourAtEachRender) {
	ASSERT_EQ(RunLua("fb = KOVAGfxDevice.getFrameBuffer()\n"
	                 "parent = KOVAColor.new() node = KOVAColor.new() node:setParent(parent)"),
	          0);
	struct Step {
		const char* mScript;
		uint32_t mExpected;
	};
	const Step steps[] = {
		{"node:setColor(1, 0, 0, 1) fb:setClearColor(node)", 0xff0000ffu},
		// The colour changes after the call: the next render follows it.
		{"node:setColor(0, 0, 1, 1)", 0xffff0000u},
		// The resulting colour, inherited colour included.
		{"parent:setColor(0.5, 0.5, 0.5, 1) node:setColor(1, 1, 1, 1)", 0xff7f7f7fu},
		// Numbers drop the node.
		{"fb:setClearColor(0, 1, 0)", 0xff00ff00u},
		{"node:setColor(1, 0, 0, 1)", 0xff00ff00u},
		// A userdata of another class is not a node: the numbers (none: opaque black) apply.
		{"fb:setClearColor(node) fb:setClearColor(KOVAGfxDevice.getFrameBuffer())", 0xff000000u},
	};
	for (const Step& step : steps) {
		SCOPED_TRACE(step.mScript);
		EXPECT_TRUE(SameColor(step.mExpected, FrameAfter(step.mScript)));
	}
}

TEST_F(ClearColor, TheHeldNodeLivesAsLongAsTheView) {
	ASSERT_EQ(RunLua("fb = KOVAFrameBuffer.new() fb:setClearColor(KOVAColor.new()) collectgarbage() collectgarbage()"),
	          0);
	KOVAFrameBuffer* fb = LuaGlobalObject<KOVAFrameBuffer>("fb");
	ASSERT_NE(fb, nullptr);
	ASSERT_NE(fb->GetClearColorNode(), nullptr);
	USColorVec color;
	fb->GetClearColorNode()->GetEffectiveColor(color);  // still alive
	EXPECT_EQ(color.mR, 1.0f);
	EXPECT_EQ(fb->GetClearFlags() & GL_COLOR_BUFFER_BIT, (uint32_t)GL_COLOR_BUFFER_BIT);
	ASSERT_EQ(RunLua("fb = nil collectgarbage() collectgarbage()"), 0);
}
