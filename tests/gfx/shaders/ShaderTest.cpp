// ShaderTest.cpp: the built-in programs on a real headless context (each draws a quad that
// is read back), script shaders (compile failures, "#version" texts, sources defining their
// own precision names, uniform uploads read back with glGetUniform*), and shader resources on
// the recorded null backend.
#include <support/GfxFixtures.h>
#include <gfx/shaders/KOVAShader.h>
#include <gfx/shaders/KOVAShaderMgr.h>
#include <gfx/vertex/KOVAVertexFormatMgr.h>
#include <core/math/USMetaAffine3D.h>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

using Shaders = HeadlessGLTest;
using ShaderResources = RecordedDeviceTest;

const USMetaVec2D<float> kFull[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
const USMetaVec2D<float> kUVs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

/// Two triangles covering clip space in the line layout (position, colour).
void EmitLineLayoutQuad(KOVAGfxDevice& device) {
	const int order[6] = {0, 3, 2, 0, 2, 1};
	for (int t = 0; t < 2; ++t) {
		device.BeginPrimitive(GL_TRIANGLES);
		for (int i = 0; i < 3; ++i) {
			const USMetaVec2D<float>& p = kFull[order[t * 3 + i]];
			device.WriteVertex(p.mX, p.mY);
			device.WritePenColor();
		}
		device.EndPrimitive();
	}
}

/// Clears the frame to the colour (opaque) and draws one quad over all of it (kFull, kUVs) with
/// the shader; false, nothing drawn, when it did not compile and link.
bool DrawFrameWith(KOVAGfxDevice& device, KOVAShader* shader, float r, float g, float b) {
	device.ResetState();
	device.SetFrameBuffer(nullptr);
	device.SetViewport(0.0f, (float)HeadlessGLTest::WIDTH, 0.0f, (float)HeadlessGLTest::HEIGHT);
	glClearColor(r, g, b, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	device.SetShader(shader);
	if (!shader->IsReady()) return false;
	device.SetVertexPreset(KOVAVertexFormatMgr::XYZW_UV_COLOR);
	device.SetPrimitiveType(GL_TRIANGLES);
	device.EmitQuad2D(kFull, kUVs);
	device.Flush();
	return true;
}

const char* const kPassVertex = "attribute vec4 position; void main() { gl_Position = position; }";
const char* const kWhiteFragment = "void main() { gl_FragColor = vec4(1.0); }";

} // namespace

TEST_F(Shaders, EachBuiltInProgramDrawsAQuad) {
	KOVAGfxDevice& device = Device();
	TestTexture texture;
	texture.mSize = 4;

	struct Case {
		const char* mName;
		uint32_t mShader;
		uint32_t mTexel;       ///< RGBA8 of every texel
		float mPen[4];
		uint32_t mCentre;      ///< expected RGBA8 at the centre
		uint32_t mCorner;      ///< expected RGBA8 at a corner
	};
	const Case cases[] = {
		{"deck: texture times colour", KOVAShaderMgr::DECK2D_SHADER, 0xff00ffffu, {0, 1, 1, 1}, 0xff00ff00u, 0xff00ff00u},
		{"texture only", KOVAShaderMgr::DECK2D_TEX_ONLY_SHADER, 0xff00ffffu, {0, 0, 1, 1}, 0xff00ffffu, 0xff00ffffu},
		{"font: colour with the texture's alpha", KOVAShaderMgr::FONT_SHADER, 0x80ffffffu, {1, 0, 0, 1}, 0x800000ffu,
		 0x800000ffu},
		{"line: vertex colour", KOVAShaderMgr::LINE_SHADER, 0, {0, 0, 1, 1}, 0xffff0000u, 0xffff0000u},
		// The mesh program transforms by its own uniform (world halves the quad) and multiplies
		// the vertex colour by the pen colour uniform.
		{"mesh: own transform and pen colour", KOVAShaderMgr::MESH_SHADER, 0xffffffffu, {1, 1, 0, 1}, 0xff00ffffu,
		 0xff000000u},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		device.ResetState();
		device.SetFrameBuffer(nullptr);
		device.SetViewport(0.0f, (float)WIDTH, 0.0f, (float)HEIGHT);
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);

		texture.mColor = c.mTexel;
		texture.Load();
		device.SetShaderPreset(c.mShader);
		KOVAShader* shader = device.GetShader();
		ASSERT_NE(shader, nullptr);
		ASSERT_TRUE(shader->IsReady()) << "compiled and linked";
		device.SetTexture(&texture);
		device.SetPenColor(c.mPen[0], c.mPen[1], c.mPen[2], c.mPen[3]);
		if (c.mShader == KOVAShaderMgr::MESH_SHADER) {
			USMetaMatrix4x4<float> half;
			half.Ident();
			half.m[0] = half.m[5] = 0.5f;
			device.SetVertexTransform(KOVAGfxDevice::VTX_WORLD_TRANSFORM, half);
		}
		if (c.mShader == KOVAShaderMgr::LINE_SHADER) {
			device.SetVertexPreset(KOVAVertexFormatMgr::XYZW_COLOR);
			EmitLineLayoutQuad(device);
		} else {
			device.SetVertexPreset(KOVAVertexFormatMgr::XYZW_UV_COLOR);
			device.SetPrimitiveType(GL_TRIANGLES);
			device.EmitQuad2D(kFull, kUVs);
		}
		device.Flush();
		EXPECT_TRUE(SameColor(c.mCentre, ReadPixel(WIDTH / 2, HEIGHT / 2)));
		EXPECT_TRUE(SameColor(c.mCorner, ReadPixel(0, 0)));
		EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
	}

	// Points drawn with the line program have a size (it writes gl_PointSize).
	device.ResetState();
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	device.SetShaderPreset(KOVAShaderMgr::LINE_SHADER);
	device.SetPenColor(0, 1, 0, 1);
	device.SetVertexPreset(KOVAVertexFormatMgr::XYZW_COLOR);
	device.BeginPrimitive(GL_POINTS);
	device.WriteVertex((2.5f / WIDTH) * 2.0f - 1.0f, 1.0f - (1.5f / HEIGHT) * 2.0f);  // the centre of pixel (2, 1)
	device.WritePenColor();
	device.EndPrimitive();
	EXPECT_TRUE(SameColor(0xff00ff00u, ReadPixel(2, 1)));
}

