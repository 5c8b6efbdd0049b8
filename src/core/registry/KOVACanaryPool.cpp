// KOVACanaryPool.cpp: the canaries' slot pool.
#include <core/registry/KOVACanaryPool.h>
#include <core/registry/KOVASlotPool.h>

// Forwards each call to one file-local pool, so all contexts draw on the same slots and both
// counts cover the whole process rather than one context.
static_assert(KOVACanaryPool::SLOT_BYTES >= sizeof(void*), "a slot holds its free-list link");

namespace {

KOVASlotPool gCanaries(KOVACanaryPool::SLOT_BYTES, KOVACanaryPool::BLOCK_BYTES);

} // namespace

void* KOVACanaryPool::Alloc() {
	return gCanaries.Alloc();
}

void KOVACanaryPool::Free(void* slot) {
	gCanaries.Free(slot);
}

uint32_t KOVACanaryPool::CountBlocks() {
	return gCanaries.CountBlocks();
}

uint32_t KOVACanaryPool::CountLive() {
	return gCanaries.CountLive();
}
