// LuaObjectTest.cpp: Lua objects and class objects on the sample classes, ownership between
// native code and the collector, held objects, the userdata trust checks, and the engine's
// start-up and shutdown.
#include <support/LeakCheck.h>
#include <support/TestContext.h>
#include <support/TestTempDir.h>
#include <aku/AKU.h>
#include <core/lua/KOVALuaArgs.h>
#include <core/lua/KOVALuaBlockSet.h>
#include <core/lua/KOVALuaCompiledCalls.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/registry/KOVAGlobals.h>
#include <core/lua/KOVAFoo.h>
#include <core/lua/KOVAFooMgr.h>
#include <core/log/KOVALogMgr.h>
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/lua/KOVALuaSingletonClass.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/render/KOVARenderMgr.h>
#include <particles-physics/chipmunk/KOVACp.h>
#include <platform/KOVAEnvironment.h>
#include <scene/partitions/KOVAPartitionResultMgr.h>
#include <services/http/KOVAUrlMgrCurl.h>
#include <services/xml/KOVAXmlParser.h>
#include <sim/input/KOVAInputMgr.h>
#include <sim/loop/KOVASim.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <openssl/ssl.h>
#include <random>
#include <regex>
#include <unordered_set>
#include <vector>
#include <unistd.h>

namespace {

using LuaObjectTest = ContextTest;

/// Runs the chunk sweep as a function of (seed, steps) under the protected call: its status
/// (-1 when it does not load).
int RunSweep(lua_State* L, const char* sweep, int seed, int steps) {
	KOVALuaStateGuard state(L);
	if (luaL_loadstring(state, sweep) != 0) return -1;
	lua_pushinteger(state, seed);
	lua_pushinteger(state, steps);
	return state.ProtectedCall(2, 0);
}

KOVAWeakPtr<KOVAFoo> gVictim;
bool gVictimSurvived = false;

// Runs from a finalizer that the collector calls after it cleared the victim's userdata
// but before the victim's own finalizer: pushing must rebind without freeing the victim.
int PushVictim(lua_State* L) {
	KOVAFoo* victim = gVictim.Get();
	if (!victim) return 0;
	KOVALuaState state(L);
	int top = lua_gettop(L);
	state.PushObject(victim);
	gVictimSurvived = gVictim.Get() != nullptr && KOVALuaObject::IsEngineUserdata(L, -1);
	lua_settop(L, top);
	return 0;
}

KOVAFoo* GlobalFoo(const char* name) {
	KOVALuaStateGuard state(AKUGetMainLuaState());
	lua_getglobal(state, name);
	return state.GetLuaObject<KOVAFoo>(-1, false);
}

} // namespace

//----------------------------------------------------------------//
// Sample classes

TEST_F(LuaObjectTest, SampleClassesGreetAndNameThemselves) {
	EXPECT_EQ(RunCapture("KOVAFoo.classHello()"), "KOVAFoo class foo!\n");
	EXPECT_EQ(RunCapture("local f = KOVAFoo.new(); f:instanceHello()"), "KOVAFoo instance foo!\n");
	EXPECT_EQ(RunCapture("KOVAFooMgr.singletonHello()"), "KOVAFooMgr singleton foo!\n");
	EXPECT_EQ(String("KOVAFoo.new():getClassName()"), "KOVAFoo");
	EXPECT_EQ(String("KOVAFoo:getClassName()"), "KOVAFoo");
	EXPECT_EQ(String("KOVAFooMgr.getClassName()"), "KOVAFooMgr");
	EXPECT_EQ(String("type(KOVAFooMgr.new)"), "nil");
	EXPECT_EQ(Number("select('#', KOVAFoo.classHello())"), 0.0);
	EXPECT_NE(KOVAGlobals::GetGlobal<KOVAFooMgr>(), nullptr);

	// A userdata of another class: bad cast, nothing written.
	KOVALuaStateGuard state(L());
	KOVAGfxDevice& device = *KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	state.PushObject(&device);
	lua_setglobal(L(), "deviceObject");
	std::string out = RunCapture("local f = KOVAFoo.new(); f.instanceHello(deviceObject)");
	EXPECT_EQ(out.find("KOVAFoo instance foo!"), std::string::npos) << out;
	EXPECT_NE(out.find("Bad cast at position 1: unexpected 'KOVAGfxDevice'"), std::string::npos) << out;
}

TEST_F(LuaObjectTest, TostringShowsAddressAndClassName) {
	std::string text = String("tostring(KOVAFoo.new())");
	EXPECT_TRUE(std::regex_match(text, std::regex("0x[0-9a-f]+ <KOVAFoo>"))) << text;
	ASSERT_EQ(Run("foo = KOVAFoo.new()"), 0);
	char expected[64];
	snprintf(expected, sizeof(expected), "%p <KOVAFoo>", (void*)static_cast<KOVALuaObject*>(GlobalFoo("foo")));
	EXPECT_EQ(String("tostring(foo)"), expected);
}

TEST_F(LuaObjectTest, ObjectsAreCollectedWhenDroppedAndKeptWhileRetained) {
	uint32_t base = Runtime().GetObjectCount();
	ASSERT_EQ(Run("local f = KOVAFoo.new(); f = nil; collectgarbage(); collectgarbage()"), 0);
	EXPECT_EQ(Runtime().GetObjectCount(), base);

	ASSERT_EQ(Run("kept = KOVAFoo.new(); kept.name = 'kept'"), 0);
	KOVAFoo* foo = GlobalFoo("kept");
	ASSERT_NE(foo, nullptr);
	KOVAWeakPtr<KOVAFoo> watch(foo);
	foo->AddRef();  // native code holds it: the userdata turns strong on the next push
	foo->MakeUserdataRefStrong();
	ASSERT_EQ(Run("kept = nil; collectgarbage(); collectgarbage()"), 0);
	EXPECT_NE(watch.Get(), nullptr);
	// Still the same userdata, fields and all.
	KOVALuaStateGuard state(L());
	state.PushObject(foo);
	lua_setglobal(L(), "again");
	EXPECT_EQ(String("again.name"), "kept");
	ASSERT_EQ(Run("again = nil"), 0);
	lua_settop(L(), 0);
	foo->DropRef();  // back to Lua alone
	Runtime().CollectGarbage(0, 0);
	EXPECT_EQ(watch.Get(), nullptr);
	EXPECT_EQ(Runtime().GetObjectCount(), base);
}

TEST_F(LuaObjectTest, FieldsReadBackAndMethodsSurviveMetamethodNames) {
	EXPECT_EQ(Run("local f = KOVAFoo.new()\n"
	              "f.name = 'x'; f[1] = 2\n"
	              "assert(f.name == 'x' and f[1] == 2)\n"
	              "f.__gc = 1; f.__index = 2; f.__newindex = 3; f.__tostring = 4\n"
	              "assert(f.__index ~= 2)\n"
	              "assert(f:getClassName() == 'KOVAFoo')\n"
	              "f.name = 'y'; assert(f.name == 'y')\n"
	              "assert(tostring(f):find('<KOVAFoo>'))\n"
	              "assert(f:getClass() == KOVAFoo)\n"),
	          0);
	// The finalizer still runs: nothing leaks.
	Runtime().CollectGarbage(0, 0);
	uint32_t base = Runtime().GetObjectCount();
	ASSERT_EQ(Run("local f = KOVAFoo.new(); f.__gc = false; f = nil"), 0);
	Runtime().CollectGarbage(0, 0);
	EXPECT_EQ(Runtime().GetObjectCount(), base);
	// Same on a singleton global.
	EXPECT_EQ(Run("KOVAFooMgr.__index = 5; KOVAFooMgr.custom = 7\n"
	              "assert(KOVAFooMgr.custom == 7)\n"
	              "assert(type(KOVAFooMgr.singletonHello) == 'function')\n"),
	          0);
}

TEST_F(LuaObjectTest, NativeDeleteOrphansTheUserdata) {
	size_t cells = Runtime().Cells().InUse();
	ASSERT_EQ(Run("doomed = KOVAFoo.new(); doomed.name = 'n'"), 0);
	KOVAFoo* foo = GlobalFoo("doomed");
	ASSERT_NE(foo, nullptr);
	delete foo;
	int status = 0;
	std::string out = RunCapture("local v = doomed.name; doomed:instanceHello()", &status);
	EXPECT_NE(out.find(std::string(64, '-') + "\nERROR: Attempt to access missing object instance.\n"), std::string::npos)
		<< out;
	EXPECT_EQ(out.find("KOVAFoo instance foo!"), std::string::npos);
	EXPECT_EQ(String("tostring(doomed.name)"), "nil");
	ASSERT_EQ(Run("doomed = nil"), 0);
	Runtime().CollectGarbage(0, 0);  // the stub is collected without touching the object
	EXPECT_EQ(Runtime().Cells().InUse(), cells);  // and gives back its cell
}

TEST_F(LuaObjectTest, ExtendDerivesAClassWithAnInitializer) {
	ASSERT_EQ(Run("KOVAFoo.extend('KOVABar', function(interface, class, superInterface, superClass)\n"
	              "  assert(superClass == KOVAFoo)\n"
	              "  function interface:bar() return 42 end\n"
	              "  function class.make() return class.new() end\n"
	              "end)"),
	          0);
	EXPECT_EQ(Number("KOVABar.new():bar()"), 42.0);
	EXPECT_EQ(Number("KOVABar.make():bar()"), 42.0);
	EXPECT_EQ(String("KOVABar.new():getClassName()"), "KOVABar");
	EXPECT_EQ(String("KOVABar.getClassName()"), "KOVABar");
	EXPECT_EQ(String("tostring(KOVABar.new()):match('<(.*)>')"), "KOVABar");
	EXPECT_EQ(String("tostring(KOVABar.new():getClass() == KOVABar)"), "true");
	EXPECT_EQ(RunCapture("KOVABar.new():instanceHello()"), "KOVAFoo instance foo!\n");
	EXPECT_EQ(String("type(KOVAFoo.new().bar)"), "nil");  // the parent is unchanged
	EXPECT_EQ(String("tostring(KOVABar.getInterfaceTable().bar ~= nil)"), "true");

	// Extending a singleton makes a second handle with its own class table.
	ASSERT_EQ(Run("KOVAFooMgr.extend('KOVABarMgr', function(class, superClass) function class.extra() return 'x' end end)"), 0);
	EXPECT_EQ(String("KOVABarMgr.getClassName()"), "KOVABarMgr");
	EXPECT_EQ(String("KOVABarMgr.extra()"), "x");
	EXPECT_EQ(RunCapture("KOVABarMgr.singletonHello()"), "KOVAFooMgr singleton foo!\n");
	EXPECT_EQ(String("type(KOVAFooMgr.extra)"), "nil");
}

TEST_F(LuaObjectTest, HeldObjectIsReleasedOnceAlsoWhenTheHolderWasNeverBound) {
	// Bound holder: the child's userdata stays reachable from the holder's.
	ASSERT_EQ(Run("holder = KOVAFoo.new(); child = KOVAFoo.new()"), 0);
	KOVAFoo* holder = GlobalFoo("holder");
	KOVAFoo* child = GlobalFoo("child");
	KOVAWeakPtr<KOVAFoo> watchChild(child);
	holder->RetainHeldObject(child);
	EXPECT_EQ(child->StrongCount(), 1u);
	ASSERT_EQ(Run("child = nil; collectgarbage(); collectgarbage()"), 0);
	EXPECT_NE(watchChild.Get(), nullptr);
	holder->ReleaseHeldObject(child);
	EXPECT_EQ(child->StrongCount(), 0u);
	Runtime().CollectGarbage(0, 0);
	EXPECT_EQ(watchChild.Get(), nullptr);

	// A holder never bound to Lua: retain and release once; the unbound child dies with it.
	KOVAFoo* lone = new KOVAFoo();
	KOVAFoo* heldChild = new KOVAFoo();
	KOVAWeakPtr<KOVAFoo> watchHeld(heldChild);
	lone->RetainHeldObject(heldChild);
	EXPECT_EQ(heldChild->StrongCount(), 1u);
	lone->ReleaseHeldObject(heldChild);
	EXPECT_EQ(watchHeld.Get(), nullptr);
	lone->RetainHeldObject(nullptr);
	lone->ReleaseHeldObject(nullptr);
	delete lone;
}

// A script that removes an object's finalizer loses nothing for good: once its block is
// gone, the object is deleted when the state closes at the latest, whether Lua collected the
// block before (lost), freed it at the close (kept), or native code held the object then and
// let it go during the close (the deck its prop showed).
TEST_F(LuaObjectTest, ObjectsWhoseFinalizerAScriptRemovedAreDeletedAtTheClose) {
	ASSERT_EQ(Run("function strip(o) rawset(getmetatable(o), '__gc', nil); return o end\n"
	              "lost = strip(KOVAFoo.new()); kept = strip(KOVAFoo.new())\n"
	              "prop = strip(KOVAProp.new()); deck = strip(KOVAGfxQuad2D.new()); prop:setDeck(deck)"),
	          0);
	auto global = [this](const char* name) {
		KOVALuaStateGuard state(L());
		lua_getglobal(state, name);
		return KOVAWeakPtr<KOVALuaObject>(state.GetLuaObject<KOVALuaObject>(-1, false));
	};
	KOVAWeakPtr<KOVALuaObject> lost = global("lost"), kept = global("kept"), prop = global("prop"),
		deck = global("deck");
	ASSERT_NE(deck.Get(), nullptr);
	ASSERT_EQ(Run("lost = nil; prop = nil; deck = nil; collectgarbage(); collectgarbage()"), 0);
	// No finalizer ran: the collected blocks' objects wait for the close.
	EXPECT_NE(lost.Get(), nullptr);
	EXPECT_NE(prop.Get(), nullptr);
	Runtime().DestroyState();
	EXPECT_EQ(lost.Get(), nullptr);
	EXPECT_EQ(kept.Get(), nullptr);
	EXPECT_EQ(prop.Get(), nullptr);
	EXPECT_EQ(deck.Get(), nullptr);
}

