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

/// Lua class: KOVAStreamWriter : KOVAStream
/// Area: Core
/// A writing filter over another stream: encodes what is written as base64 or deflates it
/// into the target; close (or flush) completes the encoding.
/// Made by: KOVAStreamWriter.new(), then writer:openBase64(target) or writer:openDeflate(target)
/// Constant: DEFAULT_LEVEL: the compression level openDeflate uses by default
/// Constant: DEFAULT_WBITS: the window bits openDeflate uses by default (-15: raw deflate data)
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

/// Lua: writer:close() -> nil
/// Closes the filter: the target receives the rest of the encoding; it stays open.
int KOVAStreamWriter::_close(lua_State* L) {
	return CloseBinding<KOVAStreamWriter>(L);
}

/// Lua: writer:openBase64(target: KOVAStream) -> ok: boolean?
/// Writes base64 text (standard alphabet, '=' padding, no line breaks) of what is written
/// into the target; nothing when target is not a stream.
/// Param: target: the stream the base64 text goes into
/// Return: ok: true when the writer opened; nothing when target is not a stream
int KOVAStreamWriter::_openBase64(lua_State* L) {
	return OpenBinding<KOVAStreamWriter>(L, [](KOVALuaState&) {
		return new USBase64EncodeWriter();
	});
}

/// Lua: writer:openDeflate(target: KOVAStream, [level: integer = DEFAULT_LEVEL, windowBits: integer = DEFAULT_WBITS]) -> ok: boolean?
/// Writes what is written deflated into the target (zlib level 0 to 9; negative window bits
/// for raw data); nothing when target is not a stream.
/// Param: target: the stream the deflated data goes into
/// Param: level: the zlib compression level, 0 (none) to 9 (best); absent means 9
/// Param: windowBits: zlib window bits, -8 to -15 for raw deflate data, 8 to 15 with a zlib header; absent means -15
/// Return: ok: true when the writer opened; nothing when target is not a stream
int KOVAStreamWriter::_openDeflate(lua_State* L) {
	return OpenBinding<KOVAStreamWriter>(L, [](KOVALuaState& state) {
		USCompressWriter* filter = new USCompressWriter();
		filter->SetLevel(state.GetInt(3, DEFAULT_LEVEL));
		filter->SetWindowBits(state.GetInt(4, DEFAULT_WBITS));
		return filter;
	});
}
