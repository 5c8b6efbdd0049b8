// KOVAGLNullBackend.h: a backend without a GPU for benchmarks and recorded tests. It draws
// nothing, hands out increasing object names, reports every compile, link and frame buffer
// as good, and answers the context queries with values a test can set.
#pragma once
#include <gfx/device/KOVAGLBackend.h>
#include <string>

class KOVAGLNullBackend : public KOVAGLBackend {
	std::string mVersion = "OpenGL ES 2.0 kova-null";
	bool mNullVersion = false;
	GLint mMaxTextureUnits = 8;
	GLint mMaxTextureSize = 4096;
	GLuint mNextName = 1;

	void GenNames(GLsizei n, GLuint* names);

public:
	/// The GL_VERSION text; null makes GetString(GL_VERSION) answer null.
	void SetVersion(const char* version);
	void SetMaxTextureUnits(GLint units) { mMaxTextureUnits = units; }
	void SetMaxTextureSize(GLint size) { mMaxTextureSize = size; }

	GLenum CheckFramebufferStatus(GLenum target) override;
	GLuint CreateProgram() override;
	GLuint CreateShader(GLenum type) override;
	void GenBuffers(GLsizei n, GLuint* buffers) override { GenNames(n, buffers); }
	void GenFramebuffers(GLsizei n, GLuint* framebuffers) override { GenNames(n, framebuffers); }
	void GenRenderbuffers(GLsizei n, GLuint* renderbuffers) override { GenNames(n, renderbuffers); }
	void GenTextures(GLsizei n, GLuint* textures) override { GenNames(n, textures); }
	void GetIntegerv(GLenum pname, GLint* data) override;
	void GetProgramiv(GLuint program, GLenum pname, GLint* params) override;
	void GetShaderiv(GLuint shader, GLenum pname, GLint* params) override;
	const GLubyte* GetString(GLenum name) override;
	GLint GetUniformLocation(GLuint program, const GLchar* name) override;
};