TEST_F(LuaObjectTest, PushingACollectedButUnfinalizedUserdataKeepsTheObject) {
	ASSERT_EQ(Run("victim = KOVAFoo.new()"), 0);
	gVictim = GlobalFoo("victim");
	gVictimSurvived = false;
	lua_register(L(), "pushVictim", PushVictim);
	// The proxy is newer than the victim's userdata, so its finalizer runs first.
	int status = 0;
	std::string out = RunCapture("local proxy = newproxy(true)\n"
	                             "getmetatable(proxy).__gc = function() pushVictim() end\n"
	                             "victim = nil; proxy = nil\n"
	                             "collectgarbage()\n",
	                             &status);
	EXPECT_EQ(status, 0);
	EXPECT_NE(out.find("Attempt to access KOVALuaObject userdata tagged for garbage collection"), std::string::npos)
		<< out;
	EXPECT_TRUE(gVictimSurvived);
	Runtime().CollectGarbage(0, 0);
	EXPECT_EQ(gVictim.Get(), nullptr);  // rebound weakly: Lua owns it again and lets it go
	gVictim = nullptr;
}

TEST_F(LuaObjectTest, OnlyEngineUserdataAreTrusted) {
	uint32_t base = Runtime().GetObjectCount();
	// An engine finalizer called by a script on foreign or orphaned userdata does nothing;
	// called on a live object it finalizes it once and leaves no dangling pointer behind.
	int status = 0;
	std::string out = RunCapture("local gc = getmetatable(KOVAFoo.new()).__gc\n"
	                             "gc(io.stdout); gc(newproxy(true)); gc({}); gc(KOVAFooMgr)\n"
	                             "io.stdout:write('')\n"
	                             "local f = KOVAFoo.new()\n"
	                             "gc(f); gc(f)\n"
	                             "f:instanceHello()\n"
	                             "assert(getmetatable(KOVAFoo.new()).__tostring(io.stdout) == nil)\n",
	                             &status);
	EXPECT_EQ(status, 0) << out;
	EXPECT_EQ(out.find("KOVAFoo instance foo!"), std::string::npos) << out;
	Runtime().CollectGarbage(0, 0);
	EXPECT_EQ(Runtime().GetObjectCount(), base);

	KOVALuaStateGuard state(L());
	lua_getglobal(L(), "io");
	lua_getfield(L(), -1, "stdout");
	EXPECT_EQ(state.GetUserdataPointer(-1), nullptr);
	lua_getglobal(L(), "KOVAFooMgr");
	EXPECT_EQ(state.GetUserdataPointer(-1), nullptr);
}

// Regression: engine objects were once recognised by their environment, which the debug
// library reads and sets on any userdata; an io file or a zero-byte proxy given it was read
// as an object (a crash, or a read past the proxy's block). Each case forges a userdata as a
// script can, then checks that the real objects still work; run under the sanitizer build,
// any read of a foreign block fails the case. An io file's block has an engine block's size.
TEST_F(LuaObjectTest, ForgedUserdataAreNeverReadAsObjects) {
	const char* const prelude =
		"local p = forgedProp\n"
		"local mt, env = getmetatable(p), debug.getfenv(p)\n"
		"local function works(o) o:setLoc(7, 8); local x, y = o:getLoc(); return x == 7 and y == 8 end\n"
		"local function refused(u)\n"  // every way a script hands a foreign userdata in
		"  assert(select('#', p.setLoc(u, 3, 4)) == 0 and select('#', p.getLoc(u)) == 0)\n"
		"  assert(select('#', KOVAFoo.new().instanceHello(u)) == 0)\n"
		"  assert(select('#', mt.__tostring(u)) == 0)\n"
		"  mt.__gc(u); mt.__gc(u)\n"
		"  assert(p:getLoc() == 1)\n"
		"end\n";
	struct Case {
		const char* name;
		const char* chunk;
	};
	const Case cases[] = {
		{"io file as self, with the object's environment",
		 "local f = io.tmpfile(); debug.setfenv(f, env); refused(f)\n"
		 "f:write('still a file'); f:seek('set'); assert(f:read('*a') == 'still a file'); f:close()"},
		{"io file wearing the object's metatable (its methods and __gc)",
		 "local f = io.tmpfile(); local iomt = debug.getmetatable(f)\n"
		 "debug.setfenv(f, env); debug.setmetatable(f, mt); refused(f)\n"
		 "assert(select('#', f:setLoc(3, 4)) == 0); collectgarbage()\n"
		 "debug.setmetatable(f, iomt); f:close()"},
		{"zero-byte proxy with the object's environment and metatable",
		 "local x = newproxy(false); debug.setfenv(x, env); debug.setmetatable(x, mt); refused(x)\n"
		 "assert(select('#', x:setLoc(3, 4)) == 0); x = nil; collectgarbage()"},
		{"proxies, tables and singleton globals handed to the engine's finalizer",
		 "refused(newproxy(true)); refused(io.stdout); refused(KOVASim); refused(KOVAFooMgr)\n"
		 "mt.__gc({}); mt.__gc('text'); mt.__gc(); io.stdout:write('')\n"
		 "assert(KOVASim.getClassName() == 'KOVASim')"},
		{"object whose environment was replaced (and freed once dropped)",
		 "debug.setfenv(p, {}); assert(works(p))\n"
		 "local f = KOVAFoo.new(); debug.setfenv(f, {}); assert(f:getClassName() == 'KOVAFoo')"},
		{"environment's contents cleared",
		 "local e = debug.getfenv(KOVAFoo.new()); local saved = e[1]; e[1] = nil\n"
		 "assert(KOVAFoo.new():getClassName() == 'KOVAFoo'); e[1] = saved"},
		{"singleton's extend handed a foreign handle",
		 "local ext = KOVAFooMgr.extend; local _, handle = debug.getupvalue(ext, 1)\n"
		 "for _, u in ipairs({newproxy(false), io.stdout, p}) do\n"
		 "  debug.setupvalue(ext, 1, u); ext('ForgedMgr'); assert(ForgedMgr == nil)\n"
		 "end\n"
		 "debug.setupvalue(ext, 1, handle); ext('DerivedMgr'); assert(DerivedMgr.getClassName() == 'DerivedMgr')"},
		// What the FFI makes of a userdata for a compiled call's self is no block for most:
		// a string buffer's bytes (none for an empty one), a light userdata's address, an io
		// file's FILE, the C library namespace's own record.
		{"string buffers, big and empty, bare and in the object's tables",
		 "local buffer = require('string.buffer')\n"
		 "for _, size in ipairs({2^21, 0}) do\n"
		 "  local b = buffer.new(); b:put(string.rep('x', size)); refused(b)\n"
		 "  for i = 1, 100 do p.setLoc(b, 3, 4) end\n"
		 "  local bmt, benv = debug.getmetatable(b), debug.getfenv(b)\n"
		 "  debug.setfenv(b, env); debug.setmetatable(b, mt); refused(b)\n"
		 // Once each: LuaJIT's traces take a buffer's metatable for its own (a loop of
		 // method calls through another one's chain fails in LuaJIT itself).
		 "  assert(select('#', b:setLoc(3, 4)) == 0 and select('#', b:getLoc()) == 0)\n"
		 "  for i = 1, 100 do p.setLoc(b, 3, 4) end\n"
		 "  debug.setmetatable(b, bmt); debug.setfenv(b, benv); assert(#b == size)\n"
		 "end"},
		{"light userdata, bare and in the object's metatable",
		 "local light\n"
		 "for k in pairs(debug.getregistry()) do\n"
		 "  if type(k) == 'userdata' and debug.getfenv(k) == nil then light = k end\n"
		 "end\n"
		 "assert(light); refused(light)\n"
		 "debug.setmetatable(light, mt); refused(light)\n"
		 "for i = 1, 100 do assert(select('#', light:setLoc(3, 4)) == 0 and select('#', light:getLoc()) == 0) end\n"
		 "debug.setmetatable(light, nil)"},
		{"io files, bare and in the object's tables, in a loop",
		 "for i = 1, 100 do assert(select('#', p.setLoc(io.stdout, 3, 4)) == 0 and select('#', p.getLoc(io.stderr)) == 0) end\n"
		 "local f = io.tmpfile(); local fmt, fenv = debug.getmetatable(f), debug.getfenv(f)\n"
		 "debug.setfenv(f, env); debug.setmetatable(f, mt)\n"
		 "for i = 1, 100 do assert(select('#', f:setLoc(3, 4)) == 0 and select('#', f:getLoc()) == 0) end\n"
		 "debug.setmetatable(f, fmt); debug.setfenv(f, fenv); f:close()"},
		{"the FFI's C library namespace, bare and in the object's tables",
		 "local C = require('ffi').C; refused(C)\n"
		 "local cmt, cenv = debug.getmetatable(C), debug.getfenv(C)\n"
		 "debug.setfenv(C, env); debug.setmetatable(C, mt); refused(C)\n"
		 "for i = 1, 100 do assert(select('#', C:setLoc(3, 4)) == 0 and select('#', C:getLoc()) == 0) end\n"
		 "debug.setmetatable(C, cmt); debug.setfenv(C, cenv); assert(debug.getmetatable(C) == cmt)"},
		{"proxies of every size class, bare and in the object's tables",
		 "for _, x in ipairs({newproxy(false), newproxy(true)}) do\n"
		 "  refused(x); for i = 1, 100 do p.setLoc(x, 3, 4) end\n"
		 "  debug.setfenv(x, env); debug.setmetatable(x, mt); refused(x)\n"
		 "  for i = 1, 100 do assert(select('#', x:setLoc(3, 4)) == 0) end\n"
		 "  debug.setmetatable(x, nil)\n"
		 "end"},
		// The native entry behind a compiled call, reached through the debug library, is
		// handed each of them too; it answers that it left the call (non-zero) and reads none.
		{"the compiled call's entry handed foreign values",
		 "local entry\n"
		 "for i = 1, 32 do local _, v = debug.getupvalue(p.setLoc, i); if type(v) == 'cdata' then entry = v end end\n"
		 "if entry then\n"
		 "  local b = require('string.buffer').new(); b:put(string.rep('y', 2^21))\n"
		 "  local light = next(debug.getregistry(), nil)\n"
		 "  for _, u in ipairs({io.stdout, b, require('string.buffer').new(), newproxy(false), require('ffi').C, KOVASim}) do\n"
		 "    assert(entry(u, 3, 4, 0) ~= 0)\n"
		 "  end\n"
		 "  assert(entry(nil, 3, 4, 0) ~= 0)\n"
		 "end"},
	};
	// A prop that moved stays queued for the next update: made once, outside the counts.
	Exec("forgedProp = KOVAProp.new(); forgedProp:setLoc(1, 2)");
	{
		KOVALuaState state(L());
		ASSERT_TRUE(KOVALuaCompiledCalls::AreOn(state));
	}
	// With the compiled calls, then with the C API versions (the whole JIT off).
	for (const char* jit : {"jit.on()", "jit.off()"}) {
		Exec(jit);
		for (const Case& c : cases) {
			uint32_t base = Runtime().GetObjectCount();
			int status = 0;
			std::string out = RunCapture(std::string(prelude) + c.chunk + "\nassert(works(p)); p:setLoc(1, 2)", &status);
			EXPECT_EQ(status, 0) << c.name << " " << jit << "\n" << out;
			EXPECT_EQ(out.find("KOVAFoo instance foo!"), std::string::npos) << c.name << "\n" << out;
			// Whatever the case made is freed: forging kept no object alive.
			Runtime().CollectGarbage(0, 0);
			EXPECT_EQ(Runtime().GetObjectCount(), base) << c.name;
		}
	}
	Exec("jit.on()");
}

// Every free of a block is seen, also where Lua frees it without the engine's finalizer (a
// script took "__gc" off its tables): the set of live blocks compiled calls look self up in
// names none that is gone, whose memory the next allocation may take.
TEST_F(LuaObjectTest, BlocksLeaveTheLiveSetAsLuaFreesThem) {
	Runtime().CollectGarbage(0, 0);
	const size_t base = Runtime().Blocks().Size();
	Exec("kept = {}; for i = 1, 300 do kept[i] = KOVAFoo.new() end");
	EXPECT_EQ(Runtime().Blocks().Size(), base + 300);
	Exec("for i = 1, 150 do local mt = getmetatable(kept[i]); rawset(mt, '__gc', nil) end; kept = nil");
	Runtime().CollectGarbage(0, 0);
	Runtime().CollectGarbage(0, 0);
	EXPECT_EQ(Runtime().Blocks().Size(), base);
	// Their memory taken by strings and buffers: none is taken for an object.
	int status = 0;
	std::string out = RunCapture(
		"local p, b = KOVAProp.new(), require('string.buffer')\n"
		"local keep = {}\n"
		"for i = 1, 600 do\n"
		"  local s = b.new(); s:put(string.rep('z', 64)); s:skip(48); keep[i] = s\n"
		"  assert(select('#', p.setLoc(s, 3, 4)) == 0)\n"
		"end\n"
		"p:setLoc(5, 6); assert(p:getLoc() == 5)",
		&status);
	EXPECT_EQ(status, 0) << out;
}

