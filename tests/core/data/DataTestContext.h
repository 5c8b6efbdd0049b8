// DataTestContext.h: an engine context for the data tests, with helpers to run Lua and read
// its globals, and a temporary folder that is removed afterwards.
#pragma once
#include <core/aku/AKU.h>
#include <core/registry/KOVAGlobals.h>
#include <core/lua/KOVALuaRuntime.h>
#include <gtest/gtest.h>
#include <lua.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

struct DataTestContext : ::testing::Test {
	std::string mDir;
	std::string mSavedCwd;  ///< the file layer's working directory changes the process's too

	void SetUp() override {
		char cwd[4096];
		mSavedCwd = getcwd(cwd, sizeof(cwd)) ? cwd : "/";
		AKUNewContext();
		char path[] = "/tmp/kova_data_XXXXXX";
		mDir = mkdtemp(path);
		mDir += "/";
	}

	void TearDown() override {
		AKUShutdown();
		if (chdir(mSavedCwd.c_str()) != 0) ADD_FAILURE() << "cannot return to " << mSavedCwd;
		std::string command = "rm -rf '" + mDir + "'";
		(void)system(command.c_str());
	}

	lua_State* L() { return AKUGetMainLuaState(); }

	/// Runs a chunk; true when it loaded and ran without error.
	bool Run(const std::string& code) { return AKURunMemoryChunk(code.data(), (int)code.size()) == 0; }

	std::string GlobalString(const char* name) {
		lua_getglobal(L(), name);
		size_t size = 0;
		const char* text = lua_type(L(), -1) == LUA_TSTRING ? lua_tolstring(L(), -1, &size) : nullptr;
		std::string result = text ? std::string(text, size) : "<not a string>";
		lua_pop(L(), 1);
		return result;
	}

	int GlobalType(const char* name) {
		lua_getglobal(L(), name);
		int type = lua_type(L(), -1);
		lua_pop(L(), 1);
		return type;
	}

	bool GlobalBool(const char* name) {
		lua_getglobal(L(), name);
		bool value = lua_toboolean(L(), -1) != 0;
		lua_pop(L(), 1);
		return value;
	}

	/// Polls until the predicate holds (5 s at most).
	static bool WaitFor(const std::function<bool()>& predicate) {
		auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
		while (!predicate()) {
			if (std::chrono::steady_clock::now() > end) return false;
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		return true;
	}

	static void WriteFile(const std::string& path, const std::string& bytes) {
		std::ofstream(path, std::ios::binary) << bytes;
	}

	static std::string ReadFile(const std::string& path) {
		std::ifstream in(path, std::ios::binary);
		std::stringstream s;
		s << in.rdbuf();
		return s.str();
	}
};
