// GfxFixtures.h: engine contexts for graphics tests. RecordedDeviceTest runs the device on
// the GPU-less backend behind a call recorder; HeadlessGLTest gives each test a fresh
// headless OpenGL ES 2 context (read back with ReadPixel). TestTexture uploads one colour.
#pragma once
#include <aku/AKU.h>
#include <core/lua/KOVALuaStateGuard.h>
#include <core/registry/KOVAGlobals.h>
#include <gfx/device/KOVAEGLHeadlessContext.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/device/KOVAGLBackend.h>
#include <gfx/device/KOVAGLNullBackend.h>
#include <gfx/device/KOVAGLRecorder.h>
#include <gfx/textures/KOVATextureBase.h>
#include <gfx/vertex/KOVAVertexFormat.h>
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <memory>
#include <string>
#include <vector>

/// One vertex of the batch's position-UV-colour preset as the device writes it (a quad is
/// six of them in a draw: four corners drawn by index).
struct QuadVertex {
	float mX, mY, mZ, mW, mU, mV;
	uint32_t mColor;
};
static_assert(sizeof(QuadVertex) == 28, "preset 1 layout");

/// The first count vertices of the device's quad batch in index order (six per quad, as the
/// triangles (0, 3, 2), (0, 2, 1) take the corners), the 20-byte layout widened with z 0 and
/// w 1.
inline std::vector<QuadVertex> BatchQuadVertices(const KOVAGfxDevice& device, uint32_t count) {
	std::vector<QuadVertex> vertices;
	if (!device.HoldsQuads()) {
		ADD_FAILURE() << "the batch holds no quads";
		return vertices;
	}
	const bool flat = device.HoldsFlatQuads();
	const uint8_t* data = device.GetBatchBuffer();
	const uint16_t* indices = KOVAGfxDevice::QuadIndices();
	for (uint32_t i = 0; i < count; ++i) {
		QuadVertex vertex;
		if (flat) {
			float f[4];
			memcpy(f, data + indices[i] * 20, 16);
			vertex = {f[0], f[1], 0.0f, 1.0f, f[2], f[3], 0};
			memcpy(&vertex.mColor, data + indices[i] * 20 + 16, 4);
		} else {
			memcpy(&vertex, data + indices[i] * sizeof(QuadVertex), sizeof(QuadVertex));
		}
		vertices.push_back(vertex);
	}
	return vertices;
}

/// What a quad batch's draw (a recorded glDrawElements of the device's quads) drew.
inline std::vector<QuadVertex> DrawnQuadVertices(const KOVAGLCall& call, const KOVAGfxDevice& device) {
	return BatchQuadVertices(device, (uint32_t)call.Arg(1));
}

/// What a batch draw (a recorded glDrawArrays, or a quad batch's glDrawElements, while the
/// recorder reports it) drew, as VERTEX records in order. Empty for any other call, and a
/// failure when the batch's vertices are not VERTEX's size.
template <typename VERTEX>
std::vector<VERTEX> DrawnVertices(const KOVAGLCall& call, const KOVAGfxDevice& device) {
	std::vector<VERTEX> vertices;
	if (std::string(call.mName) == "glDrawElements") {
		if constexpr (std::is_same<VERTEX, QuadVertex>::value) {
			return DrawnQuadVertices(call, device);
		} else {
			ADD_FAILURE() << "a quad batch drawn where other vertices were expected";
			return vertices;
		}
	}
	if (std::string(call.mName) != "glDrawArrays") return vertices;
	if (device.GetVertexFormat()->GetVertexSize() != sizeof(VERTEX)) {
		ADD_FAILURE() << "the batch's vertices are " << device.GetVertexFormat()->GetVertexSize() << " bytes, not "
		              << sizeof(VERTEX);
		return vertices;
	}
	const VERTEX* data = (const VERTEX*)device.GetVertexData();
	vertices.assign(data, data + (uint32_t)call.Arg(2));
	return vertices;
}

/// A texture of size x size texels of one RGBA8 colour (red in the low byte). Load() gives
/// it data (PENDING); its first bind uploads it through the GL call layer.
class TestTexture : public KOVATextureBase {
public:
	uint32_t mColor = 0xffffffff;
	uint32_t mSize = 2;
	bool mFailCreate = false;
	bool mReloadable = true;
	uint32_t mLoads = 0;

	TestTexture() {
		RTTI_BEGIN(TestTexture)
			RTTI_EXTEND(KOVATextureBase)
		RTTI_END
	}
	~TestTexture() override { Destroy(); }
	const char* GetClassName() const override { return "TestTexture"; }

	void Load() { Reload(); }
	bool CanReload() override { return mReloadable; }
	void LoadData() override { ++mLoads; }
	void CreateGpuObject() override {
		if (mFailCreate) return;
		std::vector<uint32_t> pixels(mSize * mSize, mColor);
		Upload(pixels.data(), mSize, mSize);
	}

protected:
	/// Makes the GL texture from width x height RGBA8 texels, first row first.
	void Upload(const uint32_t* texels, uint32_t width, uint32_t height) {
		KOVAGLBackend& gl = KOVAGLBackend::Get();
		GLuint name = 0;
		gl.GenTextures(1, &name);
		if (!name) return;
		gl.BindTexture(GL_TEXTURE_2D, name);
		gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, (GLsizei)width, (GLsizei)height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
		SetGLTexture(name, width, height, width * height * 4);
	}
};

/// An engine object on the heap with one reference held by the test, for objects that the
/// engine may retain and release (a stack object would be deleted by the last release).
template <typename TYPE>
class Owned {
	TYPE* mObject;

public:
	Owned() : mObject(new TYPE()) { mObject->AddRef(); }
	~Owned() { mObject->DropRef(); }
	Owned(const Owned&) = delete;
	Owned& operator=(const Owned&) = delete;
	TYPE* operator->() const { return mObject; }
	TYPE& operator*() const { return *mObject; }
	TYPE* Get() const { return mObject; }
};

