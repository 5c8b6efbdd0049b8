// DeviceStateTest.cpp: the device's state cache on the recorded null backend: one GL call
// and one flush per change, none for a repeat; context detection from version strings;
// texture units and the default texture; colours; the reset; what detection resets.
#include <support/GfxFixtures.h>
#include <gfx/render/KOVAFrameBuffer.h>
#include <gfx/vertex/KOVAVertexFormat.h>
#include <functional>
#include <map>

namespace {

/// Position and colour, 20 bytes: the layout of a plain triangle.
struct TriangleFormat {
	KOVAVertexFormat mFormat;
	TriangleFormat() {
		mFormat.DeclareAttribute(0, GL_FLOAT, 4, KOVAVertexFormat::ARRAY_VERTEX, false);
		mFormat.DeclareAttribute(1, GL_UNSIGNED_BYTE, 4, KOVAVertexFormat::ARRAY_COLOR, true);
	}
};

void WriteTriangle(KOVAGfxDevice& device) {
	device.BeginPrimitive(GL_TRIANGLES);
	for (int i = 0; i < 3; ++i) {
		device.WriteVertex((float)i, 0.0f);
		device.WritePenColor();
	}
	device.EndPrimitive();
}

using DeviceState = RecordedDeviceTest;

} // namespace

TEST_F(DeviceState, EachSetterCallsGLAndFlushesOnceAndNotForTheSameValue) {
	KOVAGfxDevice& device = Device();
	TriangleFormat triangles;
	KOVAFrameBuffer other;
	TestTexture texture;
	texture.Load();
	KOVAVertexFormat otherFormat;
	otherFormat.DeclareAttribute(0, GL_FLOAT, 2, KOVAVertexFormat::ARRAY_VERTEX, false);

	struct Case {
		const char* mName;
		std::function<void()> mPrepare;
		std::function<void()> mApply;
		std::vector<std::string> mCalls;
	};
	const Case cases[] = {
		{"cull on", nullptr, [&] { device.SetCullFunc(GL_BACK); }, {"glEnable", "glCullFace"}},
		{"cull off", [&] { device.SetCullFunc(GL_BACK); }, [&] { device.SetCullFunc(0); }, {"glDisable"}},
		{"depth test", nullptr, [&] { device.SetDepthFunc(GL_LESS); }, {"glEnable", "glDepthFunc"}},
		{"depth mask", nullptr, [&] { device.SetDepthMask(false); }, {"glDepthMask"}},
		{"blend on", nullptr, [&] { device.SetBlendMode(GL_SRC_ALPHA, GL_ONE); }, {"glEnable", "glBlendFunc"}},
		{"blend change", [&] { device.SetBlendMode(GL_ONE, GL_ONE); },
		 [&] { device.SetBlendMode(GL_SRC_ALPHA, GL_ONE); }, {"glBlendFunc"}},
		{"blend equation", [&] { device.SetBlendMode(GL_ONE, GL_ONE); },
		 [&] {
			 KOVABlendMode mode;
			 mode.SetFactors(GL_ONE, GL_ONE);
			 mode.SetEquation(GL_FUNC_SUBTRACT);
			 device.SetBlendModeRecord(mode);
		 },
		 {"glBlendFunc"}},
		{"blend off", [&] { device.SetBlendMode(GL_ONE, GL_ONE); }, [&] { device.DisableBlend(); }, {"glDisable"}},
		{"pen width", nullptr, [&] { device.SetPenWidth(3.0f); }, {"glLineWidth"}},
		{"scissor", nullptr, [&] { device.SetScissorRect(0.0f, 10.0f, 0.0f, 10.0f); }, {"glScissor", "glEnable"}},
		{"scissor off", [&] { device.SetScissorRect(0.0f, 10.0f, 0.0f, 10.0f); }, [&] { device.DisableScissor(); },
		 {"glScissor", "glDisable"}},
		{"frame buffer", nullptr, [&] { device.SetFrameBuffer(&other); }, {"glBindFramebuffer"}},
		{"texture", [&] { device.SetTexture(&texture); device.ClearTextures(); }, [&] { device.SetTexture(&texture); },
		 {"glBindTexture"}},
		{"vertex format", nullptr, [&] { device.SetVertexFormat(&otherFormat, (void*)device.GetBatchBuffer()); },
		 {"glDisableVertexAttribArray", "glDisableVertexAttribArray", "glVertexAttribPointer", "glEnableVertexAttribArray"}},
	};

	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		device.ResetState();
		device.SetFrameBuffer(nullptr);
		if (c.mPrepare) c.mPrepare();
		device.SetVertexFormat(&triangles.mFormat, (void*)device.GetBatchBuffer());

		WriteTriangle(device);
		mGL->Clear();
		uint32_t flushes = device.GetFlushCount();
		c.mApply();
		EXPECT_EQ(CallNames("glDrawArrays"), c.mCalls);
		EXPECT_EQ(mGL->Count("glDrawArrays"), 1u) << "the pending triangle is drawn under the old state";
		EXPECT_EQ(device.GetFlushCount(), flushes + 1);

		if (device.GetVertexFormat() != &triangles.mFormat) continue;  // the format case: a repeat has nothing pending
		WriteTriangle(device);
		mGL->Clear();
		flushes = device.GetFlushCount();
		c.mApply();
		EXPECT_TRUE(mGL->Calls().empty()) << mGL->Calls().front().mName;
		EXPECT_EQ(device.GetFlushCount(), flushes);
	}
}

