// KovaTestRunner.cpp: the test module is compiled into the host as bytecode (from
// tests/support/lua/kovatest.lua), so test scripts need nothing on disk beside themselves.
// Its input calls ("kovatest.input") are made into the window's events and routed by the view
// (KovaInputRouter), so a test's keys, text, clicks and wheel reach what a player's would.
#include <host/test/KovaTestRunner.h>
#include <aku/AKU.h>
#include <host/input/KovaKeyInput.h>
#include <host/input/KovaMouseInput.h>
#include <host/input/KovaTouchInput.h>
#include <host/view/KovaView.h>
#include <core/lua/KOVALuaState.h>
#include <sim/actions/KOVAActionMgr.h>
#include <sim/actions/KOVACoroutine.h>
#include <sim/loop/KOVASim.h>
#include <kovatest_bc.h>
#include <lua.hpp>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The view whose context runs the script: the engine's user data (KovaView::KovaInit).
KovaView& CurrentView(lua_State* L) {
	KovaView* view = static_cast<KovaView*>(AKUGetUserData());
	if (!view) luaL_error(L, "kovatest: input needs the host's view");
	return *view;
}

SDL_Event Blank(Uint32 type) {
	SDL_Event event;
	memset(&event, 0, sizeof(event));
	event.type = type;
	event.common.timestamp = SDL_GetTicks();
	return event;
}

/// Lua module: kovatest.input
/// Area: Host
/// Made by: require("kovatest.input")
/// The host's input calls behind kovatest's touch, key, text, mouse and wheel (`kova --test` only): each
/// is made into the window's event and routed as a player's would be.

/// Lua: kovatest.input.touch(id: integer, down: boolean, x: number, y: number) -> nil
/// Touch 1 is the mouse's left button (down, moves while down, up), higher ids touch-screen
/// fingers; x and y in window pixels. An id below 1 raises the argument error "touch ids start
/// at 1", and an id, x or y that is not a number an argument error. Without the host's view it
/// raises "kovatest: input needs the host's view".
/// Param: id: the touch id, from 1 (1 is the mouse's left button)
/// Param: down: true while the touch is held, false to end it
/// Param: x: the touch's x, in window pixels from the left
/// Param: y: the touch's y, in window pixels from the top
int PostTouch(lua_State* L) {
	int id = (int)luaL_checkinteger(L, 1);
	bool down = lua_toboolean(L, 2) != 0;
	float x = (float)luaL_checknumber(L, 3);
	float y = (float)luaL_checknumber(L, 4);
	if (id <= 0) return luaL_argerror(L, 1, "touch ids start at 1");
	KovaView& view = CurrentView(L);
	const KovaScreen& screen = view.GetScreen();
	float scale = screen.mScale > 0.0f ? screen.mScale : 1.0f;
	SDL_Event event;
	if (id == KovaTouchInput::MOUSE_TOUCH_ID) {
		// The window reports the mouse in whole points.
		bool moving = down && view.GetTouchInput().IsMouseDown();
		event = Blank(moving ? SDL_MOUSEMOTION : down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP);
		if (moving) {
			event.motion.x = (Sint32)(x / scale);
			event.motion.y = (Sint32)(y / scale);
			event.motion.state = SDL_BUTTON_LMASK;
		} else {
			event.button.button = SDL_BUTTON_LEFT;
			event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
			event.button.clicks = 1;
			event.button.x = (Sint32)(x / scale);
			event.button.y = (Sint32)(y / scale);
		}
	} else {
		// Fingers come normalised to the window; a finger already down moves.
		event = Blank(down ? SDL_FINGERDOWN : SDL_FINGERUP);
		event.tfinger.touchId = 1;
		event.tfinger.fingerId = id;
		event.tfinger.x = screen.mPointWidth > 0 ? x / scale / (float)screen.mPointWidth : 0.0f;
		event.tfinger.y = screen.mPointHeight > 0 ? y / scale / (float)screen.mPointHeight : 0.0f;
		event.tfinger.pressure = down ? 1.0f : 0.0f;
	}
	view.HandleInputEvent(event);
	return 0;
}

/// Lua: kovatest.input.cancel() -> nil
/// Every touch in progress ends as cancelled. Without the host's view it raises "kovatest: input needs the host's view".
int PostTouchCancel(lua_State* L) {
	CurrentView(L).TouchesCancelled();
	return 0;
}

/// Lua: kovatest.input.key(code: integer, down: boolean) -> owner: string
/// Sends the key that reports code to the keyboard sensor, as the window sends it; returns
/// who got it ("game", "field", "alert", "page", or "nobody" when the game's turn it was but it hears
/// nothing of it, as a release of a key it never heard go down). A code no key has raises the
/// argument error "key code out of range" (one that is not a number, an argument error).
/// Without the host's view it raises "kovatest: input needs the host's view".
/// Param: code: the key code, as the keyboard sensor reports it
/// Param: down: true presses the key, false releases it
/// Return: owner: who got the key: "game", "field", "alert" (a shown alert or movie), "page" (a web page) or "nobody"
int PostKey(lua_State* L) {
	lua_Integer code = luaL_checkinteger(L, 1);
	SDL_Keycode key = code < 0 ? SDLK_UNKNOWN : KovaKeyInput::KeyFor((uint32_t)code);
	if (key == SDLK_UNKNOWN) return luaL_argerror(L, 1, "key code out of range");
	bool down = lua_toboolean(L, 2) != 0;
	SDL_Event event = Blank(down ? SDL_KEYDOWN : SDL_KEYUP);
	event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
	event.key.keysym.sym = key;
	event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
	lua_pushstring(L, KovaInputRouter::OwnerName(CurrentView(L).HandleInputEvent(event)));
	return 1;
}

