// DataBufferTest.cpp: the data buffer natively (C header text, extensions, file sizing,
// inflate failures, the pin that streams take) and its asynchronous load and save on a task
// thread, with delivery driven by hand.
#include "DataTestContext.h"
#include <core/data/KOVADataBuffer.h>
#include <core/data/KOVADataIOTask.h>
#include <core/tasks/KOVATaskSubscriber.h>
#include <core/streams/USChunkedStream.h>
#include <core/files/USFileUtil.h>
#include <sim/loop/KOVASim.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kGzText = "hello from a gzip file\nsecond line\n";
const std::string kGzPath = std::string(KOVA_TEST_DATA_DIR) + "/databuffer/hello.txt.gz";

// Pins the bytes only long enough to copy them, because the pointer from LockBytes is good only
// while the pin is held. Pins nest on one thread, so this also works while the calling thread
// already holds one.
std::string Bytes(KOVADataBuffer& buffer) {
	void* data = nullptr;
	size_t size = 0;
	buffer.LockBytes(&data, &size);
	std::string bytes((const char*)data, size);
	buffer.UnlockBytes();
	return bytes;
}

// Compresses text at level 9 through the same TransformBytes the buffer class offers. windowBits
// follows zlib: -15 gives a raw deflate stream without header or checksum, and 31 (15 + 16) gives
// gzip framing.
std::string Deflated(const std::string& text, int windowBits) {
	USChunkedStream out;
	EXPECT_TRUE(KOVADataBuffer::TransformBytes(KOVADataBuffer::DEFLATE, text.data(), text.size(), 9, windowBits, out));
	std::string bytes(out.GetLength(), '\0');
	// Writing left the cursor behind the last byte, so it must go back to 0 or the read below
	// would find nothing.
	out.SetCursor(0);
	out.ReadBytes(&bytes[0], (uint32_t)bytes.size());
	return bytes;
}

// Finished tasks wait here for delivery on the main thread. It is looked up anew at each call
// because it belongs to the sim of the current context, so a context must exist.
KOVATaskSubscriber& Subscriber() {
	return *KOVASim::Get().GetTaskSubscriber();
}

} // namespace

TEST(DataBufferTest, CppHeaderText) {
	const uint8_t three[] = {1, 2, 3};
	const std::string head = "#ifndef _data_H\n#define _data_H\n\n";
	struct Case {
		const void* data;
		size_t size;
		uint32_t columns;
		std::string text;
	};
	// The expected texts pin down the layout of the last row. Where the bytes fit in one row (3 of
	// 12 columns, 2 of 2, 0 of 12) the closing brace stands on its own line; where they take
	// several rows (3 bytes at 2 columns or at 1) it follows the last comma directly. An empty
	// buffer still yields a complete header with size 0.
	const Case cases[] = {
		{three, 3, 2, head + "#define data_SIZE 0x00000003\n\nunsigned char data [] = {\n\t0x01, 0x02,\n\t0x03,};\n\n#endif\n"},
		{three, 3, 12, head + "#define data_SIZE 0x00000003\n\nunsigned char data [] = {\n\t0x01, 0x02, 0x03,\n};\n\n#endif\n"},
		{three, 3, 1, head + "#define data_SIZE 0x00000003\n\nunsigned char data [] = {\n\t0x01,\n\t0x02,\n\t0x03,};\n\n#endif\n"},
		{three, 2, 2, head + "#define data_SIZE 0x00000002\n\nunsigned char data [] = {\n\t0x01, 0x02,\n};\n\n#endif\n"},
		{nullptr, 0, 12, head + "#define data_SIZE 0x00000000\n\nunsigned char data [] = {\n\t\n};\n\n#endif\n"},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(KOVADataBuffer::FormatCppHeader(c.data, c.size, "data", c.columns), c.text) << c.size << "/" << c.columns;
	}
	// Without a name there is nothing to build the guard and array identifiers from, so the result
	// is an empty string instead of a broken header.
	EXPECT_EQ(KOVADataBuffer::FormatCppHeader(three, 3, "", 12), "");
	EXPECT_EQ(KOVADataBuffer::FormatCppHeader(three, 3, "data", 0), "") << "0 columns is refused";
}

TEST(DataBufferTest, ZipExtensions) {
	// Case does not matter, but the ending must match exactly: "gz" lacks the dot, and ".tgz" and
	// ".gzip" do not count. The two bare extensions differ: ".zip" is accepted and ".gz" is not.
	// Null is a valid argument and gives false.
	const std::pair<const char*, bool> cases[] = {
		{"a.gz", true}, {"A.GZ", true}, {"dir/file.Zip", true}, {".zip", true}, {".gz", false},
		{"gz", false}, {"file.tgz", false}, {"file.gzip", false}, {"file.txt", false}, {"", false}, {nullptr, false},
	};
	for (const auto& c : cases) EXPECT_EQ(KOVADataBuffer::HasZipExtension(c.first), c.second) << (c.first ? c.first : "null");
}

