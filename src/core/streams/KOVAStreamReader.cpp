// KOVAStreamReader.cpp: the reading filter stream and its Lua binding.
#include <core/streams/KOVAStreamReader.h>
#include <core/lua/KOVABinding.h>
#include <core/streams/USBase64DecodeReader.h>
#include <core/streams/USDecompressReader.h>

KOVAStreamReader::KOVAStreamReader() {
	RTTI_BEGIN(KOVAStreamReader)
		RTTI_EXTEND(KOVAStream)
	RTTI_END
}

// The filter base closes (destroys the filter, lets go of the source).
KOVAStreamReader::~KOVAStreamReader() {}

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
	return CloseBinding<KOVAStreamReader>(L);
}

/// Lua: reader:openBase64(source) -> boolean; nothing when source is not a stream
int KOVAStreamReader::_openBase64(lua_State* L) {
	return OpenBinding<KOVAStreamReader>(L, [](KOVALuaState&) {
		return new USBase64DecodeReader();
	});
}

/// Lua: reader:openDeflate(source [, windowBits = DEFAULT_WBITS]) -> boolean; nothing when source is not a stream
int KOVAStreamReader::_openDeflate(lua_State* L) {
	return OpenBinding<KOVAStreamReader>(L, [](KOVALuaState& state) {
		USDecompressReader* filter = new USDecompressReader();
		filter->SetWindowBits(state.GetInt(3, DEFAULT_WBITS));
		return filter;
	});
}
