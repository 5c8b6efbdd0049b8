// HttpTaskTest.cpp: HTTP tasks against loopback servers the tests start themselves: one table
// of request/response cases run through the Lua class, the asynchronous road through the URL
// manager, and the header-line parser fed exact-size buffers.
#include "LoopbackHttpServer.h"
#include "TestCertificates.h"
#include <aku/AKU.h>
#include <core/registry/KOVAGlobals.h>
#include <services/http/KOVAHttpTaskCurl.h>
#include <services/http/KOVAUrlMgrCurl.h>
#include <support/TestWait.h>
#include <gtest/gtest.h>
#include <lua.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the whole file byte for byte. A file that cannot be opened gives an empty string, so a
// missing cookie jar fails the caller's comparison instead of throwing.
std::string ReadFile(const std::string& path) {
	std::ifstream in(path, std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

// Gives each test a new Lua context and an empty temporary folder, and keeps proxies out of the
// way. The static helpers work on the main Lua state, so they are valid only while a context
// exists.
struct HttpTaskTest : ::testing::Test {
	std::string mDir;

	void SetUp() override {
		// Every request goes straight to the loopback servers, whatever the environment says.
		for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
		setenv("no_proxy", "*", 1);
		// The trusted roots are a static setting shared by the tasks, so they are reset here and
		// again in TearDown. Otherwise an authority chosen by one test would still be trusted in
		// the next.
		KOVAHttpTaskCurl::SetTrustedRoots(nullptr);
		AKUNewContext();
		// mkdtemp replaces the X's in place and returns this same array, so the name is copied
		// into mDir before the array goes out of scope.
		char path[] = "/tmp/kova_http_XXXXXX";
		mDir = mkdtemp(path);
		mDir += "/";
	}

	void TearDown() override {
		// Comes before the folder is deleted, because a task can write its cookie jar there when
		// it goes.
		AKUShutdown();
		KOVAHttpTaskCurl::SetTrustedRoots(nullptr);
		std::string command = "rm -rf '" + mDir + "'";
		(void)!system(command.c_str());
	}

	static lua_State* L() { return AKUGetMainLuaState(); }

	static void SetGlobal(const char* name, const std::string& value) {
		// Passes the length along, so a value with a zero byte in it would arrive whole.
		lua_pushlstring(L(), value.data(), value.size());
		lua_setglobal(L(), name);
	}

	/// Runs Lua text; true when it ran without error (failed asserts are printed).
	static bool Run(const std::string& code) { return AKURunMemoryChunk(code.data(), (int)code.size()) == 0; }

	// A global that is missing or not a number reads as 0. The pop leaves the Lua stack as it was
	// found.
	static int GlobalInt(const char* name) {
		lua_getglobal(L(), name);
		int value = (int)lua_tointeger(L(), -1);
		lua_pop(L(), 1);
		return value;
	}

	/// Pumps the URL manager until the Lua global `done` is true; false when the transfers
	/// seem hung.
	static bool PumpUntilDone() {
		// Process runs on this thread and calls the Lua callbacks, so `done` is read after it in
		// the same round. Scripts have to set `done` to false before they start a transfer, or a
		// true left from an earlier one ends the wait after the first pump.
		return WaitUntil([] {
			KOVAUrlMgrCurl::Get().Process();
			lua_getglobal(L(), "done");
			bool done = lua_toboolean(L(), -1) != 0;
			lua_pop(L(), 1);
			return done;
		});
	}
};

// Sends the bytes exactly as given, which lets a case choose the spelling of a header, a wrong
// length or a body that is cut off.
LoopbackResponse Raw(const std::string& bytes) {
	LoopbackResponse response;
	response.mBytes = bytes;
	return response;
}

LoopbackResponse Ok(const std::string& body) {
	return Raw(LoopbackHttpServer::Response(200, "OK", "", body));
}

// Two chunks of 5 and 6 bytes make "hello world", and the chunk of size 0 ends the body. No length
// is announced, so the task has to grow its buffer as data comes in.
const std::string kChunked =
	"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
	"5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n";

// Chooses both sides of a case's connection: whether the server speaks TLS, and which roots the
// client trusts. The two TLS kinds use the same server certificate and differ only in the client's
// roots.
enum ServerKind {
	PLAIN,
	TLS_WITH_TEST_CA,     ///< the client trusts the test authority
	TLS_WITHOUT_TEST_CA,  ///< the client trusts the system's roots only
	NO_SERVER,            ///< URL names a closed port
};

// One row of the table. Cases starts a server with mHandler, runs mLua against it and then hands
// the recorded requests to mCheck. mHandler is null for NO_SERVER, where nothing is started.
struct HttpCase {
	const char* mName;
	ServerKind mKind;
	std::function<LoopbackResponse(const LoopbackRequest&)> mHandler;
	/// Runs with the globals URL (the server's root, no "/" at the end), TMP (a fresh folder
	/// ending in "/") and DEFAULT_AGENT; raises an error when a check fails.
	const char* mLua;
	/// Checks what the server received (optional).
	std::function<void(const std::vector<LoopbackRequest>&, const std::string& tmp)> mCheck;
};

// The spelling of the length header decides where a body goes. A lower-case "content-length" sizes
// the task's own buffer, so the body lands there even when a stream is set, while the row with
// "Content-Length" delivers it to the stream. An ASSERT that fails in a check leaves only that
// lambda, and the loop goes on with the next row.
const HttpCase kCases[] = {
	{"repeated and empty response headers, request headers, default agent", PLAIN,
	 [](const LoopbackRequest&) {
		 // The two Set-Cookie lines have to be joined as "a=1,b=2", the empty header has to read
		 // as "" and not nil, and the blanks around text/plain have to go.
		 return Raw("HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\nX-Empty:\r\nContent-Type:  text/plain \r\n"
		            "Content-Length: 2\r\nConnection: close\r\n\r\nok");
	 },
	 R"(
		local t = KOVAHttpTaskCurl.new()
		t:setHeader("X-Blank", "")
		t:setHeader("X-Twice", "1")
		t:setHeader("X-Twice", "2")
		t:httpGet(URL .. "/headers", nil, false, true)
		assert(t:getResponseCode() == 200 and t:getString() == "ok")
		assert(t:getResponseHeader("Set-Cookie") == "a=1,b=2", t:getResponseHeader("Set-Cookie"))
		assert(t:getResponseHeader("X-Empty") == "")
		assert(t:getResponseHeader("Content-Type") == "text/plain")
		assert(t:getResponseHeader("content-type") == nil, "names are case-sensitive")
		assert(t:getProgress() == 1)
	)",
	 [](const std::vector<LoopbackRequest>& requests, const std::string&) {
		 ASSERT_EQ(requests.size(), 1u);
		 EXPECT_EQ(requests[0].mMethod, "GET");
		 // libcurl drops a custom header written as a name and colon with no value, so an empty
		 // one needs special handling to be sent at all.
		 EXPECT_EQ(requests[0].Headers("X-Blank"), std::vector<std::string>{""}) << requests[0].mHead;
		 // On the request side a second setHeader with the same name replaces the first, unlike
		 // repeated response headers, which are joined.
		 EXPECT_EQ(requests[0].Headers("X-Twice"), std::vector<std::string>{"2"});
		 EXPECT_EQ(requests[0].Header("User-Agent"), KOVAHttpTaskBase::DEFAULT_USER_AGENT);
	 }},

	{"lower-case content-length: body into the task even with a stream", PLAIN,
	 [](const LoopbackRequest&) { return Raw("HTTP/1.1 200 OK\r\ncontent-length: 5\r\nConnection: close\r\n\r\nhello"); },
	 R"(
		local t, s = KOVAHttpTaskCurl.new(), KOVAMemStream.new()
		s:open()
		t:setStream(s)
		t:httpGet(URL, "agent/1", false, true)
		assert(t:getSize() == 5 and t:getString() == "hello")
		assert(s:getLength() == 0)
	)",
	 [](const std::vector<LoopbackRequest>& requests, const std::string&) {
		 ASSERT_EQ(requests.size(), 1u);
		 EXPECT_EQ(requests[0].Header("User-Agent"), "agent/1");
	 }},

	{"Content-Length: body into the stream, or gathered into the task", PLAIN,
	 [](const LoopbackRequest&) { return Ok("hello"); },
	 R"(
		local t, s = KOVAHttpTaskCurl.new(), KOVAMemStream.new()
		s:open()
		t:setStream(s)
		t:httpGet(URL, nil, false, true)
		assert(t:getResponseCode() == 200 and t:getSize() == 0 and t:getString() == nil)
		assert(s:getString() == "hello")
		t:setStream(nil)
		t:performSync()
		assert(t:getString() == "hello" and s:getString() == "hello")
	)",
	 nullptr},

	{"chunked body", PLAIN, [](const LoopbackRequest&) { return Raw(kChunked); },
	 R"(
		local t = KOVAHttpTaskCurl.new()
		t:httpGet(URL, nil, false, true)
		assert(t:getString() == "hello world", t:getString())
	)",
	 nullptr},

	{"HEAD then GET (announced length, no body after HEAD)", PLAIN,
	 [](const LoopbackRequest& request) {
		 // Both answers announce 11 bytes, but only the GET sends them. A buffer sized from the
		 // HEAD's header must not be reported as 11 bytes of body.
		 if (request.mMethod == "HEAD") return Raw("HTTP/1.1 200 OK\r\ncontent-length: 11\r\nConnection: close\r\n\r\n");
		 return Raw("HTTP/1.1 200 OK\r\ncontent-length: 11\r\nConnection: close\r\n\r\nhello world");
	 },
	 R"(
		local t = KOVAHttpTaskCurl.new()
		t:setUrl(URL)
		t:setVerb(KOVAHttpTaskCurl.HTTP_HEAD)
		t:performSync()
		assert(t:getResponseCode() == 200)
		assert(t:getSize() == 0 and t:getString() == nil, "HEAD keeps no made-up body: " .. t:getSize())
		t:setVerb(KOVAHttpTaskCurl.HTTP_GET)
		t:performSync()
		assert(t:getString() == "hello world")
	)",
	 [](const std::vector<LoopbackRequest>& requests, const std::string&) {
		 ASSERT_EQ(requests.size(), 2u);
		 EXPECT_EQ(requests[0].mMethod, "HEAD");
		 EXPECT_EQ(requests[1].mMethod, "GET");
	 }},

	{"body shorter than announced, absurd announced length", PLAIN,
	 [](const LoopbackRequest& request) {
		 // /short promises 20 bytes and sends 3, and the task must end up with those 3. The length
		 // for /huge still fits in 32 bits, so only a limit on preallocation keeps it from being
		 // reserved.
		 std::string length = request.mTarget == "/huge" ? "4000000000" : "20";
		 return Raw("HTTP/1.1 200 OK\r\ncontent-length: " + length + "\r\nConnection: close\r\n\r\nabc");
	 },
	 R"(
		local t = KOVAHttpTaskCurl.new()
		t:httpGet(URL .. "/short", nil, false, true)
		assert(t:getResponseCode() == 200 and t:getString() == "abc", t:getSize())
		t:httpGet(URL .. "/huge", nil, false, true)
		assert(t:getString() == "abc", t:getSize())
	)",
	 nullptr},

	{"redirects: followed, or reported", PLAIN,
	 [](const LoopbackRequest& request) {
		 // The 302 carries an 8-byte body of its own. A task that does not follow reports
		 // "redirect", while one that follows must drop those bytes and end with "hello world"
		 // alone.
		 if (request.mTarget == "/final") return Raw(kChunked);
		 return Raw("HTTP/1.1 302 Found\r\nLocation: /final\r\ncontent-length: 8\r\nConnection: close\r\n\r\nredirect");
	 },
	 R"(
		local t = KOVAHttpTaskCurl.new()
		t:httpGet(URL .. "/start", nil, false, true)
		assert(t:getResponseCode() == 302 and t:getString() == "redirect")
		local f = KOVAHttpTaskCurl.new()
		f:setFollowRedirects(true)
		f:httpGet(URL .. "/start", nil, false, true)
		assert(f:getResponseCode() == 200)
		assert(f:getString() == "hello world", f:getString())
	)",
	 nullptr},

	{"schemes other than http and https are refused, also after a redirect, each with a log line", PLAIN,
	 [](const LoopbackRequest&) {
		 // The script tries eight refused URLs directly and a ninth by way of this redirect, hence
		 // #refused + 1 log lines. Only /away reaches the server, so the check expects a single
		 // request. The log is closed before it is read back.
		 return Raw("HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\ncontent-length: 0\r\nConnection: close\r\n\r\n");
	 },
	 R"(
		local log = TMP .. "log.txt"
		KOVALogMgr.openFile(log)
		local refused = { "file:///etc/passwd", "FILE:///etc/passwd", "ftp://127.0.0.1:1/", "dict://127.0.0.1:1/x",
			"gopher://127.0.0.1:1/", "telnet://127.0.0.1:1", "smb://127.0.0.1:1/share/x", "ldap://127.0.0.1:1/" }
		for _, url in ipairs(refused) do
			local t = KOVAHttpTaskCurl.new()
			t:setUrl(url)
			t:performSync()
			assert(t:getResponseCode() == 0 and t:getString() == nil, url)
		end
		local r = KOVAHttpTaskCurl.new()
		r:setFollowRedirects(true)
		r:httpGet(URL .. "/away", nil, false, true)
		assert(r:getString() == nil, r:getString())
		KOVALogMgr.closeFile()
		local text = io.open(log):read("*a")
		local _, lines = text:gsub("refused: only http and https are fetched", "")
		assert(lines == #refused + 1, text)
	)",
	 [](const std::vector<LoopbackRequest>& requests, const std::string&) { EXPECT_EQ(requests.size(), 1u); }},

	{"404 with and without fail-on-error", PLAIN,
	 [](const LoopbackRequest&) { return Raw(LoopbackHttpServer::Response(404, "Not Found", "", "missing")); },
	 R"(
		local t = KOVAHttpTaskCurl.new()
		local codes = {}
		t:setCallback(function(task, code) codes[#codes + 1] = code; assert(task == t) end)
		t:httpGet(URL, nil, false, true)
		assert(t:getResponseCode() == 404 and t:getString() == nil)
		t:setFailOnError(false)
		t:performSync()
		assert(t:getResponseCode() == 404 and t:getString() == "missing")
		assert(#codes == 2 and codes[1] == 404 and codes[2] == 404)
	)",
	 nullptr},

	{"cookie file is read and not written", PLAIN, [](const LoopbackRequest&) { return Ok("x"); },
	 R"(
		local file = io.open(TMP .. "cookies.txt", "w")
		file:write("127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tabc\n")
		file:close()
		local t = KOVAHttpTaskCurl.new()
		t:setCookieDst(TMP .. "cookies.txt")
		t:httpGet(URL, nil, false, true)
		t = nil
		collectgarbage("collect")
	)",
	 [](const std::vector<LoopbackRequest>& requests, const std::string& tmp) {
		 ASSERT_EQ(requests.size(), 1u);
		 // The file's last two fields are the cookie's name and value, "session" and "abc". Mind
		 // the setters: setCookieDst names the file that is read, and setCookieSrc the jar that is
		 // written.
		 EXPECT_EQ(requests[0].Header("Cookie"), "session=abc");
		 // Compared after the task was collected, which is the moment a jar would have been
		 // written over it.
		 EXPECT_EQ(ReadFile(tmp + "cookies.txt"), "127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tabc\n");
	 }},

	{"cookie jar is written when the task goes", PLAIN,
	 [](const LoopbackRequest&) { return Raw(LoopbackHttpServer::Response(200, "OK", "Set-Cookie: token=xyz; Path=/\r\n", "")); },
	 R"(
		local t = KOVAHttpTaskCurl.new()
		t:setCookieSrc(TMP .. "jar.txt")
		t:httpGet(URL, nil, false, true)
		assert(t:getResponseCode() == 200)
		assert(io.open(TMP .. "jar.txt") == nil, "not before the task goes")
		t = nil
		collectgarbage("collect")
	)",
	 [](const std::vector<LoopbackRequest>&, const std::string& tmp) {
		 // libcurl writes the jar when its handle is cleaned up, so the script drops the task and
		 // collects before this check. In the jar a tab stands between name and value.
		 EXPECT_NE(ReadFile(tmp + "jar.txt").find("token\txyz"), std::string::npos) << ReadFile(tmp + "jar.txt");
	 }},

	{"posts: strings, data buffers, empty bodies, and bodies of other types", PLAIN,
	 [](const LoopbackRequest& request) { return Ok(request.mMethod + " " + request.mTarget + " [" + request.mBody + "]"); },
	 R"(
		local t = KOVAHttpTaskCurl.new()
		t:httpPost(URL .. "/s", "a=1&b=2", nil, false, true)
		assert(t:getString() == "POST /s [a=1&b=2]", t:getString())
		local buffer = KOVADataBuffer.new()
		buffer:setString("from a buffer")
		t:httpPost(URL .. "/b", buffer, nil, false, true)
		assert(t:getString() == "POST /b [from a buffer]", t:getString())
		t:setBody("")
		t:performSync()
		assert(t:getString() == "POST /b []", t:getString())
		t:setVerb(KOVAHttpTaskCurl.HTTP_PUT)
		t:httpPost(URL .. "/n", 42, nil, false, true)
		assert(t:getString() == "PUT /b []", "a body of another type changes nothing: " .. t:getString())
	)",
	 [](const std::vector<LoopbackRequest>& requests, const std::string&) {
		 // The post with the number 42 still performs: it takes the PUT verb set before it, but
		 // keeps the old URL /b and the empty body. That makes it the fourth request.
		 ASSERT_EQ(requests.size(), 4u);
		 // Index 2 is the post after setBody(""). It has to announce a length of 0, not leave the
		 // header out.
		 EXPECT_EQ(requests[2].Header("Content-Length"), "0");
	 }},

	{"timeout against a silent server", PLAIN,
	 [](const LoopbackRequest&) {
		 LoopbackResponse response;
		 // The server never answers, so only the task's own time-out of 1 can end the transfer.
		 // The callback then gets code 0.
		 response.mSilent = true;
		 return response;
	 },
	 R"(
		local t = KOVAHttpTaskCurl.new()
		local called
		t:setCallback(function(task, code) called = code end)
		t:setTimeout(1)
		t:httpGet(URL, nil, false, true)
		assert(called == 0 and t:getResponseCode() == 0 and not t:isBusy())
	)",
	 nullptr},

	{"closed port", NO_SERVER, nullptr,
	 R"(
		local t = KOVAHttpTaskCurl.new()
		local called
		t:setCallback(function(task, code) called = code end)
		t:performSync()  -- no URL yet: fails at once
		assert(called == 0)
		called = nil
		t:httpGet(URL, nil, false, true)
		assert(called == 0 and t:getResponseCode() == 0 and t:getString() == nil)
	)",
	 nullptr},

	{"HTTPS with the test authority trusted", TLS_WITH_TEST_CA, [](const LoopbackRequest&) { return Ok("secret"); },
	 R"(
		local t = KOVAHttpTaskCurl.new()
		t:httpGet(URL, nil, false, true)
		assert(t:getResponseCode() == 200 and t:getString() == "secret", t:getResponseCode())
	)",
	 nullptr},

	{"HTTPS with only the system's roots", TLS_WITHOUT_TEST_CA, [](const LoopbackRequest&) { return Ok("secret"); },
	 R"(
		local t = KOVAHttpTaskCurl.new()
		t:httpGet(URL, nil, false, true)
		assert(t:getResponseCode() == 0 and t:getString() == nil, t:getResponseCode())
	)",
	 [](const std::vector<LoopbackRequest>& requests, const std::string&) { EXPECT_TRUE(requests.empty()); }},
};

} // namespace