TEST(DataBufferTest, LoadFileTakesTheBytesActuallyRead) {
	// The system reports a length of 0 for this file, yet it has contents.
	KOVADataBuffer buffer;
	ASSERT_TRUE(buffer.LoadFile("/proc/self/status"));
	EXPECT_GT(buffer.GetSize(), 0u);
	EXPECT_EQ(Bytes(buffer).compare(0, 5, "Name:"), 0);

	// Two kinds of failure follow, a path that does not exist and a folder that cannot be read as
	// a file. Neither may touch the four bytes set here.
	EXPECT_TRUE(buffer.SetBytes("keep", 4));
	EXPECT_FALSE(buffer.LoadFile("/nonexistent/file"));
	EXPECT_FALSE(buffer.LoadFile("/tmp"));
	EXPECT_EQ(Bytes(buffer), "keep");
}

TEST(DataBufferTest, FailedInflateKeepsTheBytesAndSaysSo) {
	KOVADataBuffer buffer;
	std::string deflated = Deflated("some text to squeeze", -15);
	struct Case {
		std::string bytes;
		int windowBits;
		bool ok;
	};
	// Cutting two bytes off the raw stream removes its end, so inflating must report failure even
	// though most of the text could be decoded. Empty input is also a failure, not an empty
	// success. The gzip case needs 31 on both sides, since -15 would not accept its header.
	const Case cases[] = {
		{deflated, -15, true},
		{deflated.substr(0, deflated.size() - 2), -15, false},  // truncated
		{"plainly not deflate data", -15, false},
		{deflated, 99, false},                                   // window bits zlib refuses
		{Deflated("gzip framed", 31), 31, true},
		{"", -15, false},
	};
	for (const Case& c : cases) {
		buffer.SetBytes(c.bytes.data(), c.bytes.size());
		EXPECT_EQ(buffer.InflateBytes(c.windowBits), c.ok);
		// Only failures compare the contents; a successful inflate is checked by its return value
		// alone.
		if (!c.ok) {
			EXPECT_EQ(Bytes(buffer), c.bytes) << "a failed inflate leaves the bytes";
		}
	}
}

TEST(DataBufferTest, PinnedBytesRefuseChangesOnTheirThreadAndMakeOthersWait) {
	KOVADataBuffer buffer;
	buffer.SetBytes("abc", 3);
	void* data = nullptr;
	size_t size = 0;
	// First of two pins taken by this thread. Each needs its own UnlockBytes, and the bytes stay
	// fixed until the count is back to zero.
	buffer.LockBytes(&data, &size);
	ASSERT_EQ(size, 3u);
	// The pinning thread may read and pin again, but not change the bytes.
	EXPECT_EQ(buffer.GetSize(), 3u);
	EXPECT_FALSE(buffer.SetBytes("x", 1));
	EXPECT_FALSE(buffer.Clear());
	EXPECT_FALSE(buffer.ApplyTransform(KOVADataBuffer::BASE64_ENCODE, 9, -15));
	void* again = nullptr;
	buffer.LockBytes(&again, &size);
	EXPECT_EQ(again, data);
	buffer.UnlockBytes();
	// The count went from 2 to 1, so a change from this thread is still refused. It cannot wait
	// instead: the thread would be waiting for itself.
	EXPECT_FALSE(buffer.SetBytes("x", 1)) << "still pinned once";

	// Another thread waits until the pin is gone.
	std::atomic<bool> done(false);
	// The same SetBytes call that returned false above must block here, because another thread can
	// expect the pin to go away.
	std::thread other([&] {
		buffer.SetBytes("from the other thread", 21);
		done = true;
	});
	// Waiting for the waiter count proves that the other thread has reached the pin. Without this,
	// the check of done below could pass merely because the thread had not started yet.
	ASSERT_TRUE(WaitUntil([&] { return buffer.GetPinWaiters() == 1; }));
	EXPECT_FALSE(done.load());
	EXPECT_EQ(std::string((const char*)data, 3), "abc");
	// Releases the last pin, which lets the waiting SetBytes go on. The join must come after it,
	// or both threads would wait for each other.
	buffer.UnlockBytes();
	other.join();
	EXPECT_TRUE(done.load());
	EXPECT_EQ(Bytes(buffer), "from the other thread");
	EXPECT_TRUE(buffer.Clear());
}

//----------------------------------------------------------------//
// Asynchronous load and save

using DataBufferAsyncTest = DataTestContext;

