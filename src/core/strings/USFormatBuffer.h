// USFormatBuffer.h: printf-style formatting into a buffer that grows as the text needs;
// shared by the engine string and stream printing.
#pragma once
#include <cstdarg>
#include <cstddef>

class USFormatBuffer {
	char mStack[1024];
	char* mHeap = nullptr;
	char* mText = mStack;

public:
	USFormatBuffer() = default;
	USFormatBuffer(const USFormatBuffer&) = delete;
	USFormatBuffer& operator=(const USFormatBuffer&) = delete;
	~USFormatBuffer();

	/// Formats from a copy of args; returns the text's length, or -1 when formatting fails.
	/// The formatter reports -1 for errors no buffer size cures (an unconvertible wide
	/// character), so growth is bounded.
	int Format(const char* format, va_list args);
	const char* Text() const { return mText; }
};
