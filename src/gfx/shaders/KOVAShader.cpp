// KOVAShader.cpp: compiling and linking on first bind, uniform records and their uploads,
// uniforms as node attributes, and the shader's Lua methods.
#include <gfx/shaders/KOVAShader.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/device/KOVAGLBackend.h>
#include <gfx/resources/KOVAGfxDeleter.h>
#include <core/log/KOVALogMgr.h>
#include <core/log/KOVAMessageCatalog.h>
#include <core/math/USSaturate.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// On OpenGL ES, LOWP and MEDP name their qualifiers; where the fragment stage has high
// precision (the shading language defines GL_FRAGMENT_PRECISION_HIGH in both stages), lowp and
// mediump compile as highp in both, so a uniform the stages share keeps one precision. Each
// only bounds a precision from below, so a source means what it meant. Mesa's software
// rasteriser computes the lower ones in half floats, which cost it more (pow and exp through
// the C library), where desktop GL, which has no qualifiers, computes in full floats. Where
// highp is missing the text compiles as written. A source that defines lowp or mediump itself
// (ports of desktop shaders do) keeps its own: a second definition would not compile. The
// prefix has six lines whichever it gets, so the compiler's line numbers stay put.
constexpr const char* kPrecisionES = "#define LOWP lowp\n #define MEDP mediump\n#ifdef GL_FRAGMENT_PRECISION_HIGH\n";
constexpr const char* kPrecisionHighLowp = "#define lowp highp\n";
constexpr const char* kPrecisionHighMediump = "#define mediump highp\n";
constexpr const char* kPrecisionESEnd = "#endif\n";
constexpr const char* kPrecisionDesktop = "#define LOWP\n #define MEDP\n";

bool IsIdentifierChar(char c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

/// Whether the line starts "#define name" (blanks allowed around the "#").
bool LineDefines(const char* line, const char* name) {
	const char* c = line;
	while (*c == ' ' || *c == '\t') ++c;
	if (*c++ != '#') return false;
	while (*c == ' ' || *c == '\t') ++c;
	if (strncmp(c, "define", 6) != 0 || (c[6] != ' ' && c[6] != '\t')) return false;
	c += 6;
	while (*c == ' ' || *c == '\t') ++c;
	const size_t length = strlen(name);
	return strncmp(c, name, length) == 0 && !IsIdentifierChar(c[length]);
}

/// Whether a line of the text defines name. A line inside a block comment counts too: such
/// a text only keeps the precision it names.
bool DefinesMacro(const char* text, const char* name) {
	for (const char* line = text; line;) {
		if (LineDefines(line, name)) return true;
		const char* end = strchr(line, '\n');
		line = end ? end + 1 : nullptr;
	}
	return false;
}

/// The text that goes before a source: LOWP and MEDP, and on ES the high precision defines
/// the source leaves free.
std::string PrecisionPrefix(const char* source, bool es) {
	if (!es) return kPrecisionDesktop;
	std::string prefix = kPrecisionES;
	prefix += DefinesMacro(source, "lowp") ? "\n" : kPrecisionHighLowp;
	prefix += DefinesMacro(source, "mediump") ? "\n" : kPrecisionHighMediump;
	prefix += kPrecisionESEnd;
	return prefix;
}

bool IsContextES() {
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	return device && device->IsOpenGLES();
}

} // namespace

KOVAShader::KOVAShader() {
	RTTI_BEGIN(KOVAShader)
		RTTI_EXTEND(KOVAGfxResource)
		RTTI_EXTEND(KOVANode)
	RTTI_END
}

KOVAShader::~KOVAShader() { Destroy(); }

bool KOVAShader::ApplyToDevice() {
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	if (!device) return false;
	device->SetShader(this);
	return true;
}

//----------------------------------------------------------------//
// Sources, attributes and uniforms

void KOVAShader::SetSources(const char* vertexSource, const char* fragmentSource) {
	if (!vertexSource || !fragmentSource) return;
	mPassesPositionThrough = false;
	mVertexShaderSource = vertexSource;
	mFragmentShaderSource = fragmentSource;
	Reload();
}

void KOVAShader::SetVertexAttribute(uint32_t location, const char* name) {
	if (!name) return;
	mAttributeMap[location] = name;
}

