// KOVAGLNullBackend.cpp: the answers of the GPU-less backend.
#include <gfx/device/KOVAGLNullBackend.h>

// Answers GL calls with fixed or settable values instead of a GPU. Textures, buffers, shaders and
// programs draw their names from one counter that starts at 1, since 0 means no object in GL:
// GenTextures for two names gives 1 and 2, then CreateProgram gives 3.
void KOVAGLNullBackend::GenNames(GLsizei n, GLuint* names) {
	if (!names) return;
	for (GLsizei i = 0; i < n; ++i) names[i] = mNextName++;
}

void KOVAGLNullBackend::SetVersion(const char* version) {
	// Keeps null apart from an empty text, which std::string alone could not.
	mNullVersion = version == nullptr;
	mVersion = version ? version : "";
}

GLenum KOVAGLNullBackend::CheckFramebufferStatus(GLenum) { return GL_FRAMEBUFFER_COMPLETE; }

GLuint KOVAGLNullBackend::CreateProgram() { return mNextName++; }

GLuint KOVAGLNullBackend::CreateShader(GLenum) { return mNextName++; }

void KOVAGLNullBackend::GetIntegerv(GLenum pname, GLint* data) {
	if (!data) return;
	switch (pname) {
		case GL_MAX_TEXTURE_IMAGE_UNITS: *data = mMaxTextureUnits; break;
		case GL_MAX_TEXTURE_SIZE: *data = mMaxTextureSize; break;
		default: *data = 0; break;
	}
}

void KOVAGLNullBackend::GetProgramiv(GLuint, GLenum pname, GLint* params) {
	if (params) *params = pname == GL_LINK_STATUS ? GL_TRUE : 0;
}

void KOVAGLNullBackend::GetShaderiv(GLuint, GLenum pname, GLint* params) {
	if (params) *params = pname == GL_COMPILE_STATUS ? GL_TRUE : 0;
}

const GLubyte* KOVAGLNullBackend::GetString(GLenum name) {
	// Points into mVersion, so the answer lasts only until the next SetVersion.
	if (name == GL_VERSION) return mNullVersion ? nullptr : (const GLubyte*)mVersion.c_str();
	return (const GLubyte*)"kova-null";
}

GLint KOVAGLNullBackend::GetUniformLocation(GLuint, const GLchar*) { return 0; }
