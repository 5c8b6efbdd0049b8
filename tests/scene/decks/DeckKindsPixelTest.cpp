// DeckKindsPixelTest.cpp: decks drawn by a layer into a headless GL frame buffer and read
// back: a mesh triangle through an index buffer, a mesh whose vertices come after its prop
// was drawn, a nine-patch scaled up with its borders kept at their size, and quads and a
// mesh under a shader that failed to compile.
#include <gfx/support/GfxFixtures.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <cstdlib>

namespace {

/// A 16 x 8 window showing 16 x 8 world units (a unit a pixel, origin at the centre, y up),
/// with a white default texture.
struct DeckPixels : HeadlessGLTest {
	Owned<TestTexture> mWhite;

	void SetUp() override {
		HeadlessGLTest::SetUp();
		mWhite->Load();
		Device().SetDefaultTexture(mWhite.Get());
		ASSERT_EQ(RunLua("viewport = KOVAViewport.new() viewport:setSize(16, 8) viewport:setScale(16, 8)\n"
		                 "layer = KOVALayer.new() layer:setViewport(viewport)\n"
		                 "KOVAGfxDevice.getFrameBuffer():setRenderTable({layer})"),
		          0);
	}
	void TearDown() override {
		Device().SetDefaultTexture(nullptr);
		HeadlessGLTest::TearDown();
	}
	static void Frame(const char* script) {
		ASSERT_EQ(RunLua(script), 0) << script;
		KOVANodeMgr::Get().RunQueue();
		AKURender();
	}
};


} // namespace

TEST_F(DeckPixels, AMeshTriangleFillsItsHalfOfTheView) {
	// Corners (-8, -4), (0, -4), (-8, 4) through indices 3, 1, 2: the lower left of the left half.
	Frame("fmt = KOVAVertexFormat.new()\n"
	      "fmt:declareCoord(1, KOVAVertexFormat.GL_FLOAT, 4) fmt:declareUV(2, KOVAVertexFormat.GL_FLOAT, 2)\n"
	      "fmt:declareColor(3, KOVAVertexFormat.GL_UNSIGNED_BYTE)\n"
	      "vb = KOVAVertexBuffer.new() vb:setFormat(fmt) vb:reserveVerts(3)\n"
	      "for _, p in ipairs({{0, -4}, {-8, 4}, {-8, -4}}) do\n"
	      "  vb:writeFloat(p[1], p[2], 0, 1) vb:writeFloat(0, 0) vb:writeColor32(0, 1, 0, 1)\n"
	      "end vb:bless()\n"
	      "ib = KOVAIndexBuffer.new() ib:reserve(3) ib:setIndex(1, 3) ib:setIndex(2, 1) ib:setIndex(3, 2)\n"
	      "mesh = KOVAMesh.new() mesh:setVertexBuffer(vb) mesh:setIndexBuffer(ib) mesh:setPrimType(KOVAMesh.GL_TRIANGLES)\n"
	      "prop = KOVAProp.new() prop:setDeck(mesh) layer:insertProp(prop)");
	EXPECT_TRUE(NearColor(GREEN, ReadPixel(1, 6)));
	EXPECT_TRUE(NearColor(GREEN, ReadPixel(0, 4)));
	EXPECT_TRUE(NearColor(BLACK, ReadPixel(7, 1)));
	EXPECT_TRUE(NearColor(BLACK, ReadPixel(12, 6)));

	// Moved by its prop: the GPU carries the vertices through the prop's matrix.
	Frame("prop:setLoc(8, 0)");
	EXPECT_TRUE(NearColor(BLACK, ReadPixel(1, 6)));
	EXPECT_TRUE(NearColor(GREEN, ReadPixel(9, 6)));
}

