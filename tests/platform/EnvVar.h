// EnvVar.h: sets (or unsets) a process environment variable for one scope, then puts the
// earlier value back.
#pragma once
#include <cstdlib>
#include <string>

class EnvVar {
	std::string mName;
	std::string mSaved;
	bool mHad;

public:
	EnvVar(const char* name, const char* value) : mName(name) {
		const char* old = getenv(name);
		mHad = old != nullptr;
		if (old) mSaved = old;
		if (value) setenv(name, value, 1); else unsetenv(name);
	}
	~EnvVar() {
		if (mHad) setenv(mName.c_str(), mSaved.c_str(), 1); else unsetenv(mName.c_str());
	}
	EnvVar(const EnvVar&) = delete;
	EnvVar& operator=(const EnvVar&) = delete;
};
