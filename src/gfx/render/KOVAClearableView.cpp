// KOVAClearableView.cpp: clearing the bound surface and the two clear methods.
#include <gfx/render/KOVAClearableView.h>
#include <gfx/render/KOVAColorSource.h>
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

void KOVAClearableView::PublishMethods(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"setClearColor", _setClearColor},
		{"setClearDepth", _setClearDepth},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: view:setClearColor(colorNode) -> nil, or view:setClearColor([r = 0, g = 0, b = 0, a = 1]) -> nil
/// (either turns colour clearing on)
int KOVAClearableView::_setClearColor(lua_State* L) {
	KOVA_LUA_SETUP(KOVAClearableView, "U")
	if (KOVAColorSource* node = state.GetLuaObject<KOVAColorSource>(2, false)) {
		self->SetClearColorNode(node);
		return 0;
	}
	self->SetClearColor(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f), state.GetFloat(5, 1.0f));
	return 0;
}

/// Lua: view:setClearDepth([clear = false]) -> nil
int KOVAClearableView::_setClearDepth(lua_State* L) {
	KOVA_LUA_SETUP(KOVAClearableView, "U")
	self->SetClearDepth(state.GetBool(2, false));
	return 0;
}
