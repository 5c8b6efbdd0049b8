// ApiSweepTest.cpp: the API sweep. Walks every class the start-up and the platform publish
// (and the engine module, and the extension modules) and calls every class function and
// method with hostile argument lists (api_sweep.lua), in a temporary working folder, running
// frames between classes; once with argument type checks on and once with them off. Built
// for the sanitizer build, where it passes when the process survives without a report.
#include <support/FakeTimeSource.h>
#include <support/TestContext.h>
#include <support/TestTempDir.h>
#include <aku/AKU.h>
#include <aku/AKUModules.h>
#include <aku/AKUPlatform.h>
#include <aku/KOVAEngineStart.h>
#include <platform/app/KOVAAppInfo.h>
#include <sim/input/KOVAInputMgr.h>
#include <sim/input/KOVASensor.h>

#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

// The sweep's sanitizer settings, built into the program so no way of starting it goes
// without them: allocations above 1 GiB fail as if the heap were out of memory (malloc gives
// null, which the engine must survive; a C++ new is reported), so a missing size check shows
// as a failure and not as a swapping machine; and the process stops with a report past 8 GiB
// (a hostile reserve of 4 GiB in small chunks is legitimate and takes about 5).
extern "C" const char* __asan_default_options() {
	return "max_allocation_size_mb=1024:allocator_may_return_null=1:hard_rss_limit_mb=8192";
}

namespace {

// The one place that lists what the sweep leaves alone: functions that end the process, open
// windows, or reach the network beyond loopback or files outside the working folder.
// Class functions are "Class.name", methods "Class:name"; module functions
// "module.path.name", module objects' methods "module:name".
const std::set<std::string> kSkip = {
	"KOVASim.crash",                // ends the process at once
	"KOVASim.openWindow",           // asks the host for a window
	"KOVASim.enterFullscreenMode",  // asks the host to go full screen
	"KOVASim.exitFullscreenMode",
	"curl:perform",                 // a transfer to wherever the hostile options point
};

// The extension modules the sweep reaches, by their global paths.
const char* const kModules[] = {"curl", "lc", "string.pack", "string.unpack", "crypto", "sqlite3", "luasql"};

// Sends standard output (the engine's log lines about bad arguments) nowhere while it lives;
// standard error, where the sanitizers report, stays.
class QuietStdout {
public:
	QuietStdout() {
		fflush(stdout);
		mSaved = dup(STDOUT_FILENO);
		int null = open("/dev/null", O_WRONLY);
		if (null >= 0) {
			dup2(null, STDOUT_FILENO);
			close(null);
		}
	}
	~QuietStdout() {
		fflush(stdout);
		if (mSaved >= 0) {
			dup2(mSaved, STDOUT_FILENO);
			close(mSaved);
		}
	}

private:
	int mSaved;
};

// sweepResidentBytes() -> the process's resident size in bytes, from /proc/self/statm; lets
// the sweep collect the objects it made once they hold much memory outside Lua's count.
int ResidentBytes(lua_State* L) {
	static const long kPage = sysconf(_SC_PAGESIZE);
	FILE* statm = fopen("/proc/self/statm", "r");
	unsigned long size = 0, resident = 0;
	bool read = statm && fscanf(statm, "%lu %lu", &size, &resident) == 2;
	if (statm) fclose(statm);
	if (!read) return 0;  // the sweep then collects after every object
	lua_pushnumber(L, (lua_Number)resident * (lua_Number)kPage);
	return 1;
}

struct ApiSweepTest : ContextTest {
	FakeTimeSource mClock;  // frames between classes advance one step each, without waiting
	TestTempDir mFolder;    // the working folder: relative paths in hostile strings land here

	void SetUp() override {
		ContextTest::SetUp();
		// The host's input configuration, and a device with a sensor of every other kind, so
		// the sweep reaches sensors and devices (which scripts cannot make).
		AKUNameInputConfiguration("iPhone");
		AKUAllocInputDevices(2);
		AKUNameInputDevice(0, "device");
		AKUAllocDeviceSensors(0, 4);
		AKUAddCompassSensor(0, 0, "compass");
		AKUAddLevelSensor(0, 1, "level");
		AKUAddLocationSensor(0, 2, "location");
		AKUAddTouchSensor(0, 3, "touch");
		KOVAInputMgr& input = KOVAInputMgr::Get();
		input.DefineDevice(1, "extras");
		input.SetSensorCount(1, 6);
		const struct { const char* name; uint32_t type; } extras[] = {
			{"button", KOVASensor::BUTTON}, {"joystick", KOVASensor::JOYSTICK}, {"keyboard", KOVASensor::KEYBOARD},
			{"pointer", KOVASensor::POINTER}, {"wheel", KOVASensor::WHEEL}, {"os", KOVASensor::OS},
		};
		for (uint32_t i = 0; i < 6; ++i) input.DefineSensor(1, i, extras[i].name, extras[i].type);
		ASSERT_EQ(chdir(mFolder.Path().c_str()), 0);
		AKUChangeWorkingDirectory(mFolder.Path().c_str());
		// The platform classes, with the application's folders inside the working folder.
		setenv("HOME", mFolder.Path().c_str(), 1);
		for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) unsetenv(name);
		KOVAAppInfo app;
		app.mIdentifier = "sweep";
		app.mResourceDirectory = mFolder.Path();
		AKUIosInit(app);
		AKUOpenLuaSql();
		AKUOpenLuaCurl();
		AKUOpenLuaCrypto();
		AKUOpenCharsetAndPack();
		AKUOpenSqlite();
	}