// Runs each row with its own server, folder and client roots. The rows perform synchronously, so
// the requests are complete once the Lua text returns.
TEST_F(HttpTaskTest, Cases) {
	// Declared outside the loop so that the TLS context outlives each server that uses it.
	TestCertificates certificates;
	ASSERT_TRUE(certificates.IsValid());
	for (const HttpCase& c : kCases) {
		SCOPED_TRACE(c.mName);
		// The row's index names the folder, "0/" for the first, so files left by one row cannot be
		// found by another.
		std::string tmp = mDir + std::to_string(&c - kCases) + "/";
		ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
		std::unique_ptr<LoopbackHttpServer> server;
		std::string url;
		if (c.mKind == NO_SERVER) {
			url = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort());
		} else {
			SSL_CTX* tls = c.mKind == PLAIN ? nullptr : certificates.ServerContext();
			server = std::make_unique<LoopbackHttpServer>(c.mHandler, tls);
			ASSERT_NE(server->Port(), 0);
			url = server->Url("");
		}
		// Set anew for each row, and before the script runs. Without the nullptr a row after a TLS
		// one would keep its authority, and the case with only the system's roots would wrongly
		// connect.
		KOVAHttpTaskCurl::SetTrustedRoots(c.mKind == TLS_WITH_TEST_CA ? certificates.CaFile().c_str() : nullptr);
		SetGlobal("URL", url);
		SetGlobal("TMP", tmp);
		// An EXPECT, so that mCheck still runs and shows what the server received when the script
		// has failed.
		EXPECT_TRUE(Run(c.mLua));
		if (c.mCheck) c.mCheck(server ? server->Requests() : std::vector<LoopbackRequest>(), tmp);
	}
}