void KOVAShader::ReserveUniforms(uint32_t count) {
	mUniforms.Clear();
	mMatrixUniforms = 0;
	if (count > MAX_UNIFORMS) {
		LogPrintf("KOVAShader: %u uniforms refused (at most %u)\n", count, MAX_UNIFORMS);
		return;
	}
	if (count) mUniforms.Init(count);
}

void KOVAShader::DeclareUniform(uint32_t index, const char* name, uint32_t type) {
	if (index >= mUniforms.Size()) return;
	KOVAShaderUniform& uniform = mUniforms[index];
	uniform.Clear();
	uniform.mName = name ? name : "";
	uniform.SetType(type);
	CountMatrixUniforms();
}

void KOVAShader::DeclareUniformFloat(uint32_t index, const char* name, float value) {
	DeclareUniform(index, name, KOVAShaderUniform::UNIFORM_FLOAT);
	if (index < mUniforms.Size()) mUniforms[index].SetValue(value);
}

void KOVAShader::DeclareUniformInt(uint32_t index, const char* name, int32_t value) {
	DeclareUniform(index, name, KOVAShaderUniform::UNIFORM_INT);
	if (index < mUniforms.Size()) mUniforms[index].SetValue(value);
}

void KOVAShader::DeclareUniformSampler(uint32_t index, const char* name, int32_t unit) {
	DeclareUniform(index, name, KOVAShaderUniform::UNIFORM_SAMPLER);
	if (index < mUniforms.Size()) mUniforms[index].SetValue(unit);
}

void KOVAShader::ClearUniform(uint32_t index) {
	if (index >= mUniforms.Size()) return;
	mUniforms[index].mType = KOVAShaderUniform::UNIFORM_NONE;
	mUniforms[index].mBuffer.Clear();
	CountMatrixUniforms();
}

void KOVAShader::CountMatrixUniforms() {
	mMatrixUniforms = 0;
	for (uint32_t i = 0; i < mUniforms.Size(); ++i) {
		if (IsMatrixKind(mUniforms[i].mType)) ++mMatrixUniforms;
	}
}

bool KOVAShader::UpdatePenColor(const USColorVec& color) {
	bool changed = false;
	for (uint32_t i = 0; i < mUniforms.Size(); ++i) {
		KOVAShaderUniform& uniform = mUniforms[i];
		if (uniform.mType != KOVAShaderUniform::UNIFORM_PEN_COLOR) continue;
		uniform.SetValue(color);
		changed |= uniform.mIsDirty;
	}
	return changed;
}

void KOVAShader::ApplyUniforms() {
	for (uint32_t i = 0; i < mUniforms.Size(); ++i) mUniforms[i].Apply();
}

bool KOVAShader::UpdateMatrices(const USMetaMatrix4x4<float>& world, const USMetaMatrix4x4<float>& view,
                                const USMetaMatrix4x4<float>& proj) {
	bool changed = false;
	USMetaMatrix4x4<float> viewProj, worldViewProj;
	bool haveProducts = false;
	for (uint32_t i = 0; i < mUniforms.Size(); ++i) {
		KOVAShaderUniform& uniform = mUniforms[i];
		uint32_t type = uniform.mType;
		if (!IsMatrixKind(type)) continue;
		if (!haveProducts) {
			viewProj.Multiply(view, proj);
			worldViewProj.Multiply(world, viewProj);
			haveProducts = true;
		}
		switch (type) {
			case KOVAShaderUniform::UNIFORM_VIEW_PROJ: uniform.SetValueTransposed(viewProj); break;
			case KOVAShaderUniform::UNIFORM_WORLD: uniform.SetValueTransposed(world); break;
			default: uniform.SetValueTransposed(worldViewProj); break;
		}
		changed |= uniform.mIsDirty;
	}
	return changed;
}