TEST_F(DeviceState, ResetFlushesPendingVerticesBeforeClearingTheBatch) {
	// Fault: the reset cleared the write cursor before flushing, so vertices written
	// before a layer's draw vanished.
	KOVAGfxDevice& device = Device();
	TriangleFormat triangles;
	device.SetVertexFormat(&triangles.mFormat, (void*)device.GetBatchBuffer());
	WriteTriangle(device);
	WriteTriangle(device);
	mGL->Clear();
	device.ResetState();
	std::vector<KOVAGLCall> draws = mGL->Find("glDrawArrays");
	ASSERT_EQ(draws.size(), 1u);
	EXPECT_EQ(draws[0].Arg(2), 6.0);
	EXPECT_EQ(device.GetWriteCursor(), 0u);
	EXPECT_EQ(device.GetVertexFormat(), nullptr);
}

TEST_F(DeviceState, DetectionReadsVersionStrings) {
	struct Case {
		const char* mVersion;
		bool mContext;
		bool mES;
		int mMajor;
		int mMinor;
		bool mProgrammable;
		uint32_t mUnits;
	};
	const Case cases[] = {
		{"OpenGL ES 2.0 Mesa 22.3.6", true, true, 2, 0, true, 8},
		{"OpenGL ES-CM 1.1", true, true, 1, 1, false, 1},
		{"OpenGL ES 3.2 Mesa 22.3.6", true, true, 3, 2, true, 8},
		{"2.1 NVIDIA 340.108", true, false, 2, 1, true, 8},
		{"OpenGL ES", true, true, 0, 0, false, 8},
		{"3", true, false, 3, 0, true, 8},
		{"", true, false, 0, 0, false, 8},
		{nullptr, false, false, 0, 0, false, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mVersion ? c.mVersion : "(null)");
		mNull.SetVersion(c.mVersion);
		KOVAGfxDevice& device = Device();
		device.DetectContext();
		EXPECT_EQ(device.HasContext(), c.mContext);
		if (!c.mContext) continue;
		EXPECT_EQ(device.IsOpenGLES(), c.mES);
		EXPECT_EQ(device.GetMajorVersion(), c.mMajor);
		EXPECT_EQ(device.GetMinorVersion(), c.mMinor);
		EXPECT_EQ(device.IsProgrammable(), c.mProgrammable);
		EXPECT_EQ(device.GetTextureUnitCount(), c.mUnits);
		EXPECT_TRUE(device.IsFramebufferSupported());
	}
}

TEST_F(DeviceState, AnES1ContextKeepsOneTextureUnitAndDrawsNothing) {
	mNull.SetVersion("OpenGL ES-CM 1.1");
	KOVAGfxDevice& device = Device();
	device.DetectContext();
	TestTexture texture;
	texture.Load();
	EXPECT_TRUE(device.SetTexture(&texture));
	EXPECT_FALSE(device.BindTextureUnit(1, &texture));  // no second unit: refused, not written

	TriangleFormat triangles;
	device.SetVertexFormat(&triangles.mFormat, (void*)device.GetBatchBuffer());
	mGL->Clear();
	WriteTriangle(device);
	device.Flush();
	EXPECT_EQ(mGL->Count("glDrawArrays"), 0u);
	EXPECT_EQ(mGL->Count("glVertexAttribPointer"), 0u);
}

