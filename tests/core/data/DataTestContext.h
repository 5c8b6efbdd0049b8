// DataTestContext.h: an engine context for the data tests with a temporary folder (mDir,
// ending in '/') that is removed afterwards.
#pragma once
#include <support/TestContext.h>
#include <support/TestTempDir.h>
#include <support/TestWait.h>
#include <aku/AKU.h>
#include <string>

struct DataTestContext : ContextTest {
	TestTempDir mTemp;
	std::string mDir = mTemp.Path();
};
