// KOVAShaderMgr.h: the five built-in shader programs the engine draws with (sprites, sprites
// without vertex colour, glyphs, lines and meshes), made from texts the engine carries the
// first time each is asked for.
#pragma once
#include <core/lua/KOVALuaSingletonClass.h>
#include <core/registry/KOVAGlobalClass.h>
#include <cstdint>

class KOVAShader;

class KOVAShaderMgr : public KOVAGlobalClass<KOVAShaderMgr, KOVALuaObject> {
public:
	enum : uint32_t {
		DECK2D_SHADER = 0,           ///< texture times vertex colour
		DECK2D_TEX_ONLY_SHADER = 1,  ///< texture only
		FONT_SHADER = 2,             ///< vertex colour with the texture's alpha
		LINE_SHADER = 3,             ///< vertex colour, no texture
		MESH_SHADER = 4,             ///< transformed by its own uniform; texture times colour times pen colour
		TOTAL_SHADERS = 5,
	};

private:
	KOVAShader* mShaders[TOTAL_SHADERS] = {};  ///< retained
	/// Taken (KOVAChangeStamp) as a manager is made and as one is destroyed: a shader kept
	/// from AffirmShader is still the manager's while it reads the same.
	static inline uint64_t sLifeStamp = 0;

	static int _getShader(lua_State* L);

public:
	KOVA_DECL_LUA_SINGLETON(KOVAShaderMgr)

	KOVAShaderMgr();
	/// Releases the shaders it made.
	~KOVAShaderMgr() override;
	void FillClassTable(KOVALuaState& state) override;

	/// The built-in shader (made on first use); null for an id past the last.
	KOVAShader* AffirmShader(uint32_t shaderID);
	/// Changes whenever a manager is made or destroyed (never 0 after the first is made).
	static uint64_t GetLifeStamp() { return sLifeStamp; }
};