TEST_F(Shaders, ACompileFailureIsLoggedAndLeavesTheShaderFailed) {
	ASSERT_EQ(RunLua("bad = KOVAShader.new()\n"
	                 "bad:load('this is not a shader', 'void main() { gl_FragColor = vec4(1.0); }')\n"),
	          0);
	KOVAShader* shader = LuaGlobalObject<KOVAShader>("bad");
	ASSERT_NE(shader, nullptr);
	testing::internal::CaptureStdout();
	Device().SetShader(shader);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("error"), std::string::npos) << out;  // the compiler's log, message 18
	EXPECT_EQ(shader->GetState(), (uint32_t)KOVAGfxResource::STATE_FAILED);

	// New sources do not revive a failed shader.
	ASSERT_EQ(RunLua(std::string("bad:load('") + kPassVertex + "', '" + kWhiteFragment + "')"), 0);
	EXPECT_EQ(shader->GetState(), (uint32_t)KOVAGfxResource::STATE_FAILED);
	Device().SetShader(nullptr);
}

TEST_F(Shaders, AScriptShaderStartingWithAVersionLineCompiles) {
	// Fault: the precision defines went before "#version", which must come first.
	Owned<KOVAShader> shader;
	shader->SetVertexAttribute(0, "position");
	shader->SetSources((std::string("#version 100\n") + kPassVertex).c_str(),
	                   (std::string("  #version 100\nprecision MEDP float;\n") + kWhiteFragment).c_str());
	Device().SetShader(shader.Get());
	EXPECT_TRUE(shader->IsReady());
	Device().SetShader(nullptr);
}

