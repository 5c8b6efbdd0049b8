// DeckKindsDrawTest.cpp: what the sprite sheet, the sprite lists, the tile, grid and stretch
// decks, the mesh and the script deck put through the graphics device (on the null backend,
// every GL call recorded): vertices, draws, flushes and texture binds.
#include <gfx/support/GfxFixtures.h>
#include <gfx/shaders/KOVAShader.h>
#include <gfx/textures/KOVAMultiTexture.h>
#include <gfx/textures/KOVATextureList.h>
#include <gfx/vertex/KOVAIndexBuffer.h>
#include <gfx/vertex/KOVAVertexFormat.h>
#include <scene/decks/KOVAGfxQuadDeck2D.h>
#include <scene/decks/KOVAGfxQuadListDeck2D.h>
#include <scene/decks/KOVAGfxQuadListExDeck2D.h>
#include <scene/decks/KOVAGridDeck2D.h>
#include <scene/decks/KOVAMesh.h>
#include <scene/decks/KOVAScriptDeck.h>
#include <scene/decks/KOVAStretchPatch2D.h>
#include <scene/decks/KOVATileDeck2D.h>
#include <cmath>
#include <cstring>

namespace {

using DeckDrawing = RecordedDeviceTest;
using Mtx = USMetaMatrix4x4<float>;

/// The vertices of every glDrawArrays of quads, and how many draws there were.
struct QuadCapture {
	std::vector<QuadVertex> mVertices;
	uint32_t mDraws = 0;
	KOVAGLRecorder* mGL = nullptr;

	QuadCapture(KOVAGLRecorder& gl, KOVAGfxDevice& device) : mGL(&gl) {
		gl.mOnCall = [this, &device](const KOVAGLCall& call) {
			std::vector<QuadVertex> drawn = DrawnVertices<QuadVertex>(call, device);
			if (drawn.empty()) return;
			mVertices.insert(mVertices.end(), drawn.begin(), drawn.end());
			++mDraws;
		};
	}
	~QuadCapture() { mGL->mOnCall = nullptr; }
	size_t Quads() const { return mVertices.size() / 6; }
	/// Corner i (0 top left, then clockwise) of quad q: triangles (0, 3, 2) and (0, 2, 1).
	const QuadVertex& Corner(size_t quad, int corner) const {
		static const int kSlot[4] = {0, 5, 2, 1};
		return mVertices[quad * 6 + kSlot[corner]];
	}
};

Mtx Affine(float a, float b, float c, float d, float tx, float ty) {
	Mtx mtx;
	mtx.Ident();
	mtx.m[Mtx::C0_R0] = a;
	mtx.m[Mtx::C0_R1] = b;
	mtx.m[Mtx::C1_R0] = c;
	mtx.m[Mtx::C1_R1] = d;
	mtx.m[Mtx::C3_R0] = tx;
	mtx.m[Mtx::C3_R1] = ty;
	return mtx;
}

} // namespace

TEST_F(DeckDrawing, SpriteSheetItemsWrapAroundTheirBrushes) {
	ASSERT_EQ(RunLua("deck = KOVAGfxQuadDeck2D.new() deck:reserve(3)\n"
	                 "for i = 1, 3 do deck:setRect(i, i * 10, 0, i * 10 + 1, 1) end"),
	          0);
	KOVAGfxQuadDeck2D* deck = LuaGlobalObject<KOVAGfxQuadDeck2D>("deck");
	for (uint32_t item : {4u, 6u}) {
		SCOPED_TRACE(item);
		QuadCapture capture(*mGL, Device());
		deck->RenderIndex(Device(), item, nullptr);
		Device().Flush();
		ASSERT_EQ(capture.Quads(), 1u);
		EXPECT_FLOAT_EQ(capture.Corner(0, 3).mX, item == 4 ? 10.0f : 30.0f);
	}
	std::string out = RunLuaCapture("deck:setRect(4, 0, 0, 1, 1)");
	EXPECT_NE(out.find("Index 4 is out of acceptable range [1, 3]"), std::string::npos) << out;
	out = RunLuaCapture("empty = KOVAGfxQuadDeck2D.new() empty:setUVRect(1, 0, 0, 1, 1)");
	EXPECT_NE(out.find("Nothing reserved"), std::string::npos) << out;
	KOVAGfxQuadDeck2D* empty = LuaGlobalObject<KOVAGfxQuadDeck2D>("empty");
	QuadCapture capture(*mGL, Device());
	empty->RenderIndex(Device(), 1, nullptr);
	Device().Flush();
	EXPECT_EQ(capture.Quads(), 0u);
	USBox bounds = empty->ComputeItemBounds(1);
	EXPECT_EQ(bounds.mMax.mX - bounds.mMin.mX, 0.0f);
}

