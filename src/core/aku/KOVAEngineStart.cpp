// KOVAEngineStart.cpp: the start-up order. Singleton type ids follow the order of first
// affirmation, so this order also fixes the reverse order in which a context releases them.
// The publication list below is the one place that orders the Lua classes: each subsystem
// turns its classes' comment lines into calls as they land (never reorder).
#include <core/aku/KOVAEngineStart.h>
#include <core/data/KOVADataBuffer.h>
#include <core/streams/KOVADataBufferStream.h>
#include <core/data/KOVADataIOTask.h>
#include <core/data/KOVADeserializer.h>
#include <core/streams/KOVAFileStream.h>
#include <core/files/KOVAFileSystem.h>
#include <core/streams/KOVAHashWriter.h>
#include <core/math/KOVAMath.h>
#include <core/streams/KOVAMemStream.h>
#include <core/data/KOVASerializer.h>
#include <core/streams/KOVAStreamReader.h>
#include <core/streams/KOVAStreamWriter.h>
#include <core/lua/KOVAFoo.h>
#include <core/lua/KOVAFooMgr.h>
#include <core/registry/KOVAGlobals.h>
#include <core/log/KOVALogMgr.h>
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/lua/KOVALuaSingletonClass.h>
#include <core/log/KOVAMessageCatalog.h>
#include <core/tasks/KOVATaskQueue.h>
#include <core/tasks/KOVATaskSubscriber.h>
#include <core/tasks/KOVATaskThread.h>
#include <core/files/vfs.h>
#include <gfx/KOVAGfxDevice.h>
#include <gfx/KOVARenderMgr.h>
#include <particles-physics/KOVACp.h>
#include <platform/KOVAEnvironment.h>
#include <scene/KOVAPartitionResultMgr.h>
#include <services/KOVAUrlMgrCurl.h>
#include <services/KOVAXmlParser.h>
#include <sim/actions/KOVAAction.h>
#include <sim/actions/KOVAActionMgr.h>
#include <sim/animation/KOVAAnim.h>
#include <sim/animation/KOVAAnimCurve.h>
#include <sim/animation/KOVAAnimCurveQuat.h>
#include <sim/animation/KOVAAnimCurveVec.h>
#include <sim/input/KOVAButtonSensor.h>
#include <sim/input/KOVACompassSensor.h>
#include <sim/actions/KOVACoroutine.h>
#include <sim/animation/KOVAEaseDriver.h>
#include <sim/animation/KOVAEaseType.h>
#include <sim/input/KOVAInputDevice.h>
#include <sim/input/KOVAInputMgr.h>
#include <sim/input/KOVAJoystickSensor.h>
#include <sim/input/KOVAKeyboardSensor.h>
#include <sim/input/KOVALocationSensor.h>
#include <sim/input/KOVAMotionSensor.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <sim/input/KOVAOsSensor.h>
#include <sim/input/KOVAPointerSensor.h>
#include <sim/nodes/KOVAScriptNode.h>
#include <sim/loop/KOVASim.h>
#include <sim/animation/KOVATimer.h>
#include <sim/input/KOVATouchSensor.h>
#include <sim/animation/KOVATransform.h>
#include <sim/input/KOVAWheelSensor.h>

#include <ares.h>
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

// The resolver's default name server. libcurl here resolves with its own threaded resolver,
// so no resolver channel is made from it; it stays the setting a channel would use.
constexpr const char* kDefaultNameServer = "8.8.8.8";

std::vector<EnginePublishedClass>& PublishedList() {
	static std::vector<EnginePublishedClass>* list = new std::vector<EnginePublishedClass>();
	return *list;
}

void RecordPublished(const char* name, bool singleton) {
	std::vector<EnginePublishedClass>& list = PublishedList();
	for (const EnginePublishedClass& entry : list) {
		if (entry.mName == name) return;
	}
	list.push_back({name, singleton});
}

template <typename TYPE>
void PublishFactory() {
	KOVAGlobals::AffirmGlobal<KOVALuaFactoryClass<TYPE>>()->Publish();
	RecordPublished(TYPE::StaticClassName(), false);
}

template <typename TYPE>
void PublishSingleton() {
	KOVAGlobals::AffirmGlobal<KOVALuaSingletonClass<TYPE>>()->Publish();
	RecordPublished(TYPE::StaticClassName(), true);
}