/// Runs Lua text in the current context; 0 when it loaded and ran without error.
inline int RunLua(const std::string& text) { return AKURunMemoryChunk(text.data(), (int)text.size()); }

/// Runs Lua text and returns what the engine wrote to standard output meanwhile.
inline std::string RunLuaCapture(const std::string& text) {
	testing::internal::CaptureStdout();
	RunLua(text);
	return testing::internal::GetCapturedStdout();
}

/// The engine object of class TYPE held by a Lua global, or null.
template <typename TYPE>
TYPE* LuaGlobalObject(const char* name) {
	KOVALuaStateGuard state(AKUGetMainLuaState());
	lua_getglobal(state, name);
	return state.GetLuaObject<TYPE>(-1, false);
}

/// Colours as a frame buffer's RGBA8 pixels read back (red in the low byte): the cleared
/// frame buffer (transparent black) and opaque primaries.
constexpr uint32_t BLACK = 0x00000000u;
constexpr uint32_t RED = 0xff0000ffu;
constexpr uint32_t GREEN = 0xff00ff00u;
constexpr uint32_t BLUE = 0xffff0000u;
constexpr uint32_t WHITE = 0xffffffffu;

/// Two RGBA8 colours whose channels each differ by at most levels.
inline ::testing::AssertionResult ColorWithin(uint32_t expected, uint32_t actual, int levels) {
	for (int shift = 0; shift < 32; shift += 8) {
		int a = (int)((expected >> shift) & 0xff), b = (int)((actual >> shift) & 0xff);
		if (std::abs(a - b) > levels) {
			return ::testing::AssertionFailure() << std::hex << "expected 0x" << expected << ", got 0x" << actual;
		}
	}
	return ::testing::AssertionSuccess();
}

/// The same colour up to the rounding of one level in a channel.
inline ::testing::AssertionResult SameColor(uint32_t expected, uint32_t actual) { return ColorWithin(expected, actual, 1); }

/// The same colour up to two levels in a channel (filtered or blended edges).
inline ::testing::AssertionResult NearColor(uint32_t expected, uint32_t actual) { return ColorWithin(expected, actual, 2); }

/// A context whose device runs on the null backend, every GL call recorded.
struct RecordedDeviceTest : ::testing::Test {
	KOVAGLNullBackend mNull;
	std::unique_ptr<KOVAGLRecorder> mGL;
	int mContext = 0;

	void SetUp() override {
		mGL.reset(new KOVAGLRecorder(&mNull));
		mContext = AKUNewContext();
		AKUResizeView(64, 32);
		AKUProbeGfxContext();
		mGL->Clear();
	}
	void TearDown() override {
		AKUShutdown();
		mGL.reset();
	}
	static KOVAGfxDevice& Device() { return *KOVAGlobals::GetGlobal<KOVAGfxDevice>(); }
	/// The names of the kept calls, in order, leaving out those named skip.
	std::vector<std::string> CallNames(const char* skip = nullptr) const {
		std::vector<std::string> names;
		for (const KOVAGLCall& call : mGL->Calls()) {
			if (!skip || std::string(call.mName) != skip) names.push_back(call.mName);
		}
		return names;
	}
};

/// A headless GL context of a given size and an engine context drawing into its frame
/// buffer, for tests that draw and read back frames of their own size.
struct HeadlessEngine {
	KOVAEGLHeadlessContext mGLContext;
	int mContext = 0;

	/// False (the GL error added to the test's failures) when no GL context could be made.
	bool Open(uint32_t width, uint32_t height) {
		if (!mGLContext.Create(width, height)) {
			ADD_FAILURE() << mGLContext.GetError();
			return false;
		}
		mContext = AKUNewContext();
		AKUResizeView((int)width, (int)height);
		AKUSetFrameBuffer(mGLContext.GetFrameBuffer());
		AKUProbeGfxContext();
		return true;
	}
	void Close() {
		if (mContext) AKUShutdown();
		mContext = 0;
		mGLContext.Destroy();
	}
	/// The bound frame buffer's width x height RGBA8 pixels (red in the low byte), bottom row first.
	static std::vector<uint32_t> ReadFrame(uint32_t width, uint32_t height) {
		std::vector<uint32_t> pixels(width * height);
		glReadPixels(0, 0, (GLsizei)width, (GLsizei)height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
		return pixels;
	}
};

/// A fresh headless GL context and an engine context drawing into its frame buffer.
struct HeadlessGLTest : ::testing::Test {
	static constexpr uint32_t WIDTH = 16;
	static constexpr uint32_t HEIGHT = 8;
	HeadlessEngine mEngine;

	void SetUp() override { ASSERT_TRUE(mEngine.Open(WIDTH, HEIGHT)); }
	void TearDown() override { mEngine.Close(); }
	static KOVAGfxDevice& Device() { return *KOVAGlobals::GetGlobal<KOVAGfxDevice>(); }

	/// RGBA8 of the pixel at window coordinates (x, y) (y down) of the bound frame buffer.
	static uint32_t ReadPixel(uint32_t x, uint32_t y, uint32_t height = HEIGHT) {
		uint8_t rgba[4] = {0, 0, 0, 0};
		glReadPixels((GLint)x, (GLint)(height - 1 - y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
		return (uint32_t)rgba[0] | ((uint32_t)rgba[1] << 8) | ((uint32_t)rgba[2] << 16) | ((uint32_t)rgba[3] << 24);
	}
};