bool KOVAShader::AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) {
	// Uniform n is attribute index n: the class part of the id is not looked at.
	uint32_t index = (attrID & ATTR_INDEX_MASK) - 1;
	if (index >= mUniforms.Size()) return false;
	KOVAShaderUniform& uniform = mUniforms[index];

	// Scalars read back as numbers, as scripts' getAttr and seekAttr ask; the other kinds
	// are taken from links (colours, transforms) or filled by the device.
	uint32_t type = uniform.mType;
	bool scalar = type == KOVAShaderUniform::UNIFORM_FLOAT || type == KOVAShaderUniform::UNIFORM_INT ||
	              type == KOVAShaderUniform::UNIFORM_SAMPLER;
	// A script's number reaches an integer uniform as a float: the nearest integer.
	auto wholeNumber = [&attr]() -> int32_t {
		if (attr.Holds<int32_t>()) return attr.GetValue<int32_t>(0);
		return USSaturate<int32_t>(std::nearbyint(attr.GetValue<float>(0.0f)), 0);
	};

	switch (op) {
		case KOVAAttrRecord::ATTR_CHECK:
			attr.mFlags = scalar ? KOVAAttrRecord::ATTR_READ_WRITE : KOVAAttrRecord::ATTR_WRITE;
			return true;
		case KOVAAttrRecord::ATTR_GET:
			if (!scalar) return false;
			attr.mFlags = KOVAAttrRecord::ATTR_READ_WRITE;
			attr.SetValue<float>(type == KOVAShaderUniform::UNIFORM_FLOAT ? uniform.mFloat : (float)uniform.mInt);
			return true;
		case KOVAAttrRecord::ATTR_ADD:
			if (uniform.mType == KOVAShaderUniform::UNIFORM_INT && attr.Holds<int32_t>()) {
				int32_t value = attr.GetValue<int32_t>(0);
				if (value != 0) uniform.SetValue(uniform.mInt + value);
			} else if (uniform.mType == KOVAShaderUniform::UNIFORM_FLOAT && attr.Holds<float>()) {
				float value = attr.GetValue<float>(0.0f);
				if (value != 0.0f) uniform.SetValue(uniform.mFloat + value);
			}
			return true;
		case KOVAAttrRecord::ATTR_SET:
			switch (uniform.mType) {
				case KOVAShaderUniform::UNIFORM_COLOR: {
					USColorVec* color = attr.GetValue<USColorVec*>(nullptr);
					if (color) uniform.SetValue(*color);
					break;
				}
				case KOVAShaderUniform::UNIFORM_FLOAT: uniform.SetValue(attr.GetValue<float>(0.0f)); break;
				case KOVAShaderUniform::UNIFORM_INT:
				case KOVAShaderUniform::UNIFORM_SAMPLER: uniform.SetValue(wholeNumber()); break;
				case KOVAShaderUniform::UNIFORM_TRANSFORM: {
					USMetaAffine3D<float>* transform = attr.GetValue<USMetaAffine3D<float>*>(nullptr);
					if (transform) uniform.SetValue(*transform);
					break;
				}
				default: break;
			}
			return true;
		default:
			return false;
	}
}

//----------------------------------------------------------------//
// GL objects

void KOVAShader::LogInfo(const char* log) {
	if (!log || strlen(log) < 2 || strcmp(log, "No errors.") == 0) return;
	LogByMessageID(nullptr, KOVAShader_ShaderInfoLog_S, log);
}

GLuint KOVAShader::CompileShader(GLenum type, const char* source) {
	KOVAGLBackend& gl = KOVAGLBackend::Get();
	GLuint shader = gl.CreateShader(type);
	if (!shader) return 0;

	// A "#version" line must come first: the defines go right after it.
	const char* text = source ? source : "";
	const std::string prefix = PrecisionPrefix(text, IsContextES());
	const char* precision = prefix.c_str();
	const char* start = text;
	while (*start == ' ' || *start == '\t' || *start == '\r' || *start == '\n') ++start;
	if (strncmp(start, "#version", 8) == 0) {
		const char* lineEnd = strchr(start, '\n');
		std::string versionLine = lineEnd ? std::string(text, lineEnd + 1) : std::string(text) + "\n";
		const char* rest = lineEnd ? lineEnd + 1 : "";
		const GLchar* strings[3] = {versionLine.c_str(), precision, rest};
		gl.ShaderSource(shader, 3, strings, nullptr);
	} else {
		const GLchar* strings[2] = {precision, text};
		gl.ShaderSource(shader, 2, strings, nullptr);
	}
	gl.CompileShader(shader);

	GLint status = 0;
	gl.GetShaderiv(shader, GL_COMPILE_STATUS, &status);
	if (status == GL_TRUE) return shader;

	GLint length = 0;
	gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
	if (length >= 2) {
		std::vector<GLchar> log((size_t)length + 1, 0);
		gl.GetShaderInfoLog(shader, length, nullptr, log.data());
		LogInfo(log.data());
	}
	gl.DeleteShader(shader);
	return 0;
}

