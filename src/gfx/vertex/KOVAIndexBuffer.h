// KOVAIndexBuffer.h: 16-bit vertex indices as a GPU resource (an element-array buffer). The
// indices stay in memory after the upload, so a renewed context makes the buffer again.
#pragma once
#include <gfx/resources/KOVAGfxResource.h>
#include <core/containers/USLeanArray.h>
#include <core/lua/KOVALuaFactoryClass.h>
#include <cstdint>

class KOVAIndexBuffer : public KOVAGfxResource {
public:
	/// The most indices a reserve takes.
	static constexpr uint32_t MAX_RESERVE = 1u << 24;

private:
	USLeanArray<uint16_t> mIndices;
	uint32_t mGLBufferID = 0;
	uint32_t mHint = 0x88E4;   ///< GL_STATIC_DRAW
	uint32_t mUploadedCount = 0;  ///< indices in the GL buffer
	uint32_t mUploadedMax = 0;    ///< the largest of them

	static int _release(lua_State* L);
	static int _reserve(lua_State* L);
	static int _setIndex(lua_State* L);

protected:
	bool CanReload() override { return true; }
	/// Binds the buffer as the element array.
	void UseOnDevice() override;
	void DropData() override;
	/// Uploads the indices into a new buffer (none without indices).
	void CreateGpuObject() override;
	void DeleteGpuObject() override;
	void ForgetGpuObject() override;
	/// Nothing: the indices never leave memory.
	void LoadData() override {}
	bool HasGpuObject() override { return mGLBufferID != 0; }

public:
	KOVA_DECL_LUA_FACTORY(KOVAIndexBuffer)

	KOVAIndexBuffer();
	~KOVAIndexBuffer() override;

	/// Destroys the buffer, then holds count zeroed indices until the next bind makes it;
	/// false (and empty) above MAX_RESERVE.
	bool Reserve(uint32_t count);
	/// Index slot (from 0) = vertex (from 0); false outside. Reaches the GPU at the next upload.
	bool SetIndex(uint32_t slot, uint16_t vertex);
	uint32_t GetIndexCount() const { return mIndices.Size(); }
	uint16_t GetIndex(uint32_t slot) const { return slot < mIndices.Size() ? mIndices[slot] : 0; }
	/// What the GL buffer holds: its index count and its largest index.
	uint32_t GetUploadedCount() const { return mUploadedCount; }
	uint32_t GetUploadedMax() const { return mUploadedMax; }
	/// Binding it makes it the element array.
	bool ApplyToDevice() override { return Bind(); }
	/// Unbinds any element array (GL's own binding, not this buffer's state).
	static void UnbindElementArray();

	void FillMethodTable(KOVALuaState& state) override;
};