TEST_F(DeviceState, TextureUnitsBindReadyTexturesOnceAndFallBackToTheDefault) {
	KOVAGfxDevice& device = Device();
	TestTexture ready, pending, failed, empty;
	Owned<TestTexture> fallback, emptyFallback;
	ready.Load();
	pending.Load();
	failed.mFailCreate = true;
	failed.Load();
	fallback->mColor = 0xff00ff00;
	fallback->Load();


	// Bound while pending: created; the same texture again is skipped once it is ready.
	mGL->Clear();
	EXPECT_TRUE(device.BindTextureUnit(0, &ready));
	EXPECT_EQ(mGL->Count("glGenTextures"), 1u);
	mGL->Clear();
	EXPECT_TRUE(device.BindTextureUnit(0, &ready));
	EXPECT_TRUE(mGL->Calls().empty());

	// Fault: a recorded texture that was given new data (pending again) was skipped and
	// never made. It is bound, and made, again.
	ready.Load();
	mGL->Clear();
	EXPECT_TRUE(device.BindTextureUnit(0, &ready));
	EXPECT_EQ(mGL->Count("glGenTextures"), 1u);

	// Fault: a failed texture was not replaced like an empty one.
	EXPECT_FALSE(device.BindTextureUnit(1, &failed));  // its upload fails
	EXPECT_EQ(failed.GetState(), (uint32_t)KOVAGfxResource::STATE_FAILED);
	EXPECT_FALSE(device.BindTextureUnit(1, &failed));  // no default yet: the unit is cleared
	EXPECT_EQ(device.GetTextureUnit(1), nullptr);
	device.SetDefaultTexture(fallback.Get());
	EXPECT_TRUE(device.BindTextureUnit(1, &failed));
	EXPECT_EQ(device.GetTextureUnit(1), fallback.Get());
	EXPECT_TRUE(device.BindTextureUnit(2, &empty));
	EXPECT_EQ(device.GetTextureUnit(2), fallback.Get());

	// An empty default is no default.
	device.SetDefaultTexture(emptyFallback.Get());
	EXPECT_FALSE(device.BindTextureUnit(3, &empty));
	EXPECT_EQ(device.GetTextureUnit(3), nullptr);
	device.SetDefaultTexture(nullptr);

	// Units at or past the table's end are refused.
	EXPECT_FALSE(device.BindTextureUnit(device.GetTextureUnitCount(), &pending));
}

// Texture changes on one unit (sprites of interleaved textures) select the unit once, not at
// every change; GL's bindings, followed through the recorded calls, are the device's at every
// step, across units, unusable textures and a new context.
TEST_F(DeviceState, TextureChangesSelectAUnitOnlyWhenAnotherWasSelected) {
	KOVAGfxDevice& device = Device();
	Owned<TestTexture> textures[3];
	for (auto& texture : textures) {
		texture->Load();
		texture->Bind();  // made now: the binds below only bind
	}
	TestTexture empty;
	device.SetDefaultTexture(textures[2].Get());
	// GL's active unit and each unit's binding, as the recorded calls leave them.
	GLenum active = 0;
	std::map<GLenum, double> bound;
	size_t seen = 0;
	auto follow = [&] {
		const std::vector<KOVAGLCall>& calls = mGL->Calls();
		for (; seen < calls.size(); ++seen) {
			const KOVAGLCall& call = calls[seen];
			if (std::string(call.mName) == "glActiveTexture") active = (GLenum)call.Arg(0);
			if (std::string(call.mName) == "glBindTexture") bound[active] = call.Arg(1);
		}
		for (uint32_t unit = 0; unit < 3; ++unit) {
			KOVATextureBase* texture = device.GetTextureUnit(unit);
			if (texture) {
				EXPECT_EQ(bound[GL_TEXTURE0 + unit], (double)texture->GetGLTexID()) << "unit " << unit;
			}
		}
	};
	mGL->Clear();
	for (int i = 0; i < 8; ++i) {
		device.BindTextureUnit(0, textures[i % 2].Get());
		follow();
	}
	EXPECT_EQ(mGL->Count("glActiveTexture"), 1u);
	EXPECT_EQ(mGL->Count("glBindTexture"), 8u);

	const uint32_t steps[][2] = {{1, 0}, {1, 1}, {0, 1}, {0, 3}, {2, 0}, {2, 3}, {0, 0}};
	for (const auto& step : steps) {
		KOVATextureBase* texture = step[1] == 3 ? (KOVATextureBase*)&empty : textures[step[1]].Get();
		device.BindTextureUnit(step[0], texture);
		follow();
	}
	EXPECT_EQ(mGL->Count("glActiveTexture"), 5u);

	// A new context may have any unit active: the next bind selects its unit again.
	device.DetectContext();
	mGL->Clear();
	seen = 0;
	active = 0;
	device.BindTextureUnit(0, textures[1].Get());
	EXPECT_EQ(mGL->Count("glActiveTexture", GL_TEXTURE0), 1u);
	device.SetDefaultTexture(nullptr);
}

