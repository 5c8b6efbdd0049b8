// KOVAStreamWriter.h: a script stream that encodes (base64 or raw deflate) what is written to
// it into another script stream. Closing it (or closing that stream) writes the encoder's tail.
#pragma once
#include <core/KOVALuaFactoryClass.h>
#include <core/KOVAStream.h>

class USFilterWriter;

class KOVAStreamWriter : public KOVAStream {
	KOVAStream* mTarget = nullptr;      ///< held while attached
	USFilterWriter* mFilter = nullptr;  ///< owned

	/// Lua: writer:close() -> nil
	static int _close(lua_State* L);
	/// Lua: writer:openBase64(target) -> boolean
	static int _openBase64(lua_State* L);
	/// Lua: writer:openDeflate(target [, level = 9, windowBits = -15]) -> boolean
	static int _openDeflate(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAStreamWriter)
	static constexpr int DEFAULT_LEVEL = 9;
	static constexpr int DEFAULT_WBITS = -15;

	KOVAStreamWriter();
	~KOVAStreamWriter() override;
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// Destroys the filter (its last output goes into the target), then lets go of the target.
	void Close() override;
	/// Takes the filter (owned from now on) and opens it on the target's engine stream. False
	/// when the target has nothing open or the filter refuses; nothing is attached then.
	bool Attach(KOVAStream* target, USFilterWriter* filter);
};