TEST_F(DeckDrawing, SpriteListsRunTheirPairsInOrderAndSkipPairsLeftStale) {
	// Quad i spans x 10 i .. 10 i + 1; pair i joins UV quad 1 and quad i.
	ASSERT_EQ(RunLua("deck = KOVAGfxQuadListDeck2D.new() deck:setList(1, 1, 1)\n"
	                 "deck:reserveQuads(5) deck:reserveUVQuads(1) deck:reservePairs(5) deck:reserveLists(2)\n"
	                 "for i = 1, 5 do deck:setRect(i, i * 10, 0, i * 10 + 1, 1) deck:setPair(i, 1, i) end\n"
	                 "deck:setUVRect(1, 0, 0, 1, 1)\n"
	                 "deck:setList(1, 4, 4)"),
	          0);
	KOVAGfxQuadListDeck2D* deck = LuaGlobalObject<KOVAGfxQuadListDeck2D>("deck");
	auto drawn = [&](uint32_t index) {
		QuadCapture capture(*mGL, Device());
		deck->RenderIndex(Device(), index, nullptr);
		Device().Flush();
		std::vector<float> xs;
		for (size_t q = 0; q < capture.Quads(); ++q) xs.push_back(capture.Corner(q, 3).mX);
		return xs;
	};
	// First pair 3 and four pairs of five (from 0): 3, 4, 0, 1.
	EXPECT_EQ(drawn(1), (std::vector<float>{40, 50, 10, 20}));
	EXPECT_EQ(drawn(3), (std::vector<float>{40, 50, 10, 20})) << "lists wrap around";
	EXPECT_TRUE(drawn(2).empty()) << "a list never set has no pairs";
	USBox bounds = deck->ComputeItemBounds(1);
	EXPECT_FLOAT_EQ(bounds.mMin.mX, 10.0f);
	EXPECT_FLOAT_EQ(bounds.mMax.mX, 51.0f);
	EXPECT_TRUE(deck->ItemContains(0x20000001, nullptr, USMetaVec2D<float>(40.5f, 0.5f))) << "flips are not applied";
	EXPECT_FALSE(deck->ItemContains(1, nullptr, USMetaVec2D<float>(35.0f, 0.5f)));

	// A pair naming a missing quad is reported and changes nothing.
	std::string out = RunLuaCapture("deck:setPair(2, 1, 9)");
	EXPECT_NE(out.find("Index 9 is out of acceptable range [1, 5]"), std::string::npos) << out;
	EXPECT_EQ(drawn(1), (std::vector<float>{40, 50, 10, 20}));

	// Tables shrunk after the pairs were set: pairs naming what is gone are skipped at the
	// draw; an empty pair table draws nothing.
	ASSERT_EQ(RunLua("deck:reserveQuads(2) deck:setRect(1, 10, 0, 11, 1) deck:setRect(2, 20, 0, 21, 1)"), 0);
	EXPECT_EQ(drawn(1), (std::vector<float>{10, 20}));
	ASSERT_EQ(RunLua("deck:reserveUVQuads(0)"), 0);
	EXPECT_TRUE(drawn(1).empty());
	ASSERT_EQ(RunLua("deck:reserveUVQuads(1) deck:reservePairs(0)"), 0);
	EXPECT_TRUE(drawn(1).empty());
	EXPECT_FALSE(deck->ItemContains(1, nullptr, USMetaVec2D<float>(10.5f, 0.5f)));
	bounds = deck->ComputeItemBounds(1);
	EXPECT_EQ(bounds.mMin.mX, 0.0f);
	EXPECT_EQ(bounds.mMax.mX, 0.0f);
}

