// KOVAFrameBufferTexture.h: a frame buffer whose colour target is a texture: its render table
// is drawn into the texture, which can then be shown elsewhere like any other texture.
#pragma once
#include <gfx/render/KOVAFrameBuffer.h>
#include <gfx/textures/KOVATextureBase.h>

class KOVAFrameBufferTexture : public KOVAFrameBuffer, public KOVATextureBase {
	uint32_t mGLColorBufferID = 0;
	uint32_t mGLDepthBufferID = 0;
	uint32_t mGLStencilBufferID = 0;
	uint32_t mColorFormat = 0;
	uint32_t mDepthFormat = 0;
	uint32_t mStencilFormat = 0;

	static int _init(lua_State* L);

	/// Queues every GL name made so far and stops: the resource then fails.
	void AbandonCreation();
	/// The device must not keep this buffer as the bound one once its GL name changes.
	void ForgetDeviceBinding();

protected:
	bool CanReload() override { return true; }
	void CreateGpuObject() override;
	void DeleteGpuObject() override;
	void ForgetGpuObject() override;
	void LoadData() override {}
	bool HasGpuObject() override { return mGLFrameBufferID != 0; }

public:
	KOVA_DECL_LUA_FACTORY(KOVAFrameBufferTexture)

	KOVAFrameBufferTexture();
	~KOVAFrameBufferTexture() override;
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
	void LoadSerialized(KOVALuaState& state, KOVADeserializer& deserializer) override {}
	void SaveSerialized(KOVALuaState& state, KOVASerializer& serializer) override {}

	/// Sizes and storage formats (0 = none); the GL objects are made at the first render or
	/// bind. Logs message 20 where frame buffers are unsupported.
	void Init(uint32_t width, uint32_t height, uint32_t colorFormat, uint32_t depthFormat, uint32_t stencilFormat);
	/// Makes the GL objects when needed; the frame buffer's render when that worked, else 0.
	uint32_t Render() override;

	uint32_t GetColorBuffer() const { return mGLColorBufferID; }
	uint32_t GetDepthBuffer() const { return mGLDepthBufferID; }
	uint32_t GetStencilBuffer() const { return mGLStencilBufferID; }
};
