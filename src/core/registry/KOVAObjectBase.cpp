// KOVAObjectBase.cpp: strong counts live in the canary so weak pointers can outlive objects.
#include <core/registry/KOVAObjectBase.h>
#include <core/registry/KOVACanaryPool.h>
#include <new>

static_assert(sizeof(KOVACanary) <= KOVACanaryPool::SLOT_BYTES, "a canary fits a pool slot");

void* KOVACanary::operator new(size_t) {
	void* slot = KOVACanaryPool::Alloc();
	if (!slot) throw std::bad_alloc();
	return slot;
}

void KOVACanary::operator delete(void* slot) {
	KOVACanaryPool::Free(slot);
}

void KOVACanary::AfterStrongZero() {
	if (mOwner) mOwner->AfterDropRef(0);
}

void KOVACanary::AfterTotalZero() {
	// The owner keeps an unreferenced canary; its destructor frees it.
	if (!mOwner) delete this;
}

KOVAObjectBase::~KOVAObjectBase() {
	if (!mCanary) return;
	// Inside the final DropRef the total still counts the reference being dropped: the
	// canary is freed there, once its owner is gone.
	if (mCanary->mTotal == 0) {
		delete mCanary;
	} else {
		mCanary->mOwner = nullptr;
	}
}

void KOVAObjectBase::AfterDropRef(uint32_t strongCount) {
	if (strongCount == 0) delete this;
}

void KOVAObjectBase::AfterAddRef(uint32_t) {}

KOVACanary* KOVAObjectBase::CreateCanary() {
	mCanary = new KOVACanary(this);
	return mCanary;
}
