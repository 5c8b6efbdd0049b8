// KOVAStreamWriter.cpp: the writing filter stream and its Lua binding.
#include <core/KOVAStreamWriter.h>
#include <core/KOVALogMgr.h>
#include <core/USBase64EncodeWriter.h>
#include <core/USCompressWriter.h>

KOVAStreamWriter::KOVAStreamWriter() {
	RTTI_BEGIN(KOVAStreamWriter)
		RTTI_EXTEND(KOVAStream)
	RTTI_END
}

KOVAStreamWriter::~KOVAStreamWriter() {
	KOVAStreamWriter::Close();
}

void KOVAStreamWriter::Close() {
	CloseDependents();
	mStream = nullptr;
	delete mFilter;  // flushes into the target, which is still held
	mFilter = nullptr;
	if (KOVAStream* target = mTarget) {
		mTarget = nullptr;
		target->RemoveDependent(this);
		ReleaseHeldObject(target);
	}
}

bool KOVAStreamWriter::Attach(KOVAStream* target, USFilterWriter* filter) {
	Close();
	mFilter = filter;
	USStreamBase* inner = target ? target->GetUSStream() : nullptr;
	if (!inner || !filter) return false;
	RetainHeldObject(target);
	mTarget = target;
	if (!filter->Open(inner)) {
		mTarget = nullptr;
		ReleaseHeldObject(target);
		return false;
	}
	// From now on the target closes (and so flushes) this writer before its own stream goes.
	target->AddDependent(this);
	mStream = filter;
	return true;
}

void KOVAStreamWriter::FillClassTable(KOVALuaState& state) {
	KOVAStream::FillClassTable(state);
	state.SetField(-1, "DEFAULT_LEVEL", (int32_t)DEFAULT_LEVEL);
	state.SetField(-1, "DEFAULT_WBITS", (int32_t)DEFAULT_WBITS);
}

void KOVAStreamWriter::FillMethodTable(KOVALuaState& state) {
	KOVAStream::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"close", _close},
		{"openBase64", _openBase64},
		{"openDeflate", _openDeflate},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua: writer:close() -> nil   (the target receives the complete encoding)
int KOVAStreamWriter::_close(lua_State* L) {
	KOVA_LUA_SETUP(KOVAStreamWriter, "U")
	self->Close();
	return 0;
}

/// Lua: writer:openBase64(target) -> boolean; nothing when target is not a stream
int KOVAStreamWriter::_openBase64(lua_State* L) {
	KOVA_LUA_SETUP(KOVAStreamWriter, "U")
	self->Close();
	KOVAStream* target = state.GetLuaObject<KOVAStream>(2, true);
	if (!target) return 0;
	state.PushBool(self->Attach(target, new USBase64EncodeWriter()));
	return 1;
}

/// Lua: writer:openDeflate(target [, level = DEFAULT_LEVEL, windowBits = DEFAULT_WBITS]) -> boolean
int KOVAStreamWriter::_openDeflate(lua_State* L) {
	KOVA_LUA_SETUP(KOVAStreamWriter, "U")
	self->Close();
	KOVAStream* target = state.GetLuaObject<KOVAStream>(2, true);
	if (!target) return 0;
	USCompressWriter* filter = new USCompressWriter();
	filter->SetLevel(state.GetInt(3, DEFAULT_LEVEL));
	filter->SetWindowBits(state.GetInt(4, DEFAULT_WBITS));
	state.PushBool(self->Attach(target, filter));
	return 1;
}
