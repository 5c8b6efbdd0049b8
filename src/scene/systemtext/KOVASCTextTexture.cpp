// KOVASCTextTexture.cpp: the system text texture's Lua methods.
#include <scene/systemtext/KOVASCTextTexture.h>
#include <core/lua/KOVABinding.h>
#include <cstdio>

KOVASCTextTexture::KOVASCTextTexture() {
	RTTI_BEGIN(KOVASCTextTexture)
		RTTI_EXTEND(KOVATexture)
	RTTI_END
}

KOVASCTextTexture::~KOVASCTextTexture() {}

void KOVASCTextTexture::LoadSerialized(KOVALuaState&, KOVADeserializer&) {}

void KOVASCTextTexture::SaveSerialized(KOVALuaState&, KOVASerializer&) {}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVASCTextTexture : KOVATexture
/// Area: Text
/// A texture meant to show a string drawn with a system face; on this platform it draws nothing yet, and behaves as a plain KOVATexture.
/// Made by: KOVASCTextTexture.new()
void KOVASCTextTexture::FillClassTable(KOVALuaState& state) {
	KOVATexture::FillClassTable(state);
}

void KOVASCTextTexture::FillMethodTable(KOVALuaState& state) {
	KOVATexture::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"sayHello", _sayHello},
		{"setString", _setString},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: texture:sayHello() -> nil
/// Prints "KOVASCTextTexture:Hello" to standard output (a check that the class is present).
int KOVASCTextTexture::_sayHello(lua_State* L) {
	(void)L;
	std::printf("KOVASCTextTexture:Hello\n");
	std::fflush(stdout);
	return 0;
}

/// Lua: texture:setString(text: string, faceName: string, size: number) -> nil
/// Accepts a string, a face name and a size, and changes nothing: the texture is left as it was.
/// Param: text: the text, accepted and ignored
/// Param: faceName: the face name, accepted and ignored
/// Param: size: the size, accepted and ignored
int KOVASCTextTexture::_setString(lua_State* L) {
	KOVA_LUA_SETUP(KOVASCTextTexture, "USSN")
	(void)state.GetString(2, "");
	(void)state.GetString(3, "");
	(void)state.GetFloat(4, 0.0f);
	return 0;
}
