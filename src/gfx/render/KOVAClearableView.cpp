// KOVAClearableView.cpp: clearing the bound surface and the two clear methods.
#include <gfx/render/KOVAClearableView.h>
#include <gfx/render/KOVAColorSource.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/device/KOVAGLBackend.h>
#include <core/log/KOVALogMgr.h>
#include <core/math/USColorVec.h>

KOVAClearableView::KOVAClearableView() : mClearFlags(GL_COLOR_BUFFER_BIT) {
	RTTI_BEGIN(KOVAClearableView)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAClearableView::~KOVAClearableView() { SetClearColorNode(nullptr); }

void KOVAClearableView::ClearSurface() {
	// A clear is cut to the scissor rectangle set, never to the guard band's cut.
	if (KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>()) device->RestoreScissor();
	KOVAGLBackend& gl = KOVAGLBackend::Get();
	if (mClearFlags & GL_COLOR_BUFFER_BIT) {
		USColorVec color;
		if (mClearColorNode) {
			mClearColorNode->GetEffectiveColor(color);
		} else {
			color.SetRGBA(mClearColor);
		}
		gl.ClearColor(color.mR, color.mG, color.mB, color.mA);
	}
	if (mClearFlags) gl.Clear(mClearFlags);
}

void KOVAClearableView::SetClearColor(float r, float g, float b, float a) {
	auto pack = [](float value) -> uint32_t {
		if (!(value > 0.0f)) return 0;
		return value >= 1.0f ? 255 : (uint32_t)(value * 255.0f);
	};
	mClearColor = pack(r) | (pack(g) << 8) | (pack(b) << 16) | (pack(a) << 24);
	SetClearColorNode(nullptr);
	mClearFlags |= GL_COLOR_BUFFER_BIT;
}

void KOVAClearableView::SetClearColorNode(KOVAColorSource* node) {
	mClearFlags |= GL_COLOR_BUFFER_BIT;
	if (node == mClearColorNode) return;
	RetainHeldObject(node);
	KOVAColorSource* old = mClearColorNode;
	mClearColorNode = node;
	ReleaseHeldObject(old);
}

void KOVAClearableView::SetClearDepth(bool clearDepth) {
	if (clearDepth) {
		mClearFlags |= GL_DEPTH_BUFFER_BIT;
	} else {
		mClearFlags &= ~(uint32_t)GL_DEPTH_BUFFER_BIT;
	}
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua type: KOVAClearableView
/// Area: Graphics
/// The clearing shared by frame buffers and layers: what is cleared (colour, depth) before they draw, and to which colour. Colour clearing is on from the start, to transparent black.
/// Made by: KOVAFrameBuffer, KOVAFrameBufferTexture and KOVALayer objects
void KOVAClearableView::PublishMethods(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"setClearColor", _setClearColor},
		{"setClearDepth", _setClearDepth},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: view:setClearColor(color: KOVAColor) -> nil
/// Lua: view:setClearColor([r: number = 0], [g: number = 0], [b: number = 0], [a: number = 1]) -> nil
/// Turns colour clearing on, to the colour of a colour node (followed as it changes) or to fixed 0-1 components.
/// Param: color: the colour node whose colour is cleared to, followed as it changes
/// Param: r: the red component, 0 to 1; absent means 0
/// Param: g: the green component, 0 to 1; absent means 0
/// Param: b: the blue component, 0 to 1; absent means 0
/// Param: a: the alpha component, 0 to 1; absent means 1
int KOVAClearableView::_setClearColor(lua_State* L) {
	KOVA_LUA_SETUP(KOVAClearableView, "U")
	if (KOVAColorSource* node = state.GetLuaObject<KOVAColorSource>(2, false)) {
		self->SetClearColorNode(node);
		return 0;
	}
	self->SetClearColor(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f), state.GetFloat(5, 1.0f));
	return 0;
}

/// Lua: view:setClearDepth([clear: boolean = false]) -> nil
/// Turns clearing of the depth buffer on or off.
/// Param: clear: true to clear the depth buffer before drawing; false or absent does not
int KOVAClearableView::_setClearDepth(lua_State* L) {
	KOVA_LUA_SETUP(KOVAClearableView, "U")
	self->SetClearDepth(state.GetBool(2, false));
	return 0;
}
