// KOVAStreamWriter.h: a script stream that encodes (base64 or raw deflate) what is written to
// it into another script stream. Closing it (or closing that stream) writes the encoder's tail.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/streams/KOVAFilterStream.h>
#include <core/streams/USFilterWriter.h>

/// Close destroys the filter (its last output goes into the target), then lets go of the
/// target; Attach(target, filter) takes the filter (owned from now on) and opens it on the
/// target's engine stream (KOVAFilterStream).
class KOVAStreamWriter : public KOVAFilterStream<USFilterWriter> {
	static int _close(lua_State* L);
	static int _openBase64(lua_State* L);
	static int _openDeflate(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAStreamWriter)
	static constexpr int DEFAULT_LEVEL = 9;
	static constexpr int DEFAULT_WBITS = -15;

	KOVAStreamWriter();
	~KOVAStreamWriter() override;
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
