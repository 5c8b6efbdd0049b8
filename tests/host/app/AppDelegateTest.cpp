// AppDelegateTest.cpp: the desktop application's launch order, its life cycle (a window
// minimised or hidden pauses, shown again resumes; the focus only releases held input), the
// no-network launch and termination with the bridge cleared first, the store channel wired to
// the bridge, and desktop typing into the keyboard field.
#include <host/app/KovaAppDelegate.h>
#include <host/services/KovaTextFieldView.h>
#include <platform/ui/KOVAKeyboardIOS.h>
#include <aku/AKU.h>
#include <platform/network/KOVANetworkProbe.h>
#include <support/FakeTimeSource.h>
#include <support/LoopbackHttpServer.h>
#include <support/OutputCapture.h>
#include <support/TestContext.h>
#include <support/TestTempDir.h>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

SDL_Event WindowEvent(uint8_t what) {
	SDL_Event event;
	memset(&event, 0, sizeof(event));
	event.type = SDL_WINDOWEVENT;
	event.window.event = what;
	return event;
}

SDL_Event MouseButton(bool down, int x, int y) {
	SDL_Event event;
	memset(&event, 0, sizeof(event));
	event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
	event.button.button = SDL_BUTTON_LEFT;
	event.button.x = x;
	event.button.y = y;
	return event;
}

