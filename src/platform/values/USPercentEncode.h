// USPercentEncode.h: percent-encoding of URL parts (RFC 3986): unreserved characters stay,
// every other byte becomes %XX with upper-case digits.
#pragma once
#include <string>

class USPercentEncode {
public:
	/// Appends text to out, encoded; the characters of keep (may be null) also stay.
	static void Append(std::string& out, const std::string& text, const char* keep = nullptr);
	static std::string Encode(const std::string& text) {
		std::string out;
		Append(out, text);
		return out;
	}
};
