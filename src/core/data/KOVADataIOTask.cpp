// KOVADataIOTask.cpp: the data buffer's background load and save.
#include <core/data/KOVADataIOTask.h>
#include <core/data/KOVADataBuffer.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/tasks/KOVATaskThread.h>

/// Lua class: KOVADataIOTask : KOVATask
/// Area: Core
/// A data buffer's background load or save, returned by loadAsync and saveAsync; it has no
/// methods, and its callback gets the buffer on the main thread when the work is done.
/// Made by: buffer:loadAsync(path, thread, callback), buffer:saveAsync(path, thread, callback) (new() only logs the no-new message)
KOVADataIOTask::KOVADataIOTask() {
	RTTI_BEGIN(KOVADataIOTask)
		RTTI_EXTEND(KOVATask)
	RTTI_END
}

KOVADataIOTask::~KOVADataIOTask() {
	EraseLocal(mCallback);
	KOVADataBuffer* buffer = mBuffer;
	mBuffer = nullptr;
	ReleaseHeldObject(buffer);
}

void KOVADataIOTask::SetRequest(const char* fileName, KOVADataBuffer* buffer, int32_t action) {
	mFileName = fileName ? fileName : "";
	if (buffer != mBuffer) {
		RetainHeldObject(buffer);
		KOVADataBuffer* old = mBuffer;
		mBuffer = buffer;
		ReleaseHeldObject(old);
	}
	mAction = action;
}

void KOVADataIOTask::SetCallback(KOVALuaState& state, int idx) {
	SetLocalValue(state, idx, mCallback);
}

void KOVADataIOTask::SetInflate(bool inflate, bool inflateOnWorker, int windowBits) {
	mInflate = inflate;
	mInflateOnWorker = inflateOnWorker;
	mWindowBits = windowBits;
}

bool KOVADataIOTask::KeepWaiting() {
	KOVATaskQueue* queue = GetQueue();
	KOVATaskThread* thread = queue ? queue->AsType<KOVATaskThread>() : nullptr;
	return !thread || thread->IsWorkerRunning();
}

void KOVADataIOTask::Run() {
	if (!mBuffer) return;
	KOVADataBuffer::KeepWaitingFunc keepWaiting = [this] { return KeepWaiting(); };
	switch (mAction) {
		case ACTION_SAVE:
			mSucceeded = mBuffer->SaveFile(mFileName.c_str(), &keepWaiting);
			break;
		case ACTION_LOAD:
			mSucceeded = mBuffer->LoadFile(mFileName.c_str(), &keepWaiting);
			if (mSucceeded && mInflate && mInflateOnWorker) {
				mSucceeded = mBuffer->InflateBytes(mWindowBits, &keepWaiting);
			}
			break;
		default:
			break;
	}
}

void KOVADataIOTask::Deliver() {
	if (mAction == ACTION_LOAD && mSucceeded && mInflate && !mInflateOnWorker && mBuffer) {
		mSucceeded = mBuffer->InflateBytes(mWindowBits);
	}
	if (mCallback.IsEmpty()) return;
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->IsOpen()) return;
	KOVALuaStateGuard state = runtime->AcquireState();
	// No callback given (nil): nothing to call. Other non-functions fail in the call and are reported.
	if (!PushLocalValue(state, mCallback) || lua_isnil(state, -1)) return;
	state.PushObject(mBuffer);
	state.PushBool(mSucceeded);
	state.ProtectedCall(2, 0);
}
