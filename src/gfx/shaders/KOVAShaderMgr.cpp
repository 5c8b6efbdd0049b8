// KOVAShaderMgr.cpp: the built-in shader texts and their attribute and uniform set-up. Every
// program but the mesh one passes positions through: vertices arrive in clip space from the
// device's processor transform. LOWP and MEDP are defined before each text (precision
// qualifiers on ES, nothing elsewhere); fragment stages declare a default float precision,
// which an ES compiler requires. Where the fragment stage has high precision every qualifier
// compiles as highp (KOVAShader.cpp), which Mesa's software rasteriser runs faster and draws
// the same frames with.
#include <gfx/shaders/KOVAShaderMgr.h>
#include <gfx/shaders/KOVAShader.h>
#include <core/registry/KOVAChangeStamp.h>

namespace {

const char* const kDeckVertex = R"(
attribute vec4 position;
attribute vec2 uv;
attribute vec4 color;
varying LOWP vec4 colorVarying;
varying MEDP vec2 uvVarying;
void main() {
	gl_Position = position;
	uvVarying = uv;
	colorVarying = color;
}
)";

const char* const kDeckFragment = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying LOWP vec4 colorVarying;
varying MEDP vec2 uvVarying;
uniform sampler2D sampler;
void main() {
	gl_FragColor = texture2D(sampler, uvVarying) * colorVarying;
}
)";

const char* const kTexOnlyVertex = R"(
attribute vec4 position;
attribute vec2 uv;
attribute vec4 color;
varying MEDP vec2 uvVarying;
void main() {
	gl_Position = position;
	uvVarying = uv;
}
)";

const char* const kTexOnlyFragment = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying MEDP vec2 uvVarying;
uniform sampler2D sampler;
void main() {
	gl_FragColor = texture2D(sampler, uvVarying);
}
)";

const char* const kFontFragment = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying LOWP vec4 colorVarying;
varying MEDP vec2 uvVarying;
uniform sampler2D sampler;
void main() {
	gl_FragColor = vec4(colorVarying.rgb, colorVarying.a * texture2D(sampler, uvVarying).a);
}
)";

// Points drawn with this program need a size: GL leaves it undefined otherwise.
const char* const kLineVertex = R"(
attribute vec4 position;
attribute vec4 color;
varying LOWP vec4 colorVarying;
void main() {
	gl_Position = position;
	gl_PointSize = 1.0;
	colorVarying = color;
}
)";

const char* const kLineFragment = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying LOWP vec4 colorVarying;
void main() {
	gl_FragColor = colorVarying;
}
)";

// The transform arrives transposed (translation in elements 3, 7 and 11): the position is
// multiplied from the left.
const char* const kMeshVertex = R"(
attribute vec4 position;
attribute vec2 uv;
attribute vec4 color;
uniform mat4 transform;
uniform vec4 ucolor;
varying LOWP vec4 colorVarying;
varying MEDP vec2 uvVarying;
void main() {
	gl_Position = position * transform;
	uvVarying = uv;
	colorVarying = color * ucolor;
}
)";

} // namespace

KOVAShaderMgr::KOVAShaderMgr() {
	RTTI_BEGIN(KOVAShaderMgr)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
	sLifeStamp = KOVAChangeStamp::Next();
}

KOVAShaderMgr::~KOVAShaderMgr() {
	sLifeStamp = KOVAChangeStamp::Next();
	for (KOVAShader*& shader : mShaders) {
		KOVAShader* made = shader;
		shader = nullptr;
		if (made) made->DropRef();
	}
}

KOVAShader* KOVAShaderMgr::AffirmShader(uint32_t shaderID) {
	if (shaderID >= TOTAL_SHADERS) return nullptr;
	if (mShaders[shaderID]) return mShaders[shaderID];

	KOVAShader* shader = new KOVAShader();
	shader->AddRef();
	switch (shaderID) {
		case DECK2D_SHADER:
		case DECK2D_TEX_ONLY_SHADER:
		case FONT_SHADER:
		case MESH_SHADER:
			shader->SetVertexAttribute(0, "position");
			shader->SetVertexAttribute(1, "uv");
			shader->SetVertexAttribute(2, "color");
			break;
		case LINE_SHADER:
			shader->SetVertexAttribute(0, "position");
			shader->SetVertexAttribute(1, "color");
			break;
		default: break;
	}
	switch (shaderID) {
		case DECK2D_SHADER: shader->SetSources(kDeckVertex, kDeckFragment); break;
		case DECK2D_TEX_ONLY_SHADER: shader->SetSources(kTexOnlyVertex, kTexOnlyFragment); break;
		case FONT_SHADER: shader->SetSources(kDeckVertex, kFontFragment); break;
		case LINE_SHADER: shader->SetSources(kLineVertex, kLineFragment); break;
		case MESH_SHADER:
			shader->ReserveUniforms(2);
			shader->DeclareUniform(0, "transform", KOVAShaderUniform::UNIFORM_WORLD_VIEW_PROJ);
			shader->DeclareUniform(1, "ucolor", KOVAShaderUniform::UNIFORM_PEN_COLOR);
			shader->SetSources(kMeshVertex, kDeckFragment);
			break;
		default: break;
	}
	if (shaderID != MESH_SHADER) shader->MarkPositionPassedThrough();
	if (shaderID == DECK2D_SHADER || shaderID == DECK2D_TEX_ONLY_SHADER || shaderID == FONT_SHADER) shader->MarkKeepsOpaque();
	mShaders[shaderID] = shader;
	return shader;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua singleton: KOVAShaderMgr
/// Area: Graphics
/// The built-in shaders, made on first request.
/// Constant: DECK2D_SHADER: textured sprites tinted by the vertex colour (the decks' default)
/// Constant: DECK2D_TEX_ONLY_SHADER: textured sprites without the colour
/// Constant: FONT_SHADER: text: the vertex colour with the texture's alpha
/// Constant: LINE_SHADER: untextured lines, points and fills in the vertex colour
/// Constant: MESH_SHADER: meshes (their default): reads attribute 1 as the position, 2 as the UV and 3 as the colour (declareCoord(1, ...), declareUV(2, ...), declareColor(3, ...)); moves positions by the world-view-projection matrix and colours each pixel by the vertex colour × the prop's colour (× the mesh's texture when it has one), so a format with the colour at 2 draws black
void KOVAShaderMgr::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "DECK2D_SHADER", (uint32_t)DECK2D_SHADER);
	state.SetField(-1, "DECK2D_TEX_ONLY_SHADER", (uint32_t)DECK2D_TEX_ONLY_SHADER);
	state.SetField(-1, "FONT_SHADER", (uint32_t)FONT_SHADER);
	state.SetField(-1, "LINE_SHADER", (uint32_t)LINE_SHADER);
	state.SetField(-1, "MESH_SHADER", (uint32_t)MESH_SHADER);
	luaL_Reg regTable[] = {
		{"getShader", _getShader},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: KOVAShaderMgr.getShader(id: integer) -> shader: KOVAShader?
/// Returns the built-in shader with that id (a constant of this singleton); nothing for another id.
/// Param: id: the built-in shader's id, one of the singleton's _SHADER constants
/// Return: shader: the built-in shader; nothing for an unknown id
int KOVAShaderMgr::_getShader(lua_State* L) {
	KOVALuaState state(L);
	KOVAShaderMgr* manager = KOVAGlobals::GetGlobal<KOVAShaderMgr>();
	if (!manager) return 0;
	KOVAShader* shader = manager->AffirmShader(state.GetUInt(1, 0xffffffff));
	if (!shader) return 0;
	state.PushObject(shader);
	return 1;
}
