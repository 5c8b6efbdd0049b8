// KOVASCTextTexture.h: the texture class kept for text drawn by the system's text renderer.
// System fonts reach the screen through their font reader and glyph caches instead, so this
// is a plain texture whose string setter takes its arguments and changes nothing.
#pragma once
#include <gfx/textures/KOVATexture.h>

class KOVASCTextTexture : public KOVATexture {
	static int _sayHello(lua_State* L);
	static int _setString(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVASCTextTexture)

	KOVASCTextTexture();
	~KOVASCTextTexture() override;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
	/// Nothing of the texture is restored.
	void LoadSerialized(KOVALuaState& state, KOVADeserializer& deserializer) override;
	/// Nothing of the texture is saved, not even its path.
	void SaveSerialized(KOVALuaState& state, KOVASerializer& serializer) override;
};
