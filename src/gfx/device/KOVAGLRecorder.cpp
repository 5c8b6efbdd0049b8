// KOVAGLRecorder.cpp: recording each call, then forwarding it.
#include <gfx/device/KOVAGLRecorder.h>
#include <cstring>
#include <type_traits>

namespace {

// Adds exactly one number per argument, whatever its type, so Arg(i) lines up with the GL
// parameter i.
template <typename T>
void AddArg(KOVAGLCall& call, T value) {
	if constexpr (std::is_same_v<T, const GLchar*>) {
		call.mText = value ? value : "";
		// Holds the text's place: glBindAttribLocation(5, 2, "pos") gives 5, 2, 0.
		call.mArgs.push_back(0.0);
	} else if constexpr (std::is_same_v<T, const GLuint*>) {
		// glDeleteTextures(2, {7, 9}) is kept as 2, 7.
		call.mArgs.push_back(value ? (double)*value : 0.0);
	} else if constexpr (std::is_pointer_v<T>) {
		call.mArgs.push_back((double)(uintptr_t)value);
	} else {
		call.mArgs.push_back((double)value);
	}
}

} // namespace

KOVAGLRecorder::KOVAGLRecorder(KOVAGLBackend* inner)
	: mInner(inner ? inner : &KOVAGLBackend::GetRealBackend()) {
	// The backend to restore may differ from mInner, which only receives the forwarded calls.
	// Nested recorders must end in reverse order.
	mPrevious = KOVAGLBackend::Install(this);
}

KOVAGLRecorder::~KOVAGLRecorder() { KOVAGLBackend::Install(mPrevious); }

void KOVAGLRecorder::Clear() {
	mCalls.clear();
	mTotal = 0;
}

size_t KOVAGLRecorder::Count(const char* name) const {
	size_t n = 0;
	for (const KOVAGLCall& call : mCalls) n += strcmp(call.mName, name) == 0;
	return n;
}

size_t KOVAGLRecorder::Count(const char* name, double arg0) const {
	size_t n = 0;
	// Arg(0) is 0 for a call without arguments, so an arg0 of 0 matches those too.
	for (const KOVAGLCall& call : mCalls) n += strcmp(call.mName, name) == 0 && call.Arg(0) == arg0;
	return n;
}

std::vector<KOVAGLCall> KOVAGLRecorder::Find(const char* name) const {
	std::vector<KOVAGLCall> found;
	for (const KOVAGLCall& call : mCalls) {
		if (strcmp(call.mName, name) == 0) found.push_back(call);
	}
	return found;
}

template <typename... ARGS>
void KOVAGLRecorder::RecordArgs(ARGS... args) {
	++mTotal;
	// Counted before this return, so Total includes calls that are not kept.
	if (!mKeepCalls) return;
	KOVAGLCall call;
	call.mName = mPendingName;
	(AddArg(call, args), ...);
	mCalls.push_back(std::move(call));
}

namespace {

/// Shows the call kept last to the observer once the forwarded call has returned, so an
/// observer of glDrawArrays sees the state the draw used and one of glGen* the new names.
struct CallNotifier {
	KOVAGLRecorder& mRecorder;
	size_t mBefore;
	~CallNotifier() {
		// The size check stops an older call from being shown again when keeping is off.
		if (mRecorder.mOnCall && mRecorder.Calls().size() > mBefore) mRecorder.mOnCall(mRecorder.Calls().back());
	}
};

} // namespace

// ARGS brings its own parentheses, so RecordArgs ARGS is a complete call. The name is a string
// literal, so the pointer stays valid in copied records.
#define KOVA_GL_DEFINE_RECORDED(RET, NAME, PARAMS, ARGS)   \
	RET KOVAGLRecorder::NAME PARAMS {                      \
		CallNotifier notifier{*this, mCalls.size()};         \
		mPendingName = "gl" #NAME;                           \
		RecordArgs ARGS;                                     \
		return mInner->NAME ARGS;                            \
	}
KOVA_GL_CALLS(KOVA_GL_DEFINE_RECORDED)
#undef KOVA_GL_DEFINE_RECORDED