namespace {

/// A sprite-list deck with one texture per texture-list entry, bound on the device.
struct ExDeckRig {
	Owned<TestTexture> mTextures[2];
	Owned<KOVAMultiTexture> mEntries[2];
	Owned<KOVATextureList> mList;

	ExDeckRig() {
		mList->Reserve(2);
		for (int i = 0; i < 2; ++i) {
			mTextures[i]->mColor = i ? 0xff00ff00u : 0xff0000ffu;
			mTextures[i]->Load();
			mEntries[i]->Reserve(1);
			mEntries[i]->SetTexture(0, mTextures[i].Get());
			mList->SetTextureMulti((uint32_t)i, mEntries[i].Get());
		}
	}
};

} // namespace

TEST_F(DeckDrawing, SpriteListsPerTextureSwitchThroughTheDeviceAndCullSprites) {
	KOVAGfxDevice& device = Device();
	ExDeckRig rig;
	ASSERT_TRUE(device.ApplyGfxState(rig.mList.Get()));
	device.UpdateViewVolume();  // identity view and projection: the view is -1..1

	// Sprites, in list order: A inside (texture 1), C outside (texture 2), B inside (texture 1).
	ASSERT_EQ(RunLua("deck = KOVAGfxQuadListExDeck2D.new()\n"
	                 "deck:reserveQuads(3) deck:reserveUVQuads(2) deck:reservePairs(3) deck:reserveLists(1)\n"
	                 "deck:setRect(1, -0.5, -0.1, -0.3, 0.1) deck:setRect(2, 5, 5, 6, 6) deck:setRect(3, 0.3, -0.1, 0.5, 0.1)\n"
	                 "deck:setActiveTextureIndex(1) deck:setUVRect(1, 0, 0, 1, 1)\n"
	                 "deck:setUVRectEx(2, 2, 0, 0, 1, 1)\n"
	                 "deck:setPair(1, 1, 1) deck:setPair(2, 2, 2) deck:setPair(3, 1, 3) deck:setList(1, 1, 3)"),
	          0);
	KOVAGfxQuadListExDeck2D* deck = LuaGlobalObject<KOVAGfxQuadListExDeck2D>("deck");
	EXPECT_EQ(deck->GetUVQuadTexture(0), 0);
	EXPECT_EQ(deck->GetUVQuadTexture(1), 1);

	// Culled, C leaves A and B in one batch; drawn, C's texture switches twice.
	struct Case {
		bool mCull;
		size_t mQuads;
		uint32_t mDraws;  ///< flushes that drew: glDrawArrays
		KOVATextureBase* mLastBound;
	};
	const Case cases[] = {
		{true, 2, 1, rig.mTextures[0].Get()},
		{false, 3, 3, rig.mTextures[0].Get()},
	};
	uint32_t flushesWith[2] = {0, 0};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mCull ? "culling" : "no culling");
		deck->SetCullEnabled(c.mCull);
		mGL->Clear();
		uint32_t flushes = device.GetFlushCount();
		QuadCapture capture(*mGL, device);
		deck->RenderIndex(Device(), 1, nullptr);
		EXPECT_EQ(capture.Quads(), c.mQuads);
		EXPECT_EQ(capture.mDraws, c.mDraws);
		flushesWith[c.mCull ? 1 : 0] = device.GetFlushCount() - flushes;
		EXPECT_EQ(device.GetTextureUnit(0), c.mLastBound);
	}
	EXPECT_GT(flushesWith[0], flushesWith[1]) << "texture switches flush";
	// Every switch went through the device: its unit record names what GL has bound, so a
	// later bind of the other texture reaches GL.
	mGL->Clear();
	device.BindTextureUnit(0, rig.mTextures[1].Get());
	ASSERT_EQ(mGL->Count("glBindTexture"), 1u);
	EXPECT_EQ(mGL->Find("glBindTexture")[0].Arg(1), (double)rig.mTextures[1]->GetGLTexID());

	// A texture-list entry that is missing skips its sprite.
	ASSERT_EQ(RunLua("deck:setUVRectEx(2, 9, 0, 0, 1, 1)"), 0);
	{
		QuadCapture capture(*mGL, device);
		deck->RenderIndex(Device(), 1, nullptr);
		EXPECT_EQ(capture.Quads(), 2u);
	}
}