// A game written for the phone host: it records what it finds at start-up and what the
// simulation and the touch sensor tell it afterwards.
const char* kMain = R"(
found = {}
found[#found + 1] = 'app ' .. tostring(KOVAEnvironment.appID)
found[#found + 1] = 'library ' .. type(kova.pushRenderPass)
found[#found + 1] = 'bridge ' .. KOVAAppIOS.luaRpcCall('{"cmd":"/c/Exist","data":"/c/OpenPlatform"}')
found[#found + 1] = 'input ' .. KOVAInputMgr.configuration .. ' ' .. type(KOVAInputMgr.device.touch)
found[#found + 1] = 'screen ' .. KOVAEnvironment.horizontalResolution .. 'x' .. KOVAEnvironment.verticalResolution
events = {}
KOVASim.setListener(KOVASim.EVENT_PAUSE, function() events[#events + 1] = 'pause' end)
KOVASim.setListener(KOVASim.EVENT_RESUME, function() events[#events + 1] = 'resume' end)
KOVAInputMgr.device.touch:setAcceptCancel(true)
KOVAInputMgr.device.touch:setCallback(function(kind, idx, x, y)
	events[#events + 1] = 'touch ' .. kind .. (x and (' ' .. x .. ',' .. y) or '') end)
KOVASim.setListener(KOVASim.EVENT_FINALIZE, function()
	print('bridge at the end: [' .. KOVAAppIOS.luaRpcCall('{"cmd":"/c/Exist","data":"/c/OpenPlatform"}') .. ']')
end)
)";

struct AppDelegateTest : ::testing::Test {
	TestTempDir mGame;
	FakeTimeSource mClock;

	void SetUp() override {
		WriteFile(mGame / "main.lua", kMain);
		WriteFile(mGame / "game.json", "{\"CFBundleIdentifier\": \"com.example.test\"}");
	}
	void TearDown() override { AKUShutdown(); }

	KovaLaunchOptions Options() {
		KovaLaunchOptions options;
		options.mGameFolder = mGame.Path().substr(0, mGame.Path().size() - 1);
		options.mWantWindow = false;
		options.mCheckNetwork = false;
		return options;
	}
	void Frame(KovaAppDelegate& app) {
		mClock.Advance(1.0 / 60.0);
		app.GetView()->OnUpdateAnim();
	}
	std::string Events() { return TestLua::String("table.concat(events, ' | ')"); }
};

} // namespace

TEST_F(AppDelegateTest, TheLoginPageCommandRunsTheLoginCheckOnTheNextFrame) {
	LoopbackHttpServer server([](const LoopbackRequest& request) {
		LoopbackResponse response;
		response.mBytes = LoopbackHttpServer::Response(
			200, "OK", "", request.mMethod == "POST" ? "{\"data\":{\"accountId\":42}}" : "{\"result\":1}");
		return response;
	});
	WriteFile(mGame / "game.json",
	          "{\"store\":{\"appId\":4825,\"channel\":\"999001\",\"gatewayUrl\":\"http://gw/\","
	          "\"sessionService\":\"" + server.Url("/index") + "\",\"validationEndpoint\":\"" +
	              server.Url("/v?channel") + "\",\"loginToken\":\"devtoken\"}}");
	setenv("KOVA_STORE_APP_KEY", "0123456789abcdef0123456789abcdef", 1);
	KovaAppDelegate app;
	OutputCapture log(STDERR_FILENO);
	ASSERT_EQ(app.DidFinishLaunching(Options()), KovaAppDelegate::LAUNCHED);
	unsetenv("KOVA_STORE_APP_KEY");
	TestLua::Exec("KOVAAppIOS.setListener(KOVAAppIOS.RPCCALL_FROM_HOST, function(text) received = text end)\n"
	              "KOVAAppIOS.luaRpcCall('{\"cmd\":\"/c/OpenLogin\"}')");
	EXPECT_EQ(server.RequestCount(), 0u) << "nothing happens inside the command";
	app.UpdateServices();
	log.Take();
	EXPECT_EQ(server.RequestCount(), 2u);
	EXPECT_EQ(TestLua::String("KOVAJsonParser.decode(received).data.uid .. ' ' .. KOVAJsonParser.decode(received).data.token"),
	          "42 devtoken");
}

TEST_F(AppDelegateTest, SaveAndCacheFoldersExistBeforeTheGameRuns) {
	TestTempDir home;
	std::string data = home / "data", cache = home / "cache";
	setenv("XDG_DATA_HOME", data.c_str(), 1);
	setenv("XDG_CACHE_HOME", cache.c_str(), 1);
	// The game's first run writes a save and a cache file without making any folder.
	WriteFile(mGame / "main.lua",
	          "for _, key in ipairs({'documentDirectory', 'cacheDirectory'}) do\n"
	          "  local f = assert(io.open(KOVAEnvironment[key] .. '/first.txt', 'w'))\n"
	          "  f:write(key) f:close()\n"
	          "end\n");
	KovaAppDelegate app;
	OutputCapture log(STDERR_FILENO);
	ASSERT_EQ(app.DidFinishLaunching(Options()), KovaAppDelegate::LAUNCHED);
	unsetenv("XDG_DATA_HOME");
	unsetenv("XDG_CACHE_HOME");
	EXPECT_EQ(app.GetScriptStatus(), 0) << log.Take();
	EXPECT_EQ(ReadFile(data + "/kova/com.example.test/Documents/first.txt"), "documentDirectory");
	EXPECT_EQ(ReadFile(cache + "/kova/com.example.test/first.txt"), "cacheDirectory");
}

TEST_F(AppDelegateTest, ASeededLaunchDrawsTheSameRandomNumbers) {
	srand(7);
	int expected = rand();
	KovaLaunchOptions options = Options();
	options.mSeedRandom = true;
	options.mSeed = 7;
	WriteFile(mGame / "main.lua", "");
	KovaAppDelegate app;
	OutputCapture log(STDERR_FILENO);
	ASSERT_EQ(app.DidFinishLaunching(options), KovaAppDelegate::LAUNCHED);
	EXPECT_EQ(rand(), expected) << "the engine's own seed from the clock replaced";
}

TEST_F(AppDelegateTest, TypingReachesTheKeyboardField) {
	KovaAppDelegate app;
	OutputCapture log(STDERR_FILENO);
	ASSERT_EQ(app.DidFinishLaunching(Options()), KovaAppDelegate::LAUNCHED);
	app.DidBecomeActive();
	TestLua::Exec("typed = {}\n"
	              "KOVAKeyboardIOS.setListener(KOVAKeyboardIOS.EVENT_INPUT, function(s, l, t) typed[#typed + 1] = s .. ',' .. l .. ',' .. t end)\n"
	              "KOVAKeyboardIOS.setListener(KOVAKeyboardIOS.EVENT_RETURN, function() typed[#typed + 1] = 'return' end)\n"
	              "KOVAKeyboardIOS.showKeyboard('')");
	SDL_Event text;
	memset(&text, 0, sizeof(text));
	text.type = SDL_TEXTINPUT;
	strcpy(text.text.text, "hi");
	EXPECT_TRUE(app.HandleEvent(text));
	SDL_Event key;
	memset(&key, 0, sizeof(key));
	key.type = SDL_KEYDOWN;
	key.key.keysym.sym = SDLK_BACKSPACE;
	EXPECT_TRUE(app.HandleEvent(key));
	Frame(app);
	EXPECT_EQ(TestLua::String("table.concat(typed, ' | ')"), "0,0,hi | 1,1,");
	// Escape puts the field away and raises return at once.
	key.key.keysym.sym = SDLK_ESCAPE;
	EXPECT_TRUE(app.HandleEvent(key));
	EXPECT_EQ(TestLua::String("typed[#typed]"), "return");
	EXPECT_TRUE(app.HandleEvent(text));  // not taken by the hidden field: it goes on to the view
	Frame(app);
	EXPECT_EQ(TestLua::String("KOVAKeyboardIOS.getText()"), "h");
}

// Editing at the caret: every edit reaches the script as the UTF-16 range it replaced; a
// surrogate pair is one character to the caret, backspace and delete; a composition shows
// without an edit; paste inserts the clipboard; the field is drawn over the frame.
TEST_F(AppDelegateTest, TheFieldEditsAtTheCaretInUtf16Units) {
	ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();  // the clipboard
	WriteFile(mGame / "main.lua", "KOVAGfxDevice.getFrameBuffer():setClearColor(0, 0, 0, 1)\n");
	KovaAppDelegate app;
	OutputCapture log(STDERR_FILENO);
	ASSERT_EQ(app.DidFinishLaunching(Options()), KovaAppDelegate::LAUNCHED);
	KovaTextFieldView field;
	KOVAKeyboardBackend::Install(&field);
	app.GetView()->AddOverlayLayer(&field);
	app.GetView()->SetCaptureFrames(true);
	app.DidBecomeActive();
	TestLua::Exec("typed = {}\n"
	              "KOVAKeyboardIOS.setListener(KOVAKeyboardIOS.EVENT_INPUT, function(s, l, t) typed[#typed + 1] = s .. ',' .. l .. ',' .. t end)\n"
	              "KOVAKeyboardIOS.showKeyboard('a\\240\\159\\152\\128b')");  // a, U+1F600, b
	auto key = [&](SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
		SDL_Event event;
		memset(&event, 0, sizeof(event));
		event.type = SDL_KEYDOWN;
		event.key.keysym.sym = sym;
		event.key.keysym.mod = mod;
		EXPECT_TRUE(app.HandleEvent(event)) << sym;
	};
	auto text = [&](Uint32 type, const char* utf8) {
		SDL_Event event;
		memset(&event, 0, sizeof(event));
		event.type = type;
		if (type == SDL_TEXTINPUT) strcpy(event.text.text, utf8); else strcpy(event.edit.text, utf8);
		EXPECT_TRUE(app.HandleEvent(event));
	};
	key(SDLK_LEFT);
	key(SDLK_LEFT);              // before the pair: offset 1
	text(SDL_TEXTINPUT, "x");    // 1,0,x
	key(SDLK_DELETE);            // the whole pair: 2,2,
	key(SDLK_HOME);
	key(SDLK_DELETE);            // 0,1,
	key(SDLK_END);
	key(SDLK_BACKSPACE);         // 1,1,
	text(SDL_TEXTEDITING, "ni");
	EXPECT_EQ(KOVAGlobals::GetGlobal<KOVAKeyboardIOS>()->GetComposition(), "ni");
	text(SDL_TEXTINPUT, "\xE4\xBD\xA0");  // the composition commits: 1,0,你
	SDL_SetClipboardText("ok");
	key(SDLK_v, KMOD_LCTRL);     // 2,0,ok
	Frame(app);
	EXPECT_EQ(TestLua::String("table.concat(typed, ' | ')"), "1,0,x | 2,2, | 0,1, | 1,1, | 1,0,\xE4\xBD\xA0 | 2,0,ok");
	EXPECT_EQ(TestLua::String("KOVAKeyboardIOS.getText()"), "x\xE4\xBD\xA0ok");
	EXPECT_EQ(KOVAGlobals::GetGlobal<KOVAKeyboardIOS>()->GetCaret(), 4u);
	EXPECT_TRUE(KOVAGlobals::GetGlobal<KOVAKeyboardIOS>()->GetComposition().empty());
	// The field's white across the top of the black frame.
	const std::vector<uint8_t>& pixels = app.GetView()->GetLastFrame();
	size_t inField = ((size_t)12 * 320 + 200) * 4, below = ((size_t)100 * 320 + 200) * 4;
	ASSERT_GT(pixels.size(), below + 3);
	EXPECT_EQ(pixels[inField], 255);
	EXPECT_EQ(pixels[below], 0);
	app.WillTerminate();
	KOVAKeyboardBackend::Install(nullptr);
	SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(AppDelegateTest, TheGameRunsAfterTheEngineStartUpAndWaitsToBecomeActive) {
	KovaAppDelegate app;
	OutputCapture log(STDERR_FILENO);
	ASSERT_EQ(app.DidFinishLaunching(Options()), KovaAppDelegate::LAUNCHED);
	log.Take();
	EXPECT_EQ(app.GetScriptStatus(), 0);
	EXPECT_EQ(TestLua::String("table.concat(found, ' | ')"),
	          "app com.example.test | library function | bridge 1 | input iPhone userdata | screen 320x480");
	EXPECT_FALSE(app.GetView()->IsAnimating());  // no frames until the application is active
	EXPECT_EQ(app.GetApp().mResourceDirectory + "/", mGame.Path());
}

// game.json is read once: its window sizes the screen and sets the headless density; a
// skipped member is one line in the log, not one per reader; a file that does not parse stops
// the start before anything is made.
TEST_F(AppDelegateTest, TheDescriptionSizesTheScreenAndABadOneIsReportedOnce) {
	WriteFile(mGame / "game.json", "{\"CFBundleIdentifier\": \"com.example.test\", "
	                               "\"window\": {\"width\": 640, \"height\": 360, \"headlessDpi\": 144}}");
	{
		KovaAppDelegate app;
		OutputCapture log(STDERR_FILENO);
		ASSERT_EQ(app.DidFinishLaunching(Options()), KovaAppDelegate::LAUNCHED);
		EXPECT_EQ(TestLua::String("found[#found]"), "screen 640x360");
		EXPECT_EQ(TestLua::String("tostring(KOVAEnvironment.screenDpi)"), "144");
		app.WillTerminate();
	}
	WriteFile(mGame / "game.json", "{\"CFBundleIdentifier\": \"com.example.test\", \"window\": {\"width\": 0}}");
	{
		KovaAppDelegate app;
		OutputCapture log(STDERR_FILENO);
		ASSERT_EQ(app.DidFinishLaunching(Options()), KovaAppDelegate::LAUNCHED);
		std::string said = log.Take();
		size_t first = said.find("game.json: window \"width\" is not a whole number from 1 to 8192");
		ASSERT_NE(first, std::string::npos) << said;
		EXPECT_EQ(said.find("game.json", first + 1), std::string::npos) << said;
		EXPECT_EQ(TestLua::String("found[#found]"), "screen 320x480");
		app.WillTerminate();
	}
	WriteFile(mGame / "game.json", "{\"store\": {\"appId\": }");
	KovaAppDelegate app;
	OutputCapture log(STDERR_FILENO);
	ASSERT_EQ(app.DidFinishLaunching(Options()), KovaAppDelegate::BAD_DESCRIPTION);
	std::string said = log.Take();
	size_t first = said.find("game.json: line 1, column 21: unexpected token");
	ASSERT_NE(first, std::string::npos) << said;
	EXPECT_EQ(said.find("game.json", first + 1), std::string::npos) << said;
	EXPECT_EQ(app.GetView(), nullptr) << "no engine, no script";
}

// Regression: a window that lost the focus paused the game and stopped its frames, so its
// sockets and transfers stopped answering. The focus takes only the game's held input.
TEST_F(AppDelegateTest, FocusLostReleasesInputAndTheGameRunsOn) {
	KovaAppDelegate app;
	OutputCapture log(STDERR_FILENO);
	ASSERT_EQ(app.DidFinishLaunching(Options()), KovaAppDelegate::LAUNCHED);
	app.DidBecomeActive();
	EXPECT_TRUE(app.HandleEvent(MouseButton(true, 10, 20)));
	Frame(app);
	EXPECT_TRUE(app.HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)));
	EXPECT_TRUE(app.IsActive() && app.GetView()->IsAnimating());
	Frame(app);  // the cancel posted when the focus went arrives with the next frame
	app.HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
	Frame(app);
	EXPECT_EQ(Events(), "touch 0 10,20 | touch 3");
	std::string said = log.Take();
	EXPECT_EQ(said.find("resign active"), std::string::npos) << said;
}

// The phone's "will resign active" on the desktop: a window the player can no longer see. X
// reports an unmapped window as hidden and minimised, a window manager's minimise may come
// alone; the game resumes only once the window is both shown and restored. Each event is
// heard by the script as it happens, not with the next frame.
TEST_F(AppDelegateTest, AWindowThePlayerCannotSeePausesUntilItIsSeenAgain) {
	const uint8_t HIDDEN = SDL_WINDOWEVENT_HIDDEN, MINIMIZED = SDL_WINDOWEVENT_MINIMIZED;
	const uint8_t SHOWN = SDL_WINDOWEVENT_SHOWN, RESTORED = SDL_WINDOWEVENT_RESTORED;
	const struct {
		const char* mName;
		std::vector<uint8_t> mAway, mHalfBack, mBack;
	} cases[] = {
		{"unmapped and mapped again", {HIDDEN, MINIMIZED, HIDDEN}, {}, {SHOWN, RESTORED}},
		{"minimised by a window manager", {MINIMIZED}, {}, {RESTORED}},
		{"hidden", {HIDDEN}, {}, {SHOWN}},
		{"minimised and hidden, restored before shown", {MINIMIZED, HIDDEN}, {RESTORED}, {SHOWN}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.mName);
		KovaAppDelegate app;
		OutputCapture log(STDERR_FILENO);
		ASSERT_EQ(app.DidFinishLaunching(Options()), KovaAppDelegate::LAUNCHED);
		app.DidBecomeActive();
		app.HandleEvent(WindowEvent(SHOWN));  // the first map of a shown window: nothing
		Frame(app);
		for (uint8_t event : c.mAway) EXPECT_TRUE(app.HandleEvent(WindowEvent(event)));
		EXPECT_FALSE(app.IsActive() || app.GetView()->IsAnimating());
		EXPECT_EQ(Events(), "pause");
		for (uint8_t event : c.mHalfBack) app.HandleEvent(WindowEvent(event));
		EXPECT_FALSE(app.IsActive() || app.GetView()->IsAnimating());
		app.HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));  // the focus alone brings nothing back
		EXPECT_FALSE(app.IsActive());
		for (uint8_t event : c.mBack) app.HandleEvent(WindowEvent(event));
		EXPECT_TRUE(app.IsActive() && app.GetView()->IsAnimating());
		EXPECT_EQ(Events(), "pause | resume");
		std::string said = log.Take();
		EXPECT_NE(said.find("kova: application became active\nkova: application will resign active\n"
		                    "kova: application entered the background\nkova: application will enter the foreground\n"
		                    "kova: application became active\n"),
		          std::string::npos)
			<< said;
	}
}

TEST_F(AppDelegateTest, TerminationClearsTheBridgeBeforeTheEngineGoes) {
	KovaAppDelegate app;
	OutputCapture log(STDERR_FILENO);
	ASSERT_EQ(app.DidFinishLaunching(Options()), KovaAppDelegate::LAUNCHED);
	app.DidBecomeActive();
	EXPECT_FALSE(app.HandleEvent([] { SDL_Event quit; memset(&quit, 0, sizeof(quit)); quit.type = SDL_QUIT; return quit; }()));
	OutputCapture out;
	app.WillTerminate();
	EXPECT_EQ(out.Take(), "bridge at the end: []\n");
	EXPECT_EQ(AKUGetMainLuaState(), nullptr);
	EXPECT_EQ(app.GetBridge(), nullptr);
	app.WillTerminate();  // again: nothing
	app.HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
	EXPECT_FALSE(app.IsActive());
	log.Take();
}

TEST_F(AppDelegateTest, WithoutANetworkOnlyTheAlertAppears) {
	const char* saved = getenv(KOVANetworkProbe::OVERRIDE_VARIABLE);
	std::string restore = saved ? saved : "";
	setenv(KOVANetworkProbe::OVERRIDE_VARIABLE, "none", 1);
	KovaLaunchOptions options = Options();
	options.mCheckNetwork = true;
	KovaAppDelegate app;
	OutputCapture log(STDERR_FILENO);
	EXPECT_EQ(app.DidFinishLaunching(options), KovaAppDelegate::NO_NETWORK);
	EXPECT_EQ(log.Take(), "温馨提示: 请您开启WIFI或2G(3G)后启动游戏~\n");
	if (saved) setenv(KOVANetworkProbe::OVERRIDE_VARIABLE, restore.c_str(), 1);
	else unsetenv(KOVANetworkProbe::OVERRIDE_VARIABLE);
	EXPECT_EQ(app.GetView(), nullptr);
	EXPECT_EQ(AKUGetMainLuaState(), nullptr);
	app.DidBecomeActive();
	app.WillTerminate();
	EXPECT_FALSE(app.IsActive());
}
