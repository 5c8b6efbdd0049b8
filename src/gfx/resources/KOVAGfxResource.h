// KOVAGfxResource.h: a GPU object kept as processor-side data plus a GL object made lazily
// on the first bind (main thread, context present). The device renews every resource after
// a context loss; GL names are queued on the device for deletion, never deleted directly.
#pragma once
#include <gfx/resources/KOVAGfxState.h>
#include <core/containers/USLeanList.h>
#include <cstdint>

class KOVAGfxResource : public KOVAGfxState {
	friend class KOVAGfxDevice;

public:
	enum : uint32_t {
		STATE_READY = 0,    ///< the GL object exists
		STATE_FAILED = 1,   ///< making the GL object failed; stays so until destroyed
		STATE_PENDING = 2,  ///< data is loaded; the GL object is made at the next bind
		STATE_EMPTY = 3,    ///< no data
	};

private:
	uint32_t mState = STATE_EMPTY;
	static inline uint64_t sStateChanges = 0;
	uint32_t mLastRenderCount = 0;  ///< the render manager's counter at the last bind
	USLeanLink<KOVAGfxResource*> mLink;  ///< in the device's resource list

	static int _getAge(lua_State* L);
	static int _softRelease(lua_State* L);

protected:
	/// Whether the data can be loaded again after it was dropped.
	virtual bool CanReload() = 0;
	/// Makes the GL object current (bind a texture, use a program).
	virtual void UseOnDevice() = 0;
	/// Discards the processor-side data.
	virtual void DropData() = 0;
	/// Makes the GL object from the data.
	virtual void CreateGpuObject() = 0;
	/// Queues the GL names on the device for deletion and forgets them.
	virtual void DeleteGpuObject() = 0;
	/// Forgets the GL names without deleting them (their context is gone).
	virtual void ForgetGpuObject() = 0;
	/// (Re)loads the processor-side data.
	virtual void LoadData() = 0;
	/// Whether the GL object exists.
	virtual bool HasGpuObject() = 0;

	/// The data changed in place: a READY resource goes back to PENDING keeping its GL object,
	/// so that the next bind's CreateGpuObject updates that object; a FAILED one starts over
	/// (its GL object deleted) and reloads; the others reload.
	void RequestUpdate();

public:
	/// Links itself at the end of the current context's device resource list.
	KOVAGfxResource();
	/// Leaves the device's resource list and the device's bound-object records. Each
	/// subclass destroys its GL object first (Destroy), since the virtual operations are
	/// gone by the time this runs.
	~KOVAGfxResource() override;

	/// Adds "getAge" and "softRelease".
	void FillMethodTable(KOVALuaState& state) override;

	uint32_t GetState() const { return mState; }
	bool IsReady() const { return mState == STATE_READY; }
	/// Counts every change of any resource's state in the process (memos of bound state
	/// compare it).
	static uint64_t StateChanges() { return sStateChanges; }
	bool IsPending() const { return mState == STATE_PENDING; }
	uint32_t GetLastRenderCount() const { return mLastRenderCount; }
	/// The render counter minus the counter at the last bind.
	uint32_t GetAge() const;

	/// PENDING: makes the GL object now. True when the resource is then READY.
	bool Affirm();
	/// Makes the GL object when needed and current; false without a context (message 16),
	/// or when the resource is not ready.
	bool Bind();
	/// New data was given (or the context is new): drops a ready GL object (queued for
	/// deletion), loads the data and waits for the next bind. A FAILED resource stays so.
	void Reload();
	/// The context was lost: forgets the GL object without deleting it; EMPTY.
	void Invalidate();
	/// Queues the GL object for deletion (while a device exists), forgets it, drops the data.
	void Destroy();
	/// Gives back the GL object of a reloadable ready resource not bound in the last age
	/// renders; it is made again at its next bind. True when released.
	bool SoftRelease(uint32_t age);
};
