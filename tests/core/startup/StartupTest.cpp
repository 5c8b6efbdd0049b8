// StartupTest.cpp: the start-up tables and their checks, core starting on its own (this
// test links the core library alone), per-context frame hooks, and the binding helpers.
#include <core/files/heap.h>
#include <core/lua/KOVABinding.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/registry/KOVAFrameHooks.h>
#include <core/registry/KOVAGlobals.h>
#include <core/registry/KOVAShortCuts.h>
#include <core/startup/KOVAStartup.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

void Nothing() {}

// A context of the given subsystems, started and torn down around a test.
struct PartialEngine {
	KOVAGlobals* mGlobals = nullptr;
	explicit PartialEngine(std::vector<const KOVASubsystem*> subsystems) {
		KOVAStartup::StartLibraries(subsystems, false);
		mGlobals = KOVAContextTable::CreateContext();
		KOVAStartup::InitContext(mGlobals);
	}
	~PartialEngine() {
		KOVAStartup::FinalizeContext(mGlobals);
		KOVAContextTable::DeleteContext(mGlobals);
		KOVAStartup::StopLibraries();
	}
	std::string Eval(const char* chunk) {
		KOVALuaStateGuard state = KOVALuaRuntime::Get().AcquireState();
		int top = lua_gettop(state);
		if (luaL_dostring(state, chunk) != 0) return std::string("error: ") + lua_tostring(state, -1);
		std::string out = lua_isnil(state, -1) ? "nil" : (lua_tostring(state, -1) ? lua_tostring(state, -1) : "?");
		lua_settop(state, top);
		return out;
	}
};

} // namespace

TEST(StartupTest, TablesAreCheckedAgainstTheFixedOrders) {
	KOVASubsystem good;
	good.mSingletons = {{1, "KOVALuaRuntime", Nothing}};
	good.mClasses = {{3, "KOVAAction", Nothing}};
	struct Case {
		const char* what;
		std::vector<KOVAClassEntry> classes;
		bool complete;
		const char* fault;  // expected in the report; null: no fault
	};
	// Any class still marked not built will do: which ones are changes as classes land.
	int unbuiltPosition = 0;
	const auto& order = KOVAStartup::ClassOrder();
	for (size_t i = 0; i < order.size() && !unbuiltPosition; ++i) {
		if (!order[i].mBuilt) unbuiltPosition = (int)i + 1;
	}
	std::string unbuiltName = unbuiltPosition ? order[unbuiltPosition - 1].mName : "";
	std::string unbuiltFault = unbuiltName + " (position " + std::to_string(unbuiltPosition) + ") is marked not built";
	std::vector<Case> cases = {
		{"a matching entry", {}, false, nullptr},
		{"a duplicate position", {{3, "KOVAAction", Nothing}}, false, "position 3 is claimed by KOVAAction and KOVAAction"},
		{"a wrong name", {{4, "KOVAAction", Nothing}}, false, "position 4 is KOVAActionMgr, not KOVAAction"},
		{"a position past the end", {{999, "KOVAX", Nothing}}, false, "position 999 is outside 1..130"},
		{"a missing built class", {}, true, "KOVAActionMgr (position 4) has no entry"},
	};
	if (unbuiltPosition) {
		cases.push_back({"a class marked not built", {{unbuiltPosition, unbuiltName.c_str(), Nothing}}, false, unbuiltFault.c_str()});
	}
	for (const Case& c : cases) {
		KOVASubsystem other;
		other.mClasses = c.classes;
		std::string faults = KOVAStartup::Check({&good, &other}, c.complete);
		if (c.fault) {
			EXPECT_NE(faults.find(c.fault), std::string::npos) << c.what << ":\n" << faults;
		} else {
			EXPECT_EQ(faults, "") << c.what;
		}
	}
	// The core library's own table is consistent, and partial starts check no completeness.
	EXPECT_EQ(KOVAStartup::Check({&KOVACoreSubsystem()}, false), "");
	EXPECT_NE(KOVAStartup::Check({&KOVACoreSubsystem()}, true), "");
	EXPECT_EQ(KOVAStartup::SingletonOrder().size(), 17u);
	EXPECT_EQ(KOVAStartup::ClassOrder().size(), 130u);
}

