// SpriteBatchHarness.h: what sprite benchmarks share: an engine context whose device runs on
// the GPU-less backend (GL calls counted, not kept), ready textures, the usual 2D sprite
// transforms, and a loop that draws sprites through the device's quad batch.
#pragma once
#include <aku/AKU.h>
#include <core/log/KOVALogMgr.h>
#include <core/registry/KOVAGlobals.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/device/KOVAGLNullBackend.h>
#include <gfx/device/KOVAGLRecorder.h>
#include <gfx/textures/KOVATextureBase.h>
#include <gfx/vertex/KOVAVertexFormatMgr.h>
#include <cstdint>
#include <vector>

/// A texture the null backend "uploads" (it only gets a name).
class BenchTexture : public KOVATextureBase {
public:
	BenchTexture() {
		RTTI_BEGIN(BenchTexture)
			RTTI_EXTEND(KOVATextureBase)
		RTTI_END
		Reload();
	}
	~BenchTexture() override { Destroy(); }
	const char* GetClassName() const override { return "BenchTexture"; }
	void LoadData() override {}
	void CreateGpuObject() override {
		GLuint name = 0;
		KOVAGLBackend::Get().GenTextures(1, &name);
		SetGLTexture(name, 64, 64, 64 * 64 * 4);
	}
};

/// An engine context on the null backend with a 320 x 480 view; textures made on demand.
class NullGfxContext {
	KOVAGLNullBackend mNull;
	KOVAGLRecorder mGL;
	std::vector<BenchTexture*> mTextures;

public:
	NullGfxContext() : mGL(&mNull) {
		mGL.SetKeepCalls(false);
		AKUNewContext();
		AKUResizeView(320, 480);
		AKUProbeGfxContext();
		KOVAGlobals::GetGlobal<KOVALogMgr>()->SetLogLevel(KOVALogMgr::LOG_ERROR);  // no texture reports
	}
	~NullGfxContext() {
		for (BenchTexture* texture : mTextures) delete texture;
		AKUShutdown();
	}
	KOVAGfxDevice& Device() { return *KOVAGlobals::GetGlobal<KOVAGfxDevice>(); }
	KOVAGLRecorder& GL() { return mGL; }
	/// count ready textures (made once, kept for the context's lifetime).
	std::vector<KOVATextureBase*> Textures(uint32_t count) {
		while (mTextures.size() < count) mTextures.push_back(new BenchTexture());
		std::vector<KOVATextureBase*> textures(mTextures.begin(), mTextures.begin() + count);
		for (KOVATextureBase* texture : textures) texture->Affirm();
		return textures;
	}
};

/// A layer's set-up for 2D sprites: a 320 x 480 view and projection, model-to-clip
/// transform on the processor, quads in preset 1.
inline void BeginSprites(KOVAGfxDevice& device) {
	device.ResetState();
	device.SetFrameBuffer(nullptr);
	device.SetViewport(0.0f, 320.0f, 0.0f, 480.0f);
	USMetaMatrix4x4<float> view, proj;
	view.Ident();
	view.m[12] = -160.0f;
	view.m[13] = -240.0f;
	proj.Ident();
	proj.m[0] = 1.0f / 160.0f;
	proj.m[5] = 1.0f / 240.0f;
	device.SetVertexTransform(KOVAGfxDevice::VTX_VIEW_TRANSFORM, view);
	device.SetVertexTransform(KOVAGfxDevice::VTX_PROJ_TRANSFORM, proj);
	device.SetVertexTransformMode(KOVAGfxDevice::VTX_STAGE_MODEL, KOVAGfxDevice::VTX_STAGE_PROJ);
	device.SetVertexPreset(KOVAVertexFormatMgr::XYZW_UV_COLOR);
	device.SetPrimitiveType(GL_TRIANGLES);
	device.SetBlendMode(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

/// count 16 x 16 sprites, each placed by its own world matrix, cycling through textures
/// (none: untextured); one quad each.
inline void DrawSprites(KOVAGfxDevice& device, uint32_t count, const std::vector<KOVATextureBase*>& textures) {
	static const USMetaVec2D<float> kCorners[4] = {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}};
	static const USMetaVec2D<float> kUVs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
	USMetaMatrix4x4<float> world;
	world.Ident();
	for (uint32_t i = 0; i < count; ++i) {
		if (!textures.empty()) device.SetTexture(textures[i % textures.size()]);
		world.m[12] = (float)(i % 320);
		world.m[13] = (float)((i / 320) % 480);
		device.SetVertexTransform(KOVAGfxDevice::VTX_WORLD_TRANSFORM, world);
		device.EmitQuad2D(kCorners, kUVs);
	}
	device.Flush();
}
