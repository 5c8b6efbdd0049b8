// KOVAStreamReader.h: a script stream that decodes (base64 or raw inflate) what it reads from
// another script stream. Closed automatically when that stream closes or reopens.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/streams/KOVAFilterStream.h>
#include <core/streams/USFilterReader.h>

/// Close destroys the filter and lets go of the source; Attach(source, filter) takes the filter
/// (owned from now on) and opens it on the source's engine stream (KOVAFilterStream).
class KOVAStreamReader : public KOVAFilterStream<USFilterReader> {
	static int _close(lua_State* L);
	static int _openBase64(lua_State* L);
	static int _openDeflate(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAStreamReader)
	static constexpr int DEFAULT_WBITS = -15;

	KOVAStreamReader();
	~KOVAStreamReader() override;
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