TEST_F(DataBufferAsyncTest, LoadInflatesOnTheWorkerOrAtDelivery) {
	for (bool onWorker : {true, false}) {
		// Both rounds share one Lua state, so delivered is reset to nil; otherwise the second
		// round would see the text of the first. The last two arguments choose where to inflate
		// and the window bits, 31 for the gzip file.
		std::string code = "buffer = KOVADataBuffer.new() thread = KOVATaskThread.new() delivered = nil "
		                   "task = buffer:loadAsync('" + kGzPath + "', thread, function(b, ok) "
		                   "delivered = b:getString() succeeded = ok end, KOVADataBuffer.INFLATE_ON_EXT, " +
		                   (onWorker ? "true" : "false") + ", 31)";
		ASSERT_EQ(Run(code), 0);
		// The worker finishes in its own time. A count of 1 means its task is done and queued for
		// delivery, but its callback has not run.
		ASSERT_TRUE(WaitUntil([&] { return Subscriber().CountEveryFrame() == 1; }));
		EXPECT_EQ(String("delivered"), "<nil>") << "nothing is delivered before the frame";
		ASSERT_EQ(Run("before = buffer:getSize()"), 0);
		lua_getglobal(L(), "before");
		// Shows where the inflate happened: the buffer already holds the 35 bytes of text if the
		// worker did it, and still the 55 bytes of the file if that is left to delivery.
		EXPECT_EQ(lua_tointeger(L(), -1), onWorker ? (lua_Integer)kGzText.size() : 55);
		lua_pop(L(), 1);

		Subscriber().DeliverTasks();
		EXPECT_EQ(String("delivered"), kGzText);
		EXPECT_TRUE(Bool("succeeded"));
		EXPECT_EQ(Subscriber().CountEveryFrame(), 0u);
	}
}

TEST_F(DataBufferAsyncTest, FailuresReachTheCallbackAndKeepTheBuffer) {
	std::string missing = mDir + "missing.gz";
	// FORCE_INFLATE is the risky mode here: if the failed load were ignored, the inflate would run
	// on the bytes "earlier" that were in the buffer before.
	ASSERT_EQ(Run("buffer = KOVADataBuffer.new() buffer:setString('earlier') thread = KOVATaskThread.new() "
	                "buffer:loadAsync('" + missing + "', thread, function(b, ok) delivered = b:getString() "
	                "succeeded = ok end, KOVADataBuffer.FORCE_INFLATE)"), 0);
	ASSERT_TRUE(WaitUntil([&] { return Subscriber().CountEveryFrame() == 1; }));
	Subscriber().DeliverTasks();
	EXPECT_EQ(String("delivered"), "earlier") << "no inflate of the earlier bytes either";
	EXPECT_FALSE(Bool("succeeded"));

	// A file that is no deflate stream: loaded, then the inflate at delivery fails.
	WriteFile(mDir + "plain.gz", "plain text");
	ASSERT_EQ(Run("buffer:loadAsync('" + mDir + "plain.gz', thread, function(b, ok) delivered = b:getString() "
	                "succeeded = ok end, KOVADataBuffer.INFLATE_ON_EXT)"), 0);
	ASSERT_TRUE(WaitUntil([&] { return Subscriber().CountEveryFrame() == 1; }));
	Subscriber().DeliverTasks();
	EXPECT_EQ(String("delivered"), "plain text");
	EXPECT_FALSE(Bool("succeeded"));
}

TEST_F(DataBufferAsyncTest, SaveWritesTheFileAndReports) {
	// Nothing has created the folder "out" in the temporary folder, so the save has to make it.
	std::string path = mDir + "out/saved.bin";
	ASSERT_EQ(Run("buffer = KOVADataBuffer.new() buffer:setString('saved\\0bytes') thread = KOVATaskThread.new() "
	                "buffer:saveAsync('" + path + "', thread, function(b, ok) saved = ok end) "
	                "buffer:saveAsync('/proc/no/such/dir/x', thread, function(b, ok) refused = not ok end)"), 0);
	// Both saves end up in the queue, the refused one too, so the wait is for 2.
	ASSERT_TRUE(WaitUntil([&] { return Subscriber().CountEveryFrame() == 2; }));
	Subscriber().DeliverTasks();
	EXPECT_TRUE(Bool("saved"));
	EXPECT_TRUE(Bool("refused"));
	// The explicit length of 11 keeps the embedded zero and what follows it; built from the
	// literal alone, the string would end after "saved".
	EXPECT_EQ(ReadFile(path), std::string("saved\0bytes", 11));
}