// The Lua classes in their fixed order. Commented lines are classes not built yet.
void PublishLuaClasses() {
	// 1 KOVASCTextTexture
	// 2 KOVASCFontReader
	PublishFactory<KOVAAction>();  // 3
	PublishSingleton<KOVAActionMgr>();  // 4
	PublishFactory<KOVAAnim>();  // 5
	PublishFactory<KOVAAnimCurve>();  // 6
	PublishFactory<KOVAAnimCurveQuat>();  // 7
	PublishFactory<KOVAAnimCurveVec>();  // 8
	// 9 KOVABitmapFontReader
	// 10 KOVABoundsDeck
	PublishFactory<KOVAButtonSensor>();  // 11
	// 12 KOVACamera
	// 13 KOVACameraAnchor2D
	// 14 KOVACameraFitter2D
	// 15 KOVAColor
	PublishFactory<KOVACompassSensor>();  // 16
	PublishFactory<KOVACoroutine>();  // 17
	PublishFactory<KOVADataBuffer>();  // 18
	PublishFactory<KOVADataBufferStream>();  // 19
	PublishFactory<KOVADataIOTask>();  // 20
	// 21 KOVADebugLines
	// 22 KOVADeckRemapper
	PublishFactory<KOVADeserializer>();  // 23
	// 24 KOVADraw
	// 25 KOVAGlyphCache
	PublishSingleton<KOVAEnvironment>();  // 26
	PublishFactory<KOVAEaseDriver>();  // 27
	PublishSingleton<KOVAEaseType>();  // 28
	PublishFactory<KOVAFileStream>();  // 29
	PublishSingleton<KOVAFileSystem>();  // 30
	PublishFactory<KOVAFoo>();  // 31
	PublishSingleton<KOVAFooMgr>();  // 32
	// 33 KOVAFont
	// 34 KOVAFrameBuffer
	// 35 KOVAFrameBufferTexture
	PublishSingleton<KOVAGfxDevice>();  // 36
	// 37 KOVAGfxQuad2D
	// 38 KOVAGfxQuadDeck2D
	// 39 KOVAGfxQuadListDeck2D
	// 40 KOVAGfxQuadListExDeck2D
	// 41 KOVAGrid
	// 42 KOVAGridDeck2D
	// 43 KOVAGridSpace
	// 44 KOVAGridPathGraph
	PublishFactory<KOVAHashWriter>();  // 45
	// 46 KOVAImage
	// 47 KOVAImageTexture
	// 48 KOVAIndexBuffer
	PublishFactory<KOVAInputDevice>();  // 49
	PublishSingleton<KOVAInputMgr>();  // 50
	PublishFactory<KOVAJoystickSensor>();  // 51
	// 52 KOVAJsonParser
	PublishFactory<KOVAKeyboardSensor>();  // 53
	// 54 KOVALayer
	// 55 KOVALayerBridge
	PublishFactory<KOVALocationSensor>();  // 56
	PublishSingleton<KOVALogMgr>();  // 57
	PublishSingleton<KOVAMath>();  // 58
	PublishFactory<KOVAMemStream>();  // 59
	// 60 KOVAMesh
	PublishFactory<KOVAMotionSensor>();  // 61
	// 62 KOVAMultiTexture
	// 63 KOVATextureList
	PublishFactory<KOVAOsSensor>();  // 64
	// 65 KOVAParser
	// 66 KOVAParticleCallbackPlugin
	// 67 KOVAParticleDistanceEmitter
	// 68 KOVAParticleForce
	// 69 KOVAParticlePexPlugin
	// 70 KOVAParticleScript
	// 71 KOVAParticleState
	// 72 KOVAParticleSystem
	// 73 KOVAParticleTimedEmitter
	// 74 KOVAPartition
	// 75 KOVAPathFinder
	// 76 KOVAPathTerrainDeck
	PublishFactory<KOVAPointerSensor>();  // 77
	// 78 KOVAProfilerReportBox
	// 79 KOVAProp
	// 80 KOVARenderMgr
	// 81 KOVAScissorRect
	// 82 KOVAScriptDeck
	PublishFactory<KOVAScriptNode>();  // 83
	PublishFactory<KOVASerializer>();  // 84
	// 85 KOVAShader
	// 86 KOVAShaderMgr
	PublishSingleton<KOVASim>();  // 87
	// 88 KOVAStaticGlyphCache
	PublishFactory<KOVAStreamReader>();  // 89
	PublishFactory<KOVAStreamWriter>();  // 90
	// 91 KOVAStretchPatch2D
	// 92 KOVASurfaceDeck2D
	PublishFactory<KOVATaskSubscriber>();  // 93
	PublishFactory<KOVATaskQueue>();  // 94
	PublishFactory<KOVATaskThread>();  // 95
	// 96 KOVATextBundle
	// 97 KOVATextBox
	// 98 KOVATextStyle
	// 99 KOVATexture
	// 100 KOVATileDeck2D
	PublishFactory<KOVATimer>();  // 101
	PublishFactory<KOVATouchSensor>();  // 102
	PublishFactory<KOVATransform>();  // 103
	// 104 KOVAVertexBuffer
	// 105 KOVAVertexFormat
	// 106 KOVAViewport
	PublishFactory<KOVAWheelSensor>();  // 107
	PublishSingleton<KOVAXmlParser>();  // 108
	// 109 KOVABox2DArbiter
	// 110 KOVABox2DBody
	// 111 KOVABox2DDistanceJoint
	// 112 KOVABox2DFixture
	// 113 KOVABox2DFrictionJoint
	// 114 KOVABox2DGearJoint
	// 115 KOVABox2DMouseJoint
	// 116 KOVABox2DPrismaticJoint
	// 117 KOVABox2DPulleyJoint
	// 118 KOVABox2DRopeJoint
	// 119 KOVABox2DRevoluteJoint
	// 120 KOVABox2DWeldJoint
	// 121 KOVABox2DWheelJoint
	// 122 KOVABox2DWorld
	KOVAGlobals::AffirmGlobal<KOVACp>();  // the settings singleton exists before its class
	PublishSingleton<KOVACp>();  // 123
	// 124 KOVACpArbiter
	// 125 KOVACpBody
	// 126 KOVACpConstraint
	// 127 KOVACpShape
	// 128 KOVACpSpace
	// 129 KOVAFreeTypeFontReader
	// 130 KOVAHttpTaskCurl
}

} // namespace

