// KOVAShortCuts.cpp: the switch's start-up setting.
#include <core/registry/KOVAShortCuts.h>

#include <cstdlib>
#include <cstring>

// Compares the variable's text exactly, case included: "OFF" or an empty value turns the short
// cuts on and returns false.
bool KOVAShortCuts::SetFromEnvironment() {
	const char* value = getenv(VARIABLE);
	if (!value) return true;
	if (!strcmp(value, "1") || !strcmp(value, "on")) {
		sOn = true;
		return true;
	}
	if (!strcmp(value, "0") || !strcmp(value, "off")) {
		sOn = false;
		return true;
	}
	sOn = true;
	return false;
}
