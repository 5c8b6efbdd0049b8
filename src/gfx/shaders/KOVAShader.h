// KOVAShader.h: a GLSL program as a GPU resource and a node whose attributes are its
// uniforms (scripts drive uniform values with actions, curves and links). Holds its two
// source texts, the attribute locations to bind at link time and its uniform records; it
// compiles and links at its first bind. The device pushes the pen colour and the world,
// view and projection matrices into the bound shader's engine uniforms.
#pragma once
#include <gfx/resources/KOVAGfxResource.h>
#include <gfx/shaders/KOVAShaderUniform.h>
#include <sim/nodes/KOVANode.h>
#include <GLES2/gl2.h>
#include <map>

class KOVAShader : public KOVAGfxResource, public virtual KOVANode {
public:
	/// More uniform records than any GL ES 2 program can use are refused.
	static constexpr uint32_t MAX_UNIFORMS = 1024;

private:
	STLString mVertexShaderSource;
	STLString mFragmentShaderSource;
	GLuint mProgram = 0;
	GLuint mVertexShader = 0;
	GLuint mFragmentShader = 0;
	std::map<uint32_t, STLString> mAttributeMap;
	USLeanArray<KOVAShaderUniform> mUniforms;
	/// How many of mUniforms take a matrix product (UpdateMatrices' kinds); kept by every
	/// change to their kinds.
	uint32_t mMatrixUniforms = 0;
	/// The vertex program writes its position attribute to gl_Position and reads it for
	/// nothing else (the built-in sprite, glyph and line programs): the device may scale
	/// clip coordinates for its guard band. Cleared by every new source text.
	bool mPassesPositionThrough = false;
	/// The fragment's alpha is the bound texture's times the vertex colour's, or the
	/// texture's alone (the built-in sprite and glyph programs): an opaque texture under
	/// vertex colours of alpha 1 gives alpha 1 exactly. Cleared by every new source text and
	/// by uniforms of its own.
	bool mKeepsOpaque = false;

	/// The kinds UpdateMatrices fills.
	static bool IsMatrixKind(uint32_t type) {
		return type >= KOVAShaderUniform::UNIFORM_VIEW_PROJ && type <= KOVAShaderUniform::UNIFORM_WORLD_VIEW_PROJ;
	}
	void CountMatrixUniforms();

	/// Logs a compile or link log as message 18 unless it is empty or says "No errors.".
	static void LogInfo(const char* log);

	static int _clearUniform(lua_State* L);
	static int _declareUniform(lua_State* L);
	static int _declareUniformFloat(lua_State* L);
	static int _declareUniformInt(lua_State* L);
	static int _declareUniformSampler(lua_State* L);
	static int _getUniformSize(lua_State* L);
	static int _load(lua_State* L);
	static int _reserveUniforms(lua_State* L);
	static int _setVertexAttribute(lua_State* L);

protected:
	bool CanReload() override { return true; }
	/// glUseProgram, then each dirty uniform in order.
	void UseOnDevice() override;
	/// Empties both sources, the attribute map and the uniforms.
	void DropData() override;
	/// Compiles both stages and links them (see the .cpp).
	void CreateGpuObject() override;
	/// Queues the stages (kind shader) and the program (kind program) for deletion.
	void DeleteGpuObject() override;
	void ForgetGpuObject() override;
	/// Nothing: the sources stay in the object.
	void LoadData() override {}
	bool HasGpuObject() override { return mProgram != 0; }

public:
	KOVA_DECL_LUA_FACTORY(KOVAShader)

	KOVAShader();
	/// Destroys the program (queued for deletion while a device exists).
	~KOVAShader() override;

	/// Node, resource and shader methods; the UNIFORM_ constants.
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// The device's SetShader with this shader. Final: props skip it for the bound, clean shader.
	bool ApplyToDevice() final;
	/// Uniform n (attribute index n, the class part of the id ignored) takes the record's
	/// value by the uniform's kind; float, integer and sampler uniforms also read back, as
	/// a float.
	bool AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) override;

	/// Both texts are needed (either missing: nothing); the program is rebuilt at the next bind.
	void SetSources(const char* vertexSource, const char* fragmentSource);
	/// Says the vertex text just set passes its position through (see mPassesPositionThrough).
	void MarkPositionPassedThrough() { mPassesPositionThrough = true; }
	bool PassesPositionThrough() const { return mPassesPositionThrough; }
	/// Says the texts just set take the fragment's alpha as mKeepsOpaque says.
	void MarkKeepsOpaque() { mKeepsOpaque = true; }
	bool KeepsOpaque() const { return mKeepsOpaque; }
	/// The attribute named name is bound to GL location at link time.
	void SetVertexAttribute(uint32_t location, const char* name);
	/// count empty uniform records (the old ones are freed).
	void ReserveUniforms(uint32_t count);
	/// Clears record index and gives it a name and a kind (values as the kind starts); dirty.
	void DeclareUniform(uint32_t index, const char* name, uint32_t type);
	void DeclareUniformFloat(uint32_t index, const char* name, float value);
	void DeclareUniformInt(uint32_t index, const char* name, int32_t value);
	/// unit is 1-based (1 is GL texture unit 0).
	void DeclareUniformSampler(uint32_t index, const char* name, int32_t unit);
	void ClearUniform(uint32_t index);
	uint32_t GetUniformCount() const { return mUniforms.Size(); }
	const KOVAShaderUniform* GetUniform(uint32_t index) const { return index < mUniforms.Size() ? &mUniforms[index] : nullptr; }
	bool HasDirtyUniforms() const {
		// Inline: the device asks for every prop drawn with an already bound shader.
		for (uint32_t i = 0; i < mUniforms.Size(); ++i) {
			if (mUniforms.Data()[i].mIsDirty) return true;
		}
		return false;
	}
	/// Every pen-colour uniform takes the colour. True when one changed; it is uploaded by
	/// ApplyUniforms, which the device calls once it has drawn what was batched before.
	bool UpdatePenColor(const USColorVec& color);
	/// Whether UpdatePenColor has a uniform to fill.
	bool TakesPenColor() const {
		for (uint32_t i = 0; i < mUniforms.Size(); ++i) {
			if (mUniforms.Data()[i].mType == KOVAShaderUniform::UNIFORM_PEN_COLOR) return true;
		}
		return false;
	}
	/// The world, view-projection and world-view-projection uniforms take their products,
	/// transposed. True when one changed (uploaded by ApplyUniforms, as above).
	bool UpdateMatrices(const USMetaMatrix4x4<float>& world, const USMetaMatrix4x4<float>& view,
	                    const USMetaMatrix4x4<float>& proj);
	/// Whether UpdateMatrices has a uniform to fill. Inline: the device asks at every new
	/// world matrix.
	bool HasMatrixUniforms() const { return mMatrixUniforms != 0; }
	/// Uploads every changed uniform (bound shader only).
	void ApplyUniforms();
	GLuint GetProgram() const { return mProgram; }
	const STLString& GetVertexSource() const { return mVertexShaderSource; }

	/// Compiles one stage with the precision defines before the text (after its #version
	/// line when it starts with one); the GL shader name, or 0 (the log went to message 18).
	static GLuint CompileShader(GLenum type, const char* source);
};
