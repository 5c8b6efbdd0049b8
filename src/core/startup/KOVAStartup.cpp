// KOVAStartup.cpp: the fixed orders and the start-up that walks them.
#include <core/startup/KOVAStartup.h>
#include <core/log/KOVAMessageCatalog.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/registry/KOVAGlobals.h>
#include <core/registry/KOVAShortCuts.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Keeps two fixed position tables and uses them to check and order what the subsystems supply.
// StartLibraries checks the subsystems' entries against the tables, records the list in
// sSubsystems and runs the library hooks. Each InitContext then walks that list to build one
// context, while FinalizeContext and StopLibraries walk it backwards. StartLibraries has to come
// first: without the recorded list, InitContext and FinalizeContext only make the context current.
// The record of published classes is kept apart from that list and outlives StopLibraries.
constexpr bool BUILT = true;
// A slot marked this way keeps its number, so the positions after it do not shift. Check then
// reports an entry that claims the slot and does not miss one that is absent.
constexpr bool NOT_BUILT = false;

// Never reorder: type ids follow this order, and contexts release in reverse.
const std::vector<KOVAStartup::Slot> kSingletonOrder = {
	{"KOVALuaRuntime", BUILT},          // 1
	{"KOVALogMgr", BUILT},              // 2
	{"KOVAGfxDevice", BUILT},           // 3
	{"KOVAUrlMgrCurl", BUILT},          // 4
	{"KOVAMath", BUILT},                // 5
	{"KOVAXmlParser", BUILT},           // 6
	{"KOVAProfiler", BUILT},            // 7
	{"KOVAActionMgr", BUILT},           // 8
	{"KOVAInputMgr", BUILT},            // 9
	{"KOVANodeMgr", BUILT},             // 10
	{"KOVAVertexFormatMgr", BUILT},     // 11
	{"KOVAShaderMgr", BUILT},           // 12
	{"KOVADraw", BUILT},                // 13
	{"KOVADebugLines", BUILT},          // 14
	{"KOVAPartitionResultMgr", BUILT},  // 15
	{"KOVASim", BUILT},                 // 16
	{"KOVARenderMgr", BUILT},           // 17
};