/// Lua: kovatest.input.text(utf8: string) -> taken: boolean
/// Types the text as the window sends it (in pieces of whole characters); true when the
/// keyboard's text field took it. A value that is not a string (or number) raises an argument
/// error; without the host's view it raises "kovatest: input needs the host's view".
/// Param: utf8: the text to type, in UTF-8
/// Return: taken: true when the text field took all of it; false for empty text
int PostText(lua_State* L) {
	size_t length = 0;
	const char* text = luaL_checklstring(L, 1, &length);
	KovaView& view = CurrentView(L);
	bool taken = true;
	for (size_t at = 0; at < length;) {
		size_t piece = std::min(length - at, (size_t)SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
		// Never split a character: back off continuation bytes (10xxxxxx) at the cut.
		while (at + piece < length && piece > 1 && ((uint8_t)text[at + piece] & 0xC0) == 0x80) --piece;
		SDL_Event event = Blank(SDL_TEXTINPUT);
		memcpy(event.text.text, text + at, piece);
		taken = view.HandleInputEvent(event) == KovaInputRouter::FIELD && view.GetInputRouter().LastWasUsed() && taken;
		at += piece;
	}
	lua_pushboolean(L, length > 0 && taken);
	return 1;
}

/// Lua: kovatest.input.mouse(x: number, y: number, [button: string, down: boolean]) -> owner: string
/// Without a button the mouse moves to (x, y); with "left", "right" or "middle" that button
/// goes down (down true) or up there. x and y in window pixels, as the pointer sensor reports
/// them. Returns who got it: "game", "alert", "page" or "nobody". An x or y that is not a
/// number, or another button name, raises an argument error; without the host's view it raises
/// "kovatest: input needs the host's view".
/// Param: x: the mouse's x, in window pixels from the left
/// Param: y: the mouse's y, in window pixels from the top
/// Param: button: the button, "left", "right" or "middle"; absent only moves the mouse
/// Param: down: true presses the button, false releases it
/// Return: owner: who got the event: "game", "alert" (a shown alert or movie), "page" (a web page) or "nobody"
int PostMouse(lua_State* L) {
	static const char* const buttons[] = {"left", "middle", "right", nullptr};  // SDL's order, from 1
	float x = (float)luaL_checknumber(L, 1);
	float y = (float)luaL_checknumber(L, 2);
	bool moving = lua_isnoneornil(L, 3);
	Uint8 button = moving ? 0 : (Uint8)(SDL_BUTTON_LEFT + luaL_checkoption(L, 3, nullptr, buttons));
	bool down = lua_toboolean(L, 4) != 0;
	KovaView& view = CurrentView(L);
	float scale = view.GetScreen().mScale > 0.0f ? view.GetScreen().mScale : 1.0f;
	// The window reports the mouse in whole points.
	Sint32 px = (Sint32)(x / scale), py = (Sint32)(y / scale);
	SDL_Event event = Blank(moving ? SDL_MOUSEMOTION : down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP);
	if (moving) {
		event.motion.x = px;
		event.motion.y = py;
		event.motion.state = view.GetMouseInput().GetHeld();
	} else {
		event.button.button = button;
		event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
		event.button.clicks = 1;
		event.button.x = px;
		event.button.y = py;
	}
	lua_pushstring(L, KovaInputRouter::OwnerName(view.HandleInputEvent(event)));
	return 1;
}

/// Lua: kovatest.input.wheel(delta: number) -> owner: string
/// The wheel turns delta notches (positive away from the player; fractions as a smooth wheel
/// sends them). Returns who got it: "game", "alert", "page" or "nobody". A delta that is not a
/// number raises an argument error, one that is not finite or past a million notches the
/// argument error "a finite number of notches"; without the host's view it raises "kovatest:
/// input needs the host's view".
/// Param: delta: the notches turned, positive away from the player (-1e6 to 1e6)
/// Return: owner: who got the event: "game", "alert" (a shown alert or movie), "page" (a web page) or "nobody"
int PostWheel(lua_State* L) {
	lua_Number delta = luaL_checknumber(L, 1);
	if (!(delta >= -1e6 && delta <= 1e6)) return luaL_argerror(L, 1, "a finite number of notches");
	SDL_Event event = Blank(SDL_MOUSEWHEEL);
	event.wheel.y = (Sint32)delta;
	event.wheel.preciseY = (float)delta;
	event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
	lua_pushstring(L, KovaInputRouter::OwnerName(CurrentView(L).HandleInputEvent(event)));
	return 1;
}

int OpenInputModule(lua_State* L) {
	static const luaL_Reg functions[] = {{"touch", PostTouch}, {"cancel", PostTouchCancel}, {"key", PostKey},
	                                     {"text", PostText},   {"mouse", PostMouse},        {"wheel", PostWheel},
	                                     {nullptr, nullptr}};
	lua_newtable(L);
	luaL_register(L, nullptr, functions);
	return 1;
}

int OpenTestModule(lua_State* L) {
	if (luaL_loadbuffer(L, (const char*)luaJIT_BC_kovatest, luaJIT_BC_kovatest_SIZE, "=kovatest") != 0) {
		return lua_error(L);
	}
	lua_call(L, 0, 1);
	return 1;
}

// The test run that the host has open (KovaOpenTestRun): its script's name, or empty.
std::string& OpenRunScript() {
	static std::string* script = new std::string();  // never freed: read by the exit handler, after static destructors
	return *script;
}

// A process that ends while a test run is open ended before the host could judge it (some
// exit other than os.exit, which judges the test itself): it fails.
void FailOpenTestRunAtExit() {
	if (OpenRunScript().empty()) return;
	fprintf(stderr, "kova: %s did not finish: the process ended before the test did\n", OpenRunScript().c_str());
	fflush(stdout);
	fflush(stderr);
	_exit(1);
}

// os.exit while a test runs: a run that ends before its cases finished fails (status 1 in
// place of a success status), with the same report as a run that ran out of frames; then
// the library's own os.exit (upvalue 1) ends the process as asked.
int TestExit(lua_State* L) {
	bool success = lua_isnoneornil(L, 1) || (lua_isboolean(L, 1) && lua_toboolean(L, 1)) ||
	               (lua_type(L, 1) == LUA_TNUMBER && lua_tointeger(L, 1) == 0);
	std::string script = OpenRunScript();
	OpenRunScript().clear();  // judged here
	if (success) {
		std::string missing = KovaUnfinishedTest(L);
		if (!missing.empty()) {
			fprintf(stderr, "kova: %s did not finish: %s (os.exit ended the run)\n",
			        script.empty() ? "the test" : script.c_str(), missing.c_str());
			lua_settop(L, 2);
			lua_pushinteger(L, 1);
			lua_replace(L, 1);
		}
	}
	fflush(stdout);
	fflush(stderr);
	int args = lua_gettop(L);
	lua_pushvalue(L, lua_upvalueindex(1));
	lua_insert(L, 1);
	lua_call(L, args, 0);
	return 0;
}

} // namespace

