// KOVAObjectBase.h: root of every reference-counted engine object, its canary and weak pointers.
#pragma once
#include <core/registry/RTTIRecord.h>
#include <cstddef>
#include <cstdint>

class KOVAObjectBase;

/// Shared between an object and its weak pointers; outlives the object while weak
/// references remain, so they can tell that the object is gone. Every weak Get and every
/// AddRef/DropRef reads it; it lives in a KOVACanaryPool slot, so the canaries of objects
/// made one after another share cache lines.
class KOVACanary {
public:
	static void* operator new(size_t size);
	static void operator delete(void* slot);

	uint32_t mTotal = 0;    ///< every reference, strong or weak
	uint32_t mStrong = 0;   ///< strong references only
	KOVAObjectBase* mOwner; ///< null once the object has been destroyed

	explicit KOVACanary(KOVAObjectBase* owner) : mOwner(owner) {}
	inline void AddRef(bool strong);
	/// May destroy the owner (strong drop to 0). A canary whose total drops to 0 is freed
	/// once it has no owner; while the owner lives it stays for the owner's next retain (an
	/// object retained and released every frame would otherwise allocate every frame).
	inline void DropRef(bool strong);
	bool HasOwner() const { return mOwner != nullptr; }

private:
	/// The rare paths of DropRef: the strong count reached 0, or the total did.
	void AfterStrongZero();
	void AfterTotalZero();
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

	void AddRef() { GetOrCreateCanary()->AddRef(true); }
	void DropRef() {
		if (mCanary) mCanary->DropRef(true);
	}
	uint32_t StrongCount() const { return mCanary ? mCanary->mStrong : 0; }
	KOVACanary* GetOrCreateCanary() { return mCanary ? mCanary : CreateCanary(); }
	KOVACanary* CreateCanary();
	KOVACanary* GetCanary() const { return mCanary; }
};

void KOVACanary::AddRef(bool strong) {
	++mTotal;
	if (strong) {
		++mStrong;
		if (mOwner) mOwner->AfterAddRef(mStrong);
	}
}

void KOVACanary::DropRef(bool strong) {
	if (strong) {
		// A strong drop with no strong reference left would free the owner twice.
		if (mStrong == 0) return;
		if (--mStrong == 0) {
			AfterStrongZero();
		} else if (mOwner) {
			mOwner->AfterDropRef(mStrong);
		}
	}
	if (mTotal > 0 && --mTotal == 0) AfterTotalZero();
}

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
	/// The target's canary (null when empty); the target's own while Get gives it.
	KOVACanary* GetCanary() const { return mCanary; }
	operator TYPE*() { return Get(); }
	TYPE* operator->() { return Get(); }
};