TEST(LuaBlockSetTest, AgreesWithAStandardSetThroughGrowthShrinkageAndDeletionRuns) {
	KOVALuaBlockSet blocks;
	std::unordered_set<uintptr_t> reference;
	std::mt19937_64 random(106);
	// Addresses from a narrow range (long probe runs, deletions that shift them back) and a
	// wide one; null is never a member.
	auto draw = [&](bool narrow) -> const void* {
		uintptr_t at = narrow ? 0x10000 + 16 * (random() % 512) : 16 * (random() % (uint64_t(1) << 40));
		return reinterpret_cast<const void*>(at);
	};
	for (int round = 0; round < 40000; ++round) {
		const bool narrow = (round / 5000) % 2 == 0;
		const void* at = draw(narrow);
		// Grow for a while, then shrink: the set passes through every size in both directions.
		const bool insert = ((round / 2500) % 2 == 0) ? random() % 4 != 0 : random() % 4 == 0;
		if (insert) {
			blocks.Insert(at);
			reference.insert(reinterpret_cast<uintptr_t>(at));
		} else {
			blocks.Erase(at);
			reference.erase(reinterpret_cast<uintptr_t>(at));
		}
		ASSERT_EQ(blocks.Size(), reference.size());
		if (round % 97 == 0) {
			for (uintptr_t member : reference) ASSERT_TRUE(blocks.Contains(reinterpret_cast<const void*>(member)));
			ASSERT_LE(blocks.Size() * 2, blocks.Slots());
		}
		const void* probe = draw(narrow);
		ASSERT_EQ(blocks.Contains(probe), reference.count(reinterpret_cast<uintptr_t>(probe)) != 0);
	}
	EXPECT_FALSE(blocks.Contains(nullptr));
	blocks.Insert(nullptr);
	EXPECT_FALSE(blocks.Contains(nullptr));
	for (uintptr_t member : reference) blocks.Erase(reinterpret_cast<const void*>(member));
	EXPECT_EQ(blocks.Size(), 0u);
	EXPECT_EQ(blocks.Slots(), 16u);
}

TEST_F(LuaObjectTest, DeleteLuaDataRefusesRetainedObjectsAndSingletons) {
	ASSERT_EQ(Run("held = KOVAFoo.new(); free = KOVAFoo.new()"), 0);
	KOVAFoo* held = GlobalFoo("held");
	KOVAWeakPtr<KOVAFoo> watchHeld(held);
	KOVAWeakPtr<KOVAFoo> watchFree(GlobalFoo("free"));
	held->AddRef();
	std::string out = RunCapture("kova.deleteLuaData(held); kova.deleteLuaData(free)");
	EXPECT_NE(out.find("retained by the engine"), std::string::npos) << out;
	EXPECT_NE(watchHeld.Get(), nullptr);
	EXPECT_EQ(watchFree.Get(), nullptr);
	out = RunCapture("local x = free.anything");
	EXPECT_NE(out.find("missing object instance"), std::string::npos);

	KOVALuaStateGuard state(L());
	state.PushObject(KOVAGlobals::GetGlobal<KOVAFooMgr>());
	lua_setglobal(L(), "mgrObject");
	RunCapture("kova.deleteLuaData(mgrObject); kova.deleteLuaData(KOVAFooMgr)");
	EXPECT_NE(KOVAGlobals::GetGlobal<KOVAFooMgr>(), nullptr);
	EXPECT_EQ(RunCapture("KOVAFooMgr.singletonHello()"), "KOVAFooMgr singleton foo!\n");
	held->DropRef();
}

TEST_F(LuaObjectTest, ClassFunctionsMakeNoObjectsAndRejectNewLogs) {
	uint32_t before = Runtime().GetObjectCount();
	EXPECT_EQ(String("KOVAFoo.getClassName()"), "KOVAFoo");
	EXPECT_EQ(Runtime().GetObjectCount(), before);

	int status = 0;
	std::string out = RunCapture("assert(select('#', KOVATouchSensor.new()) == 0)", &status);
	EXPECT_EQ(status, 0);
	EXPECT_NE(out.find("Method 'new' is unsupported. Instances of this class are created by the engine or through "
	                   "another interface."),
	          std::string::npos)
		<< out;
	EXPECT_EQ(RunCapture("local f = KOVAFoo.new(1, 'x')"), "");

	// Creation traces only while trace tracking is on.
	ASSERT_EQ(Run("traced0 = KOVAFoo.new()"), 0);
	EXPECT_FALSE(Runtime().HasCreationTrace(GlobalFoo("traced0")));
	Runtime().SetTraceTracking(true);
	ASSERT_EQ(Run("traced1 = KOVAFoo.new()"), 0);
	EXPECT_TRUE(Runtime().HasCreationTrace(GlobalFoo("traced1")));
}

//----------------------------------------------------------------//
// Start-up and shutdown

TEST_F(LuaObjectTest, StartUpAffirmsCoreSingletonsInOrderAndPublishesClasses) {
	EXPECT_EQ(KOVAGlobalID<KOVALuaRuntime>::GetID(), 0u);  // released last by every registry
	const uint32_t ids[] = {
		KOVAGlobalID<KOVALuaRuntime>::GetID(),     KOVAGlobalID<KOVALogMgr>::GetID(),
		KOVAGlobalID<KOVAGfxDevice>::GetID(),      KOVAGlobalID<KOVAUrlMgrCurl>::GetID(),
		KOVAGlobalID<KOVAXmlParser>::GetID(),      KOVAGlobalID<KOVAInputMgr>::GetID(),
		KOVAGlobalID<KOVAPartitionResultMgr>::GetID(), KOVAGlobalID<KOVASim>::GetID(),
		KOVAGlobalID<KOVARenderMgr>::GetID(),
	};
	for (size_t i = 1; i < sizeof(ids) / sizeof(ids[0]); ++i) EXPECT_LT(ids[i - 1], ids[i]) << i;
	EXPECT_NE(KOVAGlobals::GetGlobal<KOVALogMgr>(), nullptr);
	EXPECT_NE(KOVAGlobals::GetGlobal<KOVAGfxDevice>(), nullptr);
	EXPECT_NE(KOVAGlobals::GetGlobal<KOVAUrlMgrCurl>(), nullptr);
	EXPECT_NE(KOVAGlobals::GetGlobal<KOVAXmlParser>(), nullptr);
	EXPECT_NE(KOVAGlobals::GetGlobal<KOVAPartitionResultMgr>(), nullptr);
	EXPECT_NE(KOVAGlobals::GetGlobal<KOVASim>(), nullptr);
	EXPECT_NE(KOVAGlobals::GetGlobal<KOVARenderMgr>(), nullptr);
	// Singletons that publishing creates.
	EXPECT_NE(KOVAGlobals::GetGlobal<KOVAEnvironment>(), nullptr);
	EXPECT_NE(KOVAGlobals::GetGlobal<KOVAFooMgr>(), nullptr);
	EXPECT_NE(KOVAGlobals::GetGlobal<KOVACp>(), nullptr);
	// The environment's type record names its class.
	KOVAEnvironment* env = KOVAGlobals::GetGlobal<KOVAEnvironment>();
	EXPECT_EQ(static_cast<RTTIBase*>(env)->GetRTTI(), &RTTIRecord::Get<KOVAEnvironment>());
	EXPECT_NE(static_cast<RTTIBase*>(env)->AsType<KOVAGlobalEventSource>(), nullptr);

	EXPECT_EQ(String("KOVASim.getClassName()"), "KOVASim");
	EXPECT_EQ(String("type(KOVASim.new)"), "nil");
	EXPECT_EQ(String("type(KOVANode)"), "nil");
	EXPECT_EQ(String("KOVALogMgr.getClassName()"), "KOVALogMgr");
	EXPECT_EQ(Number("KOVALogMgr.LOG_WARNING + KOVALogMgr.KOVA_ParamTypeMismatch_DSS"), 10.0);
	EXPECT_EQ(String("tostring(KOVALogMgr.isDebugBuild())"), "false");
}

TEST_F(LuaObjectTest, SecondContextIsIndependent) {
	KOVALuaRuntime* first = &Runtime();
	KOVALogMgr* firstLog = KOVAGlobals::GetGlobal<KOVALogMgr>();
	ASSERT_EQ(Run("onlyHere = 1"), 0);
	int second = AKUNewContext();
	EXPECT_NE(&Runtime(), first);
	EXPECT_NE(KOVAGlobals::GetGlobal<KOVALogMgr>(), firstLog);
	EXPECT_EQ(String("type(onlyHere)"), "nil");
	EXPECT_EQ(RunCapture("KOVAFoo.new():instanceHello()"), "KOVAFoo instance foo!\n");
	AKURemoveContext(second);
	AKUSelectContext(mContext);
	EXPECT_EQ(&Runtime(), first);
	EXPECT_EQ(Number("onlyHere"), 1.0);
}

TEST_F(LuaObjectTest, EnvironmentValuesRaiseTheirEventAndResizeCallsTheDeviceListener) {
	ASSERT_EQ(Run("changes = {}\n"
	              "KOVAEnvironment.setListener(KOVAEnvironment.EVENT_VALUE_CHANGED, function(k, v) changes[#changes + 1] = k .. '=' .. tostring(v) end)\n"
	              "sizes = {}\n"
	              "KOVAGfxDevice:setListener(KOVAGfxDevice.EVENT_RESIZE, function(w, h) sizes[#sizes + 1] = w .. 'x' .. h end)\n"),
	          0);
	AKUSetDisplayResolution(640, 960);
	AKUSetDisplayDpi(326);
	EXPECT_EQ(String("table.concat(changes, ',')"), "horizontalResolution=640,verticalResolution=960,screenDpi=326");
	EXPECT_EQ(Number("KOVAEnvironment.screenDpi"), 326.0);
	AKUResizeView(320, 480);
	AKUResizeView(320, 480);  // the same size calls no listener
	AKUResizeView(480, 320);
	EXPECT_EQ(String("table.concat(sizes, ',')"), "320x480,480x320");
	EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaObjectTest, HundredContextsComeAndGoWithoutLeaks) {
	AKUShutdown();
	for (int i = 0; i < 100; ++i) {
		int id = AKUNewContext();
		ASSERT_EQ(Run("local keep = {}\n"
		              "for i = 1, 10 do keep[i] = KOVAFoo.new(); keep[i].self = keep[i] end\n"
		              "held = keep\n"
		              "KOVAFoo.extend('KOVABar')\n"
		              "KOVAEnvironment.setListener(0, function() end)\n"),
		          0);
		if (i % 2) {
			AKURemoveContext(id);
		} else if (i % 10 == 8) {
			AKUShutdown();  // libraries stop and start again with the next context
		}
	}
	AKUShutdown();
	// Everything the contexts made is gone (seen where the build has LeakSanitizer).
	EXPECT_TRUE(NoLeaksSoFar()) << "leaks after 100 contexts came and went (listed above)";
	if (!LeakCheckAvailable()) std::printf("leak check: not available in this build (the sanitizer build runs it)\n");
	mContext = AKUNewContext();
	// TLS still works after the libraries stopped and started again.
	SSL_CTX* ssl = SSL_CTX_new(TLS_client_method());
	EXPECT_NE(ssl, nullptr);
	SSL_CTX_free(ssl);
}

//----------------------------------------------------------------//
// The method prologue on hostile selves and arguments

namespace {

// Globals for the cases below: a live object of another class, a destroyed one (its native
// object deleted), one finalized by a script, a light userdata and a dead interface method.
void MakeHostileSelves(TestLua& lua) {
	lua.Exec("foo = KOVAFoo.new(); other = KOVADataBuffer.new(); dead = KOVAFoo.new()\n"
	         "finalized = KOVAFoo.new(); getmetatable(finalized).__gc(finalized)\n"
	         "hello = foo.instanceHello; load = other.load; setLoc = KOVATransform.new().setLoc\n");
	delete GlobalFoo("dead");
	lua_pushlightuserdata(lua.L(), &gVictimSurvived);
	lua_setglobal(lua.L(), "light");
}

} // namespace

// The message a failed prologue logs: framed, with the trace of the call from a chunk of one line.
std::string PrologueReport(const char* call, const char* method, const char* message) {
	return std::string(64, '-') + "\n" + message + "\nstack traceback:\n\t[C] in function '" + method +
	       "'\n\t[string \"" + call + "\"]:1 in main chunk\n\n";
}

