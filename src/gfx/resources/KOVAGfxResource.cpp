// KOVAGfxResource.cpp: the resource state machine (EMPTY, PENDING, READY, FAILED), lazy
// creation on bind, renewal after a context loss, soft release, and the age query.
#include <gfx/resources/KOVAGfxResource.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/render/KOVARenderMgr.h>
#include <core/log/KOVALogMgr.h>
#include <core/log/KOVAMessageCatalog.h>

namespace {

uint32_t GetRenderCounter() {
	KOVARenderMgr* renderMgr = KOVAGlobals::GetGlobal<KOVARenderMgr>();
	return renderMgr ? renderMgr->GetRenderCounter() : 0;
}

} // namespace

KOVAGfxResource::KOVAGfxResource() {
	RTTI_BEGIN(KOVAGfxResource)
		RTTI_EXTEND(KOVAGfxState)
	RTTI_END
	mLink.mData = this;
	if (KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>()) device->InsertResource(*this);
}

KOVAGfxResource::~KOVAGfxResource() {
	if (KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>()) device->RemoveResource(*this);
	// The link leaves any list it is still in by itself.
}

uint32_t KOVAGfxResource::GetAge() const { return GetRenderCounter() - mLastRenderCount; }

bool KOVAGfxResource::Affirm() {
	if (mState == STATE_PENDING) {
		CreateGpuObject();
		// Set from the GL object's presence: a creation that destroyed the resource on
		// failure ends FAILED all the same.
		mState = HasGpuObject() ? STATE_READY : STATE_FAILED;
		++sStateChanges;
	}
	return mState == STATE_READY;
}

bool KOVAGfxResource::Bind() {
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	if (!device || !device->HasContext()) {
		LogByMessageID(nullptr, KOVAGfxResource_MissingDevice);
		return false;
	}
	if (!Affirm()) return false;
	UseOnDevice();
	mLastRenderCount = GetRenderCounter();
	return true;
}

void KOVAGfxResource::Reload() {
	if (mState == STATE_FAILED) return;
	if (mState == STATE_READY) {
		DeleteGpuObject();
		ForgetGpuObject();
	}
	LoadData();
	mState = STATE_PENDING;
	++sStateChanges;
}

void KOVAGfxResource::Invalidate() {
	if (mState == STATE_READY) {
		ForgetGpuObject();
		mState = STATE_EMPTY;
		++sStateChanges;
	} else if (mState == STATE_PENDING) {
		// A pending resource may keep a GL object to update (RequestUpdate): it died too.
		ForgetGpuObject();
		mState = STATE_EMPTY;
		++sStateChanges;
	}
}

void KOVAGfxResource::RequestUpdate() {
	if (mState == STATE_READY) {
		mState = STATE_PENDING;
		++sStateChanges;
		return;
	}
	if (mState == STATE_FAILED) {
		if (KOVAGlobals::GetGlobal<KOVAGfxDevice>()) DeleteGpuObject();
		ForgetGpuObject();
		mState = STATE_EMPTY;
		++sStateChanges;
	}
	Reload();
}

void KOVAGfxResource::Destroy() {
	if (KOVAGlobals::GetGlobal<KOVAGfxDevice>()) DeleteGpuObject();
	ForgetGpuObject();
	DropData();
	mState = STATE_EMPTY;
	++sStateChanges;
}

bool KOVAGfxResource::SoftRelease(uint32_t age) {
	if (mState != STATE_READY) return false;
	// Compared as the age since the last bind, so an age above the counter never wraps
	// into "long ago".
	if (GetRenderCounter() - mLastRenderCount < age) return false;
	if (!CanReload()) return false;
	DeleteGpuObject();
	ForgetGpuObject();
	LoadData();
	mState = STATE_PENDING;
	++sStateChanges;
	return true;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua type: KOVAGfxResource
/// Area: Graphics
/// The base of objects that own a GPU object (textures, shaders, frame buffers, vertex and index buffers): the GPU side is made on first use and can be given back and remade from the kept data.
/// Made by: the new() of a subclass (KOVATexture.new(), KOVAShader.new(), ...)
void KOVAGfxResource::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"getAge", _getAge},
		{"softRelease", _softRelease},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: resource:getAge() -> age: integer
/// Returns how many renders have passed since the resource was last bound.
/// Return: age: the renders since the resource was last bound
int KOVAGfxResource::_getAge(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxResource, "U")
	state.PushUInt(self->GetAge());
	return 1;
}

/// Lua: resource:softRelease([age: integer = 0]) -> released: boolean
/// Gives back the GPU object when the resource has not been bound for at least age renders and can be remade from its kept data; it is remade on next use. True when it was given back.
/// Param: age: the fewest renders since the last bind for the release to happen; absent means 0
/// Return: released: true when the GPU object was given back, false when it was kept
int KOVAGfxResource::_softRelease(lua_State* L) {
	KOVA_LUA_SETUP(KOVAGfxResource, "U")
	state.PushBool(self->SoftRelease(state.GetUInt(2, 0)));
	return 1;
}