TEST_F(DeckDrawing, SpriteCullingBoundsEveryTransformedCorner) {
	KOVAGfxDevice& device = Device();
	device.UpdateViewVolume();
	ASSERT_EQ(RunLua("deck = KOVAGfxQuadListExDeck2D.new()\n"
	                 "deck:reserveQuads(1) deck:reserveUVQuads(1) deck:reservePairs(1) deck:reserveLists(1)\n"
	                 "deck:setRect(1, 0.5, -0.1, 0.9, 0.1) deck:setUVRectEx(1, 0, 0, 0, 1, 1)\n"
	                 "deck:setPair(1, 1, 1) deck:setList(1, 1, 1)"),
	          0);
	KOVAGfxQuadListExDeck2D* deck = LuaGlobalObject<KOVAGfxQuadListExDeck2D>("deck");
	struct Case {
		const char* mName;
		Mtx mWorld;
		uint32_t mIndex;
		float mXOff;
		bool mDrawn;
	};
	const Case cases[] = {
		{"plain", Affine(1, 0, 0, 1, 0, 0), 1, 0, true},
		{"mirrored prop", Affine(-1, 0, 0, 1, 0, 0), 1, 0, true},
		{"rotated a quarter turn", Affine(0, 1, -1, 0, 0, 0), 1, 0, true},
		{"rotated half a turn", Affine(-1, 0, 0, -1, 0, 0), 1, 0, true},
		{"x-flipped index", Affine(1, 0, 0, 1, 0, 0), 0x20000001, 0, true},
		{"moved out of view", Affine(1, 0, 0, 1, 3, 0), 1, 0, false},
		{"cell offset out of view", Affine(1, 0, 0, 1, 0, 0), 1, -3, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		device.SetVertexTransform(KOVAGfxDevice::VTX_WORLD_TRANSFORM, c.mWorld);
		QuadCapture capture(*mGL, device);
		deck->RenderIndexAt(Device(), c.mIndex, nullptr, c.mXOff, 0, 0, 1, 1, 1);
		EXPECT_EQ(capture.Quads(), c.mDrawn ? 1u : 0u);
	}
}

TEST_F(DeckDrawing, TileDecksSampleTheirTilesFromTheTextureTop) {
	ASSERT_EQ(RunLua("tiles = KOVATileDeck2D.new()"), 0);
	KOVATileDeck2D* deck = LuaGlobalObject<KOVATileDeck2D>("tiles");
	{
		QuadCapture capture(*mGL, Device());
		deck->RenderIndex(Device(), 1, nullptr);
		Device().Flush();
		EXPECT_EQ(capture.Quads(), 0u) << "a new deck has no tiles";
	}
	ASSERT_EQ(RunLua("tiles:setSize(4)"), 0);  // no rows yet, and an infinite cell height
	{
		QuadCapture capture(*mGL, Device());
		deck->RenderIndex(Device(), 1, nullptr);
		Device().Flush();
		EXPECT_EQ(capture.Quads(), 0u);
	}

	struct Case {
		const char* mSize;
		uint32_t mItem;
		float mU0, mV0, mU1, mV1;  ///< corner 0 samples (u0, v0), corner 2 (u1, v1)
	};
	const Case cases[] = {
		{"tiles:setSize(4, 2)", 1, 0, 0, 0.25f, 0.5f},
		{"tiles:setSize(4, 2)", 6, 0.25f, 0.5f, 0.5f, 1},
		{"tiles:setSize(4, 2)", 9, 0, 0, 0.25f, 0.5f},
		{"tiles:setSize(4, 2, 0.25, 0.5, 0.01, 0.01, 0.23, 0.48)", 1, 0.01f, 0.01f, 0.24f, 0.49f},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.mSize) + " item " + std::to_string(c.mItem));
		ASSERT_EQ(RunLua(c.mSize), 0);
		QuadCapture capture(*mGL, Device());
		deck->RenderIndexAt(Device(), c.mItem, nullptr, 0, 0, 0, 2, 2, 1);
		Device().Flush();
		ASSERT_EQ(capture.Quads(), 1u);
		EXPECT_NEAR(capture.Corner(0, 0).mU, c.mU0, 1e-6);
		EXPECT_NEAR(capture.Corner(0, 0).mV, c.mV0, 1e-6);
		EXPECT_NEAR(capture.Corner(0, 2).mU, c.mU1, 1e-6);
		EXPECT_NEAR(capture.Corner(0, 2).mV, c.mV1, 1e-6);
		EXPECT_FLOAT_EQ(capture.Corner(0, 0).mX, -1.0f);
		EXPECT_FLOAT_EQ(capture.Corner(0, 0).mY, 1.0f);
		USBox bounds = deck->ComputeItemBounds(c.mItem);
		EXPECT_FLOAT_EQ(bounds.mMax.mX, 0.5f) << "every item has the brush's rectangle";
	}
}

