// KOVAStreamWriter.cpp: the writing filter stream and its Lua binding.
#include <core/streams/KOVAStreamWriter.h>
#include <core/lua/KOVABinding.h>
#include <core/streams/USBase64EncodeWriter.h>
#include <core/streams/USCompressWriter.h>

KOVAStreamWriter::KOVAStreamWriter() {
	RTTI_BEGIN(KOVAStreamWriter)
		RTTI_EXTEND(KOVAStream)
	RTTI_END
}

// The filter base closes (the filter flushes into the target, which is still held).
KOVAStreamWriter::~KOVAStreamWriter() {}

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
	return CloseBinding<KOVAStreamWriter>(L);
}

/// Lua: writer:openBase64(target) -> boolean; nothing when target is not a stream
int KOVAStreamWriter::_openBase64(lua_State* L) {
	return OpenBinding<KOVAStreamWriter>(L, [](KOVALuaState&) {
		return new USBase64EncodeWriter();
	});
}

/// Lua: writer:openDeflate(target [, level = DEFAULT_LEVEL, windowBits = DEFAULT_WBITS]) -> boolean
int KOVAStreamWriter::_openDeflate(lua_State* L) {
	return OpenBinding<KOVAStreamWriter>(L, [](KOVALuaState& state) {
		USCompressWriter* filter = new USCompressWriter();
		filter->SetLevel(state.GetInt(3, DEFAULT_LEVEL));
		filter->SetWindowBits(state.GetInt(4, DEFAULT_WBITS));
		return filter;
	});
}