// The Lua classes in their publication order. Each subsystem marks its classes BUILT as
// they land and adds their entries to its own table.
const std::vector<KOVAStartup::Slot> kClassOrder = {
	{"KOVASCTextTexture", BUILT},              // 1
	{"KOVASCFontReader", BUILT},               // 2
	{"KOVAAction", BUILT},                     // 3
	{"KOVAActionMgr", BUILT},                  // 4
	{"KOVAAnim", BUILT},                       // 5
	{"KOVAAnimCurve", BUILT},                  // 6
	{"KOVAAnimCurveQuat", BUILT},              // 7
	{"KOVAAnimCurveVec", BUILT},               // 8
	{"KOVABitmapFontReader", BUILT},           // 9
	{"KOVABoundsDeck", BUILT},                 // 10
	{"KOVAButtonSensor", BUILT},               // 11
	{"KOVACamera", BUILT},                     // 12
	{"KOVACameraAnchor2D", BUILT},             // 13
	{"KOVACameraFitter2D", BUILT},             // 14
	{"KOVAColor", BUILT},                      // 15
	{"KOVACompassSensor", BUILT},              // 16
	{"KOVACoroutine", BUILT},                  // 17
	{"KOVADataBuffer", BUILT},                 // 18
	{"KOVADataBufferStream", BUILT},           // 19
	{"KOVADataIOTask", BUILT},                 // 20
	{"KOVADebugLines", BUILT},                 // 21
	{"KOVADeckRemapper", BUILT},               // 22
	{"KOVADeserializer", BUILT},               // 23
	{"KOVADraw", BUILT},                       // 24
	{"KOVAGlyphCache", BUILT},                 // 25
	{"KOVAEnvironment", BUILT},                // 26
	{"KOVAEaseDriver", BUILT},                 // 27
	{"KOVAEaseType", BUILT},                   // 28
	{"KOVAFileStream", BUILT},                 // 29
	{"KOVAFileSystem", BUILT},                 // 30
	{"KOVAFoo", BUILT},                        // 31
	{"KOVAFooMgr", BUILT},                     // 32
	{"KOVAFont", BUILT},                       // 33
	{"KOVAFrameBuffer", BUILT},                // 34
	{"KOVAFrameBufferTexture", BUILT},         // 35
	{"KOVAGfxDevice", BUILT},                  // 36
	{"KOVAGfxQuad2D", BUILT},                  // 37
	{"KOVAGfxQuadDeck2D", BUILT},              // 38
	{"KOVAGfxQuadListDeck2D", BUILT},          // 39
	{"KOVAGfxQuadListExDeck2D", BUILT},        // 40
	{"KOVAGrid", BUILT},                       // 41
	{"KOVAGridDeck2D", BUILT},                 // 42
	{"KOVAGridSpace", BUILT},                  // 43
	{"KOVAGridPathGraph", BUILT},              // 44
	{"KOVAHashWriter", BUILT},                 // 45
	{"KOVAImage", BUILT},                      // 46
	{"KOVAImageTexture", BUILT},               // 47
	{"KOVAIndexBuffer", BUILT},                // 48
	{"KOVAInputDevice", BUILT},                // 49
	{"KOVAInputMgr", BUILT},                   // 50
	{"KOVAJoystickSensor", BUILT},             // 51
	{"KOVAJsonParser", BUILT},                 // 52
	{"KOVAKeyboardSensor", BUILT},             // 53
	{"KOVALayer", BUILT},                      // 54
	{"KOVALayerBridge", BUILT},                // 55
	{"KOVALocationSensor", BUILT},             // 56
	{"KOVALogMgr", BUILT},                     // 57
	{"KOVAMath", BUILT},                       // 58
	{"KOVAMemStream", BUILT},                  // 59
	{"KOVAMesh", BUILT},                       // 60
	{"KOVAMotionSensor", BUILT},               // 61
	{"KOVAMultiTexture", BUILT},               // 62
	{"KOVATextureList", BUILT},                // 63
	{"KOVAOsSensor", BUILT},                   // 64
	{"KOVAParser", BUILT},                     // 65
	{"KOVAParticleCallbackPlugin", BUILT},     // 66
	{"KOVAParticleDistanceEmitter", BUILT},    // 67
	{"KOVAParticleForce", BUILT},              // 68
	{"KOVAParticlePexPlugin", BUILT},          // 69
	{"KOVAParticleScript", BUILT},             // 70
	{"KOVAParticleState", BUILT},              // 71
	{"KOVAParticleSystem", BUILT},             // 72
	{"KOVAParticleTimedEmitter", BUILT},       // 73
	{"KOVAPartition", BUILT},                  // 74
	{"KOVAPathFinder", BUILT},                 // 75
	{"KOVAPathTerrainDeck", BUILT},            // 76
	{"KOVAPointerSensor", BUILT},              // 77
	{"KOVAProfilerReportBox", BUILT},          // 78
	{"KOVAProp", BUILT},                       // 79
	{"KOVARenderMgr", BUILT},                  // 80
	{"KOVAScissorRect", BUILT},                // 81
	{"KOVAScriptDeck", BUILT},                 // 82
	{"KOVAScriptNode", BUILT},                 // 83
	{"KOVASerializer", BUILT},                 // 84
	{"KOVAShader", BUILT},                     // 85
	{"KOVAShaderMgr", BUILT},                  // 86
	{"KOVASim", BUILT},                        // 87
	{"KOVAStaticGlyphCache", BUILT},           // 88
	{"KOVAStreamReader", BUILT},               // 89
	{"KOVAStreamWriter", BUILT},               // 90
	{"KOVAStretchPatch2D", BUILT},             // 91
	{"KOVASurfaceDeck2D", BUILT},              // 92
	{"KOVATaskSubscriber", BUILT},             // 93
	{"KOVATaskQueue", BUILT},                  // 94
	{"KOVATaskThread", BUILT},                 // 95
	{"KOVATextBundle", BUILT},                 // 96
	{"KOVATextBox", BUILT},                    // 97
	{"KOVATextStyle", BUILT},                  // 98
	{"KOVATexture", BUILT},                    // 99
	{"KOVATileDeck2D", BUILT},                 // 100
	{"KOVATimer", BUILT},                      // 101
	{"KOVATouchSensor", BUILT},                // 102
	{"KOVATransform", BUILT},                  // 103
	{"KOVAVertexBuffer", BUILT},               // 104
	{"KOVAVertexFormat", BUILT},               // 105
	{"KOVAViewport", BUILT},                   // 106
	{"KOVAWheelSensor", BUILT},                // 107
	{"KOVAXmlParser", BUILT},                  // 108
	{"KOVABox2DArbiter", BUILT},               // 109
	{"KOVABox2DBody", BUILT},                  // 110
	{"KOVABox2DDistanceJoint", BUILT},         // 111
	{"KOVABox2DFixture", BUILT},               // 112
	{"KOVABox2DFrictionJoint", BUILT},         // 113
	{"KOVABox2DGearJoint", BUILT},             // 114
	{"KOVABox2DMouseJoint", BUILT},            // 115
	{"KOVABox2DPrismaticJoint", BUILT},        // 116
	{"KOVABox2DPulleyJoint", BUILT},           // 117
	{"KOVABox2DRopeJoint", BUILT},             // 118
	{"KOVABox2DRevoluteJoint", BUILT},         // 119
	{"KOVABox2DWeldJoint", BUILT},             // 120
	{"KOVABox2DWheelJoint", BUILT},            // 121
	{"KOVABox2DWorld", BUILT},                 // 122
	{"KOVACp", BUILT},                         // 123
	{"KOVACpArbiter", BUILT},                  // 124
	{"KOVACpBody", BUILT},                     // 125
	{"KOVACpConstraint", BUILT},               // 126
	{"KOVACpShape", BUILT},                    // 127
	{"KOVACpSpace", BUILT},                    // 128
	{"KOVAFreeTypeFontReader", BUILT},         // 129
	{"KOVAHttpTaskCurl", BUILT},               // 130
};

