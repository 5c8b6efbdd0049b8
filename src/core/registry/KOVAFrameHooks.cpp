// KOVAFrameHooks.cpp: per-context frame hooks and statistics queries.
#include <core/registry/KOVAFrameHooks.h>
#include <core/registry/KOVAGlobals.h>

namespace {
// Keeps the hooks of all phases in one list in order of adding, with queries and the buffer-size
// handler as single replaceable slots. Removal only blanks an entry; Run skips blanks and compacts
// the list at its end. This flag sits outside the tables, so contexts share it.
bool sFrameTiming = false;
}

uint32_t KOVAFrameHooks::Add(Phase phase, Hook hook, void* data) {
	if (!hook || phase >= PHASE_COUNT) return 0;
	uint32_t handle = mNextHandle++;
	// Skips 0 on wraparound, because Add returns 0 for a refused hook.
	if (mNextHandle == 0) mNextHandle = 1;
	mEntries.push_back({handle, phase, hook, data});
	return handle;
}

bool KOVAFrameHooks::Remove(uint32_t handle) {
	for (Entry& entry : mEntries) {
		if (entry.mHandle == handle && entry.mHook) {
			// Cleared rather than erased: Run may be walking the list right now.
			entry.mHook = nullptr;
			return true;
		}
	}
	return false;
}

void KOVAFrameHooks::Run(Phase phase) {
	// Index walk: a hook may add hooks (they run next time) or remove any hook.
	size_t count = mEntries.size();
	for (size_t i = 0; i < count && i < mEntries.size(); ++i) {
		// Copied because a hook that calls Add can reallocate the vector during its own call.
		Entry entry = mEntries[i];
		if (entry.mPhase == phase && entry.mHook) entry.mHook(entry.mData);
	}
	size_t live = 0;
	for (const Entry& entry : mEntries) {
		// Closes gaps without reordering: A, blank, C becomes A, C with live = 2. Blanks of other
		// phases go too.
		if (entry.mHook) mEntries[live++] = entry;
	}
	mEntries.resize(live);
}

size_t KOVAFrameHooks::Count(Phase phase) const {
	size_t n = 0;
	for (const Entry& entry : mEntries) {
		if (entry.mPhase == phase && entry.mHook) ++n;
	}
	return n;
}

void KOVAFrameHooks::SetQuery(Query query, QueryFunc func, void* data) {
	if (query >= QUERY_COUNT) return;
	mQueries[query].mFunc = func;
	mQueries[query].mData = data;
}

double KOVAFrameHooks::Ask(Query query, double fallback) const {
	// An unset query and an out-of-range one both give the fallback.
	if (query >= QUERY_COUNT || !mQueries[query].mFunc) return fallback;
	return mQueries[query].mFunc(mQueries[query].mData);
}

void KOVAFrameHooks::SetBufferSizeHandler(BufferSizeFunc func, void* data) {
	mBufferSizeFunc = func;
	mBufferSizeData = data;
}

void KOVAFrameHooks::SetBufferSize(uint32_t width, uint32_t height) {
	// Without a handler the request is dropped silently.
	if (mBufferSizeFunc) mBufferSizeFunc(mBufferSizeData, width, height);
}

KOVAFrameHooks* KOVAFrameHooks::Current() {
	KOVAGlobals* globals = KOVAContextTable::Current();
	return globals ? &globals->GetFrameHooks() : nullptr;
}

void KOVAFrameHooks::SetFrameTiming(bool enabled) {
	sFrameTiming = enabled;
}

bool KOVAFrameHooks::GetFrameTiming() {
	return sFrameTiming;
}