TEST_F(DeckDrawing, GridDecksDrawTheirWindowsThroughTheSubDeck) {
	// A 4 x 4 grid of unit tiles; tile value = 10 x row + column + 1 (from 0); a sprite sheet
	// whose every brush is the unit square.
	ASSERT_EQ(RunLua("grid = KOVAGrid.new() grid:initRectGrid(4, 4, 1, 1)\n"
	                 "for r = 1, 4 do for c = 1, 4 do grid:setTile(c, r, 10 * (r - 1) + c) end end\n"
	                 "sheet = KOVAGfxQuadDeck2D.new() sheet:reserve(1)\n"
	                 "gd = KOVAGridDeck2D.new() gd:reserveBrushes(2) gd:setGrid(grid) gd:setDeck(sheet)\n"
	                 "gd:setBrush(1, 2, 3, 2, 2, 0, 0)\n"
	                 "gd:setBrush(2, 4, 1, 2, 1, 100, 0)"),
	          0);
	KOVAGridDeck2D* deck = LuaGlobalObject<KOVAGridDeck2D>("gd");
	auto centres = [&](uint32_t item) {
		QuadCapture capture(*mGL, Device());
		deck->RenderIndex(Device(), item, nullptr);
		Device().Flush();
		std::vector<std::pair<float, float>> points;
		for (size_t q = 0; q < capture.Quads(); ++q) {
			points.push_back({(capture.Corner(q, 0).mX + capture.Corner(q, 2).mX) / 2,
			                  (capture.Corner(q, 0).mY + capture.Corner(q, 2).mY) / 2});
		}
		return points;
	};
	// Columns 1..2, rows 2..3 (from 0), rows outer, from the brush's offset.
	using P = std::vector<std::pair<float, float>>;
	EXPECT_EQ(centres(1), (P{{0.5f, 0.5f}, {1.5f, 0.5f}, {0.5f, 1.5f}, {1.5f, 1.5f}}));
	// A window past the grid's edge: column 4 wraps to column 0, drawn at its unwrapped place.
	EXPECT_EQ(centres(2), (P{{100.5f, 0.5f}, {101.5f, 0.5f}}));
	USBox bounds = deck->ComputeItemBounds(1);
	EXPECT_FLOAT_EQ(bounds.mMin.mX, 0.0f);
	EXPECT_FLOAT_EQ(bounds.mMax.mX, 2.0f);
	EXPECT_FLOAT_EQ(bounds.mMax.mY, 2.0f);

	// A grid deck never draws through itself, however long the chain.
	std::string out = RunLuaCapture("gd:setDeck(gd)\n"
	                                "outer = KOVAGridDeck2D.new() outer:setDeck(gd)\n"
	                                "gd:setDeck(outer)");
	EXPECT_NE(out.find("cannot draw through itself"), std::string::npos) << out;
	EXPECT_EQ(deck->GetDeck(), LuaGlobalObject<KOVADeck>("sheet"));
	EXPECT_EQ(centres(1).size(), 4u);

	// Without a sub-deck nothing is drawn, but the grid still gives bounds; the grid deck's
	// own shader goes over the sub-deck's.
	ASSERT_EQ(RunLua("sh = KOVAShader.new() sheet:setShader(KOVAShader.new()) gd:setShader(sh)"), 0);
	KOVADeck::ShaderAndTexture choice;
	deck->PickShaderAndTexture(choice);
	EXPECT_EQ(choice.mShader, LuaGlobalObject<KOVAShader>("sh"));
	ASSERT_EQ(RunLua("gd:setDeck(nil)"), 0);
	EXPECT_TRUE(centres(1).empty());
	EXPECT_FLOAT_EQ(deck->ComputeItemBounds(1).mMax.mX, 2.0f);
}

