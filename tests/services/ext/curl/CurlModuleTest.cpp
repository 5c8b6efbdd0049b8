// CurlModuleTest.cpp: the curl module in a plain Lua state, against a loopback HTTP server:
// options by class, callbacks and their data values, errors raised by callbacks, the
// POSTFIELDS text's lifetime, getinfo and argument errors.
#include "LoopbackHttpServer.h"
#include "../PlainLuaState.h"
#include <services/ext/curl/LuaCurlEasy.h>
#include <gtest/gtest.h>
#include <lua.hpp>
#include <string>

namespace {

// GoogleTest builds a new fixture for each test, so no script global, curl object or recorded
// request carries over to another test. Members are destroyed in reverse order: the Lua state
// closes first, collecting the curl objects left in it while the server still exists.
struct CurlModuleTest : ::testing::Test {
	LoopbackHttpServer server;
	// The opener's return values are dropped by PlainLuaState, so the scripts rely on it having
	// set the global `curl` table.
	PlainLuaState lua{luaopen_luacurl};

	// The server's address is known only at run time, so it reaches the scripts as the Lua global
	// URL rather than being pasted into their text.
	void SetUp() override {
		lua_pushstring(lua.L, server.Url().c_str());
		lua_setglobal(lua.L, "URL");
	}