void KovaPreloadTestModule(lua_State* L) {
	KOVALuaState state(L);
	state.PreloadCFunction(OpenTestModule, "kovatest", false);
	state.PreloadCFunction(OpenInputModule, "kovatest.input", false);
	state.WrapGlobalFunction("os", "exit", TestExit);
}

void KovaOpenTestRun(const std::string& script) {
	static bool registered = false;
	if (!registered) registered = atexit(FailOpenTestRunAtExit) == 0;
	OpenRunScript() = script.empty() ? "the test" : script;
}

void KovaCloseTestRun() {
	OpenRunScript().clear();
}

bool KovaSimIsPaused() {
	KOVASim* sim = KOVASim::GetPtr();
	return sim && sim->IsPaused();
}

void KovaStepTestCases(lua_State* L) {
	KOVAActionMgr* mgr = KOVAActionMgr::GetPtr();
	if (!mgr || !L) return;
	int top = lua_gettop(L);
	std::vector<KOVACoroutine*> cases;
	// Only a script that loaded the test module has cases.
	lua_getglobal(L, "package");
	lua_getfield(L, -1, "loaded");
	lua_getfield(L, -1, "kovatest");
	if (lua_istable(L, -1)) {
		lua_getfield(L, -1, "running");
		if (lua_isfunction(L, -1) && lua_pcall(L, 0, 1, 0) == 0 && lua_istable(L, -1)) {
			KOVALuaState state(L);
			for (int i = 1;; ++i) {
				lua_rawgeti(L, -1, i);
				if (lua_isnil(L, -1)) break;
				if (KOVACoroutine* co = state.GetLuaObject<KOVACoroutine>(-1, false)) {
					co->AddRef();  // a case finishing in the loop below may drop the last holder
					cases.push_back(co);
				}
				lua_pop(L, 1);
			}
		}
	}
	lua_settop(L, top);
	for (KOVACoroutine* co : cases) {
		if (co->IsAttached()) mgr->RunPassesOver(co, 0.0f);
		co->DropRef();
	}
}

std::string KovaUnfinishedTest(lua_State* L) {
	int top = lua_gettop(L);
	const char* check = "return require('kovatest').finish()";
	std::string missing;
	if (luaL_loadstring(L, check) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
		const char* error = lua_tostring(L, -1);
		missing = std::string("cannot read the test module: ") + (error ? error : "?");
	} else if (!lua_isnil(L, -1)) {
		const char* text = lua_tostring(L, -1);
		missing = text ? text : "the test module gave no reason";
	}
	lua_settop(L, top);
	return missing;
}
