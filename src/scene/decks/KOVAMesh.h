// KOVAMesh.h: a deck that draws arbitrary geometry: a script-filled vertex buffer, indexed by
// an index buffer or not, as any GL primitive, through the mesh shader. Every item is the
// same mesh; it is drawn at once, not through the device's batch of quads.
#pragma once
#include <scene/decks/KOVADeck.h>
#include <gfx/vertex/KOVAVertexBuffer.h>

class KOVAIndexBuffer;

/// Watches its vertex buffer: a bless moves the mesh's bounds as any deck setter that moves
/// geometry does.
class KOVAMesh : public KOVADeck, private KOVAVertexBuffer::Watcher {
	KOVAIndexBuffer* mIndexBuffer = nullptr;    ///< held
	KOVAVertexBuffer* mVertexBuffer = nullptr;  ///< held; watched while held
	uint32_t mPrimType = 0;                     ///< GL_POINTS
	float mPenWidth = 1.0f;
	float mPointSize = 1.0f;
	uint32_t mRefusedDraws = 0;  ///< instrumentation: draws refused for indices past the vertices
	bool mRefusing = false;      ///< the last draw was refused (logged once per run of refusals)

	void OnVertexBufferBlessed(KOVAVertexBuffer& buffer) override;

	static int _setIndexBuffer(lua_State* L);
	static int _setPenWidth(lua_State* L);
	static int _setPointSize(lua_State* L);
	static int _setPrimType(lua_State* L);
	static int _setVertexBuffer(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAMesh)

	/// The GL primitive modes, published for scripts.
	enum : uint32_t {
		GL_POINTS_MODE = 0,
		GL_LINES_MODE = 1,
		GL_LINE_LOOP_MODE = 2,
		GL_LINE_STRIP_MODE = 3,
		GL_TRIANGLES_MODE = 4,
		GL_TRIANGLE_STRIP_MODE = 5,
		GL_TRIANGLE_FAN_MODE = 6,
	};

	/// Default shader: the mesh shader.
	KOVAMesh();
	/// Releases the index buffer, the texture and the vertex buffer.
	~KOVAMesh() override;

	void SetIndexBuffer(KOVAIndexBuffer* buffer);
	void SetVertexBuffer(KOVAVertexBuffer* buffer);
	void SetPrimType(uint32_t primType) { mPrimType = primType; }
	void SetPenWidth(float width) { mPenWidth = width; }
	uint32_t GetRefusedDraws() const { return mRefusedDraws; }

	USBox ComputeDeckBounds() override;
	/// The vertex buffer's bounds; the zero box without one.
	USBox ComputeItemBounds(uint32_t item) override;
	/// The vertex buffer's vertices as the primitive, through the index buffer when there is
	/// one. An index buffer naming a vertex past the end of the vertices draws nothing.
	void RenderItem(KOVAGfxDevice& device, uint32_t item, float xOff, float yOff, float zOff, float xScale,
	                float yScale, float zScale) override;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
