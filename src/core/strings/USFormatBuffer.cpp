// USFormatBuffer.cpp: bounded growth around vsnprintf.
#include <core/strings/USFormatBuffer.h>
#include <core/files/heap.h>
#include <cstdint>
#include <cstdio>

// Text is formatted into the inline array first and moves to a heap block only when it does not
// fit; the next Format or the destructor frees that block.
USFormatBuffer::~USFormatBuffer() {
	if (mHeap) heap_free(mHeap);
}

int USFormatBuffer::Format(const char* format, va_list args) {
	constexpr int kMaxTries = 8;
	size_t size = mHeap ? 0 : sizeof(mStack);
	if (mHeap) {
		heap_free(mHeap);
		mHeap = nullptr;
		mText = mStack;
		size = sizeof(mStack);
	}
	for (int tries = 0;; ++tries) {
		va_list copy;
		va_copy(copy, args);
		int r = vsnprintf(mText, size, format, copy);
		va_end(copy);
		if (r >= 0 && (size_t)r < size) return r;
		if (tries == kMaxTries || (r >= 0 && (uint64_t)r >= 0xFFFFFFFFull)) return -1;
		// A 1500-character text reports r = 1500, so 1501 bytes leave room for the NUL.
		size_t next = r < 0 ? size * 2 : (size_t)r + 1;
		char* grown = (char*)(mHeap ? heap_realloc(mHeap, next) : heap_malloc(next));
		if (!grown) return -1;
		mHeap = grown;
		mText = mHeap;
		size = next;
	}
}