TEST(StartupTest, CoreStartsAlone) {
	PartialEngine engine({&KOVACoreSubsystem()});
	EXPECT_EQ(engine.Eval("return KOVAMemStream.getClassName()"), "KOVAMemStream");
	EXPECT_EQ(engine.Eval("return tostring(KOVALogMgr ~= nil)"), "true");
	EXPECT_EQ(engine.Eval("return KOVASim"), "nil");  // the simulation was not started
	std::vector<std::string> names = KOVAStartup::PublishedClassNames();
	ASSERT_FALSE(names.empty());
	EXPECT_EQ(names.front(), "KOVADataBuffer");  // publication order, not table order
	EXPECT_EQ(names.back(), "KOVATaskThread");
}

// The switch a process reads at start-up: any scene can be run through the general paths.
TEST(StartupTest, TheShortCutsVariableSetsTheSwitchAtStartUp) {
	struct Case {
		const char* mValue;  // nullptr: no variable
		bool mWasOn;
		bool mOn;
		bool mUnderstood;
	};
	const Case cases[] = {
	    {"0", true, false, true},  {"off", true, false, true}, {"1", false, true, true}, {"on", false, true, true},
	    {nullptr, false, false, true}, {nullptr, true, true, true}, {"no", false, true, false}, {"", false, true, false},
	};
	const bool was = KOVAShortCuts::On();
	for (const Case& c : cases) {
		if (c.mValue) setenv(KOVAShortCuts::VARIABLE, c.mValue, 1);
		else unsetenv(KOVAShortCuts::VARIABLE);
		KOVAShortCuts::SetOn(c.mWasOn);
		EXPECT_EQ(KOVAShortCuts::SetFromEnvironment(), c.mUnderstood) << (c.mValue ? c.mValue : "(none)");
		EXPECT_EQ(KOVAShortCuts::On(), c.mOn) << (c.mValue ? c.mValue : "(none)");
	}
	// The libraries' start reads it.
	KOVAStartup::StopLibraries();
	setenv(KOVAShortCuts::VARIABLE, "off", 1);
	KOVAShortCuts::SetOn(true);
	{
		PartialEngine engine({&KOVACoreSubsystem()});
		EXPECT_FALSE(KOVAShortCuts::On());
	}
	unsetenv(KOVAShortCuts::VARIABLE);
	KOVAShortCuts::SetOn(was);
}

#if defined(__GLIBC__)
// Resident memory of the process, in bytes.
static size_t ResidentBytes() {
	FILE* file = fopen("/proc/self/statm", "r");
	if (!file) return 0;
	unsigned long size = 0, resident = 0;
	int read = fscanf(file, "%lu %lu", &size, &resident);
	fclose(file);
	return read == 2 ? (size_t)resident * (size_t)sysconf(_SC_PAGESIZE) : 0;
}

// Would have caught the slow first scene: a driver's buffers of about 100 KB, freed each
// frame, were handed back to the system and faulted in again every frame until some larger
// block's free raised the heap's limits. And the slow large buffers: a fixed 1 MB mapping
// threshold mapped, faulted in and unmapped a 2 MB buffer at every use (six to ten times the
// cost). And a loading peak: eight freed 16 MB images must not stay resident, whether the
// engine's heap functions freed them or a library did (the frames' look finds those).
TEST(StartupTest, TheHeapKeepsAFramesBuffersButGivesBackAFreedPeak) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
	GTEST_SKIP() << "the sanitizer's allocator replaces the C library's heap";