TEST_F(DeckDrawing, StretchPatchesKeepTheirFixedSpansWhenScaled) {
	ASSERT_EQ(RunLua("patch = KOVAStretchPatch2D.new() patch:setRect(-50, -50, 50, 50)\n"
	                 "patch:reserveRows(3) patch:reserveColumns(3)\n"
	                 "for i, s in ipairs({{0.25, false}, {0.5, true}, {0.25, false}}) do\n"
	                 "  patch:setRow(i, s[1], s[2]) patch:setColumn(i, s[1], s[2])\n"
	                 "end"),
	          0);
	KOVAStretchPatch2D* patch = LuaGlobalObject<KOVAStretchPatch2D>("patch");
	KOVAGfxDevice& device = Device();
	struct Case {
		const char* mScript;
		float mScale;
		std::vector<float> mEdges;  ///< column edges from the left (rows are the same)
	};
	const Case cases[] = {
		{"", 2, {-100, -75, 75, 100}},
		{"", 0.5f, {-25, -12.5f, 12.5f, 25}},
		// Nothing stretches: every span takes the scale.
		{"for i = 1, 3 do patch:setRow(i, i == 2 and 0.5 or 0.25, false) patch:setColumn(i, i == 2 and 0.5 or 0.25, false) end",
		 2, {-100, -50, 50, 100}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.mScript) + " scale " + std::to_string(c.mScale));
		ASSERT_EQ(RunLua(c.mScript), 0);
		Mtx world = Affine(c.mScale, 0, 0, c.mScale, 0, 0);
		device.SetVertexTransform(KOVAGfxDevice::VTX_WORLD_TRANSFORM, world);
		QuadCapture capture(*mGL, device);
		patch->RenderIndex(Device(), 1, nullptr);
		device.Flush();
		ASSERT_EQ(capture.Quads(), 9u);
		for (size_t col = 0; col < 3; ++col) {
			EXPECT_FLOAT_EQ(capture.Corner(col, 3).mX, c.mEdges[col]);
			EXPECT_FLOAT_EQ(capture.Corner(col, 2).mX, c.mEdges[col + 1]);
			EXPECT_FLOAT_EQ(capture.Corner(col * 3, 3).mY, c.mEdges[col]) << "rows from the bottom";
		}
		// The world matrix comes back as it was.
		for (int i = 0; i < 16; ++i) EXPECT_EQ(device.GetVertexTransform(0).m[i], world.m[i]);
	}
	// Without UV rectangles: u 0..1 and v 1 at the bottom row; reserved ones start so too.
	{
		QuadCapture capture(*mGL, device);
		patch->RenderIndex(Device(), 3, nullptr);
		device.Flush();
		EXPECT_FLOAT_EQ(capture.Corner(0, 3).mU, 0.0f);
		EXPECT_FLOAT_EQ(capture.Corner(0, 3).mV, 1.0f);
		EXPECT_FLOAT_EQ(capture.Corner(8, 1).mU, 1.0f);
		EXPECT_FLOAT_EQ(capture.Corner(8, 1).mV, 0.0f);
	}
	// A patch of no width, and freshly reserved spans (all size 0): no NaN reaches the batch.
	ASSERT_EQ(RunLua("patch:setRect(0, -50, 0, 50) patch:reserveColumns(2)"), 0);
	{
		QuadCapture capture(*mGL, device);
		patch->RenderIndex(Device(), 1, nullptr);
		device.Flush();
		ASSERT_EQ(capture.Quads(), 6u);
		for (const QuadVertex& v : capture.mVertices) {
			EXPECT_TRUE(std::isfinite(v.mX) && std::isfinite(v.mY)) << v.mX << ", " << v.mY;
			EXPECT_EQ(v.mX, 0.0f);
		}
	}
	std::string out = RunLuaCapture("patch:setRow(4, 0.5, true)");
	EXPECT_NE(out.find("Index 4 is out of acceptable range [1, 3]"), std::string::npos) << out;
	ASSERT_EQ(RunLua("patch:reserveRows(0)"), 0);
	QuadCapture capture(*mGL, device);
	patch->RenderIndex(Device(), 1, nullptr);
	device.Flush();
	EXPECT_EQ(capture.Quads(), 0u) << "no rows, nothing drawn";
}

