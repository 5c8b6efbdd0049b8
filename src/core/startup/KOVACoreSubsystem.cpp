// KOVACoreSubsystem.cpp: core's singletons, Lua classes and process-wide libraries
// (the C heap's limits, the C random generator, the virtual file layer, OpenSSL).
#include <core/startup/KOVAStartup.h>
#include <core/data/KOVADataBuffer.h>
#include <core/data/KOVADataIOTask.h>
#include <core/data/KOVADeserializer.h>
#include <core/data/KOVASerializer.h>
#include <core/files/KOVAFileSystem.h>
#include <core/files/vfs.h>
#include <core/log/KOVALogMgr.h>
#include <core/lua/KOVAFoo.h>
#include <core/lua/KOVAFooMgr.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/lua/KOVAPublish.h>
#include <core/math/KOVAMath.h>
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
#include <cstdlib>
#include <ctime>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

/// The C library's heap starts out handing back to the system whatever lies free at its top
/// beyond 128 KB; only the first block it mapped on its own that is freed raises that limit.
/// A GL driver that copies client-side vertex arrays mallocs and frees buffers of 64 to 128 KB
/// by the hundred each frame: under the starting limits the heap shrank and grew again every
/// frame, faulting in every page anew, so the first scenes a process drew ran several times as
/// slowly. The limits are set once: up to 32 MB of freed top is kept for the frames' buffers,
/// and blocks from 1 MB up (images, a level's buffers) get mappings of their own, which go
/// back to the system as they are freed, so a game's loading peak does not stay resident.
void KeepFreedHeapForReuse() {
#if defined(__GLIBC__)
	static bool set = false;
	if (set) return;
	set = true;
	mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
	mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
#endif
}

void StartLibraries() {
	KeepFreedHeapForReuse();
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