#endif
	PartialEngine engine({&KOVACoreSubsystem()});
	const size_t bufferSize = 120 * 1024, frameBuffers = 32 * bufferSize;
	const size_t mappings = mallinfo2().hblks;
	std::vector<void*> buffers;
	for (size_t i = 0; i < frameBuffers / bufferSize; ++i) buffers.push_back(malloc(bufferSize));
	EXPECT_EQ(mallinfo2().hblks, mappings) << "a frame's buffers come from the heap";
	const size_t arena = mallinfo2().arena;
	for (void* buffer : buffers) free(buffer);
	EXPECT_EQ(mallinfo2().arena, arena) << "which keeps them once freed";

	for (size_t size : {(size_t)2 << 20, (size_t)8 << 20}) {
		for (int use = 0; use < 2; ++use) {
			void* block = heap_malloc(size);
			ASSERT_NE(block, nullptr);
			EXPECT_EQ(mallinfo2().hblks, mappings) << (size >> 20) << " MB: a large buffer comes from the heap";
			memset(block, 1, size);
			const size_t resident = ResidentBytes();
			heap_free(block);
			EXPECT_GE(ResidentBytes() + size / 2, resident) << (size >> 20) << " MB: and stays there for its next use";
		}
	}

	const size_t image = 16 * 1024 * 1024;
	using Alloc = void* (*)(size_t);
	using Free = void (*)(void*);
	const struct {
		const char* mWho;
		Alloc mAlloc;
		Free mFree;
		bool mLook;  // the frames' look, for blocks the engine's functions did not free
	} peaks[] = {
	    {"the engine's heap functions", heap_malloc, heap_free, false},
	    {"a library, then a frame's look", malloc, free, true},
	};
	for (const auto& peak : peaks) {
		const size_t before = ResidentBytes();
		std::vector<void*> images;
		for (int i = 0; i < 8; ++i) {
			images.push_back(peak.mAlloc(image));
			ASSERT_NE(images.back(), nullptr);
			memset(images.back(), 1, image);
		}
		EXPECT_GE(ResidentBytes(), before + 7 * image) << peak.mWho;
		for (void* block : images) peak.mFree(block);
		if (peak.mLook) heap_give_back_peak();
		EXPECT_LE(ResidentBytes(), before + HEAP_KEPT_FREE) << peak.mWho << ": the freed peak goes back";
	}
}

// A scene's frames for the heap's watch: each frees the last frame's draw data and, when it
// draws, makes 40 MB of 64 KB blocks anew, writing two pages of each, as Mesa's software
// rasteriser does with one frame's draw data (33 MB at 5,000 texture changes), which it frees
// before it makes the next frame's; in a window every frame does, headless a few frames a
// look do (here every fourth). A level is 300 MB of 1 MB blocks, filled, held for ten frames
// and let go within one look.
struct WatchedFrames {
	static constexpr size_t kBlock = 64 * 1024 - 64, kBlocks = 640, kWritten = 8192;
	static constexpr size_t kLevelBlock = 1024 * 1024, kLevelBlocks = 300;
	std::vector<void*> mScene, mLevel;
	unsigned mDrawEvery = 1;  ///< frames from one frame's draw data to the next
	unsigned mFrames = 0;     ///< frames since the heap's limits were set
	explicit WatchedFrames(unsigned drawEvery = 1) : mDrawEvery(drawEvery) {
		heap_set_limits();
		malloc_trim(0);
		// Nothing of the test's own above the blocks, which free into the heap's top.
		mScene.reserve(kBlocks);
		mLevel.reserve(kLevelBlocks);
	}
	~WatchedFrames() {
		for (void* data : mScene) free(data);
		for (void* data : mLevel) free(data);
	}
	void Frame(bool draw) {
		if (!draw || mFrames % mDrawEvery == 0) {
			for (void* data : mScene) free(data);
			mScene.clear();
			for (size_t i = 0; draw && i < kBlocks; ++i) {
				mScene.push_back(malloc(kBlock));
				memset(mScene.back(), (int)i, kWritten);
			}
		}
		heap_frame_ended();
		++mFrames;
	}
	void Looks(unsigned looks, bool draw) {
		for (unsigned i = 0; i < looks * HEAP_LOOK_FRAMES; ++i) Frame(draw);
	}
	// One look's frames, a level loaded in its tenth frame and let go in its twentieth.
	void LookWithLevel(bool draw) {
		for (unsigned i = 0; i < HEAP_LOOK_FRAMES; ++i) {
			if (i == 10) {
				for (size_t b = 0; b < kLevelBlocks; ++b) {
					mLevel.push_back(malloc(kLevelBlock));
					memset(mLevel.back(), (int)b, kLevelBlock);
				}
			} else if (i == 20) {
				for (void* data : mLevel) free(data);
				mLevel.clear();
			}
			Frame(draw);
		}
	}
	// Frames that draw nothing until the kept top comes down, at most as many looks as the
	// longest gap between two trials and two trials' own.
	void IdleUntilKeptTopIsDown() {
		for (unsigned looks = 0; heap_kept_top() > HEAP_KEPT_FREE && looks <= HEAP_TRIAL_MOST_GAP + 2 * HEAP_TRIAL_LOOKS; ++looks) {
			Looks(1, false);
		}
	}
	static uint64_t Faults() {
		struct rusage usage;
		getrusage(RUSAGE_SELF, &usage);
		return (uint64_t)usage.ru_minflt;
	}
};