// Follows one task from performAsync to its callback after the script has dropped its last
// reference. While in flight the task belongs to the manager, and changes to its settings must not
// reach the running transfer.
TEST_F(HttpTaskTest, AsyncTransfersFinishInAPumpAndKeepTheirTaskAlive) {
	LoopbackHttpServer server([](const LoopbackRequest& request) {
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		return Ok("async " + request.mTarget);
	});
	SetGlobal("URL", server.Url(""));
	ASSERT_TRUE(Run(R"(
		done, calls = false, 0
		local t = KOVAHttpTaskCurl.new()
		t:setUrl(URL .. "/a")
		t:setCallback(function(task, code)
			calls = calls + 1
			result = { code = code, text = task:getString(), busy = task:isBusy() }
			done = true
		end)
		t:performAsync()
		assert(t:isBusy())
		t:performAsync()                 -- already in flight: not added twice
		t:setUrl(URL .. "/changed")      -- nor changed under the running transfer
		t:setBody("ignored")
		t = nil
		collectgarbage("collect")        -- in flight: the manager keeps it
	)"));
	// One task, not two: the second performAsync was ignored, and the collection did not take the
	// task although Lua no longer refers to it.
	EXPECT_EQ(KOVAUrlMgrCurl::Get().GetTaskCount(), 1u);
	ASSERT_TRUE(PumpUntilDone());
	EXPECT_TRUE(Run(R"(
		assert(calls == 1 and result.code == 200 and result.text == "async /a" and result.busy == false)
	)"));
	// The manager must let go of the task once its callback has run.
	EXPECT_EQ(KOVAUrlMgrCurl::Get().GetTaskCount(), 0u);
	ASSERT_EQ(server.RequestCount(), 1u);
	EXPECT_EQ(server.Requests()[0].mMethod, "GET");

	// httpGet starts a transfer without marking the task busy; a callback that fails is
	// reported and the results stay readable.
	ASSERT_TRUE(Run(R"(
		done = false
		local t = KOVAHttpTaskCurl.new()
		t:setCallback(function(task, code) done = true; error("callback failure") end)
		t:httpGet(URL .. "/b")
		assert(not t:isBusy())
		held = t
	)"));
	// The callback sets `done` before it raises its error, so the pumping ends even though the
	// callback fails.
	ASSERT_TRUE(PumpUntilDone());
	EXPECT_TRUE(Run(R"(assert(held:getString() == "async /b" and held:getResponseCode() == 200))"));
	// With the transfer finished, further pumps must not stumble over anything the failed callback
	// left behind.
	for (int i = 0; i < 3; ++i) KOVAUrlMgrCurl::Get().Process();
}

TEST_F(HttpTaskTest, ParallelTransfersEachFinishOnce) {
	// Each answer repeats the path asked for, so a callback can tell whether it got its own task's
	// body.
	LoopbackHttpServer server([](const LoopbackRequest& request) { return Ok(request.mTarget); });
	SetGlobal("URL", server.Url(""));
	// Each closure holds its own i. A swapped answer or a second call for the same i fails the
	// assert before count grows, so `done` turns true only after 20 different tasks have finished.
	ASSERT_TRUE(Run(R"(
		done, seen, count = false, {}, 0
		for i = 1, 20 do
			local t = KOVAHttpTaskCurl.new()
			t:setCallback(function(task, code)
				assert(code == 200 and task:getString() == "/" .. i and not seen[i])
				seen[i] = true
				count = count + 1
				done = count == 20
			end)
			t:setUrl(URL .. "/" .. i)
			t:performAsync()
		end
	)"));
	ASSERT_TRUE(PumpUntilDone());
	EXPECT_EQ(GlobalInt("count"), 20);
	// Guards the server's side as well: 20 tasks must not cause more than 20 requests.
	EXPECT_EQ(server.RequestCount(), 20u);
}

// Regression: in a deterministic run an answer came in the first or the second frame after its
// perform, as the loopback server happened to be quick. In lockstep the first pump waits for
// it: every run answers in that pump, a server that never answers within the task's time-out.
TEST_F(HttpTaskTest, InLockstepEachAnswerComesInTheFirstPumpAfterItsPerform) {
	// Lockstep is a static setting of the manager, so a destructor switches it off. That works
	// even when an ASSERT leaves the test early, and later tests pump normally again.
	struct Lockstep {
		Lockstep() { KOVAUrlMgrCurl::SetLockstep(true); }
		~Lockstep() { KOVAUrlMgrCurl::SetLockstep(false); }
	} lockstep;
	LoopbackHttpServer server([](const LoopbackRequest& request) {
		if (request.mTarget == "/silent") {
			LoopbackResponse response;
			response.mSilent = true;
			return response;
		}
		// Long enough that a pump which did not wait would return before the answers are there.
		std::this_thread::sleep_for(std::chrono::milliseconds(30));
		return Ok("late " + request.mTarget);
	});
	SetGlobal("URL", server.Url(""));
	for (int run = 0; run < 6; ++run) {
		SCOPED_TRACE(run);
		ASSERT_TRUE(Run(R"(
			answers = {}
			for i = 1, 3 do
				local t = KOVAHttpTaskCurl.new()
				t:setCallback(function(task, code) answers[#answers + 1] = code .. " " .. task:getString() end)
				t:setUrl(URL .. "/" .. i)
				t:performAsync()
			end
		)"));
		// A single call, with no loop around it: all three callbacks have to run inside it.
		KOVAUrlMgrCurl::Get().Process();
		EXPECT_EQ(KOVAUrlMgrCurl::Get().GetTaskCount(), 0u);
		// Checks the count and the form of the first answer, but not which path it names, because
		// parallel transfers may finish in any order.
		EXPECT_TRUE(Run("assert(#answers == 3 and answers[1]:find('^200 late /'), tostring(answers[1]))"));
	}

	ASSERT_TRUE(Run(R"(
		answers = {}
		local t = KOVAHttpTaskCurl.new()
		t:setTimeout(1)
		t:setCallback(function(task, code) answers[#answers + 1] = code end)
		t:setUrl(URL .. "/silent")
		t:performAsync()
	)"));
	auto start = std::chrono::steady_clock::now();
	KOVAUrlMgrCurl::Get().Process();
	// The task's time-out is 1 second and the default is 15, so staying below 5 shows that the
	// wait follows the task's own value, with room for a slow machine.
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
	// A time-out counts as an answer too: the callback runs once, with code 0.
	EXPECT_TRUE(Run("assert(#answers == 1 and answers[1] == 0, tostring(answers[1]))"));
	EXPECT_EQ(KOVAUrlMgrCurl::Get().GetTaskCount(), 0u);
}

TEST_F(HttpTaskTest, ContextEndsWithTransfersInFlight) {
	// No callback may run once the context goes; the task is let go (the sanitizer build
	// reports it when it leaks).
	LoopbackHttpServer server([](const LoopbackRequest&) {
		LoopbackResponse response;
		response.mSilent = true;
		return response;
	});
	SetGlobal("URL", server.Url(""));
	ASSERT_TRUE(Run(R"(
		local t = KOVAHttpTaskCurl.new()
		t:setCallback(function() error("must not run") end)
		t:httpGet(URL)
	)"));
	// A few spaced pumps let the transfer get under way, so that the shutdown meets a live
	// connection and not just a queued task.
	for (int i = 0; i < 5; ++i) {
		KOVAUrlMgrCurl::Get().Process();
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	// The server stays silent, so the transfer must still be pending here. Otherwise the shutdown
	// below would prove nothing.
	EXPECT_EQ(KOVAUrlMgrCurl::Get().GetTaskCount(), 1u);
	AKUShutdown();
	AKUNewContext();  // for TearDown
}

TEST_F(HttpTaskTest, DefaultsWithoutTypeChecks) {
	// With the checks off, a call without its argument gets through to the setter's default. Each
	// value is first set to something else (3 and true), so 15 and false cannot simply be left
	// from construction.
	ASSERT_TRUE(Run(R"(
		KOVALogMgr.setTypeCheckLuaParams(false)
		local t = KOVAHttpTaskCurl.new()
		t:setTimeout(3)
		t:setTimeout()
		t:setFollowRedirects(true)
		t:setFollowRedirects()
		task = t
	)"));
	lua_getglobal(L(), "task");
	// The global `task` keeps the object alive, so the pointer stays good after the value is
	// popped from the stack.
	auto* task = KOVALuaState(L()).GetLuaObject<KOVAHttpTaskCurl>(-1, false);
	ASSERT_NE(task, nullptr);
	EXPECT_EQ(task->GetTimeout(), 15u);
	EXPECT_FALSE(task->GetFollowRedirects());
	lua_pop(L(), 1);
}

TEST_F(HttpTaskTest, HeaderLinesAreReadWithinTheirLength) {
	// Each line sits in a buffer of exactly its size (no terminating zero), so the sanitizer
	// build catches any read past it.
	KOVAHttpTaskCurl task;
	task.Prepare();
	auto feed = [&task](const std::string& line) {
		std::unique_ptr<char[]> bytes(new char[line.size()]);
		memcpy(bytes.get(), line.data(), line.size());
		task.OnHeaderLine(bytes.get(), line.size());
	};
	// A status line has no colon and must not be stored as a header, which the count of four at
	// the end confirms.
	feed("HTTP/1.1 200 OK\r\n");
	// A length header cut off before its colon, after it, or after the blank gives no number, so
	// the size stays 0.
	feed("content-length");
	feed("content-length:");
	feed("content-length: ");
	EXPECT_EQ(task.GetSize(), 0u);
	// The first number exceeds 64 bits. The second is 2 to the power 32, which would turn into 0
	// if cut to 32 bits. The third fits in 32 bits, and only the preallocation limit refuses it.
	feed("content-length: 99999999999999999999999999");
	feed("content-length: 4294967296");
	feed("content-length: 4000000000");
	EXPECT_EQ(task.GetSize(), 0u) << "no allocation for a length beyond the preallocation limit";
	feed("content-length: 12");
	// The size comes from the header alone, before any body byte, because the buffer is reserved
	// as soon as the length is known.
	EXPECT_EQ(task.GetSize(), 12u);
	// An empty value still counts as the first of two. The next line is trimmed and joined to it
	// with a comma, which gives ",spaced value".
	feed("X-Name:");
	feed("X-Name:   spaced value \t\r\n");
	// Only the first colon separates name from value, so the value keeps its own: "in:value".
	feed("Colon:in:value");
	// A lone colon is stored under the empty name, while the line without a colon after it is
	// ignored.
	feed(":");
	feed("no colon at all");
	const STLString* name = task.FindResponseHeader("X-Name");
	ASSERT_NE(name, nullptr);
	EXPECT_EQ(*name, ",spaced value");
	ASSERT_NE(task.FindResponseHeader("Colon"), nullptr);
	EXPECT_EQ(*task.FindResponseHeader("Colon"), "in:value");
	ASSERT_NE(task.FindResponseHeader(""), nullptr);
	EXPECT_EQ(task.GetResponseHeaders().size(), 4u);  // content-length, X-Name, Colon and ""
}

TEST_F(HttpTaskTest, CallbacksThatLetTheirTaskGo) {
	// Each callback, run from performSync (the task's own method) or from the manager's pump,
	// deletes its task, replaces its callback, starts it again or drops the last
	// reference and collects; the sanitizer build reports any read of a freed task. A task
	// whose method is running is not deleted; one in flight is held by the manager.
	LoopbackHttpServer server([](const LoopbackRequest& request) { return Ok("x" + request.mTarget); });
	SetGlobal("URL", server.Url(""));
	// Four ways of letting go, each tried on a synchronous and an asynchronous task. No pump runs
	// during the script, so `pending` stands at 4 when it ends. The "again" way swaps in an empty
	// callback before it restarts, which keeps the second transfer from lowering `pending` once
	// more.
	ASSERT_TRUE(Run(R"(
		pending = 0
		local hows = {
			delete = function(t) kova.deleteLuaData(t) end,
			rebind = function(t) t:setCallback(function() end) end,
			again = function(t) t:setCallback(function() end) t:performAsync() end,
			collect = function() collectgarbage("collect") end,
		}
		for name, how in pairs(hows) do
			local t = KOVAHttpTaskCurl.new()
			t:setUrl(URL .. "/sync/" .. name)
			local calls = 0
			t:setCallback(function(task, code) calls = calls + 1 how(task) end)
			t:performSync()
			assert(calls == 1 and t:getString() == "x/sync/" .. name, name)

			local a = KOVAHttpTaskCurl.new()
			a:setUrl(URL .. "/async/" .. name)
			pending = pending + 1
			a:setCallback(function(task, code)
				pending = pending - 1
				assert(code == 200, name)
				how(task)
			end)
			a:performAsync()
		end
		collectgarbage("collect")
	)"));
	ASSERT_TRUE(WaitUntil([] {
		KOVAUrlMgrCurl::Get().Process();
		lua_getglobal(L(), "pending");
		int pending = (int)lua_tointeger(L(), -1);
		lua_pop(L(), 1);
		// `pending` can reach 0 while transfers restarted by "again" are still in flight, so the
		// manager has to be empty as well.
		return pending == 0 && KOVAUrlMgrCurl::Get().GetTaskCount() == 0;
	}));
	// Lua runs an object's finalizer in one collection and frees its memory in a later one, hence
	// two.
	EXPECT_TRUE(Run("collectgarbage('collect') collectgarbage('collect')"));
}