// A mesh's vertex buffer filled and blessed frames after its prop went into the layer was
// never drawn: the prop stayed filed by the empty mesh's bounds until setVertexBuffer was
// called again. A bless now reaches the props showing the mesh.
TEST_F(DeckPixels, AMeshBlessedAfterItsPropWasDrawnIsDrawn) {
	Frame("fmt = KOVAVertexFormat.new()\n"
	      "fmt:declareCoord(1, KOVAVertexFormat.GL_FLOAT, 4) fmt:declareUV(2, KOVAVertexFormat.GL_FLOAT, 2)\n"
	      "fmt:declareColor(3, KOVAVertexFormat.GL_UNSIGNED_BYTE)\n"
	      "vb = KOVAVertexBuffer.new() vb:setFormat(fmt) vb:reserveVerts(3)\n"
	      "mesh = KOVAMesh.new() mesh:setVertexBuffer(vb) mesh:setPrimType(KOVAMesh.GL_TRIANGLES)\n"
	      "prop = KOVAProp.new() prop:setDeck(mesh) layer:insertProp(prop)");
	for (int frame = 0; frame < 10; ++frame) Frame("");
	EXPECT_TRUE(NearColor(BLACK, ReadPixel(1, 6)));
	// The empty mesh's bounds are the zero box (filed as empty, but a box all the same).
	ASSERT_EQ(RunLua("local t = {prop:getBounds()}\n"
	                 "assert(#t == 6 and t[1] == 0 and t[2] == 0 and t[3] == 0 and t[4] == 0 and t[5] == 0 and t[6] == 0,\n"
	                 "       'an empty mesh has the zero box: ' .. table.concat(t, ' '))\n"
	                 "assert(select('#', prop:getDims()) == 3)\n"
	                 "assert(select('#', prop:getWorldBounds()) == 0, 'filed as empty')"),
	          0);

	Frame("for _, p in ipairs({{0, -4}, {-8, 4}, {-8, -4}}) do\n"
	      "  vb:writeFloat(p[1], p[2], 0, 1) vb:writeFloat(0, 0) vb:writeColor32(0, 1, 0, 1)\n"
	      "end vb:bless()");
	EXPECT_TRUE(NearColor(GREEN, ReadPixel(1, 6)));
	EXPECT_TRUE(NearColor(GREEN, ReadPixel(0, 4)));
	EXPECT_TRUE(NearColor(BLACK, ReadPixel(12, 6)));
	ASSERT_EQ(RunLua("local t = {prop:getBounds()}\n"
	                 "local near = function(a, b) return math.abs(a - b) < 1e-3 end\n"
	                 "assert(#t == 6 and near(t[1], -8) and near(t[2], -4) and near(t[4], 0) and near(t[5], 4), table.concat(t, ' '))"),
	          0);

	// A second mesh on the same buffer, and a mesh that let go of it: a bless reaches the one
	// and leaves the other (collected meanwhile) alone.
	Frame("mesh2 = KOVAMesh.new() mesh2:setVertexBuffer(vb) mesh2:setPrimType(KOVAMesh.GL_TRIANGLES)\n"
	      "prop2 = KOVAProp.new() prop2:setDeck(mesh2) prop2:setLoc(8, 0) layer:insertProp(prop2)\n"
	      "mesh:setVertexBuffer(nil) prop:setDeck(nil) mesh = nil collectgarbage() collectgarbage()\n"
	      "vb:reset() for _, p in ipairs({{0, -4}, {-8, 4}, {-8, -4}}) do\n"
	      "  vb:writeFloat(p[1] + 2, p[2], 0, 1) vb:writeFloat(0, 0) vb:writeColor32(0, 0, 1, 1)\n"
	      "end vb:bless()");
	EXPECT_TRUE(NearColor(BLACK, ReadPixel(1, 6)));
	EXPECT_TRUE(NearColor(BLUE, ReadPixel(10, 6)));
}

TEST_F(DeckPixels, ANinePatchScaledUpKeepsItsBorders) {
	// Texels red, green, green, blue: the left column samples red, the middle green, the right blue.
	Frame("tex = KOVAImageTexture.new() tex:init(4, 1)\n"
	      "tex:fillRect(0, 0, 1, 1, 1, 0, 0, 1) tex:fillRect(1, 0, 3, 1, 0, 1, 0, 1) tex:fillRect(3, 0, 4, 1, 0, 0, 1, 1)\n"
	      "tex:invalidate() tex:setFilter(KOVATexture.GL_NEAREST)\n"
	      "patch = KOVAStretchPatch2D.new() patch:setTexture(tex) patch:setRect(-2, -1, 2, 1)\n"
	      "patch:reserveRows(1) patch:setRow(1, 1, true)\n"
	      "patch:reserveColumns(3) patch:setColumn(1, 0.25, false) patch:setColumn(2, 0.5, true) patch:setColumn(3, 0.25, false)\n"
	      "prop = KOVAProp.new() prop:setDeck(patch) prop:setScl(3, 3) layer:insertProp(prop)");
	// 12 units wide from x = -6 (pixel 2): one-unit borders, the middle stretched to ten.
	for (uint32_t y : {1u, 4u, 6u}) {
		for (uint32_t x = 0; x < WIDTH; ++x) {
			SCOPED_TRACE(testing::Message() << x << ", " << y);
			uint32_t expected = x < 2 || x > 13 ? BLACK : x == 2 ? RED : x == 13 ? BLUE : GREEN;
			EXPECT_TRUE(NearColor(expected, ReadPixel(x, y)));
		}
	}
	EXPECT_TRUE(NearColor(BLACK, ReadPixel(8, 0)));
	EXPECT_TRUE(NearColor(BLACK, ReadPixel(8, 7)));

	// At scale 1 every span keeps its share: borders one unit, the middle two.
	Frame("prop:setScl(1, 1)");
	for (uint32_t x = 5; x <= 10; ++x) {
		SCOPED_TRACE(x);
		uint32_t expected = x == 5 ? BLACK : x == 6 ? RED : x == 9 ? BLUE : x == 10 ? BLACK : GREEN;
		EXPECT_TRUE(NearColor(expected, ReadPixel(x, 4)));
	}
}