TEST_F(DataBufferAsyncTest, TaskPathIsMadeAbsoluteBeforeTheTaskStarts) {
	WriteFile(mDir + "relative.txt", "x");
	// The relative path is resolved against this directory when the load is queued, so a later
	// change of directory cannot redirect the task.
	ASSERT_TRUE(USFileUtil::SetWorkingDirectory(mDir.c_str()));
	// A plain queue never runs its tasks: the task is inspected as it was queued.
	ASSERT_EQ(Run("buffer = KOVADataBuffer.new() queue = KOVATaskQueue.new() "
	                "task = buffer:loadAsync('relative.txt', queue, nil)"), 0);
	lua_getglobal(L(), "task");
	KOVALuaState state(L());
	KOVADataIOTask* task = state.GetLuaObject<KOVADataIOTask>(-1, false);
	ASSERT_NE(task, nullptr);
	EXPECT_EQ(task->GetFileName(), mDir + "relative.txt");
	lua_pop(L(), 1);
	EXPECT_EQ(String("task"), "<userdata>");
	// Not a queue: nothing is started or returned.
	ASSERT_EQ(Run("results = select('#', buffer:loadAsync('x', buffer, nil))"), 0);
	// select('#') counts returned values, nil included, so 0 means that the call returned nothing
	// at all.
	lua_getglobal(L(), "results");
	EXPECT_EQ(lua_tointeger(L(), -1), 0);
	lua_pop(L(), 1);
}

TEST_F(DataBufferAsyncTest, WorkerWaitsForAStreamOnTheBufferThenDelivers) {
	WriteFile(mDir + "file.txt", "file contents");
	ASSERT_EQ(Run("buffer = KOVADataBuffer.new() buffer:setString('held') stream = KOVADataBufferStream.new() "
	                "stream:open(buffer) thread = KOVATaskThread.new() "
	                "buffer:loadAsync('" + mDir + "file.txt', thread, function(b, ok) delivered = b:getString() end)"), 0);
	KOVADataBuffer* buffer = Object<KOVADataBuffer>("buffer");
	ASSERT_NE(buffer, nullptr);
	// The open stream holds a pin taken on this thread, so the worker blocks when it tries to put
	// the file's contents into the buffer.
	ASSERT_TRUE(WaitUntil([&] { return buffer->GetPinWaiters() == 1; }));
	EXPECT_EQ(Subscriber().CountEveryFrame(), 0u) << "the worker waits while the stream holds the buffer";
	// Reading first shows that the waiting load has not changed the bytes; closing then drops the
	// pin and frees the worker.
	ASSERT_EQ(Run("assert(stream:read() == 'held') stream:close()"), 0);
	ASSERT_TRUE(WaitUntil([&] { return Subscriber().CountEveryFrame() == 1; }));
	Subscriber().DeliverTasks();
	EXPECT_EQ(String("delivered"), "file contents");
}

TEST_F(DataBufferAsyncTest, ContextTeardownDoesNotHangOnAWaitingWorker) {
	WriteFile(mDir + "file.txt", "x");
	// The script never closes its stream; the worker waits for the buffer when the context goes.
	ASSERT_EQ(Run("buffer = KOVADataBuffer.new() stream = KOVADataBufferStream.new() stream:open(buffer) "
	                "thread = KOVATaskThread.new() buffer:loadAsync('" + mDir + "file.txt', thread, print)"), 0);
	KOVADataBuffer* buffer = Object<KOVADataBuffer>("buffer");
	ASSERT_NE(buffer, nullptr);
	// The shutdown must start while the worker is really blocked, or the test would not cover the
	// hang.
	ASSERT_TRUE(WaitUntil([&] { return buffer->GetPinWaiters() == 1; }));
	AKUShutdown();  // returns: the waiting worker gives up once its thread is asked to stop
	SUCCEED();
}

TEST_F(DataBufferAsyncTest, DroppedTaskStillDeliversItsCallback) {
	WriteFile(mDir + "file.txt", "kept alive");
	ASSERT_EQ(Run("local b = KOVADataBuffer.new() thread = KOVATaskThread.new() "
	                "b:loadAsync('" + mDir + "file.txt', thread, function(buf, ok) delivered = buf:getString() end)"), 0);
	// The buffer was a local and the returned task was dropped, so no script variable keeps either
	// alive. Two passes are run because Lua finalizes a userdata in one collection and frees it in
	// a later one.
	ASSERT_EQ(Run("collectgarbage('collect') collectgarbage('collect')"), 0);
	ASSERT_TRUE(WaitUntil([&] { return Subscriber().CountEveryFrame() == 1; }));
	// Collects once more now that the task has moved from the thread to the subscriber, which must
	// keep buffer and callback alive as well.
	ASSERT_EQ(Run("collectgarbage('collect')"), 0);
	Subscriber().DeliverTasks();
	EXPECT_EQ(String("delivered"), "kept alive");
}