	void Sweep(bool checksOff);
};

} // namespace

void ApiSweepTest::Sweep(bool checksOff) {
	std::string script = ReadFile(KOVA_SWEEP_SCRIPT);
	ASSERT_FALSE(script.empty()) << KOVA_SWEEP_SCRIPT;
	ASSERT_EQ(Run(script), 0);
	// With checks off, readers meet every wrong type themselves.
	if (checksOff) Exec("KOVALogMgr.setTypeCheckLuaParams(false); sweepChecksOff = true");

	lua_State* L = this->L();
	lua_newtable(L);
	for (const std::string& name : kSkip) {
		lua_pushboolean(L, 1);
		lua_setfield(L, -2, name.c_str());
	}
	lua_setglobal(L, "sweepSkip");
	lua_pushcfunction(L, ResidentBytes);
	lua_setglobal(L, "sweepResidentBytes");

	// Published classes, the engine module, then the extension modules.
	struct Target {
		std::string mName;
		bool mSingleton;
		bool mModule;
	};
	std::vector<Target> targets;
	for (const EnginePublishedClass& entry : EnginePublishedClasses()) targets.push_back({entry.mName, entry.mSingleton, false});
	ASSERT_FALSE(targets.empty());
	targets.push_back({"kova", true, false});  // the engine module's functions
	for (const char* module : kModules) targets.push_back({module, false, true});

	// KOVA_SWEEP_ONLY=<class or module> sweeps one; KOVA_SWEEP_TRACE=1 names each function first.
	const char* only = getenv("KOVA_SWEEP_ONLY");
	const char* trace = getenv("KOVA_SWEEP_TRACE");
	if (trace && *trace == '1') {
		Exec("sweepTrace = function(name) io.stderr:write('sweep:   ', name, '\\n') end");
	}
	// KOVA_SWEEP_SHARD=<k>/<n> sweeps every n-th target from the k-th, so a long sweep can run as
	// n processes side by side.
	size_t shard = 0, shards = 1;
	if (const char* spec = getenv("KOVA_SWEEP_SHARD")) {
		unsigned k = 0, n = 0;
		ASSERT_TRUE(sscanf(spec, "%u/%u", &k, &n) == 2 && n > 0 && k >= 1 && k <= n) << "KOVA_SWEEP_SHARD=" << spec;
		shard = k - 1;
		shards = n;
	}
	for (size_t index = 0; index < targets.size(); ++index) {
		const Target& entry = targets[index];
		if (index % shards != shard) continue;
		if (only && entry.mName != only) continue;
		int functions = 0, calls = 0;
		auto start = std::chrono::steady_clock::now();
		{
			QuietStdout quiet;
			int top = lua_gettop(L);
			if (entry.mModule) {
				lua_getglobal(L, "sweepModule");
				lua_pushstring(L, entry.mName.c_str());
			} else {
				lua_getglobal(L, "sweepClass");
				lua_pushstring(L, entry.mName.c_str());
				lua_pushboolean(L, entry.mSingleton);
			}
			lua_getglobal(L, "sweepSkip");
			lua_getglobal(L, "sweepTrace");
			if (lua_pcall(L, entry.mModule ? 3 : 4, 2, 0) == 0) {
				functions = (int)lua_tointeger(L, -2);
				calls = (int)lua_tointeger(L, -1);
			} else {
				ADD_FAILURE() << entry.mName << ": " << lua_tostring(L, -1);
			}
			lua_settop(L, top);
			// Frames after each class run the simulation over whatever state the calls left.
			for (int i = 0; i < 3; ++i) {
				mClock.Advance(1.0 / 60.0);
				AKUUpdate();
				AKURender();
			}
		}
		double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		fprintf(stderr, "sweep%s: %s: %d functions, %d calls (%.1f s)\n", checksOff ? " (checks off)" : "",
			entry.mName.c_str(), functions, calls, seconds);
		EXPECT_GT(functions, 0) << entry.mName << " was not reached";
	}
}

TEST_F(ApiSweepTest, EveryPublishedFunctionSurvivesHostileArguments) {
	Sweep(false);
}

// The checks are the engine's messages, never its safety: every reader meets the wrong types.
TEST_F(ApiSweepTest, EveryPublishedFunctionSurvivesHostileArgumentsWithTypeChecksOff) {
	Sweep(true);
}
