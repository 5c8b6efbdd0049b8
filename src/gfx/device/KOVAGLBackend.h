// KOVAGLBackend.h: the GL call layer. Engine code makes every GL call through the installed
// backend (KOVAGLBackend::Get()), so tests can record calls and benchmarks can run without
// a GPU. The base class answers every call with nothing; backends override what they serve.
#pragma once
#include <gfx/device/KOVAGLCalls.h>

/// The answer of a call nobody serves: 0, null, or nothing.
template <typename RET>
inline RET KOVAGLNoAnswer() {
	return RET();
}

class KOVAGLBackend {
public:
	virtual ~KOVAGLBackend() = default;

#define KOVA_GL_DECLARE_DEFAULT(RET, NAME, PARAMS, ARGS) virtual RET NAME PARAMS { return KOVAGLNoAnswer<RET>(); }
	KOVA_GL_CALLS(KOVA_GL_DECLARE_DEFAULT)
#undef KOVA_GL_DECLARE_DEFAULT

	/// The backend every engine GL call goes to: the real GL ES 2 backend unless another
	/// one was installed. Process-wide, like the GL context it stands for.
	static KOVAGLBackend& Get() { return *sCurrent; }
	/// Installs a backend (not owned; it must outlive its installation); null restores
	/// the real one. Returns the backend that was installed before. Main thread only.
	static KOVAGLBackend* Install(KOVAGLBackend* backend);
	/// The real GL ES 2 backend (a process-wide instance).
	static KOVAGLBackend& GetRealBackend();

private:
	static KOVAGLBackend* sCurrent;
};
