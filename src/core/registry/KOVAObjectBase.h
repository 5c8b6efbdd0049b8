// KOVAObjectBase.h: root of every reference-counted engine object, its canary and weak pointers.
#pragma once
#include <core/registry/RTTIRecord.h>
#include <cstdint>

class KOVAObjectBase;

/// Shared between an object and its weak pointers; outlives the object while weak
/// references remain, so they can tell that the object is gone. Made at the first
/// reference, it stays with its object until the object is destroyed.
class KOVACanary {
public:
	uint32_t mTotal = 0;    ///< every reference, strong or weak
	uint32_t mStrong = 0;   ///< strong references only
	KOVAObjectBase* mOwner; ///< null once the object has been destroyed

	explicit KOVACanary(KOVAObjectBase* owner) : mOwner(owner) {}
	void AddRef(bool strong);
	/// May destroy the owner (strong drop to 0) and free this canary (total drop to 0
	/// with the owner gone).
	void DropRef(bool strong);
	bool HasOwner() const { return mOwner != nullptr; }
};

class KOVAObjectBase : public RTTIBase {
	friend class KOVACanary;
	KOVACanary* mCanary = nullptr;

protected:
	/// Runs after a strong reference was dropped; the base destroys the object at 0.
	virtual void AfterDropRef(uint32_t strongCount);
	/// Runs after a strong reference was added; nothing in the base.
	virtual void AfterAddRef(uint32_t strongCount);

public:
	KOVAObjectBase() = default;
	KOVAObjectBase(const KOVAObjectBase&) = delete;
	KOVAObjectBase& operator=(const KOVAObjectBase&) = delete;
	~KOVAObjectBase() override;

	void AddRef();
	void DropRef();
	uint32_t StrongCount() const;
	KOVACanary* GetOrCreateCanary();
	KOVACanary* GetCanary() const { return mCanary; }
};

/// A weak reference: reads as null once the target is destroyed.
template <typename TYPE>
class KOVAWeakPtr {
	TYPE* mObject = nullptr;
	KOVACanary* mCanary = nullptr;

	void Release() {
		KOVACanary* canary = mCanary;
		mObject = nullptr;
		mCanary = nullptr;
		if (canary) canary->DropRef(false);
	}

public:
	KOVAWeakPtr() = default;
	KOVAWeakPtr(TYPE* object) { Set(object); }
	KOVAWeakPtr(const KOVAWeakPtr& other) { Set(other.Get()); }
	KOVAWeakPtr& operator=(const KOVAWeakPtr& other) { Set(other.Get()); return *this; }
	KOVAWeakPtr& operator=(TYPE* object) { Set(object); return *this; }
	~KOVAWeakPtr() { Release(); }

	void Set(TYPE* object) {
		if (object == mObject && (!mCanary || mCanary->HasOwner())) return;
		Release();
		if (object) {
			mObject = object;
			mCanary = static_cast<KOVAObjectBase*>(object)->GetOrCreateCanary();
			mCanary->AddRef(false);
		}
	}

	TYPE* Get() {
		if (mCanary && !mCanary->HasOwner()) Release();
		return mObject;
	}
	TYPE* Get() const {
		return (mCanary && !mCanary->HasOwner()) ? nullptr : mObject;
	}
	operator TYPE*() { return Get(); }
	TYPE* operator->() { return Get(); }
};
