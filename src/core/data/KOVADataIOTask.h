// KOVADataIOTask.h: the background load or save of one data buffer. Made by the buffer's
// "loadAsync" and "saveAsync", run on a task thread, delivered on the main thread, where it
// calls the script's callback with the buffer and whether the work succeeded.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/tasks/KOVATask.h>
#include <core/strings/STLString.h>
#include <cstdint>

class KOVADataBuffer;

class KOVADataIOTask : public KOVATask {
public:
	enum : int32_t {
		ACTION_NONE = 0,
		ACTION_LOAD = 1,
		ACTION_SAVE = 2,
	};

private:
	STLString mFileName;               ///< absolute: made so on the main thread before the task starts
	KOVADataBuffer* mBuffer = nullptr; ///< held (RetainHeldObject) for the task's whole life
	KOVALuaLocal mCallback;            ///< the Lua function called on delivery; may be empty
	int32_t mAction = ACTION_NONE;
	bool mInflate = false;
	bool mInflateOnWorker = false;
	int mWindowBits = -15;
	/// The outcome: written by Run on the worker, read on the main thread after the
	/// subscriber's lock has handed the task over.
	bool mSucceeded = false;

	/// Whether a worker waiting for a buffer pinned on another thread should keep waiting:
	/// not once its task thread is being stopped (the context is going away).
	bool KeepWaiting();

public:
	KOVA_DECL_LUA_FACTORY(KOVADataIOTask)

	KOVADataIOTask();
	/// Releases the held buffer and the callback.
	~KOVADataIOTask() override;

	/// Stores the file name and the action; holds the buffer (releasing a different one).
	void SetRequest(const char* fileName, KOVADataBuffer* buffer, int32_t action);
	/// The Lua value at idx becomes the callback (kept in this object's private table).
	void SetCallback(KOVALuaState& state, int idx);
	void SetInflate(bool inflate, bool inflateOnWorker, int windowBits);

	/// Worker thread: save, or load and (when asked) inflate there. A load that fails leaves
	/// the buffer as it was and skips the inflate.
	void Run() override;
	/// Main thread: inflate now when that was left for delivery, then call the callback
	/// with (buffer, succeeded).
	void Deliver() override;

	bool Succeeded() const { return mSucceeded; }
	const STLString& GetFileName() const { return mFileName; }
	KOVADataBuffer* GetBuffer() const { return mBuffer; }
};