TEST_F(Shaders, LowerPrecisionsComputeAsHighWhereTheFragmentStageHasIt) {
	// 1 + 2^-12 is 1 at mediump (a half float keeps 10 bits of fraction): the difference times
	// 2048 is 0.5 at high precision and 0 below it. The uniform is declared in both stages at
	// mediump, which must still link (the stages agree on its precision).
	KOVAGfxDevice& device = Device();
	GLint range[2] = {}, fraction = 0;
	glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &fraction);
	if (fraction == 0) GTEST_SKIP() << "this driver's fragment stage has no high precision";
	const char* vertex =
		"attribute vec4 position; uniform mediump float u; varying mediump float v;\n"
		"void main() { gl_Position = position; v = u; }";
	struct Case {
		const char* mName;
		const char* mFragment;
	};
	const Case cases[] = {
		{"the guide's default", "#ifdef GL_ES\nprecision mediump float;\n#endif\n"
		                        "uniform float u;\nvoid main() { gl_FragColor = vec4((u - 1.0) * 2048.0); }"},
		{"MEDP and lowp qualifiers", "precision lowp float; uniform MEDP float u; varying MEDP float v;\n"
		                             "void main() { lowp float d = (u - 1.0) * 2048.0; gl_FragColor = vec4(d); }"},
		{"a version line", "#version 100\nprecision mediump float; uniform mediump float u;\n"
		                   "void main() { gl_FragColor = vec4((u - 1.0) * 2048.0); }"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		Owned<KOVAShader> shader;
		shader->SetVertexAttribute(0, "position");
		shader->ReserveUniforms(1);
		shader->DeclareUniformFloat(0, "u", 1.0f + 1.0f / 4096.0f);
		shader->SetSources(vertex, c.mFragment);
		ASSERT_TRUE(DrawFrameWith(device, shader.Get(), 0, 0, 0)) << "compiled and linked";
		EXPECT_TRUE(SameColor(0x80808080u, ReadPixel(WIDTH / 2, HEIGHT / 2)));
		device.SetShader(nullptr);
	}
}

// Ports of desktop shaders define lowp and mediump themselves. Such a source stopped
// compiling ("Redefinition of macro") once the engine defined both as highp before it, and
// drew nothing: it compiles with its own definitions and draws its picture.
TEST_F(Shaders, ASourceDefiningItsOwnPrecisionNamesDraws) {
	// The frame, top row first: G green, Y yellow, K black, R red (uv.x right, uv.y up).
	const char* const reference[HEIGHT] = {
		"GGGGGGGGYYYYYYYY", "GGGGGGGGYYYYYYYY", "GGGGGGGGYYYYYYYY", "GGGGGGGGYYYYYYYY",
		"KKKKKKKKRRRRRRRR", "KKKKKKKKRRRRRRRR", "KKKKKKKKRRRRRRRR", "KKKKKKKKRRRRRRRR",
	};
	const std::string vertex =
		"#define mediump\n"
		"attribute vec4 position; attribute vec2 uv; varying mediump vec2 v;\n"
		"void main() { gl_Position = position; v = uv; }";
	const std::string body =
		"#ifdef GL_ES\nprecision highp float;\n#endif\n"
		"varying mediump vec2 v;\n"
		"void main() { lowp vec4 c = vec4(step(0.5, v.x), step(0.5, v.y), 0.0, 1.0); gl_FragColor = c; }";
	struct Case {
		const char* mName;
		std::string mFragment;
	};
	const Case cases[] = {
		{"both, empty", "#define lowp\n#define mediump\n" + body},
		{"lowp only", "#define lowp\n" + body},
		{"mediump as highp, after a blank", "  # define mediump highp\n" + body},
		{"after a version line", "#version 100\n#define lowp\n#define mediump\n" + body},
		{"neither (the engine's own)", body},
	};
	KOVAGfxDevice& device = Device();
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		Owned<KOVAShader> shader;
		shader->SetVertexAttribute(0, "position");
		shader->SetVertexAttribute(1, "uv");
		shader->SetSources(vertex.c_str(), c.mFragment.c_str());
		ASSERT_TRUE(DrawFrameWith(device, shader.Get(), 0, 0, 1)) << "compiled and linked";
		for (uint32_t y = 0; y < HEIGHT; ++y) {
			for (uint32_t x = 0; x < WIDTH; ++x) {
				const char cell = reference[y][x];
				const uint32_t expected = cell == 'G' ? GREEN : cell == 'Y' ? 0xff00ffffu : cell == 'R' ? RED : 0xff000000u;
				ASSERT_TRUE(SameColor(expected, ReadPixel(x, y))) << "at " << x << ", " << y;
			}
		}
		device.SetShader(nullptr);
	}
}