TEST_F(DeckDrawing, MeshesDrawAtOnceAndRefuseIndicesPastTheirVertices) {
	ASSERT_EQ(RunLua("fmt = KOVAVertexFormat.new()\n"
	                 "fmt:declareCoord(1, KOVAVertexFormat.GL_FLOAT, 4) fmt:declareColor(2, KOVAVertexFormat.GL_UNSIGNED_BYTE)\n"
	                 "vb = KOVAVertexBuffer.new() vb:setFormat(fmt) vb:reserveVerts(4)\n"
	                 "for i = 1, 4 do vb:writeFloat(i, 0, 0, 1) vb:writeColor32(1, 1, 1, 1) end vb:bless()\n"
	                 "mesh = KOVAMesh.new() mesh:setPrimType(KOVAMesh.GL_TRIANGLE_FAN)\n"
	                 "ib = KOVAIndexBuffer.new() ib:reserve(6)"),
	          0);
	KOVAMesh* mesh = LuaGlobalObject<KOVAMesh>("mesh");
	KOVAIndexBuffer* indices = LuaGlobalObject<KOVAIndexBuffer>("ib");
	for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(indices->GetIndex(i), 0u) << "reserved indices are zeroed";
	ASSERT_EQ(RunLua("ib:setIndex(1, 3)"), 0);
	EXPECT_EQ(indices->GetIndex(0), 2u) << "vertices count from 1 in Lua";

	auto draw = [&] {
		mGL->Clear();
		mesh->RenderIndex(Device(), 0x20000001, nullptr);
	};
	draw();
	EXPECT_EQ(mGL->Count("glDrawArrays"), 0u) << "no vertex buffer";
	EXPECT_EQ(mesh->ComputeItemBounds(1).mMax.mX, 0.0f);

	ASSERT_EQ(RunLua("mesh:setVertexBuffer(vb)"), 0);
	draw();
	std::vector<KOVAGLCall> arrays = mGL->Find("glDrawArrays");
	ASSERT_EQ(arrays.size(), 1u);
	EXPECT_EQ(arrays[0].Arg(0), 6.0);
	EXPECT_EQ(arrays[0].Arg(1), 0.0);
	EXPECT_EQ(arrays[0].Arg(2), 4.0);
	EXPECT_FLOAT_EQ(mesh->ComputeItemBounds(1).mMax.mX, 4.0f);

	ASSERT_EQ(RunLua("mesh:setIndexBuffer(ib) mesh:setPrimType(KOVAMesh.GL_TRIANGLES)"), 0);
	draw();
	std::vector<KOVAGLCall> elements = mGL->Find("glDrawElements");
	ASSERT_EQ(elements.size(), 1u);
	EXPECT_EQ(elements[0].Arg(0), (double)GL_TRIANGLES);
	EXPECT_EQ(elements[0].Arg(1), 6.0);
	EXPECT_EQ(elements[0].Arg(2), (double)GL_UNSIGNED_SHORT);
	EXPECT_EQ(mGL->Count("glBufferData"), 1u) << "uploaded at the first draw";

	// Vertex 5 of 4: the GPU would read past the vertex bytes, so nothing is drawn.
	// Logged once for the run of refused draws (from a refusal nobody heard of).
	ASSERT_EQ(RunLua("ib:reserve(3) ib:setIndex(2, 5)"), 0);
	testing::internal::CaptureStdout();
	draw();
	draw();
	std::string log = testing::internal::GetCapturedStdout();
	EXPECT_EQ(mGL->Count("glDrawElements"), 0u);
	EXPECT_EQ(mesh->GetRefusedDraws(), 2u);
	const char* refusal = "KOVAMesh: not drawn: its index buffer names vertex 5, past its 4 vertices";
	EXPECT_NE(log.find(refusal), std::string::npos) << log;
	EXPECT_EQ(log.find(refusal, log.find(refusal) + 1), std::string::npos) << log;

	// Released: the empty buffer cannot bind, nothing is drawn.
	ASSERT_EQ(RunLua("ib:release()"), 0);
	draw();
	EXPECT_EQ(mGL->Count("glDrawElements") + mGL->Count("glDrawArrays"), 0u);
}

