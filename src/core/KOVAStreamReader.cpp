// KOVAStreamReader.cpp: the reading filter stream and its Lua binding.
#include <core/KOVAStreamReader.h>
#include <core/KOVALogMgr.h>
#include <core/USBase64DecodeReader.h>
#include <core/USDecompressReader.h>

KOVAStreamReader::KOVAStreamReader() {
	RTTI_BEGIN(KOVAStreamReader)
		RTTI_EXTEND(KOVAStream)
	RTTI_END
}

KOVAStreamReader::~KOVAStreamReader() {
	KOVAStreamReader::Close();
}

void KOVAStreamReader::Close() {
	CloseDependents();
	mStream = nullptr;
	delete mFilter;
	mFilter = nullptr;
	if (KOVAStream* source = mSource) {
		mSource = nullptr;
		source->RemoveDependent(this);
		ReleaseHeldObject(source);
	}
}

bool KOVAStreamReader::Attach(KOVAStream* source, USFilterReader* filter) {
	Close();
	mFilter = filter;
	USStreamBase* inner = source ? source->GetUSStream() : nullptr;
	if (!inner || !filter) return false;
	RetainHeldObject(source);
	mSource = source;
	if (!filter->Open(inner)) {
		mSource = nullptr;
		ReleaseHeldObject(source);
		return false;
	}
	// From now on the source closes this reader before its own stream goes away.
	source->AddDependent(this);
	mStream = filter;
	return true;
}

void KOVAStreamReader::FillClassTable(KOVALuaState& state) {
	KOVAStream::FillClassTable(state);
	state.SetField(-1, "DEFAULT_WBITS", (int32_t)DEFAULT_WBITS);
}

void KOVAStreamReader::FillMethodTable(KOVALuaState& state) {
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

/// Lua: reader:close() -> nil
int KOVAStreamReader::_close(lua_State* L) {
	KOVA_LUA_SETUP(KOVAStreamReader, "U")
	self->Close();
	return 0;
}

/// Lua: reader:openBase64(source) -> boolean; nothing when source is not a stream
int KOVAStreamReader::_openBase64(lua_State* L) {
	KOVA_LUA_SETUP(KOVAStreamReader, "U")
	self->Close();
	KOVAStream* source = state.GetLuaObject<KOVAStream>(2, true);
	if (!source) return 0;
	state.PushBool(self->Attach(source, new USBase64DecodeReader()));
	return 1;
}

/// Lua: reader:openDeflate(source [, windowBits = DEFAULT_WBITS]) -> boolean; nothing when source is not a stream
int KOVAStreamReader::_openDeflate(lua_State* L) {
	KOVA_LUA_SETUP(KOVAStreamReader, "U")
	self->Close();
	KOVAStream* source = state.GetLuaObject<KOVAStream>(2, true);
	if (!source) return 0;
	USDecompressReader* filter = new USDecompressReader();
	filter->SetWindowBits(state.GetInt(3, DEFAULT_WBITS));
	state.PushBool(self->Attach(source, filter));
	return 1;
}