TEST_F(LuaObjectTest, MethodPrologueReportsWrongSelvesAndArgumentsAsBefore) {
	MakeHostileSelves(*this);
	const char* kSelf = "Param type mismatch at position 1: expected a 'userdata' but got a ";
	struct Case {
		const char* call;
		const char* method;
		std::string checked;    // what is written with type checks on ("" nothing)
		std::string unchecked;  // and with them off
	};
	const std::string greeting = "KOVAFoo instance foo!\n";
	const std::string castData = "Bad cast at position 1: unexpected 'KOVADataBuffer'";
	const std::string castFoo = "Bad cast at position 1: unexpected 'KOVAFoo'";
	const Case cases[] = {
		{"hello(foo)", "hello", greeting, greeting},
		{"hello(other)", "hello", castData, castData},
		{"hello({})", "hello", kSelf + std::string("'table'"), ""},
		{"hello(KOVAFoo)", "hello", kSelf + std::string("'table'"), ""},
		{"hello(KOVAFooMgr)", "hello", "", ""},  // a singleton global is no object
		{"hello(dead)", "hello", "", ""},
		{"hello(finalized)", "hello", "", ""},
		{"hello(nil)", "hello", kSelf + std::string("'nil'"), ""},
		{"hello()", "hello", kSelf + std::string("'nil'"), ""},
		{"hello(5)", "hello", kSelf + std::string("'number'"), ""},
		{"hello(light)", "hello", kSelf + std::string("'lightuserdata'"), ""},
		{"hello(io.stdout)", "hello", "", ""},
		{"hello(newproxy(true))", "hello", "", ""},
		{"hello('s')", "hello", kSelf + std::string("'string'"), ""},
		{"hello(print)", "hello", kSelf + std::string("'function'"), ""},
		{"hello(coroutine.create(print))", "hello", kSelf + std::string("'coroutine'"), ""},
		{"hello(true)", "hello", kSelf + std::string("'boolean'"), ""},
		{"load(other, 5)", "load", "Param type mismatch at position 2: expected a 'string' but got a 'number'", ""},
		{"load(other)", "load", "Param type mismatch at position 2: expected a 'string' but got a 'nil'", ""},
		{"load(other, {})", "load", "Param type mismatch at position 2: expected a 'string' but got a 'table'", ""},
		{"load(foo, 'x')", "load", castFoo, castFoo},
		// Both wrong: the arguments are checked before self's class.
		{"load(foo, 5)", "load", "Param type mismatch at position 2: expected a 'string' but got a 'number'", castFoo},
		{"load({}, 'x')", "load", kSelf + std::string("'table'"), ""},
		{"setLoc(foo, 1, 2)", "setLoc", castFoo, castFoo},
		{"setLoc(other, 1)", "setLoc", castData, castData},
		{"setLoc(io.stdout, 1)", "setLoc", "", ""},
		{"setLoc(dead, 1)", "setLoc", "", ""},
	};
	for (int checks = 1; checks >= 0; --checks) {
		Exec(checks ? "KOVALogMgr.setTypeCheckLuaParams(true)" : "KOVALogMgr.setTypeCheckLuaParams(false)");
		for (const Case& c : cases) {
			SCOPED_TRACE(std::string(c.call) + (checks ? " checked" : " unchecked"));
			const std::string& message = checks ? c.checked : c.unchecked;
			std::string expected = message.empty() || message == greeting ? message
			                                                              : PrologueReport(c.call, c.method, message.c_str());
			int status = -1;
			EXPECT_EQ(RunCapture(c.call, &status), expected);
			EXPECT_EQ(status, 0);
		}
	}
	Exec("KOVALogMgr.setTypeCheckLuaParams(true)");
	// The objects are still theirs: the io file works, the live object greets.
	EXPECT_EQ(RunCapture("io.stdout:write('ok') hello(foo)"), "ok" + greeting);
	// An open file dressed in an object's metatable by the debug library is still no object:
	// its FILE pointer is never taken for one.
	EXPECT_EQ(RunCapture("local f = io.tmpfile(); local mt = debug.getmetatable(f)\n"
	                     "debug.setmetatable(f, getmetatable(foo))\n"
	                     "hello(f); setLoc(f, 1); load(f, 'x'); getmetatable(foo).__gc(f)\n"
	                     "debug.setmetatable(f, mt); f:write('still a file'); f:close()"),
	          "");
	EXPECT_EQ(RunCapture("hello(foo)"), greeting);
}

namespace {

int gRowCalls = 0;
int gRowMismatches = 0;

/// Reads every argument through the row and through the C API and counts the answers that
/// differ (a float read with a default, number or not, the engine object, the userdata's
/// block and length), and the calls that found no row.
int CompareRow(lua_State* L) {
	KOVALuaState state(L);
	const int top = lua_gettop(L);
	const uint64_t* row = KOVALuaArgs::Row(L, top);
	++gRowCalls;
	if (!row) {
		++gRowMismatches;
		return 0;
	}
	for (int i = 1; i <= top; ++i) {
		const uint64_t value = row[i - 1];
		const float fromRow = KOVALuaArgs::GetFloat(value, -7.0f);
		const float fromApi = state.GetFloat(i, -7.0f);
		uint32_t length = 0;
		void* block = KOVALuaArgs::GetUserdata(value, length);
		const bool userdata = lua_type(L, i) == LUA_TUSERDATA;
		if (memcmp(&fromRow, &fromApi, sizeof(fromRow)) != 0 ||
		    KOVALuaArgs::IsNumber(value) != (lua_type(L, i) == LUA_TNUMBER) ||
		    KOVALuaObject::GetEngineTypeOfRow(value) != KOVALuaObject::GetEngineTypeOfAny(L, i) ||
		    block != (userdata ? lua_touserdata(L, i) : nullptr) || (block && length != lua_objlen(L, i))) {
			++gRowMismatches;
		}
	}
	return 0;
}

} // namespace

// The argument row (the few bindings that read their arguments straight from the stack)
// against the C API, over random argument lists of every kind of value: numbers at the
// extremes, strings that read as numbers, engine objects live, dead and finalized, other
// userdata, singletons, light userdata; called from the interpreter, from compiled loops,
// from coroutines and with a stack grown past its first size.
TEST_F(LuaObjectTest, TheArgumentRowReadsWhatTheCApiReads) {
	MakeHostileSelves(*this);
	lua_register(L(), "compareRow", CompareRow);
	gRowCalls = gRowMismatches = 0;
	Exec("local values = { 0, -0.0, 1.5, 1/0, -1/0, 0/0, 1e300, -1e-320, 3.5e38, 2^53 + 1, '12', 'x', '', true,\n"
	     "  false, nil, {}, print, compareRow, coroutine.create(print), io.stdout, newproxy(false), newproxy(true),\n"
	     "  light, foo, other, dead, finalized, KOVAFooMgr, KOVASim, KOVAFoo, 2^31 }\n"
	     "local n, seed, args = 32, 1, {}\n"
	     "local function random(k) seed = (seed * 1103515245 + 12345) % 2147483648; return seed % k + 1 end\n"
	     "for round = 1, 3000 do\n"
	     "  local count = random(9) - 1\n"
	     "  for i = 1, count do args[i] = values[random(n)] end\n"
	     "  compareRow(unpack(args, 1, count))\n"
	     "  if round % 7 == 0 then coroutine.wrap(function() compareRow(unpack(args, 1, count)) end)() end\n"
	     "end\n"
	     "local big = {}\n"
	     "for i = 1, 7000 do big[i] = values[random(n)] end\n"
	     "compareRow(unpack(big, 1, 7000))\n");
	EXPECT_EQ(gRowCalls, 3000 + 3000 / 7 + 1);
	EXPECT_EQ(gRowMismatches, 0);
}

TEST_F(LuaObjectTest, SetLocReadsNumbersAndDefaultsTheRest) {
	const std::pair<const char*, const char*> cases[] = {
		{"1, 2, 3", "1 2 3"},
		{"1", "1 0 0"},
		{"", "0 0 0"},
		{"'4', {}, true", "0 0 0"},
		{"nil, 2.5", "0 2.5 0"},
		{"1/0, -1/0, 1e40", "inf -inf inf"},
		{"0.1, -7, 16777217", "0.10000000149012 -7 16777216"},
	};
	Exec("t = KOVATransform.new()");
	for (const auto& [args, loc] : cases) {
		SCOPED_TRACE(args);
		Exec(std::string("t:setLoc(9, 9, 9) t:setLoc(") + args + ")");
		EXPECT_EQ(Results("t:getLoc()"), loc);
	}
}

//----------------------------------------------------------------//
// Userdata that outlive or lose their object

