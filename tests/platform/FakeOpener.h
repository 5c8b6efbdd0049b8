// FakeOpener.h: a URL opener that keeps every URL it is handed, in order, and opens none.
#pragma once
#include <platform/services/KOVAUrlOpener.h>
#include <string>
#include <vector>

struct FakeOpener : KOVAUrlOpener {
	std::vector<std::string> mOpened;
	bool OpenURL(const char* url) override {
		mOpened.push_back(url);
		return true;
	}
};
