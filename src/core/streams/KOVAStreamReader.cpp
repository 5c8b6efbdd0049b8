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

/// Lua class: KOVAStreamReader : KOVAStream
/// Area: Core
/// A reading filter over another stream: decodes base64 text or inflates deflate data as it
/// is read.
/// Made by: KOVAStreamReader.new(), then reader:openBase64(source) or reader:openDeflate(source)
/// Constant: DEFAULT_WBITS: the window bits openDeflate uses by default (-15: raw deflate data)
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
/// Closes the filter; the source stream stays open.
int KOVAStreamReader::_close(lua_State* L) {
	return CloseBinding<KOVAStreamReader>(L);
}

/// Lua: reader:openBase64(source: KOVAStream) -> ok: boolean?
/// Reads base64 text from the source's cursor, decoded; nothing when source is not a stream.
/// Param: source: the stream the base64 text is read from, at its cursor
/// Return: ok: true when the reader opened; nothing when source is not a stream
int KOVAStreamReader::_openBase64(lua_State* L) {
	return OpenBinding<KOVAStreamReader>(L, [](KOVALuaState&) {
		return new USBase64DecodeReader();
	});
}

/// Lua: reader:openDeflate(source: KOVAStream, [windowBits: integer = DEFAULT_WBITS]) -> ok: boolean?
/// Reads deflate data from the source's cursor, inflated (zlib window bits; negative for raw
/// data); nothing when source is not a stream. Data that does not inflate ends the reads at the
/// fault and logs one line a stream to the engine's log, "USDecompressReader: corrupt
/// compressed stream (zlib's reason); reading stops at byte N", in place of zlib's "zpipe:"
/// text on standard output, so that it follows the log's level and file and names the place.
/// Param: source: the stream the deflate data is read from, at its cursor
/// Param: windowBits: zlib window bits, -8 to -15 for raw deflate data, 8 to 15 with a zlib header; absent means -15
/// Return: ok: true when the reader opened; nothing when source is not a stream
int KOVAStreamReader::_openDeflate(lua_State* L) {
	return OpenBinding<KOVAStreamReader>(L, [](KOVALuaState& state) {
		USDecompressReader* filter = new USDecompressReader();
		filter->SetWindowBits(state.GetInt(3, DEFAULT_WBITS));
		return filter;
	});
}
