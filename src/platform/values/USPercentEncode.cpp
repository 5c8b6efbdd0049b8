// USPercentEncode.cpp: one pass over the bytes.
#include <platform/values/USPercentEncode.h>
#include <cctype>
#include <cstring>

// Percent-encodes text byte by byte onto the end of out; a space, byte 0x20, becomes %20.
void USPercentEncode::Append(std::string& out, const std::string& text, const char* keep) {
	static const char hex[] = "0123456789ABCDEF";
	for (unsigned char c : text) {
		// strchr also finds the terminating zero of keep, so c is tested first and a zero byte
		// becomes %00.
		if (isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || (c && keep && strchr(keep, c))) {
			out += (char)c;
		} else {
			out += '%';
			out += hex[c >> 4];
			out += hex[c & 15];
		}
	}
}
