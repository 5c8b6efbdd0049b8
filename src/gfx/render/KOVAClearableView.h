// KOVAClearableView.h: the clear settings frame buffers and layers share: which buffers to
// clear (colour by default, depth on request) and the colour to clear to, fixed or read
// from a colour node at each clear.
#pragma once
#include <core/lua/KOVALuaObject.h>
#include <cstdint>

class KOVAColorSource;

class KOVAClearableView : public virtual KOVALuaObject {
protected:
	uint32_t mClearFlags;  ///< GL clear mask; GL_COLOR_BUFFER_BIT to start with
	uint32_t mClearColor = 0;  ///< RGBA8, red in the low byte
	KOVAColorSource* mClearColorNode = nullptr;  ///< held; when set, its colour is cleared to

	static int _setClearColor(lua_State* L);
	static int _setClearDepth(lua_State* L);

public:
	KOVAClearableView();
	/// Releases the colour node.
	~KOVAClearableView() override;

	/// Nothing (the class-table hook of the classes that share these settings).
	void PublishClassMembers(KOVALuaState& state) {}
	/// "setClearColor" and "setClearDepth" into the method table on top of the stack.
	void PublishMethods(KOVALuaState& state);

	/// glClearColor with the colour node's colour (or else the clear colour) when the colour
	/// bit is set, then glClear with the flags (nothing when they are 0).
	void ClearSurface();
	/// The colour becomes the clear colour (components clamped), the colour node is dropped
	/// and the colour bit is set.
	void SetClearColor(float r, float g, float b, float a);
	/// The node's colour, read at each clear, becomes the clear colour (null drops the node);
	/// the colour bit is set.
	void SetClearColorNode(KOVAColorSource* node);
	KOVAColorSource* GetClearColorNode() const { return mClearColorNode; }
	void SetClearDepth(bool clearDepth);
	uint32_t GetClearFlags() const { return mClearFlags; }
	uint32_t GetClearColor() const { return mClearColor; }
};
