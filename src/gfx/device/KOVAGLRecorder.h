// KOVAGLRecorder.h: a backend that notes every GL call (name and arguments as numbers)
// and passes it on to another backend. Installed for its lifetime, so a test or benchmark
// wraps the code it watches in one object.
#pragma once
#include <gfx/device/KOVAGLBackend.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// One recorded call. Integers, enums and floats are kept as numbers; a name array
/// (glDelete*) as its first name; a text argument in mText; any other pointer as its address.
struct KOVAGLCall {
	const char* mName = "";  ///< "glEnable", "glDrawArrays", ...
	std::vector<double> mArgs;
	std::string mText;

	double Arg(size_t i) const { return i < mArgs.size() ? mArgs[i] : 0.0; }
};

class KOVAGLRecorder : public KOVAGLBackend {
	KOVAGLBackend* mInner;
	KOVAGLBackend* mPrevious;
	std::vector<KOVAGLCall> mCalls;
	uint64_t mTotal = 0;
	bool mKeepCalls = true;

	const char* mPendingName = "";

	template <typename... ARGS>
	void RecordArgs(ARGS... args);

public:
	/// Called after each recorded call returned (when set).
	std::function<void(const KOVAGLCall&)> mOnCall;

	/// Records into inner (null: the real GL ES 2 backend) and installs itself.
	explicit KOVAGLRecorder(KOVAGLBackend* inner = nullptr);
	/// Puts back the backend that was installed before.
	~KOVAGLRecorder() override;
	KOVAGLRecorder(const KOVAGLRecorder&) = delete;
	KOVAGLRecorder& operator=(const KOVAGLRecorder&) = delete;

	/// Off: calls are only counted (for benchmarks), none is kept.
	void SetKeepCalls(bool keep) { mKeepCalls = keep; }
	void Clear();
	const std::vector<KOVAGLCall>& Calls() const { return mCalls; }
	/// Kept calls of that name ("glDrawArrays").
	size_t Count(const char* name) const;
	/// Kept calls of that name whose first argument is arg0 (glEnable of GL_BLEND, say).
	size_t Count(const char* name, double arg0) const;
	/// Kept calls of that name, in order.
	std::vector<KOVAGLCall> Find(const char* name) const;
	/// Every call since construction or the last Clear, kept or not.
	uint64_t Total() const { return mTotal; }

#define KOVA_GL_DECLARE_OVERRIDE(RET, NAME, PARAMS, ARGS) RET NAME PARAMS override;
	KOVA_GL_CALLS(KOVA_GL_DECLARE_OVERRIDE)
#undef KOVA_GL_DECLARE_OVERRIDE
};
