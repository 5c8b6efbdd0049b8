// KOVAImageTexture.h: an image and a texture in one object: scripts (and glyph caches) draw
// into the pixels and say which part changed; the texture follows at its next bind, sending
// only the changed region when the GL texture is already there.
#pragma once
#include <gfx/textures/KOVATextureBase.h>
#include <gfx/images/KOVAImage.h>

class KOVAImageTexture : public KOVATextureBase, public KOVAImage {
public:
	enum : uint32_t {
		DIRTY_NONE = 0,
		DIRTY_ALL = 1,
		DIRTY_REGION = 2,
	};

private:
	uint32_t mDirtyState = DIRTY_ALL;
	Rect mDirtyRegion;  ///< union of the invalidated rectangles while the state is DIRTY_REGION

	static int _invalidate(lua_State* L);

protected:
	bool CanReload() override { return true; }
	void DropData() override;
	void CreateGpuObject() override;
	void LoadData() override {}
	bool HasGpuObject() override { return mGLTexID != 0 && mDirtyState == DIRTY_NONE; }

public:
	KOVA_DECL_LUA_FACTORY(KOVAImageTexture)

	KOVAImageTexture();
	~KOVAImageTexture() override;
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
	void LoadSerialized(KOVALuaState& state, KOVADeserializer& deserializer) override {}
	void SaveSerialized(KOVALuaState& state, KOVASerializer& serializer) override {}

	/// Not applied (the previous binding stays) while the image loads in the background.
	bool ApplyToDevice() override;
	void OnPixelsReplaced() override { InvalidateAll(); }

	/// The whole image goes to the texture at the next bind.
	void InvalidateAll();
	/// The rectangle (edges in any order, clipped to the image) joins the region sent at the
	/// next bind.
	void InvalidateRect(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax);
	uint32_t GetDirtyState() const { return mDirtyState; }
	const Rect& GetDirtyRegion() const { return mDirtyRegion; }
};
