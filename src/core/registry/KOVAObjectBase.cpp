// KOVAObjectBase.cpp: strong counts live in the canary so weak pointers can outlive objects.
#include <core/registry/KOVAObjectBase.h>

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
		--mStrong;
		if (mOwner) mOwner->AfterDropRef(mStrong);
	}
	if (mTotal > 0) {
		--mTotal;
		// A living owner keeps its canary for its next reference (objects held only for
		// the length of a call, like each frame's renderables, would otherwise allocate
		// one per call); the owner's destruction frees it.
		if (mTotal == 0 && !mOwner) delete this;
	}
}

KOVAObjectBase::~KOVAObjectBase() {
	if (!mCanary) return;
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

void KOVAObjectBase::AddRef() {
	GetOrCreateCanary()->AddRef(true);
}

void KOVAObjectBase::DropRef() {
	if (mCanary) mCanary->DropRef(true);
}

uint32_t KOVAObjectBase::StrongCount() const {
	return mCanary ? mCanary->mStrong : 0;
}

KOVACanary* KOVAObjectBase::GetOrCreateCanary() {
	if (!mCanary) mCanary = new KOVACanary(this);
	return mCanary;
}