// A prop whose shader failed to compile, drawn after a prop with a working script shader,
// showed the first shader's output with its uniforms (GL kept its program). What uses the
// failed shader now draws nothing, a quad and a mesh alike, frame after frame, and the next
// prop draws with its own program again.
TEST_F(DeckPixels, WhatUsesAShaderThatFailedToCompileDrawsNothing) {
	testing::internal::CaptureStdout();  // the compiler's log
	Frame("layer:setSortMode(KOVALayer.SORT_PRIORITY_ASCENDING)\n"
	      "local pass = 'attribute vec4 position; void main() { gl_Position = position; }'\n"
	      "function shader(fragment) local sh = KOVAShader.new() sh:reserveUniforms(1)\n"
	      "  sh:declareUniformFloat(1, 'v', 1) sh:setVertexAttribute(1, 'position') sh:load(pass, fragment) return sh end\n"
	      "red = shader('precision mediump float; uniform float v; void main() { gl_FragColor = vec4(v, 0.0, 0.0, 1.0); }')\n"
	      "bad = shader('this does not compile')\n"
	      "quad = KOVAGfxQuad2D.new() quad:setRect(-2, -4, 2, 4)\n"
	      "fmt = KOVAVertexFormat.new()\n"
	      "fmt:declareCoord(1, KOVAVertexFormat.GL_FLOAT, 4) fmt:declareUV(2, KOVAVertexFormat.GL_FLOAT, 2)\n"
	      "fmt:declareColor(3, KOVAVertexFormat.GL_UNSIGNED_BYTE)\n"
	      "vb = KOVAVertexBuffer.new() vb:setFormat(fmt) vb:reserveVerts(6)\n"
	      "for _, p in ipairs({{-2, -4}, {2, -4}, {2, 4}, {-2, -4}, {2, 4}, {-2, 4}}) do\n"
	      "  vb:writeFloat(p[1], p[2], 0, 1) vb:writeFloat(0, 0) vb:writeColor32(1, 1, 1, 1)\n"
	      "end vb:bless()\n"
	      "mesh = KOVAMesh.new() mesh:setVertexBuffer(vb) mesh:setPrimType(KOVAMesh.GL_TRIANGLES)\n"
	      "for i, p in ipairs({{quad, -6, red}, {quad, -2, bad}, {mesh, 2, bad}, {quad, 6}}) do\n"
	      "  local prop = KOVAProp.new() prop:setDeck(p[1]) prop:setLoc(p[2], 0) prop:setPriority(i)\n"
	      "  if p[3] then prop:setShader(p[3]) end layer:insertProp(prop)\n"
	      "end");
	std::string log = testing::internal::GetCapturedStdout();
	EXPECT_NE(log.find("error"), std::string::npos) << log;
	// The frame's one row (all eight are alike): R red, . nothing drawn, W white.
	const char* const kRow = "RRRR........WWWW";
	for (int frame = 0; frame < 2; ++frame) {
		if (frame) Frame("");
		for (uint32_t y = 0; y < HEIGHT; ++y) {
			for (uint32_t x = 0; x < WIDTH; ++x) {
				const uint32_t expected = kRow[x] == 'R' ? RED : kRow[x] == 'W' ? WHITE : BLACK;
				EXPECT_TRUE(NearColor(expected, ReadPixel(x, y))) << "frame " << frame << ", pixel " << x << ", " << y;
			}
		}
	}
}