	// An empty result means that every assert in the chunk held, hence the comparisons with "".
	// Lua locals end with their chunk while globals last until the fixture goes, so a test that
	// calls Run twice on one object must keep it in a global.
	std::string Run(const std::string& code) { return lua.Run(code); }
};

TEST_F(CurlModuleTest, ModuleFieldsAndConstants) {
	// The raw string leaves the backslash in `a b\0c` for Lua to read. A real zero byte here would
	// end the chunk early, since it is loaded as a C string. The comparison also shows that
	// unescape returns text past an embedded zero, and escape(12) that numbers are taken as
	// strings.
	EXPECT_EQ(Run(R"(
		assert(curl._NAME == "luacurl" and curl._VERSION == "1.1.0")
		assert(curl._SUPPORTED_CURLVERSION == "7.19.7" and curl._CURLVERSION:find("libcurl"))
		assert(curl._DESCRIPTION == "LuaCurl binds the CURL easy interface to Lua")
		assert(curl.OBSOLETE == 9, "the form name is set last")
		assert(curl.SSL_PEER_CERTIFICATE == 51 and curl.OPT_SOURCE_URL == -3335)
		assert(curl.OPT_URL == 10002 and curl.INFO_RESPONSE_CODE == 0x200002 and curl.AUTH_ANY == -1)
		assert(curl.escape("a b") == "a%20b" and curl.unescape("a%20b%00c") == "a b\0c")
		assert(curl.escape(12) == "12")
	)"), "");
}

// Several strings after the option form one header list. Both transfers use the same object, so
// the second request shows what the later setopt call did to the list of the first.
TEST_F(CurlModuleTest, HeaderListIsSentAndReplacedWhole) {
	ASSERT_EQ(Run(R"(
		c = curl.new()
		assert(c:setopt(curl.OPT_URL, URL))
		assert(c:setopt(curl.OPT_WRITEFUNCTION, function(_, s) return #s end))
		assert(c:setopt(curl.OPT_HTTPHEADER, "X-One: 1", "X-Two: 2"))
		assert(c:perform())
		assert(c:setopt(curl.OPT_HTTPHEADER, "X-Three: 3"))
		assert(c:perform())
	)"), "");
	// perform blocks until its transfer ends, so both requests have been made by now, in script
	// order.
	auto requests = server.Requests();
	ASSERT_EQ(requests.size(), 2u);
	EXPECT_NE(requests[0].mHead.find("X-One: 1\r\n"), std::string::npos);
	EXPECT_NE(requests[0].mHead.find("X-Two: 2\r\n"), std::string::npos);
	// Had the second setopt added to the list, X-One and X-Two would appear here again beside
	// X-Three.
	EXPECT_EQ(requests[1].mHead.find("X-One"), std::string::npos);
	EXPECT_EQ(requests[1].mHead.find("X-Two"), std::string::npos);
	EXPECT_NE(requests[1].mHead.find("X-Three: 3\r\n"), std::string::npos);
}

// libcurl keeps the POSTFIELDS pointer without copying the text: the object must keep the
// Lua string alive until the transfer, even when the script drops its own reference.
TEST_F(CurlModuleTest, PostFieldsSurviveCollectionBeforePerform) {
	ASSERT_EQ(Run(R"(
		c = curl.new()
		c:setopt(curl.OPT_URL, URL)
		c:setopt(curl.OPT_WRITEFUNCTION, function(_, s) return #s end)
		do
			local parts = {}
			for i = 1, 2000 do parts[i] = "field" .. i .. "=" .. i end
			assert(c:setopt(curl.OPT_POSTFIELDS, table.concat(parts, "&")))
		end
		collectgarbage()
		collectgarbage()
		-- Fresh strings of the same size would take the freed text's place.
		local junk = {}
		for i = 1, 2000 do junk[i] = string.rep("X", 20000 + i % 7) end
		assert(c:perform())
	)"), "");
	auto requests = server.Requests();
	ASSERT_EQ(requests.size(), 1u);
	// rfind with position 0 can match only at the start, so this is a prefix test. The script
	// never asks for POST: setting POSTFIELDS is what makes libcurl choose it.
	EXPECT_EQ(requests[0].mHead.rfind("POST ", 0), 0u);
	// Rebuilds the text the script joined: "field1=1&field2=2" and so on, with no separator before
	// the first, 27785 bytes in all. Comparing the whole body catches damage anywhere in it, not
	// just a wrong length.
	std::string expected;
	for (int i = 1; i <= 2000; ++i) expected += (i > 1 ? "&field" : "field") + std::to_string(i) + "=" + std::to_string(i);
	EXPECT_EQ(requests[0].mBody, expected);
}

// A callback's first argument is its data value, in three forms here: the table set for writing
// arrives as itself, the number 7 as 0, and the progress value that was never set as nil. The body
// is joined from a table because libcurl may deliver it in several pieces. Progress calls need
// NOPROGRESS switched off.
TEST_F(CurlModuleTest, CallbacksReceiveTheirDataValues) {
	ASSERT_EQ(Run(R"(
		local c = curl.new()
		c:setopt(curl.OPT_URL, URL)
		local sink = {}
		local headers = {}
		local progressCalls = 0
		assert(c:setopt(curl.OPT_WRITEFUNCTION, function(data, s) data[#data + 1] = s return #s end))
		assert(c:setopt(curl.OPT_WRITEDATA, sink))
		assert(c:setopt(curl.OPT_HEADERFUNCTION, function(data, s)
			assert(data == 7 - 7, "a number data value arrives as 0")
			headers[#headers + 1] = s
			return #s
		end))
		assert(c:setopt(curl.OPT_HEADERDATA, 7))
		assert(c:setopt(curl.OPT_NOPROGRESS, false))
		assert(c:setopt(curl.OPT_PROGRESSFUNCTION, function(data, dlTotal, dlNow, ulTotal, ulNow)
			assert(data == nil and type(dlNow) == "number")
			progressCalls = progressCalls + 1
			return 0
		end))
		assert(c:perform())
		assert(table.concat(sink) == "hello")
		assert(headers[1]:find("^HTTP/1.1 200"))
		assert(progressCalls > 0)
		assert(c:getinfo(curl.INFO_RESPONSE_CODE) == 200)
		assert(c:getinfo(curl.INFO_CONTENT_TYPE) == "text/plain")
		assert(c:getinfo(curl.INFO_EFFECTIVE_URL) == URL)
		assert(type(c:getinfo(curl.INFO_TOTAL_TIME)) == "number")
		assert(c:getinfo(curl.INFO_COOKIELIST) == nil, "an empty list is nil")
		local none, text, code = c:getinfo(0x500001)
		assert(none == nil and text == "Unknown error" and code == -1)
		-- In the list range but not a string list (a certificate structure): refused too.
		assert(c:getinfo(0x400022) == nil)
		assert(c:close() == true)
	)"), "");
}

// Each call hands over one string: "up", "load" and "ed" make 2 + 4 + 2 = 8 bytes, the INFILESIZE
// announced. Once the table is empty, table.remove yields nil.
TEST_F(CurlModuleTest, ReadFunctionUploadsItsStrings) {
	ASSERT_EQ(Run(R"(
		local c = curl.new()
		c:setopt(curl.OPT_URL, URL)
		c:setopt(curl.OPT_WRITEFUNCTION, function(_, s) return #s end)
		local chunks = { "up", "load", "ed" }
		assert(c:setopt(curl.OPT_UPLOAD, true))
		assert(c:setopt(curl.OPT_INFILESIZE, 8))
		assert(c:setopt(curl.OPT_READFUNCTION, function(data, size)
			assert(data.tag == "t" and size > 0)
			return table.remove(chunks, 1)
		end))
		assert(c:setopt(curl.OPT_READDATA, { tag = "t" }))
		assert(c:perform())
	)"), "");
	auto requests = server.Requests();
	ASSERT_EQ(requests.size(), 1u);
	// UPLOAD over HTTP makes libcurl send PUT.
	EXPECT_EQ(requests[0].mHead.rfind("PUT ", 0), 0u);
	EXPECT_EQ(requests[0].mBody, "uploaded");
}

// A write callback must return the number of bytes it was given: 4 for a 5-byte piece counts as a
// write error. For progress, any nonzero result aborts. The write function is put right before the
// second transfer, so that only the progress result can stop it.
TEST_F(CurlModuleTest, CallbackResultsStopTheTransfer) {
	EXPECT_EQ(Run(R"(
		local c = curl.new()
		c:setopt(curl.OPT_URL, URL)
		c:setopt(curl.OPT_WRITEFUNCTION, function(_, s) return #s - 1 end)
		local ok, text, code = c:perform()
		assert(ok == nil and code == curl.WRITE_ERROR and type(text) == "string")

		c:setopt(curl.OPT_WRITEFUNCTION, function(_, s) return #s end)
		c:setopt(curl.OPT_NOPROGRESS, false)
		c:setopt(curl.OPT_PROGRESSFUNCTION, function() return 1 end)
		ok, text, code = c:perform()
		assert(ok == nil and code == curl.ABORTED_BY_CALLBACK)
	)"), "");
}

// Callbacks run in protected mode: their errors stop the transfer and are raised once
// perform has returned, never through libcurl's frames.
TEST_F(CurlModuleTest, CallbackErrorsAreRaisedAfterPerform) {
	// Each entry pairs by index with kExpected, and the loop takes its count from this array
	// alone, so a new case needs its text at the same place there. The close, perform and setopt
	// cases call back into the object while its own transfer is running.
	const char* kCases[] = {
		"c:setopt(curl.OPT_WRITEFUNCTION, function() error('boom in write') end)",
		"c:setopt(curl.OPT_HEADERFUNCTION, function() error('boom in header') end)",
		"c:setopt(curl.OPT_NOPROGRESS, false) c:setopt(curl.OPT_PROGRESSFUNCTION, function() error('boom in progress') end)",
		"c:setopt(curl.OPT_UPLOAD, true) c:setopt(curl.OPT_INFILESIZE, 5) c:setopt(curl.OPT_READFUNCTION, function() error('boom in read') end)",
		"c:setopt(curl.OPT_WRITEFUNCTION, function() c:close() end)",
		"c:setopt(curl.OPT_WRITEFUNCTION, function() c:perform() end)",
		"c:setopt(curl.OPT_WRITEFUNCTION, function() c:setopt(curl.OPT_URL, URL) end)",
		"c:setopt(curl.OPT_WRITEFUNCTION, function() return #nil end)",
		// A string data value cannot reach a callback.
		"c:setopt(curl.OPT_WRITEFUNCTION, function() return 0 end) c:setopt(curl.OPT_WRITEDATA, 'text')",
	};
	// Fragments, not whole messages, because Lua puts the chunk name and position before an
	// error's text.
	const char* kExpected[] = { "boom in write", "boom in header", "boom in progress", "boom in read",
		"inside its own transfer callback", "inside its own transfer callback", "inside its own transfer callback",
		"attempt to get length", "invalid type string" };
	for (size_t i = 0; i < sizeof(kCases) / sizeof(kCases[0]); ++i) {
		// `c` is global so that the second Run below can reach the same object after the failure.
		// pcall surrounds perform alone, and error(err, 0) passes the message on without adding a
		// position. If perform returned normally, the assert's own text would come back and match
		// no expected fragment.
		std::string code = std::string("c = curl.new() c:setopt(curl.OPT_URL, URL) ") + kCases[i] +
			" local ok, err = pcall(c.perform, c) assert(not ok, 'perform should raise')"
			" error(err, 0)";
		std::string error = Run(code);
		EXPECT_NE(error.find(kExpected[i]), std::string::npos) << kCases[i] << " -> " << error;
		// The object stays usable.
		EXPECT_EQ(Run("c:setopt(curl.OPT_WRITEFUNCTION, function(_, s) return #s end)"
			" c:setopt(curl.OPT_UPLOAD, false) c:setopt(curl.OPT_NOPROGRESS, true)"
			" c:setopt(curl.OPT_HEADERFUNCTION, function(_, s) return #s end)"
			" c:setopt(curl.OPT_WRITEDATA, nil) assert(c:perform())"), "") << kCases[i];
	}
}

// NOBODY leaves out the body, but header lines still arrive, and libcurl by default passes them to
// the write callback when header data is set without a header function.
TEST_F(CurlModuleTest, DataOptionWithoutItsFunctionIsHarmless) {
	// libcurl's own write callback would take the data pointer for a FILE.
	EXPECT_EQ(Run(R"(
		local c = curl.new()
		c:setopt(curl.OPT_URL, URL)
		assert(c:setopt(curl.OPT_WRITEDATA, {}))
		assert(c:setopt(curl.OPT_HEADERDATA, {}))
		assert(c:setopt(curl.OPT_NOBODY, true))
		assert(c:perform())
	)"), "");
}

TEST_F(CurlModuleTest, ArgumentAndStateErrors) {
	struct Case {
		const char* mCode;
		const char* mError;
	};
	// The messages count arguments in two ways. `c:setopt(curl.OPT_URL)` reports 2 because the
	// object itself is counted, while "argument #2" is the value after the option, without the
	// object. In `c:perform(c) c.perform({})` the first call succeeds, its extra argument ignored,
	// and the error comes from the plain table given as the object.
	const Case kCases[] = {
		{ "c:setopt(curl.OPT_VERBOSE, 1)", "boolean value expected" },
		{ "c:setopt(curl.OPT_URL)", "Invalid number of arguments 2 to `setopt' method" },
		{ "c:setopt('url', 'x')", "number expected" },
		{ "c:setopt(curl.OPT_TIMEOUT, 'soon')", "number expected" },
		{ "c:setopt(curl.OPT_URL, {})", "argument #2 type table is not compatible with this option" },
		{ "c:setopt(curl.OPT_URL, print)", "argument #2 type function is not compatible with this option" },
		{ "c:setopt(curl.OPT_WRITEFUNCTION, 5)", "function expected" },
		{ "c:setopt(curl.OPT_HTTPHEADER, 'a', {})", "string expected" },
		{ "c:setopt(curl.OPT_HTTPPOST, 'a')", "Not supported curl option 10024" },
		{ "c:setopt(99999, 1)", "Not supported curl option 99999" },
		{ "c:perform(c) c.perform({})", "invalid curl object" },
		{ "c:close() c:perform()", "attempt to use closed curl object" },
		{ "c:close() c:close()", "attempt to use closed curl object" },
		{ "curl.escape({})", "string parameter expected" },
		{ "curl.unescape()", "string parameter expected" },
	};
	for (const Case& c : kCases) {
		// Each case gets a new object, since some of them close theirs. The write function keeps
		// the response body off standard output, where libcurl writes by default.
		std::string code = std::string("local c = curl.new() c:setopt(curl.OPT_URL, URL)"
			" c:setopt(curl.OPT_WRITEFUNCTION, function(_, s) return #s end) ") + c.mCode;
		std::string error = Run(code);
		// If a case raises nothing, Run returns an empty string, the fragment isn't found and the
		// case fails.
		EXPECT_NE(error.find(c.mError), std::string::npos) << c.mCode << " -> " << error;
	}
	// libcurl's own refusals come back as nil, text, code.
	EXPECT_EQ(Run(R"(
		local c = curl.new()
		local ok, text, code = c:setopt(curl.OPT_SOURCE_URL, "x")
		assert(ok == nil and code == 48 and type(text) == "string")
		ok, text, code = c:setopt(curl.OPT_SOURCE_QUOTE, "a", "b")
		assert(ok == nil and code == 48)
		ok, text, code = c:setopt(curl.OPT_CLOSEPOLICY, curl.CLOSEPOLICY_OLDEST)
		assert(ok == nil and code == 48)
	)"), "");
}

} // namespace
