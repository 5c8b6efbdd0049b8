// PropDrawTest.cpp: what a layer of props puts through the graphics device on the null
// backend, every GL call recorded: the vertices of each prop to the last bit against the
// general homogeneous path, and the GL calls of a scene that mixes scissors, shaders,
// textures, blend modes, parents and a turned camera. The sprite path's short cuts must
// leave both exactly as they are.
#include <gfx/support/GfxFixtures.h>
#include <gfx/vertex/KOVAVertexFormat.h>
#include <scene/layers/KOVALayer.h>
#include <scene/props/KOVAProp.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <cstdio>
#include <cstring>

namespace {

using PropDrawing = RecordedDeviceTest;
using Mtx = USMetaMatrix4x4<float>;

// Eight props in priority order, each a quad deck: plain, turned about a pivot and scaled
// under a scissor, a child of a turned parent added on a texture, a mirrored one under a
// shader of its own (one that links: a shader without a program draws nothing), one with a
// UV transform multiplied over another texture and scissor, one flipped by its index, one
// hidden, and one back in the first prop's state.
const char* kScene = R"(
viewport = KOVAViewport.new() viewport:setSize(64, 32) viewport:setScale(64, 32)
camera = KOVACamera.new() camera:setOrtho(true) camera:setNearPlane(-1) camera:setFarPlane(1)
camera:setLoc(1.5, -0.75) camera:setRot(0, 0, 10)
layer = KOVALayer.new() layer:setViewport(viewport) layer:setCamera(camera)
layer:setSortMode(KOVALayer.SORT_PRIORITY_ASCENDING)
KOVAGfxDevice.getFrameBuffer():setRenderTable({layer})
function solid(r, g, b) local image = KOVAImage.new() image:init(4, 4) image:fillRect(0, 0, 4, 4, r, g, b, 1)
  local texture = KOVATexture.new() texture:load(image) return texture end
texA, texB = solid(1, 0, 0), solid(0, 1, 0)
deckA = KOVAGfxQuad2D.new() deckA:setRect(-4, -4, 4, 4)
deckB = KOVAGfxQuad2D.new() deckB:setRect(-2.5, -3, 5, 1.25) deckB:setUVRect(0.25, 0.75, 0.5, 0.125)
deckB:setTexture(texB)
scissorA = KOVAScissorRect.new() scissorA:setRect(-20, -12, 18, 10)
scissorB = KOVAScissorRect.new() scissorB:setRect(-6.3, -5.1, 7.7, 9.9) scissorB:setRot(0, 0, 15)
shader = KOVAShader.new() shader:setVertexAttribute(1, 'position')
shader:load('attribute vec4 position; void main() { gl_Position = position; }',
  'precision mediump float; void main() { gl_FragColor = vec4(1.0); }')
parent = KOVAProp.new() parent:setLoc(-5, 3) parent:setRot(0, 0, 45) parent:setScl(1.25, 0.8)
uv = KOVATransform.new() uv:setLoc(0.125, -0.25) uv:setScl(0.5, 2)
props = {}
function add(deck) local p = KOVAProp.new() p:setDeck(deck) p:setPriority(#props + 1) layer:insertProp(p)
  props[#props + 1] = p return p end
p = add(deckA) p:setLoc(3, 2)
p = add(deckA) p:setLoc(-7.25, 1.5) p:setRot(0, 0, 30) p:setPiv(1, -2) p:setScl(1.5, 0.5)
  p:setColor(1, 0.5, 0.25, 1) p:setScissorRect(scissorA)
p = add(deckA) p:setParent(parent) p:setLoc(2, 1) p:setBlendMode(KOVAProp.BLEND_ADD) p:setTexture(texA)
p = add(deckA) p:setLoc(0.1, -0.3) p:setScl(-1, 2) p:setRot(0, 0, 180) p:setShader(shader)
  p:setColor(0.2, 0.4, 0.6, 0.8)
p = add(deckB) p:setLoc(9, -4) p:setUVTransform(uv) p:setBlendMode(KOVAProp.BLEND_MULTIPLY) p:setScissorRect(scissorB)
p = add(deckA) p:setIndex(1 + 0x20000000) p:setLoc(-12, -6) p:setRot(0, 0, 90)
p = add(deckA) p:setVisible(false)
p = add(deckA) p:setLoc(3, 2)
)";

/// One GL call as text; the arguments that are addresses (the vertex and index data, the last
/// of glVertexAttribPointer and glDrawElements) differ from run to run and are written as "p".
std::string CallText(const KOVAGLCall& call) {
	std::string text = call.mName;
	text += "(";
	const bool dataLast = strcmp(call.mName, "glVertexAttribPointer") == 0 || strcmp(call.mName, "glDrawElements") == 0;
	for (size_t i = 0; i < call.mArgs.size(); ++i) {
		char arg[32];
		double value = call.mArgs[i];
		if (dataLast && i + 1 == call.mArgs.size()) {
			snprintf(arg, sizeof(arg), "p");
		} else {
			snprintf(arg, sizeof(arg), "%.9g", value);
		}
		text += (i ? "," : "");
		text += arg;
	}
	return text + ")";
}

/// The vertices of every batch draw and the text of every call.
struct SceneCapture {
	std::vector<QuadVertex> mVertices;
	std::vector<std::string> mCalls;
	KOVAGLRecorder* mGL = nullptr;

	SceneCapture(KOVAGLRecorder& gl, KOVAGfxDevice& device) : mGL(&gl) {
		gl.mOnCall = [this, &device](const KOVAGLCall& call) {
			mCalls.push_back(CallText(call));
			std::vector<QuadVertex> drawn = DrawnVertices<QuadVertex>(call, device);
			if (drawn.empty()) return;
			mVertices.insert(mVertices.end(), drawn.begin(), drawn.end());
		};
	}
	~SceneCapture() { mGL->mOnCall = nullptr; }
};

/// The quad a single-quad deck draws for prop, through the general path: each corner as a
/// homogeneous point through the world matrix as a 4x4, then through view then projection.
void ExpectedQuad(KOVAProp& prop, const Mtx& view, const Mtx& proj, bool flipX, USMetaVec4D<float>* positions,
                  USMetaVec2D<float>* uvs, const USMetaVec2D<float>* corners, const USMetaVec2D<float>* cornerUVs,
                  const USMetaAffine3D<float>* uvTransform) {
	Mtx world;
	world.Init(prop.ModelToWorldMatrix());
	Mtx viewProj;
	viewProj.Multiply(view, proj);
	for (int i = 0; i < 4; ++i) {
		float x = 0.0f + (flipX ? -1.0f : 1.0f) * corners[i].mX;
		float y = 0.0f + 1.0f * corners[i].mY;
		positions[i].Init(x, y, 0.0f, 1.0f);
		uvs[i] = cornerUVs[i];
	}
	world.TransformQuad(positions);
	viewProj.TransformQuad(positions);
	if (uvTransform) {
		Mtx uvMtx;
		uvMtx.Init(*uvTransform);
		uvMtx.TransformQuad(uvs);
	}
}

bool SameBits(float a, float b) { return memcmp(&a, &b, sizeof(a)) == 0; }

} // namespace

TEST_F(PropDrawing, ASceneOfPropsWritesTheGeneralPathsVerticesAndTheSameGLCalls) {
	KOVAGfxDevice& device = Device();
	ASSERT_EQ(RunLua(kScene), 0);
	KOVANodeMgr::Get().RunQueue();
	AKURender();  // the first frame makes the textures and shaders
	mGL->Clear();
	SceneCapture capture(*mGL, device);
	AKURender();

	// Every visible prop's quad, in priority order, to the last bit.
	const Mtx view = device.GetVertexTransform(KOVAGfxDevice::VTX_VIEW_TRANSFORM);
	const Mtx proj = device.GetVertexTransform(KOVAGfxDevice::VTX_PROJ_TRANSFORM);
	const USMetaVec2D<float> cornersA[4] = {{-4, 4}, {4, 4}, {4, -4}, {-4, -4}};
	const USMetaVec2D<float> cornersB[4] = {{-2.5f, 1.25f}, {5, 1.25f}, {5, -3}, {-2.5f, -3}};
	const USMetaVec2D<float> uvsA[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
	const USMetaVec2D<float> uvsB[4] = {{0.25f, 0.125f}, {0.5f, 0.125f}, {0.5f, 0.75f}, {0.25f, 0.75f}};
	const int drawn[] = {1, 2, 3, 4, 5, 6, 8};
	ASSERT_EQ(capture.mVertices.size(), 6 * sizeof(drawn) / sizeof(drawn[0]));
	KOVATransform* uv = LuaGlobalObject<KOVATransform>("uv");
	ASSERT_NE(uv, nullptr);
	for (size_t q = 0; q < sizeof(drawn) / sizeof(drawn[0]); ++q) {
		int index = drawn[q];
		SCOPED_TRACE(index);
		ASSERT_EQ(RunLua("drawnProp = props[" + std::to_string(index) + "]"), 0);
		KOVAProp* prop = LuaGlobalObject<KOVAProp>("drawnProp");
		ASSERT_NE(prop, nullptr);
		bool deckB = index == 5;
		USMetaVec4D<float> positions[4];
		USMetaVec2D<float> uvs[4];
		ExpectedQuad(*prop, view, proj, index == 6, positions, uvs, deckB ? cornersB : cornersA, deckB ? uvsB : uvsA,
		             deckB ? &uv->ModelToWorldMatrix() : nullptr);
		static const int kOrder[6] = {0, 3, 2, 0, 2, 1};
		for (int v = 0; v < 6; ++v) {
			const QuadVertex& got = capture.mVertices[q * 6 + v];
			const USMetaVec4D<float>& p = positions[kOrder[v]];
			const USMetaVec2D<float>& t = uvs[kOrder[v]];
			EXPECT_TRUE(SameBits(got.mX, p.mX) && SameBits(got.mY, p.mY) && SameBits(got.mZ, p.mZ) &&
			            SameBits(got.mW, p.mW))
			    << "vertex " << v << ": " << got.mX << "," << got.mY << "," << got.mZ << "," << got.mW << " against "
			    << p.mX << "," << p.mY << "," << p.mZ << "," << p.mW;
			EXPECT_TRUE(SameBits(got.mU, t.mX) && SameBits(got.mV, t.mY)) << "vertex " << v;
			EXPECT_EQ(got.mColor, capture.mVertices[q * 6].mColor);
		}
	}
	const uint32_t colors[] = {0xffffffffu, 0xff3f7fffu, 0xffffffffu, 0xcc996633u, 0xffffffffu, 0xffffffffu, 0xffffffffu};
	for (size_t q = 0; q < sizeof(colors) / sizeof(colors[0]); ++q) {
		EXPECT_EQ(capture.mVertices[q * 6].mColor, colors[q]) << q;
	}

	// The GL calls of the frame, as the scene made them before the sprite path's short cuts.
	const std::vector<std::string> expected = {
		"glClearColor(0,0,0,0)", "glClear(16384)", "glDisable(3042)", "glDisable(2884)", "glDisable(2929)",
		"glDepthMask(1)", "glDisableVertexAttribArray(0)", "glDisableVertexAttribArray(1)",
		"glDisableVertexAttribArray(2)", "glLineWidth(1)", "glScissor(0,0,64,32)", "glViewport(0,0,64,32)",
		"glEnable(3089)", "glUseProgram(3)", "glActiveTexture(33984)", "glBindTexture(3553,0)", "glEnable(3042)",
		"glBlendFunc(1,771)", "glDisable(3089)", "glVertexAttribPointer(0,4,5126,0,28,p)",
		"glEnableVertexAttribArray(0)", "glVertexAttribPointer(1,2,5126,0,28,p)", "glEnableVertexAttribArray(1)",
		"glVertexAttribPointer(2,4,5121,1,28,p)", "glEnableVertexAttribArray(2)",
		// The batch's quads in the plane z = 0, drawn by index.
		"glVertexAttribPointer(0,2,5126,0,20,p)", "glEnableVertexAttribArray(0)",
		"glVertexAttribPointer(1,2,5126,0,20,p)", "glEnableVertexAttribArray(1)",
		"glVertexAttribPointer(2,4,5121,1,20,p)", "glEnableVertexAttribArray(2)", "glDrawElements(4,6,5123,p)",
		"glBindTexture(3553,0)", "glScissor(8,2,41,28)", "glEnable(3089)",
		"glDrawElements(4,6,5123,p)",
		"glBindTexture(3553,4)", "glBlendFunc(770,1)", "glScissor(0,0,64,32)",
		"glDisable(3089)", "glDrawElements(4,6,5123,p)",
		// The mirrored prop's own shader (its stages took names 5 and 6, so texture B is 8).
		"glUseProgram(7)", "glBindTexture(3553,0)", "glBlendFunc(1,771)",
		"glDrawElements(4,6,5123,p)",
		"glUseProgram(3)", "glBindTexture(3553,8)", "glBlendFunc(774,0)",
		"glScissor(23,11,15,16)", "glEnable(3089)", "glDrawElements(4,6,5123,p)",
		"glBindTexture(3553,0)", "glBlendFunc(1,771)", "glScissor(0,0,64,32)",
		"glDisable(3089)", "glDrawElements(4,6,5123,p)",
		"glBindTexture(3553,0)", "glDrawElements(4,6,5123,p)",
	};
	EXPECT_EQ(capture.mCalls, expected);
	if (capture.mCalls != expected) {
		for (const std::string& call : capture.mCalls) printf("\t\t\"%s\",\n", call.c_str());
	}
}

// Props sharing a shader each upload their own shader values before they draw, and the
// same values, or another shader, are bound as before.
TEST_F(PropDrawing, PropsSharingAShaderDrawWithTheirOwnShaderValues) {
	KOVAGfxDevice& device = Device();
	ASSERT_EQ(RunLua("viewport = KOVAViewport.new() viewport:setSize(64, 32) viewport:setScale(64, 32)\n"
	                 "layer = KOVALayer.new() layer:setViewport(viewport)\n"
	                 "layer:setSortMode(KOVALayer.SORT_PRIORITY_ASCENDING)\n"
	                 "KOVAGfxDevice.getFrameBuffer():setRenderTable({layer})\n"
	                 "function shader() local sh = KOVAShader.new() sh:reserveUniforms(1)\n"
	                 "  sh:declareUniform(1, 'v', KOVAShader.UNIFORM_FLOAT) sh:setVertexAttribute(1, 'position')\n"
	                 "  sh:load('attribute vec4 position; void main() { gl_Position = position; }',\n"
	                 "    'precision mediump float; uniform float v; void main() { gl_FragColor = vec4(v); }')\n"
	                 "  return sh end\n"
	                 "shA, shB = shader(), shader()\n"
	                 "deck = KOVAGfxQuad2D.new() deck:setRect(-1, -1, 1, 1)\n"
	                 "values = {0.25, 0.75, 0.75, 0.5, 0.5}\n"
	                 "for i, v in ipairs(values) do local p = KOVAProp.new() p:setDeck(deck) p:setPriority(i)\n"
	                 "  p:setShader(i == 4 and shB or shA) p:reserveShaderAttr(1) p:setShaderAttr(1, v)\n"
	                 "  p:setLoc(i * 4, 0) layer:insertProp(p) end\n"),
	          0);
	KOVANodeMgr::Get().RunQueue();
	AKURender();
	mGL->Clear();
	SceneCapture capture(*mGL, device);
	AKURender();
	EXPECT_EQ(capture.mVertices.size(), 30u);
	const std::vector<std::string> expected = {
		"glClearColor(0,0,0,0)", "glClear(16384)", "glDisable(3042)", "glDisable(2884)", "glDisable(2929)",
		"glDepthMask(1)", "glDisableVertexAttribArray(0)", "glDisableVertexAttribArray(1)",
		"glDisableVertexAttribArray(2)", "glLineWidth(1)", "glScissor(0,0,64,32)", "glViewport(0,0,64,32)",
		"glEnable(3089)", "glUseProgram(3)", "glUniform1f(0,0.25)", "glActiveTexture(33984)",
		"glBindTexture(3553,0)", "glEnable(3042)", "glBlendFunc(1,771)", "glDisable(3089)",
		"glVertexAttribPointer(0,4,5126,0,28,p)", "glEnableVertexAttribArray(0)",
		"glVertexAttribPointer(1,2,5126,0,28,p)", "glEnableVertexAttribArray(1)",
		"glVertexAttribPointer(2,4,5121,1,28,p)", "glEnableVertexAttribArray(2)",
		// The batch's quads in the plane z = 0, drawn by index.
		"glVertexAttribPointer(0,2,5126,0,20,p)", "glEnableVertexAttribArray(0)",
		"glVertexAttribPointer(1,2,5126,0,20,p)", "glEnableVertexAttribArray(1)",
		"glVertexAttribPointer(2,4,5121,1,20,p)", "glEnableVertexAttribArray(2)", "glDrawElements(4,6,5123,p)",
		"glUseProgram(3)", "glUniform1f(0,0.75)", "glBindTexture(3553,0)",
		"glDrawElements(4,6,5123,p)",
		"glBindTexture(3553,0)", "glDrawElements(4,6,5123,p)",
		"glUseProgram(6)", "glBindTexture(3553,0)", "glDrawElements(4,6,5123,p)",
		"glUseProgram(3)", "glUniform1f(0,0.5)", "glBindTexture(3553,0)",
		"glDrawElements(4,6,5123,p)",
	};
	EXPECT_EQ(capture.mCalls, expected);
	if (capture.mCalls != expected) {
		for (const std::string& call : capture.mCalls) printf("\t\t\"%s\",\n", call.c_str());
	}
}