namespace {

// Made while the state is open: a finalizer at the state's close calls every maker: every
// method of an object of every creatable class (enumerated from the globals) and every
// function of its class table ("new", "newStatic", "load"...), with plausible arguments, once
// before and once after the objects' own finalizers. What a maker makes or binds then cannot
// be owned by the closing state: it must be refused or freed (LeakSanitizer checks).
const char* const kCloseSweep = R"(
local image = KOVAImage.new(); image:init(4, 4); image:writePNG('file.png')
-- Joint and constraint makers take bodies (and gear joints joints) made while the state is open.
local world = KOVABox2DWorld.new()
local bodyA, bodyB = world:addBody(KOVABox2DBody.DYNAMIC), world:addBody(KOVABox2DBody.DYNAMIC, 1, 1)
local jointA, jointB = world:addRevoluteJoint(bodyA, bodyB, 0, 0), world:addPrismaticJoint(bodyA, bodyB, 0, 0, 1, 0)
local cpA, cpB = KOVACpBody.new(1, 1), KOVACpBody.new(1, 1)
local pairArgs = {{bodyA, bodyB, 1, 2, 3, 4, 5, 6, 7, 8}, {jointA, jointB, 1}, {cpA, cpB, 1, 2, 3, 4, 5, 6}}
local classes, objects = {}, {}
for name, class in pairs(_G) do
  if type(class) == 'table' and type(rawget(class, 'new')) == 'function' and type(rawget(class, 'getInterfaceTable')) == 'function' then
    classes[#classes + 1] = name
  end
end
table.sort(classes)
local function sweep()
  local prop, deck, layer = KOVAProp.new(), KOVAGfxQuad2D.new(), KOVALayer.new()
  local samples = {prop, deck, layer, KOVAAction.new(), KOVATexture.new(), KOVATransform.new()}
  for _, name in ipairs(classes) do
    local class, object = _G[name], objects[name]
    local args = {{}, {0}, {1, 2, 3, 4}, {'file.png'}, {'file.png', 1, 2}, {'file.png', '<x/>'}, {function() end}}
    for _, sample in ipairs(samples) do args[#args + 1] = {sample}; args[#args + 1] = {sample, 1} end
    if object then args[#args + 1] = {object}; args[#args + 1] = {object, object} end
    for _, list in ipairs(pairArgs) do args[#args + 1] = list end
    for key, f in pairs(class) do
      if type(f) == 'function' and key ~= 'extend' then
        for _, list in ipairs(args) do pcall(f, unpack(list)) end
      end
    end
    if object then
      for method, f in pairs(class.getInterfaceTable()) do
        if type(f) == 'function' then
          for _, list in ipairs(args) do pcall(f, object, unpack(list)) end
        end
      end
    end
  end
  deck:setTexture('file.png'); deck:setTexture(0)
  layer:insertProp(prop)
end
local function sweeper()
  local proxy = newproxy(true)
  getmetatable(proxy).__gc = sweep
  return proxy
end
closeSweepers = {sweeper()}
for _, name in ipairs(classes) do
  local ok, object = pcall(_G[name].new)
  if ok and type(object) == 'userdata' then objects[name] = object end
end
closeSweepers[2] = sweeper()
closeSweepObjects = objects
if sweepNow then sweep(); closeSweepers = nil; closeSweepObjects = nil end
)";

} // namespace

TEST_F(LuaObjectTest, UserdataThatOutliveTheirObjectAreRefused) {
	TestTempDir folder;  // the close sweep writes and reads 'file.png' here
	char saved[4096];
	ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
	ASSERT_EQ(chdir(folder.Path().c_str()), 0);
	AKUChangeWorkingDirectory(folder.Path().c_str());

	// A deck held by a prop, whose finalizer a script replaced with one that keeps the
	// userdata ('kept'); 'engineGc' is the engine's own finalizer.
	const char* const resurrect =
		"holder = KOVAProp.new()\n"
		"local d = KOVAGfxQuad2D.new(); d:setRect(1, 2, 3, 4)\n"
		"engineGc = getmetatable(d).__gc\n"
		"rawset(getmetatable(d), '__gc', function(u) kept = u end)\n"
		"d = nil; collectgarbage(); collectgarbage(); assert(kept)\n";
	// A method of an object that is gone or no longer bound to the block gives nothing.
	const char* const refused = "assert(select('#', kept:getClassName()) == 0 and select('#', kept:setRect(0, 0, 1, 1)) == 0)\n";
	// The same through the class's methods, for a block whose tables a script took away.
	const char* const refusedAny =
		"do local i = KOVAGfxQuad2D.getInterfaceTable()\n"
		"assert(select('#', i.getClassName(kept)) == 0 and select('#', i.setRect(kept, 0, 0, 1, 1)) == 0) end\n";
	// A deck whose block a script keeps from its own finalizer after the chunk given (d is the
	// deck), then deletes; the block names nothing once its object is gone.
	auto keptThenDeleted = [&](const char* chunk) {
		return std::string("local d = KOVAGfxQuad2D.new()\n") + chunk +
		       "d = nil; collectgarbage(); collectgarbage(); assert(kept)\n"
		       "assert(KOVAGfxQuad2D.getInterfaceTable().getClassName(kept) == 'KOVAGfxQuad2D')\n"
		       "kova.deleteLuaData(kept)\n" +
		       refusedAny;
	};
	struct Case {
		const char* name;
		std::string chunk;
		bool close;  ///< the state closes after the chunk
	};
	const Case cases[] = {
		{"resurrected block after its object was bound again, then freed",
		 std::string(resurrect) + "holder:setDeck(kept)\n" + refused +
			 "holder:setDeck(nil); collectgarbage(); collectgarbage()\n" + refused,
		 false},
		{"engine finalizer on the resurrected block after the object was bound again",
		 std::string(resurrect) + "holder:setDeck(kept); engineGc(kept); engineGc(kept)\n" + refused +
			 "holder:setDeck(nil); collectgarbage(); collectgarbage()\n" + refused,
		 false},
		{"engine finalizer on the resurrected block before the object was bound again",
		 std::string(resurrect) + "assert(kept:getClassName() == 'KOVAGfxQuad2D'); engineGc(kept)\n" + refused +
			 "holder:setDeck(kept)\n" + refused,
		 false},
		// Ways a script keeps a block away from the tables the engine used to find it by.
		{"without the debug library: another object's field table is not adopted",
		 keptThenDeleted("local a = KOVAGfxQuad2D.new()\n"
		                 "KOVADeserializer.new():initObject(a, getmetatable(d), {})\n"
		                 "assert(getmetatable(a) ~= getmetatable(d))\n"
		                 "rawset(getmetatable(d), '__gc', function(u) kept = u end)\n"),
		 false},
		{"a metatable of the script's own, with its own finalizer",
		 keptThenDeleted("debug.setmetatable(d, {__gc = function(u) kept = u end})\n"), false},
		{"a metatable of the script's own, then the object bound again and collected",
		 std::string("holder = KOVAProp.new(); local d = KOVAGfxQuad2D.new()\n"
		             "debug.setmetatable(d, {__gc = function(u) kept = u end})\n"
		             "d = nil; collectgarbage(); collectgarbage(); assert(kept)\n"
		             "holder:setDeck(kept)\n") +
			 refusedAny + "holder:setDeck(nil); collectgarbage(); collectgarbage()\n" + refusedAny,
		 false},
		{"the private table emptied through the debug library",
		 keptThenDeleted("local private = debug.getmetatable(getmetatable(d)); local keys = {}\n"
		                 "for k in pairs(private) do keys[#keys + 1] = k end\n"
		                 "for _, k in ipairs(keys) do rawset(private, k, nil) end\n"
		                 "rawset(getmetatable(d), '__gc', function(u) kept = u end)\n"),
		 false},
		{"an action finalized by its own stop listener",
		 "local a = KOVAAction.new()\n"
		 "a:setListener(KOVAAction.EVENT_STOP, function(self) getmetatable(self).__gc(self); getmetatable(self).__gc(self) end)\n"
		 "a:start(); a:stop()\n"
		 "assert(select('#', a:isActive()) == 0 and select('#', a:getClassName()) == 0)\n"
		 "a = nil; collectgarbage(); collectgarbage()",
		 false},
		// The sweep's hostile arguments tie some objects to each other (an object held by what
		// it holds), which no collector frees: this case counts nothing, the sanitizers check it.
		{"every class's methods from finalizers at the state's close", kCloseSweep, true},
	};
	// The root action (made on first use) and the classes' first objects are made outside the counts.
	Exec("local a = KOVAAction.new(); a:start(); a:stop(); a = nil; collectgarbage()");
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		uint32_t base = Runtime().GetObjectCount();
		int status = 0;
		std::string out = RunCapture(c.chunk + "\nholder = nil; kept = nil; engineGc = nil", &status);
		EXPECT_EQ(status, 0) << out;
		if (c.close) {
			Runtime().DestroyState();
		} else {
			Runtime().CollectGarbage(0, 0);
		}
		// Whatever the case made is freed, once.
		if (!c.close) {
			EXPECT_EQ(Runtime().GetObjectCount(), base);
		}
	}
	// Nothing any case made outlives the context (seen where the build has LeakSanitizer).
	TestStop(mStarted);
	EXPECT_TRUE(NoLeaksSoFar()) << "leaks after the cases (listed above)";
	mStarted = TestStart(mSubsystems);
	mContext = mStarted.mId;
	ASSERT_EQ(chdir(saved), 0);
}

// Objects a finalizer makes or binds while the state closes: a texture a deck makes from a
// file name and drops again, a layer's first partition, a class's new object. None can be
// owned by the closing state: each is refused or kept by native code alone, and freed with it.
TEST_F(LuaObjectTest, ObjectsBoundWhileTheStateClosesAreRefusedOrOwned) {
	TestTempDir folder;
	char saved[4096];
	ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
	ASSERT_EQ(chdir(folder.Path().c_str()), 0);
	AKUChangeWorkingDirectory(folder.Path().c_str());
	uint32_t base = Runtime().GetObjectCount();
	Exec("local image = KOVAImage.new(); image:init(4, 4); image:writePNG('file.png'); image = nil\n"
	     "local deck, layer, prop = KOVAGfxQuad2D.new(), KOVALayer.new(), KOVAProp.new()\n"
	     "closing = newproxy(true)\n"
	     "getmetatable(closing).__gc = function()\n"
	     "  deck:setTexture('file.png'); deck:setTexture(0); deck:setTexture('file.png')\n"
	     "  layer:insertProp(prop); layer:removeProp(prop); layer:insertProp(prop)\n"
	     "  assert(KOVAProp.new() == nil and KOVAGfxQuad2D.new() == nil)\n"
	     "end\n"
	     "collectgarbage()");
	Runtime().DestroyState();
	// The prop filed last waits in the update queue, which holds it until the next run.
	KOVAGlobals::GetGlobal<KOVANodeMgr>()->RunQueue();
	EXPECT_EQ(Runtime().GetObjectCount(), base);
	ASSERT_EQ(chdir(saved), 0);
}

//----------------------------------------------------------------//
// Own tables made on first use

namespace {

std::vector<std::pair<KOVALuaObject*, KOVALuaObject*>> gHolds;

KOVALuaObject* ObjectArgument(lua_State* L, int idx) {
	return lua_type(L, idx) == LUA_TUSERDATA ? KOVALuaObject::GetEngineObject(L, idx) : nullptr;
}

// makeTables(o): what an eagerly bound object has from the start.
int MakeTables(lua_State* L) {
	KOVALuaState state(L);
	if (KOVALuaObject* object = ObjectArgument(L, 1)) object->PushPrivateTable(state);
	return 0;
}

// hold(holder, object): the holder retains the object (released by ReleaseHolds). The test
// keeps the holder alive meanwhile, as any native holder's owner would. The hold is recorded
// first: an error a finalizer raises inside the retaining unwinds through it, after the
// reference was taken.
int Hold(lua_State* L) {
	KOVALuaObject* holder = ObjectArgument(L, 1);
	KOVALuaObject* object = ObjectArgument(L, 2);
	if (!holder || !object) return 0;
	holder->AddRef();
	gHolds.emplace_back(holder, object);
	holder->RetainHeldObject(object);
	return 0;
}

void ReleaseHolds() {
	auto holds = std::move(gHolds);
	gHolds.clear();
	for (auto& hold : holds) {
		hold.first->ReleaseHeldObject(hold.second);
		hold.first->DropRef();
	}
}

// unhold(holder, object): undoes the last hold(holder, object) still standing.
int Unhold(lua_State* L) {
	KOVALuaObject* holder = ObjectArgument(L, 1);
	KOVALuaObject* object = ObjectArgument(L, 2);
	for (size_t i = gHolds.size(); i-- > 0;) {
		if (gHolds[i].first != holder || gHolds[i].second != object) continue;
		gHolds.erase(gHolds.begin() + (ptrdiff_t)i);
		holder->ReleaseHeldObject(object);
		holder->DropRef();
		break;
	}
	return 0;
}

// lastHeld(): the object retained last.
int LastHeld(lua_State* L) {
	KOVALuaState state(L);
	state.PushObject(gHolds.empty() ? nullptr : gHolds.back().second);
	return 1;
}

// pending(o): true while o wears its class's shared metatable; nil for a refused block.
int Pending(lua_State* L) {
	KOVALuaObject* object = ObjectArgument(L, 1);
	if (!object) return 0;
	lua_pushboolean(L, object->HasOwnTablesPending());
	return 1;
}

// What a script can see of an object: each line one observation and its pcall results.
// Reading the metatable comes after the observations that must not make the tables.
const char* kProbe = R"(
function probe(o, class)
	local out = {}
	local function try(name, f)
		local r = {pcall(f)}
		for i = 1, table.maxn(r) do
			local v = r[i]
			if type(v) == 'function' or type(v) == 'table' or type(v) == 'userdata' then v = type(v) end
			r[i] = type(v) == 'string' and v:gsub('0x%x+', 'ADDR') or tostring(v)
		end
		out[#out + 1] = name .. ': ' .. table.concat(r, ' ')
	end
	try('class', function() return o:getClassName(), o:getClass() == class end)
	try('tostring', function() return tostring(o) end)
	try('reserved', function() return o.__gc, o.__newindex, o.__tostring, o.__metatable, o.__mode end)
	try('missing method', function() return o:nope() end)
	try('missing field', function() return o.x, o[1] end)
	local m = getmetatable(o)
	try('metatable', function() return type(m), getmetatable(o) == m, debug.getmetatable(o) == m, m.__index == m end)
	try('metatable keys', function()
		local keys = {}
		for k, v in pairs(m) do keys[#keys + 1] = tostring(k) .. '=' .. type(v) end
		table.sort(keys)
		return table.concat(keys, ',')
	end)
	try('environment', function() return debug.getfenv(o) == _G, pending(o) end)
	try('private', function()
		local p = debug.getmetatable(m)
		return getmetatable(m), type(p), p.__metatable, p.__index == class.getInterfaceTable(),
			debug.getmetatable(p) == class.getInterfaceTable()
	end)
	try('store', function()
		o.x = 5; o[1] = 2; o.__index = 9; o.__gc = 9
		return o.x, o[1], rawget(m, 'x'), getmetatable(o) == m, o.__index == m
	end)
	try('after', function() return o:getClassName(), tostring(o), debug.getmetatable(o) == m end)
	try('setInterface', function()
		o:setInterface({getClassName = function() return 'Other' end})
		return o:getClassName(), o.x, getmetatable(o) == m
	end)
	return table.concat(out, '\n')
end
)";

} // namespace

// An object of a factory class shares its class's metatable until something needs its own
// tables; made then, whatever made them, it looks to a script exactly as one whose tables
// were made with its userdata. Each case runs once on a new object and once on one given
// its tables first (what every object had before), and compares what the probe saw.
TEST_F(LuaObjectTest, OwnTablesMadeLateBehaveAsMadeWithTheUserdata) {
	lua_register(AKUGetMainLuaState(), "makeTables", MakeTables);
	lua_register(AKUGetMainLuaState(), "hold", Hold);
	lua_register(AKUGetMainLuaState(), "pending", Pending);
	lua_register(AKUGetMainLuaState(), "lastHeld", LastHeld);
	Exec(kProbe);
	struct Case {
		const char* name;
		const char* before;
		bool stillShared;  ///< the shared metatable survives `before`
	};
	const Case cases[] = {
		{"nothing before", "", true},
		{"after methods, tostring and the reserved names were read",
		 "o:getClassName(); o:getClass(); tostring(o); local _ = o.__gc, o.__tostring, o.nope, o[3]; pcall(o.nope, o)", true},
		{"after a native holder retained it", "hold(holder, o)", true},
		{"after it retained an object", "hold(o, KOVAFoo.new())", true},
		{"while the objects it retained stay reachable from it",
		 "local c = KOVAFoo.new(); c.tag = 'kept'; hold(o, c); c = nil; collectgarbage(); collectgarbage()\n"
		 "assert(lastHeld().tag == 'kept')", true},
		{"by debug.getfenv after it retained an object", "hold(o, KOVAFoo.new()); assert(debug.getfenv(o) == _G)", false},
		{"by debug.setfenv after it retained an object",
		 "hold(o, KOVAFoo.new()); debug.setfenv(o, {}); assert(next(debug.getfenv(o)) == nil)", false},
		{"by a field stored in a coroutine", "coroutine.wrap(function() o.y = 1; coroutine.yield() end)()", false},
		{"by getmetatable in a coroutine", "coroutine.wrap(function() coroutine.yield(getmetatable(o)) end)()", false},
		{"by debug.getmetatable", "local m = debug.getmetatable(o); m.z = 3", false},
		{"by debug.setmetatable", "debug.setmetatable(o, {__index = {a = 1}, __metatable = 'mine'})", false},
		{"by debug.setmetatable to nil", "debug.setmetatable(o, nil)", false},
		{"by setInterface", "o:setInterface({getClassName = function() return 'Own' end})", false},
		{"after a script called its finalizer", "o.__gc(o); o.__gc(o)", true},
		{"by a field stored after a script called its finalizer", "o.__gc(o); o.w = 1", false},
		{"by a metamethod stored as a field", "o.__call = function() return 'called' end; assert(o() == 'called')", false},
	};
	for (const char* className : {"KOVAFoo", "KOVAProp"}) {
		for (const Case& c : cases) {
			std::string seen[2];
			for (int eager = 0; eager < 2; ++eager) {
				std::string chunk = std::string("o = ") + className + ".new(); holder = KOVAFoo.new()\n" +
				                    "assert(pending(o) == true)\n" + (eager ? "makeTables(o); assert(pending(o) == false)\n" : "") +
				                    c.before + "\n";
				if (!eager) chunk += std::string("assert(pending(o) ~= ") + (c.stillShared ? "false" : "true") + ")\n";
				chunk += std::string("result = probe(o, ") + className + ")";
				int status = 0;
				std::string out = RunCapture(chunk, &status);
				EXPECT_EQ(status, 0) << className << ": " << c.name << "\n" << out;
				KOVALuaStateGuard state(AKUGetMainLuaState());
				lua_getglobal(state, "result");
				seen[eager] = lua_isstring(state, -1) ? lua_tostring(state, -1) : "(no result)";
				ReleaseHolds();
				Exec("o, holder, result = nil; collectgarbage(); collectgarbage()");
			}
			EXPECT_EQ(seen[0], seen[1]) << className << ": " << c.name;
		}
	}
	// The originals behind the wrappers, reached through the debug library, hand a script
	// the shared metatable; a userdata it took off is treated as one whose field table a
	// script replaced, and the shared one still serves the class's other objects.
	Exec("local getmt = select(2, debug.getupvalue(getmetatable, 1))\n"
	     "local setmt = select(2, debug.getupvalue(debug.setmetatable, 1))\n"
	     "bypassed = KOVAProp.new(); assert(type(getmt(bypassed)) == 'table')\n"
	     "setmt(bypassed, {__index = {}}); makeTables(bypassed); hold(bypassed, KOVAFoo.new())\n"
	     "assert(pending(bypassed) == false and getmetatable(bypassed).x == nil)\n"
	     "local other = KOVAProp.new(); other:setLoc(1, 2); assert(other:getLoc() == 1)");
	ReleaseHolds();

	// Objects of an extended class, and finalizers of objects that never made their tables.
	Runtime().CollectGarbage(0, 0);
	uint32_t base = Runtime().GetObjectCount();
	Exec("KOVAFoo.extend('OwnFoo', function(i) function i:twice() return 2 end end)\n"
	     "local o = OwnFoo.new(); assert(o:twice() == 2 and o:getClassName() == 'OwnFoo')\n"
	     "assert(probe(o, OwnFoo):find('private: true false table false true true', 1, true))\n"
	     "for i = 1, 100 do local f = KOVAFoo.new(); f:getClassName() end\n"
	     "o = nil; collectgarbage(); collectgarbage()");
	EXPECT_EQ(Runtime().GetObjectCount(), base);
}

//----------------------------------------------------------------//
// Tables several userdata wear at once

namespace {

// consistent(o): for a live object's own userdata, whether it waits for its tables exactly
// while that wears its class's shared metatable; true for anything else. A block the object's
// reference let go of (its finalizer pending, kept by another finalizer) is no longer the
// object's: it answers as a dead one, whatever it wears.
int Consistent(lua_State* L) {
	KOVALuaObject* object = ObjectArgument(L, 1);
	bool consistent = true;
	KOVALuaState state(L);
	if (object && object->GetClassObject() && object->HoldsUserdata(state, 1)) {
		int top = lua_gettop(L);
		bool wearing = lua_getmetatable(L, 1) && object->GetClassObject()->PushObjectMetatable(state) &&
		               lua_rawequal(L, -1, -2);
		lua_settop(L, top);
		consistent = wearing == object->HasOwnTablesPending();
	}
	lua_pushboolean(L, consistent);
	return 1;
}

// The tables every object of a class shares (S, its hidden "__index" R and R's metatable)
// and the dead blocks' metatable D, reached the way only the debug library reaches them,
// with a check that each still holds what it held at the start, and that a table handed to
// a script is none of them. Prop and Foo: a class with its own tables made by its methods,
// and the sample class.
const char* kSharedWatch = R"(
local rawgetmt = select(2, debug.getupvalue(getmetatable, 1))
local watched = {}
local function watch(t)
	local copy = {}
	for k, v in next, t do copy[k] = v end
	watched[#watched + 1] = {t = t, copy = copy, mt = rawgetmt(t)}
end
for _, class in ipairs({KOVAProp, KOVAFoo}) do
	local s = rawgetmt(class.new())
	watch(s); watch(s.__index); watch(rawgetmt(s.__index))
end
local orphan = KOVAFoo.new(); kova.deleteLuaData(orphan)
watch(rawgetmt(orphan))
orphan = nil
-- A table scripts were handed must be none of the watched ones.
function notShared(t)
	for _, w in ipairs(watched) do if rawequal(t, w.t) then return false end end
	return true
end
-- Every watched table holds what it held, and fresh objects answer as objects do.
function sharedIntact()
	for i, w in ipairs(watched) do
		if rawgetmt(w.t) ~= w.mt then return false, 'metatable of watched table ' .. i end
		for k, v in next, w.t do if w.copy[k] ~= v then return false, 'key ' .. tostring(k) .. ' of watched table ' .. i end end
		for k, v in next, w.copy do if rawget(w.t, k) ~= v then return false, 'key ' .. tostring(k) .. ' of watched table ' .. i end end
	end
	for _, class in ipairs({KOVAProp, KOVAFoo}) do
		local a, b = class.new(), class.new()
		if a == b or pcall(a) or pcall(function() return #a end) or type(a.getClassName) ~= 'function' then
			return false, 'fresh objects of ' .. a:getClassName()
		end
		if not pending(a) then return false, 'a fresh object has made its tables' end
	end
	return true
end
)";

} // namespace

// A newproxy finalizer keeps a prop's userdata after the collector gave it up; a script then
// stores metamethods into the userdata's metatable and as fields on it. Either finalizer may
// run first: the block is still live (its object waits for its finalizer) or spent. Before,
// the block still wore its class's shared metatable, and both routes wrote into it: every
// prop that had not made its tables then answered ==, () and # the script's way.
TEST_F(LuaObjectTest, ResurrectedBlocksAnswerAsDeadAndLeaveTheSharedMetatableAlone) {
	lua_register(L(), "pending", Pending);
	Exec(kSharedWatch);
	const char* const attack =
		"local f = function() return 'script' end\n"
		"local mt = getmetatable(victim)\n"
		"assert(notShared(mt) and notShared(debug.getmetatable(victim)))\n"
		"mt.__eq = f; mt.__call = f; mt.__len = f; mt.__index = f\n"
		"victim.__eq = f; victim.__call = f; victim.__len = f; victim.__index = f; victim.field = 1\n"
		"debug.getmetatable(victim).__newindex = f\n";
	struct Case {
		const char* name;
		const char* setup;  ///< leaves 'victim' and 'proxy' garbage; the proxy's finalizer runs 'inside'
		bool inside;         ///< the attack runs inside the finalizer (else after the collection)
	};
	const Case cases[] = {
		// The newer userdata is finalized first.
		{"attacked after the collection, the prop finalized first",
		 "local proxy = newproxy(true); local victim = KOVAProp.new()\n"
		 "getmetatable(proxy).__gc = function() kept = victim end\n", false},
		{"attacked after the collection, the proxy finalized first",
		 "local victim = KOVAProp.new(); local proxy = newproxy(true)\n"
		 "getmetatable(proxy).__gc = function() kept = victim end\n", false},
		{"attacked inside the finalizer, the prop finalized first",
		 "local proxy = newproxy(true); local victim = KOVAProp.new()\n"
		 "getmetatable(proxy).__gc = function() kept = victim; inside() end\n", true},
		{"attacked inside the finalizer, the prop not finalized yet",
		 "local victim = KOVAProp.new(); local proxy = newproxy(true)\n"
		 "getmetatable(proxy).__gc = function() kept = victim; inside() end\n", true},
	};
	Runtime().CollectGarbage(0, 0);
	uint32_t base = Runtime().GetObjectCount();
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		int status = 0;
		std::string out = RunCapture(std::string("function inside() victim = kept\n") + attack + "end\n" +
		                                 "do\n" + c.setup + "end\ncollectgarbage(); collectgarbage()\n" +
		                                 "assert(type(kept) == 'userdata'); victim = kept\n" +
		                                 (c.inside ? "" : std::string("assert(victim.getClassName == nil)\n") + attack) +
		                                 "assert(sharedIntact())\n",
		                             &status);
		EXPECT_EQ(status, 0) << out;
		// Stored and read fields report the missing instance, as on any dead object.
		EXPECT_NE(out.find("ERROR: Attempt to access missing object instance."), std::string::npos) << out;
		Exec("kept, victim = nil; collectgarbage(); collectgarbage()");
		EXPECT_EQ(Runtime().GetObjectCount(), base);
	}
	Exec("inside = nil");
}

// The finalizer tells the usual case (an object still waiting for its tables, its userdata in
// its class's shared metatable) by the class's own tables and leaves every other to the
// general test of the shared mark: whatever the block wears when the collector finalizes it,
// it wears the dead blocks' metatable afterwards exactly when that was a table several userdata
// wear. A table with weak keys still lists the finalized block until the next collection.
TEST_F(LuaObjectTest, FinalizedBlocksWearTheDeadMetatableExactlyWhenTheyWoreASharedOne) {
	Exec("rawgetmt = select(2, debug.getupvalue(getmetatable, 1))\n"
	     "rawsetmt = select(2, debug.getupvalue(debug.setmetatable, 1))\n"
	     "local orphan = KOVAFoo.new(); kova.deleteLuaData(orphan); dead = rawgetmt(orphan)\n"
	     "assert(type(dead) == 'table')\n");
	struct Case {
		const char* name;
		const char* wear;  ///< run with 'victim' (a new object) in scope; sets 'worn' when it stays
		bool dead;         ///< expected to wear the dead metatable after its finalizer
	};
	const Case cases[] = {
		{"its class's shared metatable", "", true},
		{"another class's shared metatable", "rawsetmt(victim, rawgetmt(other.new()))", true},
		{"the dead blocks' metatable", "rawsetmt(victim, dead)", true},
		{"a script's table with the engine's finalizer",
		 "worn = {__gc = rawgetmt(victim).__gc}; rawsetmt(victim, worn)", false},
		{"its own tables", "victim.field = 1; worn = rawgetmt(victim)", false},
	};
	Runtime().CollectGarbage(0, 0);
	uint32_t base = Runtime().GetObjectCount();
	for (const char* classes : {"KOVAProp, KOVAFoo", "KOVAFoo, KOVAProp"}) {
		for (const Case& c : cases) {
			SCOPED_TRACE(std::string(c.name) + " on the first of " + classes);
			Exec(std::string("local class, other = ") + classes + "\n" +
			     "seen = setmetatable({}, {__mode = 'k'}); worn = nil\n"
			     "do local victim = class.new()\n" + c.wear + "\nseen[victim] = true end\n"
			     "collectgarbage(); kept = next(seen)\n");
			ASSERT_TRUE(Bool("type(kept) == 'userdata'"));
			EXPECT_TRUE(Bool(c.dead ? "rawequal(rawgetmt(kept), dead)" : "rawequal(rawgetmt(kept), worn)"));
			EXPECT_EQ(Runtime().GetObjectCount(), base);  // its object went with the finalizer
			Exec("kept, seen, worn = nil; collectgarbage(); collectgarbage()");
		}
	}
	Exec("rawgetmt, rawsetmt, dead = nil");
	EXPECT_EQ(Runtime().GetObjectCount(), base);
}

namespace {

// releaseHolds(): releases everything hold() made an object retain.
int ReleaseHoldsFromLua(lua_State* L) {
	ReleaseHolds();
	return 0;
}

void RegisterObjectProbes(lua_State* L) {
	lua_register(L, "makeTables", MakeTables);
	lua_register(L, "hold", Hold);
	lua_register(L, "pending", Pending);
	lua_register(L, "lastHeld", LastHeld);
	lua_register(L, "consistent", Consistent);
	lua_register(L, "releaseHolds", ReleaseHoldsFromLua);
	lua_register(L, "unhold", Unhold);
}

} // namespace

// A finalizer runs inside the allocation of an object's own tables (every allocation runs a
// whole collection here) and reads the object's metatable. Before, the object had stopped
// waiting for its tables while its userdata still wore the class's shared metatable, and the
// finalizer was handed the shared one (where replacing "__index" strips every fresh object
// of its methods); a stand-in environment made meanwhile kept held objects from release.
TEST_F(LuaObjectTest, FinalizersInsideTheMakingOfOwnTablesSeeTheObjectsOwn) {
	RegisterObjectProbes(L());
	Exec(kSharedWatch);
	const char* const seeing = "ranInside = making; seen = getmetatable(o); rawset(seen, 'mark', true)";
	struct Case {
		const char* name;
		const char* prelude;    ///< runs first (what it makes is not garbage)
		const char* statement;  ///< makes the tables; the finalizer runs inside its first allocation
		const char* after;
		const char* finalizer = nullptr;  ///< instead of `seeing`
	};
	const Case cases[] = {
		{"a field stored", "", "o.x = 1", "assert(o.x == 1 and o.mark)"},
		{"getmetatable", "", "assert(rawequal(getmetatable(o), seen))", ""},
		{"debug.getmetatable", "", "debug.getmetatable(o)", ""},
		{"debug.getfenv", "", "debug.getfenv(o)", ""},
		{"debug.setfenv", "env = {}", "debug.setfenv(o, env)", "assert(debug.getfenv(o) == env)"},
		{"setInterface",
		 "interface = setmetatable({mine = function() return 'mine' end}, {__index = KOVAProp.getInterfaceTable()})",
		 "o:setInterface(interface)", "assert(o:mine() == 'mine')"},
		{"native code asks for the private table", "", "makeTables(o)", ""},
		{"native code makes it hold an object", "c = KOVAFoo.new(); c.tag = 'kept'; watchC = setmetatable({c}, {__mode = 'v'})",
		 "hold(o, c)",
		 "assert(debug.getfenv(o) == _G)\n"
		 "c = nil; collectgarbage(); collectgarbage(); assert(lastHeld().tag == 'kept')\n"
		 "releaseHolds(); collectgarbage(); collectgarbage(); assert(watchC[1] == nil)"},
		{"in a coroutine", "co = coroutine.wrap(function() o.y = 2 end)", "co()", "assert(o.y == 2)"},
		// The error leaves the userdata on the shared metatable and the object waiting.
		{"the finalizer raises an error", "", "o.x = 1", "assert(pending(o)); o.x = 1; assert(o.x == 1)",
		 "ranInside = making; error('from a finalizer')"},
	};
	Runtime().CollectGarbage(0, 0);
	uint32_t base = Runtime().GetObjectCount();
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		std::string chunk = std::string("o = KOVAProp.new(); making, ranInside, seen = false, nil, nil\n") + c.prelude + "\n" +
		                    "local function run() " + c.statement + " end\n"
		                    // Made deep in the stack, far above the slots the statement uses (the
		                    // collector reads every slot below the top).
		                    "local function makeGarbage(depth)\n"
		                    "  if depth > 0 then makeGarbage(depth - 1) return end\n"
		                    "  local p = newproxy(true)\n"
		                    "  getmetatable(p).__gc = function() " + (c.finalizer ? c.finalizer : seeing) + " end\n"
		                    "end\n"
		                    "collectgarbage('setpause', 0); collectgarbage('setstepmul', 0); collectgarbage()\n"
		                    "makeGarbage(40)\n"
		                    "making = true\n"
		                    "local ok, message = pcall(run)\n"
		                    "making = false\n"
		                    "collectgarbage('setpause', 200); collectgarbage('setstepmul', 200)\n"
		                    "assert(ranInside == true, 'the finalizer ran inside')\n"
		                    "assert(consistent(o), 'the object waits for its tables exactly while it wears the shared ones')\n"
		                    "assert(sharedIntact())\n";
		if (!c.finalizer) {
			chunk += "assert(ok, message)\n"
			         "assert(notShared(seen) and rawequal(seen, getmetatable(o)), 'the finalizer saw the object\\'s own')\n";
		}
		chunk += std::string(c.after) + "\n";
		int status = 0;
		std::string out = RunCapture(chunk, &status);
		EXPECT_EQ(status, 0) << out;
		Exec("releaseHolds(); o, c, co, env, interface, seen, watchC = nil; collectgarbage(); collectgarbage()");
		EXPECT_EQ(Runtime().GetObjectCount(), base);
	}
}

// A finalizer resurrects a userdata the collector let go of in the same cycle, and the
// script goes on before the userdata's own finalizer has run (the collector runs finalizers
// a few at each step; here an error ends the collection between the two). Whatever then
// asks for its tables, that finalizer can run inside the allocation and delete the object.
// Before, the making of the tables went on with the deleted object (a use after free, seen
// only under the sanitizers); now nothing is made for a block the object's reference no
// longer holds, and the block answers as a dead one.
TEST_F(LuaObjectTest, ABlockWhoseFinalizerIsPendingMakesNoTablesForItsObject) {
	RegisterObjectProbes(L());
	Exec(kSharedWatch);
	const char* const statements[] = {
	    "kept.x = 1", "getmetatable(kept)", "debug.getmetatable(kept)", "debug.getfenv(kept)",
	    "debug.setfenv(kept, {})", "debug.setmetatable(kept, nil)",
	};
	Runtime().CollectGarbage(0, 0);
	uint32_t base = Runtime().GetObjectCount();
	for (const char* className : {"KOVAFoo", "KOVAProp"}) {
		for (const char* statement : statements) {
			SCOPED_TRACE(std::string(className) + ": " + statement);
			// The proxy is the newer: its finalizer runs first, keeps the block and raises an
			// error, which ends the collection there. With a pause of 0 the next allocation
			// steps the collector again, and the block's own finalizer runs inside it.
			std::string chunk = std::string("collectgarbage('setpause', 0); collectgarbage(); kept = false\n") +
			                    "local function make()\n"
			                    "  local victim = " + className + ".new(); local proxy = newproxy(true)\n"
			                    "  getmetatable(proxy).__gc = function() kept = victim; error('kept') end\n"
			                    "end\n"
			                    "make()\n"
			                    "local collected = pcall(collectgarbage)\n"
			                    "local waiting = pending(kept)\n" +
			                    statement + "\n"
			                    "collectgarbage('setpause', 200)\n"
			                    "assert(not collected and waiting, 'the kept block was waiting for its finalizer')\n"
			                    "assert(pending(kept) == nil, 'its finalizer ran inside the statement')\n"
			                    "assert(sharedIntact())\n";
			int status = 0;
			std::string out = RunCapture(chunk, &status);
			EXPECT_EQ(status, 0) << out;
			Exec("kept = nil; collectgarbage(); collectgarbage()");
			EXPECT_EQ(Runtime().GetObjectCount(), base);
		}
	}
}

// Native code retains an object whose userdata the collector let go of (a finalizer kept the
// block): binding it again first runs a full collection, and a finalizer that runs there
// raises an error, which unwinds through the binding. Before, the strong reference the
// binding took for the collection stayed behind, and the object was never deleted.
TEST_F(LuaObjectTest, AnErrorInsideTheCollectionBeforeARebindingLeavesNoReference) {
	RegisterObjectProbes(L());
	Runtime().CollectGarbage(0, 0);
	uint32_t base = Runtime().GetObjectCount();
	// Finalized newest first: the proxy (keeps the block, and its error ends the collection
	// there), then the block, then the raiser, inside the collection the binding runs.
	int status = 0;
	std::string out = RunCapture(
	    "collectgarbage('setpause', 0); collectgarbage(); kept = false; holder = KOVAFoo.new()\n"
	    "local function make()\n"
	    "  local raiser = newproxy(true); getmetatable(raiser).__gc = function() error('raised') end\n"
	    "  local victim = KOVAProp.new(); local proxy = newproxy(true)\n"
	    "  getmetatable(proxy).__gc = function() kept = victim; error('kept') end\n"
	    "end\n"
	    "make()\n"
	    "local collected = pcall(collectgarbage)\n"
	    "local held = pcall(hold, holder, kept)\n"
	    "collectgarbage('setpause', 200)\n"
	    "assert(not collected and not held, 'both collections ended in an error')\n",
	    &status);
	EXPECT_EQ(status, 0) << out;
	EXPECT_NE(out.find("tagged for garbage collection"), std::string::npos) << out;
	Exec("releaseHolds(); kept, holder = nil; collectgarbage(); collectgarbage()");
	EXPECT_EQ(Runtime().GetObjectCount(), base);
}

// Random scripts over the ways an object's tables get made, by scripts and native code,
// with the collector stepping at nearly every allocation: finalizers run inside them, do the
// same to any object (the one being worked on first), resurrect objects collected with them,
// raise errors out of the allocation, and run in coroutines. After every step the tables
// objects share hold what the engine put there, fresh objects answer as objects do, no table
// a script was handed is shared, and each live object waits for its tables exactly while it
// wears the shared ones.
TEST_F(LuaObjectTest, RandomScriptsReachNoSharedTable) {
	RegisterObjectProbes(L());
	Exec(kSharedWatch);
	const char* const sweep = R"(
local seed, steps = ...
-- With the compiler on, this sweep crashes inside LuaJIT itself (unwinding an error raised
-- by a finalizer, and walking the stack for the missing-instance report from a finalizer),
-- with no memory error of the engine's before it: the compiler stays off here until that is
-- resolved.
jit.off()
math.randomseed(seed)
local classes = {KOVAProp, KOVAFoo}
local objects, failures = {}, {}
local f = function() return 'script' end
local finished = false
local function pick() if #objects > 0 then return objects[math.random(#objects)] end end
local function check(t, how)
	if type(t) == 'table' and not notShared(t) then failures[#failures + 1] = how .. ' handed a shared table' end
end
local ops = {
	function(o) o.x = math.random() end,
	function(o) check(getmetatable(o), 'getmetatable') end,
	function(o) check(debug.getmetatable(o), 'debug.getmetatable') end,
	function(o) check(debug.getfenv(o), 'debug.getfenv') end,
	function(o) debug.setfenv(o, {}) end,
	function(o)
		local mt = getmetatable(o)
		check(mt, 'getmetatable')
		mt.__eq, mt.__call, mt.__len, mt.__index = f, f, f, f
	end,
	function(o) o.__eq, o.__call, o.__len, o.__index = f, f, f, f end,
	function(o) o:setInterface(setmetatable({}, {__index = o:getClass().getInterfaceTable()})) end,
	function(o) makeTables(o) end,
	function(o) hold(o, pick()) end,
	function(o) hold(pick(), o) end,
	function(o) o.__gc(o) end,
	function(o) coroutine.wrap(function() o.y = 1; coroutine.yield(); o.z = 2 end)() end,
	function(o) local co = coroutine.create(function() check(getmetatable(o), 'getmetatable in a coroutine') end); coroutine.resume(co) end,
}
local raising = false
-- A proxy collected with o: its finalizer works on an object, may resurrect o and may raise.
local function garbage(o)
	local p = newproxy(true)
	getmetatable(p).__gc = function()
		if finished then return end
		local target = math.random() < 0.5 and current or pick()
		if target then pcall(ops[math.random(#ops)], target) end
		if math.random() < 0.3 then objects[#objects + 1] = o end
		if raising and math.random() < 0.2 then error('from a finalizer') end
	end
end
collectgarbage('setpause', 0)
for step = 1, steps do
	local r = math.random()
	if #objects == 0 or (r < 0.2 and #objects < 24) then
		objects[#objects + 1] = classes[math.random(#classes)].new()
	elseif r < 0.3 or #objects > 32 then
		table.remove(objects, math.random(#objects))
	else
		current = pick()
		raising = true
		pcall(ops[math.random(#ops)], current)
		raising = false
	end
	if math.random() < 0.7 then garbage(classes[math.random(#classes)].new()) end
	local ok, why = sharedIntact()
	if not ok then failures[#failures + 1] = 'step ' .. step .. ': ' .. why end
	for i, o in ipairs(objects) do
		if not consistent(o) then failures[#failures + 1] = 'step ' .. step .. ': object ' .. i .. ' waits for tables it wears or not' end
	end
	if #failures > 0 then break end
end
collectgarbage('setpause', 200)
current = nil
-- Proxies still waiting for their finalizers do nothing from now on, and the list lets go of
-- the objects.
finished = true
for k in pairs(objects) do objects[k] = nil end
jit.on()
assert(#failures == 0, failures[1])
)";
	Runtime().CollectGarbage(0, 0);
	uint32_t base = Runtime().GetObjectCount();
	size_t cells = Runtime().Cells().InUse();
	for (int seed = 1; seed <= 4; ++seed) {
		SCOPED_TRACE(seed);
		EXPECT_EQ(RunSweep(L(), sweep, seed, 1500), 0);
		Exec("releaseHolds(); collectgarbage(); collectgarbage()");
		Runtime().CollectGarbage(0, 0);
		EXPECT_EQ(Runtime().GetObjectCount(), base);
		EXPECT_EQ(Runtime().Cells().InUse(), cells);
	}
}

//----------------------------------------------------------------//
// Held objects of objects that wait for their tables

namespace {

// rawfenv(o): the environment as it is, through the original behind the wrapper (which
// would make the object's tables first). entries(t): how many keys t has.
const char* kHeldProbes = R"(
rawfenv = select(2, debug.getupvalue(debug.getfenv, 1))
function entries(t) local n = 0 for _ in next, t do n = n + 1 end return n end
function collect() collectgarbage(); collectgarbage() end
)";

} // namespace

// Objects waiting for their tables that hold just the same one object share one stand-in
// environment; each way of leaving that state (a second held object, a release, its own
// tables made by a script or native code) leaves the shared table as it was for the others,
// and the held object stays reachable exactly while something holds it.
TEST_F(LuaObjectTest, HoldersOfOneObjectShareOneStandInAndLeaveItUntouched) {
	RegisterObjectProbes(L());
	Exec(kHeldProbes);
	Runtime().CollectGarbage(0, 0);
	uint32_t base = Runtime().GetObjectCount();
	struct Case {
		const char* name;
		const char* leave;  ///< what a does to leave the shared table
		const char* after;  ///< a's state afterwards (b's is checked by the common part)
	};
	const Case cases[] = {
		{"retaining the same object again", "hold(a, held)", "assert(rawfenv(a) == shared)"},
		{"a second held object",
		 "second = KOVAFoo.new(); second.tag = 'second'; hold(a, second)",
		 "local own = rawfenv(a); assert(own ~= shared and entries(own) == 3 and own[held] == held)\n"
		 "local w = setmetatable({second}, {__mode = 'v'}); second = nil; collect()\n"
		 "assert(w[1] and w[1].tag == 'second', 'the second one is kept too')"},
		{"a second held object, released again",
		 "second = KOVAFoo.new(); hold(a, second); unhold(a, second)", "assert(rawfenv(a) == shared)"},
		{"the release", "unhold(a, held)", "assert(rawfenv(a) == _G and pending(a))"},
		{"the release of an object it does not hold", "unhold(a, b)", "assert(rawfenv(a) == shared)"},
		{"debug.getfenv", "assert(debug.getfenv(a) == _G)", "assert(not pending(a) and rawfenv(a) == _G)"},
		{"debug.setfenv", "env = {}; debug.setfenv(a, env)", "assert(debug.getfenv(a) == env and rawfenv(a) == env)"},
		{"a field stored", "a.x = 1", "assert(a.x == 1 and not pending(a) and rawfenv(a) == _G)"},
		{"native code asks for its tables", "makeTables(a)", "assert(not pending(a) and rawfenv(a) == _G)"},
		{"its tables made, then released", "makeTables(a); unhold(a, held)", "assert(rawfenv(a) == _G)"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		int status = 0;
		std::string out = RunCapture(
			std::string("held = KOVAFoo.new(); held.tag = 'held'\n"
			            "a, b = KOVAProp.new(), KOVAProp.new()\n"
			            "hold(a, held); hold(b, held)\n"
			            "shared = rawfenv(a)\n"
			            "assert(pending(a) and pending(b) and shared ~= _G and rawfenv(b) == shared, 'one table for both')\n"
			            "assert(entries(shared) == 2 and shared[held] == held)\n"
			            "watch = setmetatable({held}, {__mode = 'v'}); held = nil\n"
			            "held = watch[1]\n") +
				c.leave + "\n" + c.after + "\n" +
				"assert(rawfenv(b) == shared and pending(b) and entries(shared) == 2 and shared[held] == held, 'b keeps it as it was')\n"
				"assert(consistent(a) and consistent(b))\n"
				// Only the holders keep the held object's userdata, with its field.
				"held = nil; collect(); assert(watch[1] and watch[1].tag == 'held', 'kept while held')\n",
			&status);
		EXPECT_EQ(status, 0) << out;
		Exec("releaseHolds(); a, b, shared, env, second, held = nil; collect()\n"
		     "assert(watch[1] == nil, 'nothing keeps it once released'); watch = nil");
		EXPECT_EQ(Runtime().GetObjectCount(), base);
	}
}

// Props showing one deck, as a game makes them: the deck's userdata, with the fields a
// script set on it, lives as long as a prop shows it, and a cycle from the deck back to a
// prop through a script field is collected with everything in it.
TEST_F(LuaObjectTest, PropsKeepTheirDecksFieldsAndCyclesThroughThemAreCollected) {
	RegisterObjectProbes(L());
	Exec(kHeldProbes);
	Runtime().CollectGarbage(0, 0);
	uint32_t base = Runtime().GetObjectCount();
	int status = 0;
	std::string out = RunCapture(R"(
weak = setmetatable({}, {__mode = 'v'})
do
	local deck = KOVAGfxQuad2D.new(); deck.tag = 'kept'
	props = {}
	for i = 1, 3 do props[i] = KOVAProp.new(); props[i]:setDeck(deck) end
	weak.deck = deck
end
assert(rawfenv(props[1]) == rawfenv(props[3]) and rawfenv(props[1]) ~= _G)
-- A prop that changes to a deck others show shares theirs.
do
	local other, q = KOVAGfxQuad2D.new(), KOVAProp.new()
	q:setDeck(weak.deck); q:setDeck(other); props[1]:setDeck(other)
	assert(rawfenv(props[1]) == rawfenv(q) and rawfenv(q) ~= _G, 'the shared table of the new deck, no copy')
	props[1]:setDeck(weak.deck)
	assert(rawfenv(props[1]) == rawfenv(props[3]) and rawfenv(q) ~= rawfenv(props[1]))
	-- Changing between decks others show makes no table (a copy costs over 100 bytes).
	collectgarbage('stop')
	local before = collectgarbage('count')
	for i = 1, 100 do props[1]:setDeck(other); props[1]:setDeck(weak.deck) end
	local grown = collectgarbage('count') - before
	collectgarbage('restart')
	assert(grown * 1024 / 200 < 64, 'changing decks made ' .. grown .. ' KB')
end
collect()
assert(weak.deck and weak.deck.tag == 'kept', 'the props keep the deck')
props[3]:setDeck(nil); props[2].x = 1
assert(rawfenv(props[3]) == _G and rawfenv(props[2]) == _G)
props[3] = nil
collect()
assert(weak.deck and weak.deck.tag == 'kept', 'one prop keeps the deck')
weak.deck.owner = props[1]
weak.p1, weak.p2 = props[1], props[2]
props = nil
collect()
assert(weak.deck == nil and weak.p1 == nil and weak.p2 == nil, 'the cycle is collected')
)", &status);
	EXPECT_EQ(status, 0) << out;
	Runtime().CollectGarbage(0, 0);
	EXPECT_EQ(Runtime().GetObjectCount(), base);
}

// Every metamethod a script can read off an object, a singleton or a dead block, called with
// foreign arguments. Before, "__newindex" stored into the metatable of any first argument:
// given a field table, into the object's private table, whose integer keys hold its locals
// and its held objects (a prop's deck was collected while the prop showed it); given the
// private table, into the class's interface table. Run under the sanitizer build, any read of
// a foreign block fails the case too.
TEST_F(LuaObjectTest, MetamethodsCalledOnForeignArgumentsStoreNothingHidden) {
	lua_register(L(), "pending", Pending);
	Exec(kSharedWatch);
	Runtime().CollectGarbage(0, 0);
	uint32_t base = Runtime().GetObjectCount();
	int status = 0;
	std::string out = RunCapture(R"(
local rawgetmt = select(2, debug.getupvalue(getmetatable, 1))
-- The victims: a prop showing a deck (one with its tables made, one waiting for them), the
-- deck with a field of its own, and a sample object with a local.
local deck = KOVAGfxQuad2D.new(); deck.tag = 'kept'
local made, waiting = KOVAProp.new(), KOVAProp.new()
made:setDeck(deck); made.x = 1
waiting:setDeck(deck)
local foo = KOVAFoo.new(); foo:setInterface(KOVAFoo.getInterfaceTable())
local weak = setmetatable({deck = deck}, {__mode = 'v'})
-- What must not change: the private tables (and the tables they hold), every interface and
-- class table, and the tables objects share (sharedIntact).
local watched = {}
local function watch(t)
	if type(t) ~= 'table' then return end
	local copy = {}
	for k, v in next, t do copy[k] = v; if type(v) == 'table' and type(k) == 'number' then watch(v) end end
	watched[#watched + 1] = {t = t, copy = copy, mt = rawgetmt(t)}
end
for _, o in ipairs({made, deck, foo}) do watch(rawgetmt(getmetatable(o))) end
for _, class in ipairs({KOVAProp, KOVAGfxQuad2D, KOVAFoo}) do watch(class); watch(class.getInterfaceTable()) end
-- The functions: the field table's, its shared stand-in's (read through a waiting object),
-- a singleton's and a dead block's.
local fns = {}
local function take(t, label)
	for _, name in ipairs({'__index', '__newindex', '__gc', '__tostring'}) do
		local f = rawget(t, name)
		if type(f) == 'function' then fns[#fns + 1] = {f = f, name = label .. '.' .. name} end
	end
end
take(getmetatable(made), 'field table')
local fresh = KOVAProp.new()
for _, name in ipairs({'__newindex', '__gc', '__tostring'}) do fns[#fns + 1] = {f = fresh[name], name = 'shared.' .. name} end
assert(pending(fresh))
take(getmetatable(KOVAFooMgr), 'singleton')
local dead = KOVAFoo.new(); kova.deleteLuaData(dead)
take(getmetatable(dead), 'dead block')
-- The foreign arguments: every kind of value, the victims' hidden tables, other objects.
local others = {KOVAFoo.new(), KOVAProp.new(), KOVAGfxQuad2D.new()}
local args = {0, 'text', true, {}, setmetatable({}, {}), print, coroutine.create(print), io.stdout,
	newproxy(true), newproxy(false), KOVAFooMgr, KOVAFoo, dead, others[1], others[2], others[3]}
for _, o in ipairs({made, waiting, deck, foo}) do
	args[#args + 1] = getmetatable(o)
	args[#args + 1] = rawgetmt(getmetatable(o))
end
args[#args + 1] = rawgetmt(fresh)
args[#args + 1] = rawgetmt(fresh).__index
local keys = {1, 2, 3, 4, 'x', '__index', '__gc', '__metatable', '__mode', true}
local values = {nil, 0, 'v', {}, false}
local n = 0
for _, fn in ipairs(fns) do
	pcall(fn.f)
	for a = 0, #args do
		local arg = args[a]
		pcall(fn.f, arg)
		n = n + 1
		-- Only a store takes a key and a value (the others ignore them).
		if fn.name:find('__newindex') then
			for _, k in ipairs(keys) do
				for v = 1, 5 do pcall(fn.f, arg, k, values[v]); n = n + 1 end
			end
		end
	end
end
collectgarbage(); collectgarbage()
for i, w in ipairs(watched) do
	assert(rawgetmt(w.t) == w.mt, 'the metatable of watched table ' .. i)
	for k, v in next, w.t do assert(w.copy[k] == v, 'key ' .. tostring(k) .. ' of watched table ' .. i) end
	for k, v in next, w.copy do assert(rawget(w.t, k) == v, 'key ' .. tostring(k) .. ' of watched table ' .. i) end
end
assert(sharedIntact())
deck = nil
collectgarbage(); collectgarbage()
assert(weak.deck and weak.deck.tag == 'kept', 'the props keep their deck and its field')
assert(made.x == 1 and made:getClassName() == 'KOVAProp')
assert(foo:getClassName() == 'KOVAFoo')
print('calls made: ' .. tostring(n > 1000))
)", &status);
	EXPECT_EQ(status, 0) << out;
	EXPECT_NE(out.find("calls made: true"), std::string::npos) << out;
	Runtime().CollectGarbage(0, 0);
	EXPECT_EQ(Runtime().GetObjectCount(), base);
}

// Random holds and releases among objects waiting for their tables and ones that made them
// (by scripts or native code, their environments read and replaced in between), against a
// model of who holds what: after every step and a full collection, every held object's
// userdata is there with its field, and every object nothing holds is gone.
TEST_F(LuaObjectTest, RandomHoldsAndReleasesKeepExactlyWhatIsHeld) {
	RegisterObjectProbes(L());
	Exec(kHeldProbes);
	const char* const sweep = R"(
local seed, steps = ...
math.randomseed(seed)
local holders, objects = {}, {}
for i = 1, 6 do holders[i] = (i % 2 == 0 and KOVAFoo or KOVAProp).new() end
local weak = setmetatable({}, {__mode = 'v'})
local holds = {}  -- holds[h][o]: holder h holds object o
for h = 1, #holders do holds[h] = {} end
local serial = 0
local function live(o) return weak[o] ~= nil end
local function fresh()
	serial = serial + 1
	local o = KOVAFoo.new(); o.tag = serial
	weak[serial] = o
	return serial
end
local ops = {
	function(h)
		local o = math.random() < 0.3 and fresh() or math.random(math.max(serial, 1))
		if live(o) and not holds[h][o] then hold(holders[h], weak[o]); holds[h][o] = true end
	end,
	function(h)
		for o in pairs(holds[h]) do
			if math.random() < 0.5 then unhold(holders[h], weak[o]); holds[h][o] = nil end
		end
	end,
	function(h) makeTables(holders[h]) end,
	function(h) debug.getfenv(holders[h]) end,
	function(h) debug.setfenv(holders[h], {}) end,
	function(h) holders[h].x = 1 end,
	-- A fresh holder in its place, waiting for its tables (the old one lets go of all).
	function(h)
		for o in pairs(holds[h]) do unhold(holders[h], weak[o]) end
		holds[h] = {}
		holders[h] = (math.random() < 0.5 and KOVAFoo or KOVAProp).new()
	end,
}
for step = 1, steps do
	local h = math.random(#holders)
	local op = math.random(#ops)
	-- Holding and releasing are the common steps.
	if math.random() < 0.6 then op = math.random(2) end
	ops[op](h)
	collectgarbage(); collectgarbage()
	for o = 1, serial do
		local held = false
		for k = 1, #holders do held = held or holds[k][o] == true end
		local w = weak[o]
		if held and not (w and w.tag == o) then error('step ' .. step .. ': held object ' .. o .. ' lost') end
		if not held and w then error('step ' .. step .. ': object ' .. o .. ' kept though nothing holds it') end
	end
	for k = 1, #holders do
		if not consistent(holders[k]) then error('step ' .. step .. ': holder ' .. k .. ' waits for tables it wears or not') end
	end
end
for h = 1, #holders do for o in pairs(holds[h]) do unhold(holders[h], weak[o]) end end
)";
	Runtime().CollectGarbage(0, 0);
	uint32_t base = Runtime().GetObjectCount();
	for (int seed = 1; seed <= 4; ++seed) {
		SCOPED_TRACE(seed);
		EXPECT_EQ(RunSweep(L(), sweep, seed, 400), 0);
		Exec("releaseHolds(); collectgarbage(); collectgarbage()");
		Runtime().CollectGarbage(0, 0);
		EXPECT_EQ(Runtime().GetObjectCount(), base);
	}
}

// Partitions keep their props alive through their held objects. Random scripts file
// props (new ones, with fields or without, and ones filed elsewhere, which move), take them
// out (also from a partition they are not in), make a partition's tables in between, and drop
// partitions with everything only they keep: after every step and a full collection, a prop
// lives, with its field, exactly while a live partition files it or the script keeps it.
// A cycle from a prop back to its partition is collected with both.
TEST_F(LuaObjectTest, PartitionsKeepExactlyTheProps) {
	const char* const sweep = R"(
local seed, steps = ...
math.randomseed(seed)
local parts, partOf, kept = {}, {}, {}
local weak = setmetatable({}, {__mode = 'v'})
local serial = 0
local function anyPart() return parts[math.random(#parts)] end
local function newPart()
	local p = KOVAPartition.new()
	if math.random() < 0.3 then p.x = 1 end
	return p
end
for i = 1, 4 do parts[i] = newPart() end
local function anyProp()
	local s = math.random(math.max(serial, 1))
	return s, weak[s]
end
local ops = {
	function()
		serial = serial + 1
		local p = KOVAProp.new()
		if math.random() < 0.5 then p.tag = serial end
		weak[serial] = p
		if math.random() < 0.2 then kept[serial] = p end
		local part = anyPart()
		part:insertProp(p)
		partOf[serial] = part
	end,
	function()
		local s, p = anyProp()
		if not p then return end
		local part = anyPart()
		part:insertProp(p)
		partOf[s] = part
	end,
	function()
		local s, p = anyProp()
		if not p then return end
		local part = math.random() < 0.8 and partOf[s] or anyPart()
		if not part then return end
		part:removeProp(p)
		if partOf[s] == part then partOf[s] = nil end
	end,
	function()
		local s, p = anyProp()
		if p and math.random() < 0.5 then kept[s] = p else kept[s] = nil end
	end,
	function() local part = anyPart(); if math.random() < 0.5 then part.y = 2 else debug.getfenv(part) end end,
	-- The script lets go of a partition: what it alone files goes with it.
	function()
		local i = math.random(#parts)
		local old = parts[i]
		for s in pairs(partOf) do if partOf[s] == old then partOf[s] = nil end end
		parts[i] = newPart()
	end,
}
for step = 1, steps do
	local op = math.random(#ops)
	if math.random() < 0.5 then op = math.random(3) end
	ops[op]()
	collectgarbage(); collectgarbage()
	for s = 1, serial do
		local p = weak[s]
		local alive = kept[s] ~= nil or partOf[s] ~= nil
		if alive and not p then error('step ' .. step .. ': prop ' .. s .. ' lost') end
		if not alive and p then error('step ' .. step .. ': prop ' .. s .. ' kept though nothing holds it') end
		if p and p.tag ~= nil and p.tag ~= s then error('step ' .. step .. ': prop ' .. s .. ' lost its field') end
		if not alive then partOf[s] = nil end
	end
end
-- A prop naming its partition: the two keep each other only.
local part, p = KOVAPartition.new(), KOVAProp.new()
part:insertProp(p); p.owner = part
local cycle = setmetatable({part, p}, {__mode = 'v'})
part, p = nil, nil
collectgarbage(); collectgarbage()
assert(cycle[1] == nil and cycle[2] == nil, 'the cycle is collected')
)";
	Runtime().CollectGarbage(0, 0);
	uint32_t base = Runtime().GetObjectCount();
	for (int seed = 1; seed <= 4; ++seed) {
		SCOPED_TRACE(seed);
		EXPECT_EQ(RunSweep(L(), sweep, seed, 300), 0);
		KOVAGlobals::GetGlobal<KOVANodeMgr>()->RunQueue();  // the queue keeps the props it updates
		Runtime().CollectGarbage(0, 0);
		EXPECT_EQ(Runtime().GetObjectCount(), base);
	}
}