// Would have caught a window's frames faulting in 1,100-1,200 pages each: the C library
// handed a frame's draw data to the system at once past the 16 MB kept top. Once the frames'
// looks have seen the faults they stop, and the trials of a lower top do not bring them back;
// once the frames let that memory go, a look hands it back, and the kept top comes down.
TEST(StartupTest, TheHeapKeepsAFramesDrawDataAndStillGivesItBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
	GTEST_SKIP() << "the sanitizer's allocator replaces the C library's heap";
#endif
	PartialEngine engine({&KOVACoreSubsystem()});
	for (unsigned drawEvery : {1u, 4u}) {
		SCOPED_TRACE(drawEvery == 1 ? "every frame re-faults" : "every fourth frame re-faults");
		WatchedFrames frames(drawEvery);
		const size_t before = ResidentBytes();
		const uint64_t first = WatchedFrames::Faults();
		frames.Looks(1, true);  // the first look takes its marks
		const uint64_t refaulting = WatchedFrames::Faults() - first;
		EXPECT_GT(refaulting, (uint64_t)HEAP_LOOK_FRAMES * HEAP_REFAULTS_A_FRAME) << "the frames fault in their draw data anew";
		frames.Looks(1, true);  // the second raises the kept top
		EXPECT_EQ(heap_kept_top(), 4 * HEAP_KEPT_FREE);
		// Sixteen looks hold two trials of the 16 MB top, each ended by the first frame or
		// two that fault again: less than a sixty-fourth of what they would fault unraised.
		const uint64_t steady = WatchedFrames::Faults();
		frames.Looks(16, true);
		EXPECT_LT(WatchedFrames::Faults() - steady, refaulting / 4) << "once seen, a frame's draw data stays in the heap";
		EXPECT_EQ(heap_kept_top(), 4 * HEAP_KEPT_FREE) << "frames that still re-fault keep the raised top";
		EXPECT_GE(ResidentBytes(), before + WatchedFrames::kBlocks * WatchedFrames::kWritten);

		frames.Looks(1, false);
		EXPECT_LE(ResidentBytes(), before + HEAP_KEPT_FREE) << "draw data no frame takes again goes back";
		frames.IdleUntilKeptTopIsDown();
		EXPECT_EQ(heap_kept_top(), HEAP_KEPT_FREE) << "the kept top comes back down once the frames stop re-faulting";
	}
}

// Would have caught a loaded level raising the kept top for good: a level loaded and let go
// within one look faulted as frames that re-fault do, and its first load raised the kept top
// to 64 MB, its second to 256 MB, where it stayed. It faults in one frame. In a game that draws little the top stays
// at 16 MB; in one whose frames re-fault, the level leaves the raised top as the frames had
// it, and once they stop it comes down, leaving no more resident than without the level.
TEST(StartupTest, TheHeapKeepsNoneOfALevelLoadedAndLetGo) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
	GTEST_SKIP() << "the sanitizer's allocator replaces the C library's heap";