void KOVAShader::CreateGpuObject() {
	KOVAGLBackend& gl = KOVAGLBackend::Get();
	mVertexShader = CompileShader(GL_VERTEX_SHADER, mVertexShaderSource.c_str());
	mFragmentShader = CompileShader(GL_FRAGMENT_SHADER, mFragmentShaderSource.c_str());
	mProgram = gl.CreateProgram();

	if (mVertexShader && mFragmentShader && mProgram) {
		gl.AttachShader(mProgram, mVertexShader);
		gl.AttachShader(mProgram, mFragmentShader);
		for (const auto& attribute : mAttributeMap) gl.BindAttribLocation(mProgram, attribute.first, attribute.second.c_str());
		gl.LinkProgram(mProgram);
		GLint status = 0;
		gl.GetProgramiv(mProgram, GL_LINK_STATUS, &status);
		if (status == GL_TRUE) {
			for (uint32_t i = 0; i < mUniforms.Size(); ++i) {
				KOVAShaderUniform& uniform = mUniforms[i];
				if (uniform.mType == KOVAShaderUniform::UNIFORM_NONE) continue;
				uniform.mAddr = gl.GetUniformLocation(mProgram, uniform.mName.c_str());
				uniform.mIsDirty = true;
			}
			// The program keeps the stages it was linked from.
			gl.DeleteShader(mVertexShader);
			gl.DeleteShader(mFragmentShader);
			mVertexShader = mFragmentShader = 0;
			return;
		}
		GLint length = 0;
		gl.GetProgramiv(mProgram, GL_INFO_LOG_LENGTH, &length);
		if (length >= 2) {
			std::vector<GLchar> log((size_t)length + 1, 0);
			gl.GetProgramInfoLog(mProgram, length, nullptr, log.data());
			LogInfo(log.data());
		}
	}
	// Anything missing: the names go to the deletion queue, the sources are dropped, and
	// the bind finds no program (FAILED).
	Destroy();
}

void KOVAShader::UseOnDevice() {
	KOVAGLBackend::Get().UseProgram(mProgram);
	for (uint32_t i = 0; i < mUniforms.Size(); ++i) mUniforms[i].Apply();
}

void KOVAShader::DropData() {
	mPassesPositionThrough = false;
	mVertexShaderSource.clear();
	mFragmentShaderSource.clear();
	mAttributeMap.clear();
	mUniforms.Clear();
	mMatrixUniforms = 0;
}

void KOVAShader::DeleteGpuObject() {
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	if (device) {
		if (mVertexShader) device->PushDeleter(KOVAGfxDeleter::DELETE_SHADER, mVertexShader);
		if (mFragmentShader) device->PushDeleter(KOVAGfxDeleter::DELETE_SHADER, mFragmentShader);
		if (mProgram) device->PushDeleter(KOVAGfxDeleter::DELETE_PROGRAM, mProgram);
	}
	ForgetGpuObject();
}