TEST_F(DeckDrawing, ScriptDecksHandDrawingAndBoundsToLua) {
	ASSERT_EQ(RunLua("calls = {}\n"
	                 "deck = KOVAScriptDeck.new() deck:setRect(0, 0, 10, 20)\n"
	                 "deck:setDrawCallback(function(...) calls[#calls + 1] = {...} end)"),
	          0);
	KOVAScriptDeck* deck = LuaGlobalObject<KOVAScriptDeck>("deck");
	USBox bounds = deck->GetCachedDeckBounds();
	EXPECT_FLOAT_EQ(bounds.mMax.mX, 10.0f);
	EXPECT_FLOAT_EQ(bounds.mMax.mY, 20.0f);
	ASSERT_EQ(RunLua("deck:setRect(5, 5, 6, 6)"), 0);
	EXPECT_FLOAT_EQ(deck->GetCachedDeckBounds().mMax.mX, 6.0f);

	deck->RenderIndex(Device(), 3, nullptr);
	deck->RenderIndexAt(Device(), 0x20000003, nullptr, 1, 2, 3, 4, 5, 6);
	EXPECT_EQ(Device().GetVertexFormat()->GetVertexSize(), 20u) << "position and colour";
	ASSERT_EQ(RunLua("local a, b = calls[1], calls[2]\n"
	                 "assert(#calls == 2 and #a == 5 and #b == 5)\n"
	                 "assert(a[1] == 3 and a[2] == 0 and a[3] == 0 and a[4] == 1 and a[5] == 1)\n"
	                 "assert(b[1] == 3 and b[2] == 1 and b[3] == 2 and b[4] == -4 and b[5] == 5)"),
	          0);

	// Callbacks: the deck's box (reordered), an item's box, and the zero box for an error.
	ASSERT_EQ(RunLua("deck:setTotalRectCallback(function() return 10, 20, 0, 0 end)\n"
	                 "deck:setRectCallback(function(item) if item == 2 then error('no box') end return item, 0, 0, 'x' end)"),
	          0);
	bounds = deck->GetCachedDeckBounds();
	EXPECT_FLOAT_EQ(bounds.mMin.mX, -10.0f);
	EXPECT_FLOAT_EQ(bounds.mMax.mY, 20.0f);
	bounds = deck->ComputeItemBounds(7);
	EXPECT_FLOAT_EQ(bounds.mMin.mX, 0.0f);
	EXPECT_FLOAT_EQ(bounds.mMax.mX, 7.0f);
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	bounds = deck->ComputeItemBounds(2);
	testing::internal::GetCapturedStdout();
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(bounds.mMax.mX, 0.0f);
}