#endif
	PartialEngine engine({&KOVACoreSubsystem()});
	{
		WatchedFrames frames;
		const size_t before = ResidentBytes();
		frames.Looks(1, false);
		for (int load = 0; load < 2; ++load) {
			frames.LookWithLevel(false);
			frames.Looks(2, false);
		}
		EXPECT_EQ(heap_kept_top(), HEAP_KEPT_FREE) << "a game that draws little, a level loaded and let go twice";
		EXPECT_LE(ResidentBytes(), before + HEAP_KEPT_FREE) << "and the level's memory went back";
	}
	size_t resident[2] = {0, 0};
	for (int withLevel = 0; withLevel < 2; ++withLevel) {
		WatchedFrames frames;
		frames.Looks(3, true);
		EXPECT_EQ(heap_kept_top(), 4 * HEAP_KEPT_FREE) << "the draw data raised the kept top";
		if (withLevel) {
			frames.LookWithLevel(true);
			EXPECT_EQ(heap_kept_top(), 4 * HEAP_KEPT_FREE) << "a level loaded while the frames re-fault raises nothing";
		}
		frames.Looks(1, true);
		frames.IdleUntilKeptTopIsDown();
		EXPECT_EQ(heap_kept_top(), HEAP_KEPT_FREE) << (withLevel ? "with" : "without") << " the level: the kept top comes down";
		resident[withLevel] = ResidentBytes();
	}
	EXPECT_LE(resident[1], resident[0] + HEAP_KEPT_FREE) << "the level leaves no more resident than the scene without it";
}
#endif

TEST(FrameHooksTest, PhasesRunInOrderAndRemovalIsSafe) {
	static std::string trace;
	struct Hook {
		static void Run(void* data) { trace += (const char*)data; }
	};
	KOVAFrameHooks hooks;
	uint32_t a = hooks.Add(KOVAFrameHooks::BEFORE_STEPS, Hook::Run, (void*)"a");
	hooks.Add(KOVAFrameHooks::BEFORE_STEPS, Hook::Run, (void*)"b");
	hooks.Add(KOVAFrameHooks::AFTER_STEPS, Hook::Run, (void*)"s");
	hooks.Add(KOVAFrameHooks::AFTER_RENDER, Hook::Run, (void*)"r");
	EXPECT_EQ(hooks.Add(KOVAFrameHooks::PHASE_COUNT, Hook::Run), 0u);  // no such phase
	EXPECT_EQ(hooks.Add(KOVAFrameHooks::AFTER_STEPS, nullptr), 0u);

	struct Step {
		KOVAFrameHooks::Phase phase;
		uint32_t remove;  // handle removed before the phase runs (0: none)
		const char* expected;
	};
	const Step steps[] = {
		{KOVAFrameHooks::BEFORE_STEPS, 0, "ab"},
		{KOVAFrameHooks::AFTER_STEPS, 0, "s"},
		{KOVAFrameHooks::AFTER_RENDER, 0, "r"},
		{KOVAFrameHooks::BEFORE_STEPS, a, "b"},
	};
	for (const Step& step : steps) {
		trace.clear();
		if (step.remove) {
			EXPECT_TRUE(hooks.Remove(step.remove));
		}
		hooks.Run(step.phase);
		EXPECT_EQ(trace, step.expected) << "phase " << step.phase;
	}
	EXPECT_FALSE(hooks.Remove(a));  // already gone

	// A hook that removes a later hook of its own phase: the later one does not run.
	static KOVAFrameHooks* self = &hooks;
	static uint32_t victim = 0;
	struct Remover {
		static void Run(void*) { trace += "x"; self->Remove(victim); }
	};
	KOVAFrameHooks fresh;
	self = &fresh;
	fresh.Add(KOVAFrameHooks::AFTER_STEPS, Remover::Run);
	victim = fresh.Add(KOVAFrameHooks::AFTER_STEPS, Hook::Run, (void*)"v");
	trace.clear();
	fresh.Run(KOVAFrameHooks::AFTER_STEPS);
	EXPECT_EQ(trace, "x");
	EXPECT_EQ(fresh.Count(KOVAFrameHooks::AFTER_STEPS), 1u);

	// Queries answer their fallback until someone answers them.
	EXPECT_EQ(fresh.Ask(KOVAFrameHooks::QUERY_TEXTURE_MEMORY, -1.0), -1.0);
	fresh.SetQuery(KOVAFrameHooks::QUERY_TEXTURE_MEMORY, [](void*) { return 42.0; });
	EXPECT_EQ(fresh.Ask(KOVAFrameHooks::QUERY_TEXTURE_MEMORY), 42.0);
}

