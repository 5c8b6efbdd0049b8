// KOVACoreSubsystem.cpp: core's singletons, Lua classes and process-wide libraries
// (the C heap's limits, the C random generator, the virtual file layer, OpenSSL).
#include <core/startup/KOVAStartup.h>
#include <core/data/KOVADataBuffer.h>
#include <core/data/KOVADataIOTask.h>
#include <core/data/KOVADeserializer.h>
#include <core/data/KOVASerializer.h>
#include <core/files/KOVAFileSystem.h>
#include <core/files/heap.h>
#include <core/files/vfs.h>
#include <core/log/KOVALogMgr.h>
#include <core/lua/KOVAFoo.h>
#include <core/lua/KOVAFooMgr.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/lua/KOVAPublish.h>
#include <core/math/KOVAMath.h>
#include <core/registry/KOVAFrameHooks.h>
#include <core/streams/KOVADataBufferStream.h>
#include <core/streams/KOVAFileStream.h>
#include <core/streams/KOVAHashWriter.h>
#include <core/streams/KOVAMemStream.h>
#include <core/streams/KOVAStreamReader.h>
#include <core/streams/KOVAStreamWriter.h>
#include <core/tasks/KOVATaskQueue.h>
#include <core/tasks/KOVATaskSubscriber.h>
#include <core/tasks/KOVATaskThread.h>

#include <openssl/ssl.h>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

/// Looks for a freed peak that the engine's own heap functions did not see (the driver's
/// textures, a library's decoder), and at the frames' page faults, every HEAP_LOOK_FRAMES.
void LookAtHeap(void*) {
	heap_frame_ended();
}

void InitContext() {
	KOVAFrameHooks::Current()->Add(KOVAFrameHooks::AFTER_RENDER, LookAtHeap);
}

void StartLibraries() {
	heap_set_limits();
	srand((unsigned)time(nullptr));
	vfs_init();
	// OpenSSL 3 initialises once per process and cleans up only at process exit on its own;
	// an explicit clean-up would make every later context's TLS fail.
	static bool sslStarted = false;
	if (!sslStarted) {
		OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
		sslStarted = true;
	}
}

void StopLibraries() {
	vfs_cleanup();
}

} // namespace

const KOVASubsystem& KOVACoreSubsystem() {
	static const KOVASubsystem core = [] {
		KOVASubsystem sub;
		sub.mName = "core";
		sub.mStartLibraries = StartLibraries;
		sub.mStopLibraries = StopLibraries;
		sub.mInitContext = InitContext;
		sub.mSingletons = {
			{1, "KOVALuaRuntime", KOVAAffirmSingleton<KOVALuaRuntime>},
			{2, "KOVALogMgr", KOVAAffirmSingleton<KOVALogMgr>},
			{5, "KOVAMath", KOVAAffirmSingleton<KOVAMath>},
		};
		sub.mClasses = {
			{18, "KOVADataBuffer", KOVAPublishFactory<KOVADataBuffer>},
			{19, "KOVADataBufferStream", KOVAPublishFactory<KOVADataBufferStream>},
			{20, "KOVADataIOTask", KOVAPublishFactory<KOVADataIOTask>},
			{23, "KOVADeserializer", KOVAPublishFactory<KOVADeserializer>},
			{29, "KOVAFileStream", KOVAPublishFactory<KOVAFileStream>},
			{30, "KOVAFileSystem", KOVAPublishSingleton<KOVAFileSystem>},
			{31, "KOVAFoo", KOVAPublishFactory<KOVAFoo>},
			{32, "KOVAFooMgr", KOVAPublishSingleton<KOVAFooMgr>},
			{45, "KOVAHashWriter", KOVAPublishFactory<KOVAHashWriter>},
			{57, "KOVALogMgr", KOVAPublishSingleton<KOVALogMgr>},
			{58, "KOVAMath", KOVAPublishSingleton<KOVAMath>},
			{59, "KOVAMemStream", KOVAPublishFactory<KOVAMemStream>},
			{84, "KOVASerializer", KOVAPublishFactory<KOVASerializer>},
			{89, "KOVAStreamReader", KOVAPublishFactory<KOVAStreamReader>},
			{90, "KOVAStreamWriter", KOVAPublishFactory<KOVAStreamWriter>},
			{93, "KOVATaskSubscriber", KOVAPublishFactory<KOVATaskSubscriber>},
			{94, "KOVATaskQueue", KOVAPublishFactory<KOVATaskQueue>},
			{95, "KOVATaskThread", KOVAPublishFactory<KOVATaskThread>},
		};
		return sub;
	}();
	return core;
}