TEST_F(Shaders, UniformsUploadWhatTheirKindSays) {
	const char* vertex =
		"attribute vec4 position; uniform mat4 m; uniform float time;\n"
		"void main() { gl_Position = m * position + vec4(time); }";
	const char* fragment =
		"precision mediump float; uniform vec4 tint; uniform sampler2D tex; uniform sampler2D other;\n"
		"void main() { gl_FragColor = tint * texture2D(tex, vec2(0.5)) * texture2D(other, vec2(0.5)); }";
	Owned<KOVAShader> shader;
	shader->SetVertexAttribute(0, "position");
	shader->ReserveUniforms(5);
	shader->DeclareUniformFloat(0, "time", 0.25f);
	shader->DeclareUniform(1, "tint", KOVAShaderUniform::UNIFORM_COLOR);
	shader->DeclareUniformSampler(2, "tex", 2);
	shader->DeclareUniform(3, "m", KOVAShaderUniform::UNIFORM_TRANSFORM);
	// Fault: a sampler declared without a unit uploaded -1.
	shader->DeclareUniform(4, "other", KOVAShaderUniform::UNIFORM_SAMPLER);
	shader->SetSources(vertex, fragment);

	// Uniforms are node attributes 1..n.
	KOVAAttrRecord add;
	add.SetValue<float>(0.5f);
	EXPECT_TRUE(shader->AccessAttribute(1, add, KOVAAttrRecord::ATTR_ADD));
	USColorVec tint(0.25f, 0.5f, 0.75f, 1.0f);
	KOVAAttrRecord color;
	color.SetValue<USColorVec*>(&tint);
	EXPECT_TRUE(shader->AccessAttribute(2, color, KOVAAttrRecord::ATTR_SET));
	USMetaAffine3D<float> move;
	move.Ident();
	move.m[USMetaAffine3D<float>::C3_R0] = 1.0f;
	move.m[USMetaAffine3D<float>::C3_R1] = 2.0f;
	move.m[USMetaAffine3D<float>::C3_R2] = 3.0f;
	KOVAAttrRecord transform;
	transform.SetValue<USMetaAffine3D<float>*>(&move);
	EXPECT_TRUE(shader->AccessAttribute(4, transform, KOVAAttrRecord::ATTR_SET));
	// Scalars read back; a transform is only written.
	KOVAAttrRecord check;
	EXPECT_TRUE(shader->AccessAttribute(5, check, KOVAAttrRecord::ATTR_CHECK));
	EXPECT_EQ(check.mFlags, KOVAAttrRecord::ATTR_READ_WRITE);
	EXPECT_TRUE(shader->AccessAttribute(4, check, KOVAAttrRecord::ATTR_CHECK));
	EXPECT_EQ(check.mFlags, KOVAAttrRecord::ATTR_WRITE);
	EXPECT_FALSE(shader->AccessAttribute(6, check, KOVAAttrRecord::ATTR_CHECK));

	Device().SetShader(shader.Get());
	ASSERT_TRUE(shader->IsReady());
	GLuint program = shader->GetProgram();
	GLfloat values[16] = {};
	glGetUniformfv(program, glGetUniformLocation(program, "time"), values);
	EXPECT_FLOAT_EQ(values[0], 0.75f);
	glGetUniformfv(program, glGetUniformLocation(program, "tint"), values);
	EXPECT_FLOAT_EQ(values[1], 0.5f);
	EXPECT_FLOAT_EQ(values[2], 0.75f);
	glGetUniformfv(program, glGetUniformLocation(program, "m"), values);
	EXPECT_FLOAT_EQ(values[12], 1.0f);
	EXPECT_FLOAT_EQ(values[13], 2.0f);
	EXPECT_FLOAT_EQ(values[14], 3.0f);
	GLint unit = -5;
	glGetUniformiv(program, glGetUniformLocation(program, "tex"), &unit);
	EXPECT_EQ(unit, 1);  // 1-based unit 2 is GL unit 1
	glGetUniformiv(program, glGetUniformLocation(program, "other"), &unit);
	EXPECT_EQ(unit, 0);
	EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

	// A changed value makes the bound shader bind again, which uploads it.
	EXPECT_TRUE(shader->AccessAttribute(1, add, KOVAAttrRecord::ATTR_ADD));
	EXPECT_TRUE(shader->HasDirtyUniforms());
	Device().SetShader(shader.Get());
	glGetUniformfv(program, glGetUniformLocation(program, "time"), values);
	EXPECT_FLOAT_EQ(values[0], 1.25f);
	Device().SetShader(nullptr);
}