void KOVAShader::ForgetGpuObject() {
	mVertexShader = 0;
	mFragmentShader = 0;
	mProgram = 0;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAShader : KOVANode, KOVAGfxResource
/// Area: Graphics
/// A GLSL program: vertex and fragment sources, the names of its vertex attributes and its uniforms. Uniform n (from 1) is also the shader's attribute n, so it can be set, eased or linked like any node attribute: float, integer and sampler uniforms read back their value with getAttr (a sampler its unit from 1; reading is the engine's addition, so that seekAttr can ease a uniform from where it is), and a number set to an integer or sampler uniform is rounded to the nearest integer; eased changes (moveAttr, seekAttr over a length, ease drivers) add fractions, which only float uniforms take. Colour and transform uniforms are linked to a colour or transform node, and the uniforms the device fills (pen colour, world, view and projection) cannot be set. docs/shaders.md gives the GLSL the engine expects: attribute names and indices, the vertex formats, precision, uniforms, and a working example (the sample samples/shader).
/// Made by: KOVAShader.new(), or KOVAShaderMgr.getShader(id) for a built-in one
/// Constant: UNIFORM_COLOR: a vec4 uniform taken from a linked colour
/// Constant: UNIFORM_FLOAT: a float uniform
/// Constant: UNIFORM_INT: an integer uniform
/// Constant: UNIFORM_PEN_COLOR: a vec4 uniform set to the colour being drawn with
/// Constant: UNIFORM_SAMPLER: a sampler uniform naming a texture unit (from 1)
/// Constant: UNIFORM_TRANSFORM: a mat4 uniform taken from a linked transform
/// Constant: UNIFORM_VIEW_PROJ: a mat4 uniform set to the view-projection matrix while drawing
/// Constant: UNIFORM_WORLD: a mat4 uniform set to the world matrix of what is drawn
/// Constant: UNIFORM_WORLD_VIEW_PROJ: a mat4 uniform set to world, view and projection together
/// Example:
///     local shader = KOVAShader.new()
///     shader:setVertexAttribute(1, "position")
///     shader:setVertexAttribute(2, "uv")
///     shader:setVertexAttribute(3, "color")
///     shader:reserveUniforms(1)
///     shader:declareUniformFloat(1, "time", 0)
///     shader:load(vertexSource, fragmentSource)
///     prop:setShader(shader)
void KOVAShader::FillClassTable(KOVALuaState& state) {
	KOVANode::FillClassTable(state);
	state.SetField(-1, "UNIFORM_COLOR", (uint32_t)KOVAShaderUniform::UNIFORM_COLOR);
	state.SetField(-1, "UNIFORM_FLOAT", (uint32_t)KOVAShaderUniform::UNIFORM_FLOAT);
	state.SetField(-1, "UNIFORM_INT", (uint32_t)KOVAShaderUniform::UNIFORM_INT);
	state.SetField(-1, "UNIFORM_PEN_COLOR", (uint32_t)KOVAShaderUniform::UNIFORM_PEN_COLOR);
	state.SetField(-1, "UNIFORM_SAMPLER", (uint32_t)KOVAShaderUniform::UNIFORM_SAMPLER);
	state.SetField(-1, "UNIFORM_TRANSFORM", (uint32_t)KOVAShaderUniform::UNIFORM_TRANSFORM);
	state.SetField(-1, "UNIFORM_VIEW_PROJ", (uint32_t)KOVAShaderUniform::UNIFORM_VIEW_PROJ);
	state.SetField(-1, "UNIFORM_WORLD", (uint32_t)KOVAShaderUniform::UNIFORM_WORLD);
	state.SetField(-1, "UNIFORM_WORLD_VIEW_PROJ", (uint32_t)KOVAShaderUniform::UNIFORM_WORLD_VIEW_PROJ);
}

void KOVAShader::FillMethodTable(KOVALuaState& state) {
	KOVANode::FillMethodTable(state);
	KOVAGfxResource::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"clearUniform", _clearUniform},
		{"declareUniform", _declareUniform},
		{"declareUniformFloat", _declareUniformFloat},
		{"declareUniformInt", _declareUniformInt},
		{"declareUniformSampler", _declareUniformSampler},
		{"getUniformSize", _getUniformSize},
		{"load", _load},
		{"reserveUniforms", _reserveUniforms},
		{"setVertexAttribute", _setVertexAttribute},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: shader:clearUniform(index: integer) -> nil
/// Clears uniform index (from 1): it is no longer set.
/// Param: index: the uniform's index, from 1
int KOVAShader::_clearUniform(lua_State* L) {
	KOVA_LUA_SETUP(KOVAShader, "UN")
	self->ClearUniform(state.GetUInt(2, 1) - 1);
	return 0;
}

/// Lua: shader:declareUniform(index: integer, name: string, [kind: integer = 0]) -> nil
/// Declares uniform index (from 1) as the GLSL uniform name of a kind (a UNIFORM_ constant).
/// Param: index: the uniform's index, from 1 to the count reserved
/// Param: name: the uniform's name in the GLSL sources
/// Param: kind: the uniform's kind, a UNIFORM_ constant; absent or 0 means none, so it is not set
int KOVAShader::_declareUniform(lua_State* L) {
	KOVA_LUA_SETUP(KOVAShader, "UNS")
	self->DeclareUniform(state.GetUInt(2, 1) - 1, state.GetString(3, ""), state.GetUInt(4, 0));
	return 0;
}

/// Lua: shader:declareUniformFloat(index: integer, name: string, value: number) -> nil
/// Declares uniform index (from 1) as a float uniform with a starting value.
/// Param: index: the uniform's index, from 1 to the count reserved
/// Param: name: the uniform's name in the GLSL sources
/// Param: value: the float the uniform starts with
int KOVAShader::_declareUniformFloat(lua_State* L) {
	KOVA_LUA_SETUP(KOVAShader, "UNSN")
	self->DeclareUniformFloat(state.GetUInt(2, 1) - 1, state.GetString(3, ""), state.GetFloat(4, 0.0f));
	return 0;
}

/// Lua: shader:declareUniformInt(index: integer, name: string, value: integer) -> nil
/// Declares uniform index (from 1) as an integer uniform with a starting value.
/// Param: index: the uniform's index, from 1 to the count reserved
/// Param: name: the uniform's name in the GLSL sources
/// Param: value: the integer the uniform starts with
int KOVAShader::_declareUniformInt(lua_State* L) {
	KOVA_LUA_SETUP(KOVAShader, "UNSN")
	self->DeclareUniformInt(state.GetUInt(2, 1) - 1, state.GetString(3, ""), state.GetInt(4, 0));
	return 0;
}

/// Lua: shader:declareUniformSampler(index: integer, name: string, unit: integer) -> nil
/// Declares uniform index (from 1) as a sampler reading texture unit unit (1 is the first unit).
/// Param: index: the uniform's index, from 1 to the count reserved
/// Param: name: the sampler's name in the GLSL sources
/// Param: unit: the texture unit it reads, from 1
int KOVAShader::_declareUniformSampler(lua_State* L) {
	KOVA_LUA_SETUP(KOVAShader, "UNSN")
	self->DeclareUniformSampler(state.GetUInt(2, 1) - 1, state.GetString(3, ""), state.GetInt(4, 1));
	return 0;
}

/// Lua: shader:getUniformSize() -> count: integer
/// Returns the number of uniform records reserved.
/// Return: count: the number of uniform records reserved
int KOVAShader::_getUniformSize(lua_State* L) {
	KOVA_LUA_SETUP(KOVAShader, "U")
	state.PushUInt(self->mUniforms.Size());
	return 1;
}

/// Lua: shader:load(vertexSource: string, fragmentSource: string) -> nil
/// Sets the GLSL sources; they are compiled and linked at the next use, and a compile or link error is logged with the driver's message. What uses a shader without a program (one that failed, or was never given sources) draws nothing.
/// Param: vertexSource: the vertex shader's GLSL source
/// Param: fragmentSource: the fragment shader's GLSL source
int KOVAShader::_load(lua_State* L) {
	KOVA_LUA_SETUP(KOVAShader, "USS")
	self->SetSources(state.GetString(2, nullptr), state.GetString(3, nullptr));
	return 0;
}

/// Lua: shader:reserveUniforms([count: integer = 0]) -> nil
/// Makes room for count uniforms, dropping those declared.
/// Param: count: the number of uniforms to make room for; absent means 0
int KOVAShader::_reserveUniforms(lua_State* L) {
	KOVA_LUA_SETUP(KOVAShader, "U")
	self->ReserveUniforms(state.GetUInt(2, 0));
	return 0;
}

/// Lua: shader:setVertexAttribute(index: integer, name: string) -> nil
/// Binds the GLSL attribute name to vertex attribute index (1 is the first, GL location 0), as the vertex format lays them out.
/// Param: index: the vertex attribute's index, from 1 (GL location 0)
/// Param: name: the attribute's name in the GLSL vertex source
int KOVAShader::_setVertexAttribute(lua_State* L) {
	KOVA_LUA_SETUP(KOVAShader, "UNS")
	self->SetVertexAttribute(state.GetUInt(2, 1) - 1, state.GetString(3, ""));
	return 0;
}