// A missing file, a refused compressed file or bad data once cleared the unit's record but left
// the GL binding as it was, so the prop drew with the texture bound before (another prop's).
// Such a unit binds the default texture, or no texture at all.
TEST_F(DeviceState, AUnitWhoseTextureCannotBindNeverKeepsTheOneBoundBefore) {
	KOVAGfxDevice& device = Device();
	const char* kinds[] = {"fails to upload", "failed before", "empty"};
	for (const char* kind : kinds) {
		for (bool withDefault : {false, true}) {
			SCOPED_TRACE(std::string(kind) + (withDefault ? ", with a default" : ", no default"));
			TestTexture other, bad;
			Owned<TestTexture> fallback;
			other.Load();
			fallback->Load();
			if (std::string(kind) != "empty") {
				bad.mFailCreate = true;
				bad.Load();
			}
			if (std::string(kind) == "failed before") bad.Bind();
			device.SetDefaultTexture(withDefault ? fallback.Get() : nullptr);
			ASSERT_TRUE(device.BindTextureUnit(0, &other));
			mGL->Clear();

			EXPECT_EQ(device.BindTextureUnit(0, &bad), withDefault);
			std::vector<KOVAGLCall> binds = mGL->Find("glBindTexture");
			ASSERT_FALSE(binds.empty());
			GLuint expected = withDefault ? fallback->GetGLTexID() : 0;
			EXPECT_EQ(binds.back().mArgs, (std::vector<double>{GL_TEXTURE_2D, (double)expected}));
			EXPECT_EQ(device.GetTextureUnit(0), withDefault ? fallback.Get() : nullptr);
			device.SetDefaultTexture(nullptr);
			device.BindTextureUnit(0, nullptr);
		}
	}
}

TEST(DeviceBeforeDetection, HasNoTextureUnitsToWrite) {
	// Fault: binding before the context was detected wrote into an empty unit table.
	KOVAGLNullBackend null;
	KOVAGLRecorder gl(&null);
	AKUNewContext();
	{
		KOVAGfxDevice& device = *KOVAGlobals::GetGlobal<KOVAGfxDevice>();
		TestTexture texture;
		texture.Load();
		EXPECT_FALSE(device.SetTexture(&texture));
		EXPECT_EQ(device.GetTextureUnit(0), nullptr);
		EXPECT_EQ(device.GetTextureUnitCount(), 0u);
		EXPECT_FALSE(texture.Bind());  // message 16: no context
		EXPECT_TRUE(gl.Calls().empty());
	}
	AKUShutdown();
}

TEST_F(DeviceState, DevicePointersAreClearedWhenObjectsDie) {
	KOVAGfxDevice& device = Device();
	{
		TestTexture texture;
		texture.Load();
		ASSERT_TRUE(device.SetTexture(&texture));
		EXPECT_EQ(device.GetTextureUnit(0), &texture);
	}
	EXPECT_EQ(device.GetTextureUnit(0), nullptr);

	{
		KOVAFrameBuffer frameBuffer;
		device.SetFrameBuffer(&frameBuffer);
		EXPECT_EQ(device.GetFrameBuffer(), &frameBuffer);
	}
	EXPECT_EQ(device.GetFrameBuffer(), device.GetDefaultFrameBuffer());
	mGL->Clear();
	device.SetFrameBuffer(nullptr);  // whatever GL had bound is replaced by the default
	EXPECT_EQ(mGL->Count("glBindFramebuffer"), 1u);

	{
		TriangleFormat triangles;
		device.SetVertexFormat(&triangles.mFormat, (void*)device.GetBatchBuffer());
		WriteTriangle(device);
		EXPECT_EQ(device.GetVertexFormat(), &triangles.mFormat);
	}
	EXPECT_EQ(device.GetVertexFormat(), nullptr);
	mGL->Clear();
	device.Flush();
	EXPECT_EQ(mGL->Count("glDrawArrays"), 0u);
}