TEST_F(Shaders, TheMeshProgramTakesThePenColourAndTransformsWhileBound) {
	KOVAGfxDevice& device = Device();
	device.SetShaderPreset(KOVAShaderMgr::MESH_SHADER);
	KOVAShader* mesh = device.GetShader();
	GLuint program = mesh->GetProgram();
	device.SetPenColor(1.0f, 0.5f, 0.5f, 1.0f);
	device.SetAmbientColor(0.5f, 1.0f, 1.0f, 1.0f);
	GLfloat values[16] = {};
	glGetUniformfv(program, glGetUniformLocation(program, "ucolor"), values);
	EXPECT_FLOAT_EQ(values[0], 0.5f);
	EXPECT_FLOAT_EQ(values[1], 0.5f);

	USMetaMatrix4x4<float> world, proj;
	world.Ident();
	world.m[12] = 3.0f;  // translation x
	proj.Ident();
	proj.m[0] = 2.0f;
	device.SetVertexTransform(KOVAGfxDevice::VTX_PROJ_TRANSFORM, proj);
	device.SetVertexTransform(KOVAGfxDevice::VTX_WORLD_TRANSFORM, world);
	glGetUniformfv(program, glGetUniformLocation(program, "transform"), values);
	EXPECT_FLOAT_EQ(values[0], 2.0f);
	EXPECT_FLOAT_EQ(values[3], 6.0f);  // transposed: the translation is in element 3
	EXPECT_FLOAT_EQ(values[12], 0.0f);
}

// The device skips a colour it has already sent to the bound shader; a shader bound since,
// or bound again after a reset, still gets it, as does one made at a freed shader's address.
TEST_F(Shaders, AnUnchangedColourStillReachesEachNewlyBoundShader) {
	KOVAGfxDevice& device = Device();
	KOVAShaderMgr* shaders = KOVAGlobals::GetGlobal<KOVAShaderMgr>();
	KOVAShader* mesh = shaders->AffirmShader(KOVAShaderMgr::MESH_SHADER);
	auto red = [&] {
		GLfloat values[4] = {};
		GLuint program = mesh->GetProgram();
		glGetUniformfv(program, glGetUniformLocation(program, "ucolor"), values);
		return values[0];
	};
	USColorVec colour;
	colour.Set(0.25f, 1.0f, 1.0f, 1.0f);
	device.SetShaderPreset(KOVAShaderMgr::DECK2D_SHADER);
	device.SetPenColorVec(colour);
	device.SetShaderPreset(KOVAShaderMgr::MESH_SHADER);
	device.SetPenColorVec(colour);
	EXPECT_FLOAT_EQ(red(), 0.25f);

	colour.Set(0.75f, 1.0f, 1.0f, 1.0f);
	device.SetPenColorVec(colour);
	EXPECT_FLOAT_EQ(red(), 0.75f);
	device.ResetState();
	device.SetAmbientColor(1.0f, 1.0f, 1.0f, 1.0f);
	device.SetShaderPreset(KOVAShaderMgr::MESH_SHADER);
	device.SetPenColorVec(colour);
	EXPECT_FLOAT_EQ(red(), 0.75f);
}