// Doubles as the started flag: null before StartLibraries and again after StopLibraries. The
// vector is owned here but the subsystems it points to are not, so they must stay alive until
// StopLibraries has finished.
std::vector<const KOVASubsystem*>* sSubsystems = nullptr;

// Appends one line to faults for each mismatch and goes on, so one run shows them all. Positions
// count from 1 and the vectors from 0: an entry at position 3 is compared with order[2].
template <typename ENTRY>
void CheckEntries(const char* what, const std::vector<KOVAStartup::Slot>& order, const std::vector<const ENTRY*>& entries,
                  bool complete, std::string& faults) {
	// Holds the latest entry to claim each position, null where none has. It serves both the
	// duplicate test and the search for missing entries at the end.
	std::vector<const ENTRY*> seen(order.size(), nullptr);
	char line[256];
	for (const ENTRY* entry : entries) {
		int pos = entry->mPosition;
		// This has to come before the indexing below: position 0 would read order[-1]. A rejected
		// entry is not noted in seen, so in a complete check its proper slot can be reported as
		// missing too.
		if (pos < 1 || pos > (int)order.size()) {
			snprintf(line, sizeof(line), "%s %s: position %d is outside 1..%zu\n", what, entry->mName, pos, order.size());
			faults += line;
			continue;
		}
		const KOVAStartup::Slot& slot = order[pos - 1];
		// The slot is overwritten after each claim, so a third claimant is reported against the
		// second, not the first.
		if (seen[pos - 1]) {
			snprintf(line, sizeof(line), "%s position %d is claimed by %s and %s\n", what, pos, seen[pos - 1]->mName, entry->mName);
			faults += line;
		}
		// Noted even when the name turns out wrong, so that the position is reported once as
		// misnamed and not again as having no entry.
		seen[pos - 1] = entry;
		// Building a std::string makes this compare the text; comparing the two char pointers
		// would compare addresses. The not-built fault is only looked for when the name matches.
		if (std::string(slot.mName) != entry->mName) {
			snprintf(line, sizeof(line), "%s position %d is %s, not %s\n", what, pos, slot.mName, entry->mName);
			faults += line;
		} else if (!slot.mBuilt) {
			snprintf(line, sizeof(line), "%s %s (position %d) is marked not built\n", what, slot.mName, pos);
			faults += line;
		}
	}
	// A process may link only some of the subsystems, and then empty positions are expected.
	if (!complete) return;
	for (size_t i = 0; i < order.size(); ++i) {
		if (order[i].mBuilt && !seen[i]) {
			snprintf(line, sizeof(line), "%s %s (position %zu) has no entry\n", what, order[i].mName, i + 1);
			faults += line;
		}
	}
}