TEST_F(DeviceState, FinalColourIsPenTimesAmbientClampedBeforePacking) {
	KOVAGfxDevice& device = Device();
	struct Case {
		float mPen[4];
		float mAmbient[4];
		uint32_t mPacked;
	};
	const Case cases[] = {
		{{1, 1, 1, 1}, {1, 1, 1, 1}, 0xffffffffu},
		{{1, 0.5f, 0, 1}, {1, 1, 1, 0.5f}, 0x7f007fffu},
		{{2, -1, 0.5f, 1}, {1, 1, 1, 1}, 0xff7f00ffu},  // fault: 2.0 wrapped to 0xfe, -1 to 0x01
		{{1, 1, 1, 1}, {4, 0, 0, 3}, 0xff0000ffu},
	};
	for (const Case& c : cases) {
		device.SetPenColor(c.mPen[0], c.mPen[1], c.mPen[2], c.mPen[3]);
		device.SetAmbientColor(c.mAmbient[0], c.mAmbient[1], c.mAmbient[2], c.mAmbient[3]);
		EXPECT_EQ(device.GetFinalColor32(), c.mPacked) << std::hex << c.mPacked;
	}
	// Colour changes never flush: vertices carry their own colour.
	uint32_t flushes = device.GetFlushCount();
	device.SetPenColorPacked(0x80402010u);
	EXPECT_EQ(device.GetFlushCount(), flushes);
	EXPECT_NEAR(device.GetPenColor().mR, 0x10 / 255.0f, 1e-6);
}

TEST_F(DeviceState, DetectionResetsEveryCacheAndTheScissorFlag) {
	KOVAGfxDevice& device = Device();
	device.SetScissorRect(0.0f, 10.0f, 0.0f, 10.0f);
	device.SetCullFunc(GL_BACK);
	device.SetBlendMode(GL_ONE, GL_ONE);
	device.SetPenWidth(2.0f);
	device.DetectContext();  // a new context: GL's state is back to its defaults

	mGL->Clear();
	device.SetScissorRect(0.0f, 10.0f, 0.0f, 10.0f);
	device.SetCullFunc(GL_BACK);
	device.SetBlendMode(GL_ONE, GL_ONE);
	device.SetPenWidth(2.0f);
	EXPECT_EQ(mGL->Count("glEnable", GL_SCISSOR_TEST), 1u);
	EXPECT_EQ(mGL->Count("glScissor"), 1u);
	EXPECT_EQ(mGL->Count("glEnable", GL_CULL_FACE), 1u);
	EXPECT_EQ(mGL->Count("glEnable", GL_BLEND), 1u);
	EXPECT_EQ(mGL->Count("glLineWidth"), 1u);
}

TEST_F(DeviceState, ScissorAndViewportFlipYAndRoundSizes) {
	KOVAGfxDevice& device = Device();  // the view is 64 x 32
	device.SetScissorRect(10.0f, 0.0f, 2.0f, 12.0f);
	std::vector<KOVAGLCall> scissors = mGL->Find("glScissor");
	ASSERT_EQ(scissors.size(), 1u);
	EXPECT_EQ(scissors[0].mArgs, (std::vector<double>{0, 20, 10, 10}));
	mGL->Clear();
	device.SetScissorRect(0.0f, 10.0f, 12.0f, 2.0f);  // the same rectangle, given the other way round
	EXPECT_TRUE(mGL->Calls().empty());

	device.SetViewport(1.7f, 11.2f, 0.0f, 4.6f);
	std::vector<KOVAGLCall> viewports = mGL->Find("glViewport");
	ASSERT_EQ(viewports.size(), 1u);
	EXPECT_EQ(viewports[0].mArgs, (std::vector<double>{1, 27, 10, 5}));  // corner truncated, size +0.5
}
