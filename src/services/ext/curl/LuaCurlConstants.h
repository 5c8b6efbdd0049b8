// LuaCurlConstants.h: the curl module's constants by name, with the values libcurl 7.19.7
// gave them (scripts written against that version keep working), in the order the module
// sets them.
#pragma once
#include <cstddef>

struct LuaCurlConstant {
	const char* mName;
	double mValue;
};

class LuaCurlConstants {
public:
	static const LuaCurlConstant* Begin();
	static const LuaCurlConstant* End();
};