// Gathers one table, chosen by the member pointer, from every subsystem and orders it by position
// across them. If one subsystem has positions 4 and 1 and the next has 3, the result is 1, 3, 4.
// The pointers lead into the subsystems' own vectors, so they hold only while those vectors are
// unchanged.
template <typename ENTRY>
std::vector<const ENTRY*> Sorted(const std::vector<const KOVASubsystem*>& subsystems,
                                 const std::vector<ENTRY> KOVASubsystem::*member) {
	std::vector<const ENTRY*> all;
	for (const KOVASubsystem* sub : subsystems) {
		// The loop variable must stay a reference: with a copy, the stored address would dangle
		// after each pass.
		for (const ENTRY& entry : sub->*member) all.push_back(&entry);
	}
	// The stable sort keeps entries with equal positions in subsystem order, so a duplicate fault
	// names the earlier subsystem's entry first.
	std::stable_sort(all.begin(), all.end(), [](const ENTRY* a, const ENTRY* b) { return a->mPosition < b->mPosition; });
	return all;
}

} // namespace

namespace KOVAStartup {

// The table is built during static initialisation, so initialisers of globals in other source
// files must not rely on it being filled.
const std::vector<Slot>& SingletonOrder() {
	return kSingletonOrder;
}

const std::vector<Slot>& ClassOrder() {
	return kClassOrder;
}

// Both tables are checked even when the first has faults. An empty result means they agree with
// the fixed orders.
std::string Check(const std::vector<const KOVASubsystem*>& subsystems, bool complete) {
	std::string faults;
	CheckEntries("singleton", kSingletonOrder, Sorted(subsystems, &KOVASubsystem::mSingletons), complete, faults);
	CheckEntries("class", kClassOrder, Sorted(subsystems, &KOVASubsystem::mClasses), complete, faults);
	return faults;
}

void StartLibraries(const std::vector<const KOVASubsystem*>& subsystems, bool complete) {
	// While started, a further call does nothing: its list is neither checked nor recorded.
	if (sSubsystems) return;
	// Checked before any library hook runs, so an abort here leaves no library half started.
	std::string faults = Check(subsystems, complete);
	if (!faults.empty()) {
		fprintf(stderr, "kova: the engine's start-up tables are inconsistent:\n%s", faults.c_str());
		abort();
	}
	// A setting that is not understood is only reported, and start-up goes on. This comes before
	// the library hooks, so they run with the setting already read.
	if (!KOVAShortCuts::SetFromEnvironment()) {
		fprintf(stderr, "kova: %s=%s is none of 0, off, 1, on; the short cuts stay on\n", KOVAShortCuts::VARIABLE,
		        getenv(KOVAShortCuts::VARIABLE));
	}
	// Copies the list, so the caller's vector may be a temporary. It is set before the hooks run,
	// so IsStarted is already true inside them.
	sSubsystems = new std::vector<const KOVASubsystem*>(subsystems);
	for (const KOVASubsystem* sub : *sSubsystems) {
		if (sub->mStartLibraries) sub->mStartLibraries();
	}
}

void StopLibraries() {
	// Contexts go first, while sSubsystems is still set: FinalizeContext returns early without it
	// and would skip the subsystems' hooks. This runs even when nothing was started.
	KOVAContextTable::FinalizeAll();
	if (!sSubsystems) return;
	for (auto it = sSubsystems->rbegin(); it != sSubsystems->rend(); ++it) {
		if ((*it)->mStopLibraries) (*it)->mStopLibraries();
	}
	delete sSubsystems;
	// Clearing the pointer lets a later StartLibraries run in full again.
	sSubsystems = nullptr;
}

// Still true while the stop hooks run, since the list is dropped only after the last of them.
bool IsStarted() {
	return sSubsystems != nullptr;
}

// The steps build on each other: singletons, then the Lua state and engine module, then the
// classes, then the subsystems' own hooks.
void InitContext(KOVAGlobals* globals) {
	KOVAContextTable::SetCurrent(globals);
	if (!sSubsystems) return;

	// Follows the fixed order, not the subsystem order, so entries of different subsystems may
	// interleave. It must finish before the runtime is fetched below, as KOVALuaRuntime is itself
	// the singleton at position 1.
	for (const KOVASingletonEntry* entry : Sorted(*sSubsystems, &KOVASubsystem::mSingletons)) entry->mAffirm();

	KOVALuaRuntime& runtime = KOVALuaRuntime::Get();
	// The state has to exist before the engine module and the classes can be published into it.
	runtime.CreateState();
	runtime.PublishEngineModule(KOVALuaRuntime::ENGINE_MODULE_NAME);
	KOVAMessageCatalog::RegisterStandardMessages();

	for (const KOVAClassEntry* entry : Sorted(*sSubsystems, &KOVASubsystem::mClasses)) entry->mPublish();

	// Runs last, in subsystem order, so a hook finds every listed singleton affirmed and every
	// listed class published.
	for (const KOVASubsystem* sub : *sSubsystems) {
		if (sub->mInitContext) sub->mInitContext();
	}
}

void FinalizeContext(KOVAGlobals* globals) {
	KOVAContextTable::SetCurrent(globals);
	if (!sSubsystems) return;
	// Undoes the init hooks in reverse, so a later subsystem finishes before the ones it may build
	// on. Only hooks run here; the singletons are not released by this function.
	for (auto it = sSubsystems->rbegin(); it != sSubsystems->rend(); ++it) {
		if ((*it)->mFinalizeContext) (*it)->mFinalizeContext();
	}
}

// Classes are published again for each new context, so a name already in the list is skipped and
// its first singleton flag stands. With two contexts, a class still appears once.
void RecordPublished(const char* name, bool singleton) {
	static std::vector<PublishedClass>* list = nullptr;
	// The cast is sound because the list is created as a non-const object; only the accessor's
	// return type adds const.
	if (!list) list = const_cast<std::vector<PublishedClass>*>(&PublishedClasses());
	for (const PublishedClass& entry : *list) {
		if (entry.mName == name) return;
	}
	list->push_back({name, singleton});
}

// The reference stays good for the whole process, but a newly recorded class may move the
// elements, so do not keep iterators or element pointers across a publish.
const std::vector<PublishedClass>& PublishedClasses() {
	// Never freed: an exit handler may still publish into it.
	static std::vector<PublishedClass>* list = new std::vector<PublishedClass>();
	return *list;
}

// Reads the started subsystems' tables, not the record above, so it is empty before StartLibraries
// and after StopLibraries, and lists classes even if no context has published them yet.
std::vector<std::string> PublishedClassNames() {
	std::vector<std::string> names;
	if (!sSubsystems) return names;
	for (const KOVAClassEntry* entry : Sorted(*sSubsystems, &KOVASubsystem::mClasses)) names.push_back(entry->mName);
	return names;
}

} // namespace KOVAStartup
