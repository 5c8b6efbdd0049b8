// LuaCurlConstants.h: the curl module's constants by name, with the values libcurl 7.19.7
// gave them (scripts written against that version keep working), in the order the module
// sets them; and the table of options that setopt classifies by.
#pragma once
#include <cstddef>
#include <vector>

struct LuaCurlConstant {
	const char* mName;
	double mValue;
};

/// How setopt takes an option's value.
enum class LuaCurlOptionType {
	INTEGER,   ///< a number, as a long
	LARGE,     ///< a number, as a 64-bit file offset
	BOOLEAN,   ///< a Lua boolean, as 0 or 1
	STRING,    ///< a string
	LIST,      ///< one or more strings, kept as a list the object owns
	FUNCTION,  ///< a Lua function run as a transfer callback
	DATA,      ///< any value handed to a transfer callback
	FORM,      ///< a multipart form, which nothing here builds
};

struct LuaCurlOption {
	const char* mName;  ///< the constant's name, "OPT_…"
	long mNumber;       ///< negative: gone from libcurl, which rejects it as unknown
	LuaCurlOptionType mType;
	int mSlot;          ///< FUNCTION, DATA: the LuaCurlEasy::Kind; LIST: the LuaCurlEasy::List; else -1
};

class LuaCurlConstants {
public:
	/// Every constant, options among them, in the order the module sets them.
	static const std::vector<LuaCurlConstant>& All();
	/// The option with that number, or null.
	static const LuaCurlOption* FindOption(long number);
};