const std::vector<EnginePublishedClass>& EnginePublishedClasses() {
	return PublishedList();
}

void EngineStartLibraries() {
	srand((unsigned)time(nullptr));
	vfs_init();
	// OpenSSL 3 initialises once per process and cleans up only at process exit on its own;
	// an explicit clean-up would make every later context's TLS fail.
	static bool sslStarted = false;
	if (!sslStarted) {
		OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
		sslStarted = true;
	}
	ares_library_init(ARES_LIB_INIT_ALL);
	(void)kDefaultNameServer;
	curl_global_init(CURL_GLOBAL_ALL);
	// Chipmunk 7 needs no one-time initialisation.
}

void EngineInitContextGlobals(KOVAGlobals* globals) {
	KOVAContextTable::SetCurrent(globals);

	// The core singletons, in their order (commented: not built yet).
	KOVAGlobals::AffirmGlobal<KOVALuaRuntime>();
	KOVAGlobals::AffirmGlobal<KOVALogMgr>();
	KOVAGlobals::AffirmGlobal<KOVAGfxDevice>();
	KOVAGlobals::AffirmGlobal<KOVAUrlMgrCurl>();
	KOVAGlobals::AffirmGlobal<KOVAMath>();
	KOVAGlobals::AffirmGlobal<KOVAXmlParser>();
	// KOVAGlobals::AffirmGlobal<KOVAProfiler>();
	KOVAGlobals::AffirmGlobal<KOVAActionMgr>();
	KOVAGlobals::AffirmGlobal<KOVAInputMgr>();
	KOVAGlobals::AffirmGlobal<KOVANodeMgr>();
	// KOVAGlobals::AffirmGlobal<KOVAVertexFormatMgr>();
	// KOVAGlobals::AffirmGlobal<KOVAShaderMgr>();
	// KOVAGlobals::AffirmGlobal<KOVADraw>();
	// KOVAGlobals::AffirmGlobal<KOVADebugLines>();
	KOVAGlobals::AffirmGlobal<KOVAPartitionResultMgr>();
	KOVAGlobals::AffirmGlobal<KOVASim>();
	KOVAGlobals::AffirmGlobal<KOVARenderMgr>();

	KOVALuaRuntime& runtime = KOVALuaRuntime::Get();
	runtime.CreateState();
	runtime.PublishEngineModule(KOVALuaRuntime::ENGINE_MODULE_NAME);
	KOVAMessageCatalog::RegisterStandardMessages();

	PublishLuaClasses();

	KOVAEnvironment::LinkRTTI(KOVAGlobals::GetGlobal<KOVAEnvironment>());
}

void EngineFinalizeContextGlobals(KOVAGlobals* globals) {
	KOVAContextTable::SetCurrent(globals);
	// Process-wide caches holding this context's objects are emptied here, while the
	// context still exists: the text boxes' default style set (KOVATextBox::ClearDefaultStyleSet).
}

void EngineStopLibraries() {
	KOVAContextTable::FinalizeAll();
	curl_global_cleanup();
	ares_library_cleanup();
	vfs_cleanup();
}