TEST_F(ShaderResources, ShadersPassPrecisionDefinesAsTheirOwnSourceString) {
	std::vector<std::string> firstStrings;
	std::vector<int> counts;
	mGL->mOnCall = [&](const KOVAGLCall& call) {
		if (strcmp(call.mName, "glShaderSource") != 0) return;
		counts.push_back((int)call.Arg(1));
		const GLchar* const* strings = (const GLchar* const*)(uintptr_t)call.Arg(2);
		firstStrings.push_back(strings[0]);
	};
	Device().SetShaderPreset(KOVAShaderMgr::DECK2D_SHADER);
	mGL->mOnCall = nullptr;
	ASSERT_EQ(counts.size(), 2u);
	EXPECT_EQ(counts[0], 2);
	EXPECT_EQ(firstStrings[0], "#define LOWP lowp\n #define MEDP mediump\n"
	                           "#ifdef GL_FRAGMENT_PRECISION_HIGH\n#define lowp highp\n#define mediump highp\n#endif\n");
	EXPECT_EQ(mGL->Count("glBindAttribLocation"), 3u);
}

TEST_F(ShaderResources, AShaderQueuesItsProgramAndFollowsContextLoss) {
	KOVAGfxDevice& device = Device();
	GLuint program = 0;
	{
		Owned<KOVAShader> shader;
		shader->ReserveUniforms(1);
		shader->DeclareUniformFloat(0, "time", 2.0f);
		shader->SetSources(kPassVertex, kWhiteFragment);
		device.SetShader(shader.Get());
		ASSERT_TRUE(shader->IsReady());
		EXPECT_EQ(mGL->Count("glDeleteShader"), 2u);  // the stages go once linked
		program = shader->GetProgram();

		// A new context: the program is rebuilt from the sources it kept, the uniforms too.
		device.DetectContext();
		EXPECT_TRUE(shader->IsPending());
		mGL->Clear();
		device.SetShader(shader.Get());
		EXPECT_TRUE(shader->IsReady());
		EXPECT_EQ(mGL->Count("glLinkProgram"), 1u);
		EXPECT_EQ(mGL->Count("glUniform1f"), 1u);
		EXPECT_EQ(mGL->Count("glDeleteProgram"), 0u);
		program = shader->GetProgram();
		EXPECT_EQ(device.GetShader(), shader.Get());
	}
	// Destroyed: the device forgets it, its program waits in the deletion queue.
	EXPECT_EQ(device.GetShader(), nullptr);
	EXPECT_EQ(device.GetDeleterCount(), 1u);
	mGL->Clear();
	device.ProcessDeleters();
	EXPECT_EQ(mGL->Count("glDeleteProgram", program), 1u);
}

// The device leaves out the matrix products for a shader that takes none: whether it takes
// one follows every change to its uniforms' kinds.
TEST_F(ShaderResources, WhetherAShaderTakesAMatrixFollowsItsUniformsKinds) {
	Owned<KOVAShader> shader;
	EXPECT_FALSE(shader->HasMatrixUniforms());
	shader->ReserveUniforms(3);
	struct Step {
		const char* mName;
		std::function<void()> mChange;
		bool mTakesMatrix;
	};
	const Step steps[] = {
		{"a float", [&] { shader->DeclareUniform(0, "v", KOVAShaderUniform::UNIFORM_FLOAT); }, false},
		{"the world", [&] { shader->DeclareUniform(1, "w", KOVAShaderUniform::UNIFORM_WORLD); }, true},
		{"and the view-projection", [&] { shader->DeclareUniform(2, "vp", KOVAShaderUniform::UNIFORM_VIEW_PROJ); }, true},
		{"the world cleared", [&] { shader->ClearUniform(1); }, true},
		{"the view-projection a colour now", [&] { shader->DeclareUniform(2, "c", KOVAShaderUniform::UNIFORM_PEN_COLOR); }, false},
		{"all three", [&] { shader->DeclareUniform(0, "m", KOVAShaderUniform::UNIFORM_WORLD_VIEW_PROJ); }, true},
		{"reserved again", [&] { shader->ReserveUniforms(2); }, false},
	};
	for (const Step& step : steps) {
		SCOPED_TRACE(step.mName);
		step.mChange();
		EXPECT_EQ(shader->HasMatrixUniforms(), step.mTakesMatrix);
	}
}