TEST(FrameHooksTest, EachContextHasItsOwnHooks) {
	// Static for the capture-free hooks, and set here: a repeated run starts from nothing too.
	static int counts[2];
	counts[0] = counts[1] = 0;
	KOVAGlobals* first = KOVAContextTable::CreateContext();
	KOVAFrameHooks::Current()->Add(KOVAFrameHooks::BEFORE_STEPS, [](void*) { ++counts[0]; });
	KOVAGlobals* second = KOVAContextTable::CreateContext();
	KOVAFrameHooks::Current()->Add(KOVAFrameHooks::BEFORE_STEPS, [](void*) { ++counts[1]; });
	KOVAFrameHooks::Current()->Run(KOVAFrameHooks::BEFORE_STEPS);
	KOVAContextTable::SetCurrent(first);
	KOVAFrameHooks::Current()->Run(KOVAFrameHooks::BEFORE_STEPS);
	KOVAFrameHooks::Current()->Run(KOVAFrameHooks::BEFORE_STEPS);
	EXPECT_EQ(counts[0], 2);
	EXPECT_EQ(counts[1], 1);
	KOVAContextTable::DeleteContext(second);
	KOVAContextTable::DeleteContext(first);
	EXPECT_EQ(KOVAFrameHooks::Current(), nullptr);
}

TEST(BindingTest, EnumReaderAcceptsKnownNamesOnly) {
	PartialEngine engine({&KOVACoreSubsystem()});
	enum class Blend { ADD = 1, MULTIPLY = 2, NORMAL = 3 };
	static const KOVAEnumName names[] = {{"add", 1}, {"multiply", 2}, {"normal", 3}};
	struct Case {
		const char* push;  // Lua expression for argument 1
		bool ok;
		Blend expected;
		const char* logged;  // part of the logged message; null: nothing logged
	};
	const Case cases[] = {
		{"'multiply'", true, Blend::MULTIPLY, nullptr},
		{"nil", true, Blend::NORMAL, nullptr},  // absent: the fallback
		{"'Multiply'", false, Blend::ADD, "expected a 'one of 'add', 'multiply', 'normal'' but got a ''Multiply''"},
		{"3", false, Blend::ADD, "but got a 'number'"},
	};
	for (const Case& c : cases) {
		KOVALuaStateGuard state = KOVALuaRuntime::Get().AcquireState();
		int top = lua_gettop(state);
		luaL_dostring(state, (std::string("return ") + c.push).c_str());
		if (lua_gettop(state) == top) lua_pushnil(state);
		Blend out = Blend::ADD;
		testing::internal::CaptureStdout();
		bool ok = KOVABinding::GetEnum(state, top + 1, names, Blend::NORMAL, out);
		std::string log = testing::internal::GetCapturedStdout();
		EXPECT_EQ(ok, c.ok) << c.push;
		EXPECT_EQ(out, c.expected) << c.push;
		if (c.logged) {
			EXPECT_NE(log.find(c.logged), std::string::npos) << log;
		} else {
			EXPECT_EQ(log, "") << c.push;
		}
		lua_settop(state, top);
	}
}

TEST(BindingTest, StackGuardSeesImbalance) {
	PartialEngine engine({&KOVACoreSubsystem()});
	KOVALuaStateGuard state = KOVALuaRuntime::Get().AcquireState();
	{
		KOVALuaStackGuard guard(state, 1);
		EXPECT_FALSE(guard.IsBalanced());
		lua_pushnil(state);
		EXPECT_TRUE(guard.IsBalanced());
	}
	lua_pop(state, 1);
#ifdef KOVA_STACK_CHECKS
	EXPECT_DEATH(
		{
			KOVALuaStackGuard guard(state, 0);
			lua_pushnil(state);
		},
		"Lua stack imbalance: expected height");
#endif
}
