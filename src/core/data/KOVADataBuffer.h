// KOVADataBuffer.h: the engine's carrier of raw bytes (file contents, downloads, encoded and
// compressed data). Guards its bytes with its own lock so a worker can fill it while the
// main thread reads it; loads and saves files at once or on a task thread; transforms its
// bytes in place (base64, hex, deflate, inflate); prints them as a C header.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/strings/STLString.h>
#include <core/containers/USLeanArray.h>
#include <core/tasks/USLock.h>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

class KOVATaskSubscriber;
class USChunkedStream;
class USFilterReader;
class USFilterWriter;

class KOVADataBuffer : public virtual KOVALuaObject {
public:
	/// File modes of "load" and "loadAsync".
	enum : uint32_t {
		NO_INFLATE = 0,
		FORCE_INFLATE = 1,
		INFLATE_ON_EXT = 2,  ///< any other non-zero mode behaves the same
	};
	static constexpr int DEFAULT_LEVEL = 9;
	static constexpr int DEFAULT_WBITS = -15;
	static constexpr uint32_t DEFAULT_COLUMNS = 12;

	/// The byte transforms of the class functions.
	enum Transform {
		BASE64_DECODE,
		BASE64_ENCODE,
		HEX_DECODE,
		HEX_ENCODE,
		DEFLATE,
		INFLATE,
	};

	/// Asked now and then by a worker thread that waits for a buffer another thread holds
	/// with LockBytes; returning false gives the wait up (the operation then fails).
	using KeepWaitingFunc = std::function<bool()>;
	/// Where asynchronous loads and saves are delivered: the simulation's subscriber. The
	/// simulation sits above this library, so the host API installs the source.
	using SubscriberSource = KOVATaskSubscriber* (*)();

private:
	// Access rules. The lock guards the bytes. LockBytes pins them for its caller's thread
	// until UnlockBytes (a stream over the buffer stays open that long): other threads wait for
	// the pin to go, while the pinning thread itself may still read through the buffer's own
	// operations and take further pins, but may not change the bytes (they would move under
	// the pin), so changes are refused instead of waiting on itself for ever.
	USLock mLock;
	std::condition_variable mPinReleased;  ///< waits on mLock's mutex
	std::thread::id mPinOwner;             ///< guarded by mLock
	uint32_t mPinDepth = 0;                ///< guarded by mLock
	std::atomic<uint32_t> mPinWaiters{0};  ///< threads waiting for another thread's pin to go
	USLeanArray<uint8_t> mBytes;           ///< guarded by mLock (and by the pin)

	static SubscriberSource sSubscriberSource;

	/// Holds the lock for a scope once access is granted (see the access rules above).
	class Access {
		KOVADataBuffer& mBuffer;
		bool mGranted = false;

	public:
		Access(KOVADataBuffer& buffer, bool write, const KeepWaitingFunc* keepWaiting);
		~Access();
		Access(const Access&) = delete;
		Access& operator=(const Access&) = delete;
		explicit operator bool() const { return mGranted; }
	};

	/// Replaces the bytes with the stream's contents from its start; the lock is held.
	void TakeBytesFrom(USChunkedStream& stream);
	/// Replaces the bytes with their transform; the lock is held. False when it failed (the
	/// bytes are then unchanged).
	bool TransformLocked(Transform transform, int level, int windowBits);

	static int _clear(lua_State* L);
	static int _getSize(lua_State* L);
	static int _getString(lua_State* L);
	static int _load(lua_State* L);
	static int _loadAsync(lua_State* L);
	static int _save(lua_State* L);
	static int _saveAsync(lua_State* L);
	static int _setString(lua_State* L);
	static int _base64Decode(lua_State* L);
	static int _base64Encode(lua_State* L);
	static int _hexDecode(lua_State* L);
	static int _hexEncode(lua_State* L);
	static int _deflate(lua_State* L);
	static int _inflate(lua_State* L);
	static int _toCppHeader(lua_State* L);

	/// The shared body of the six dual (string or buffer) class functions.
	static int DualTransform(lua_State* L, Transform transform);
	static int StartTask(lua_State* L, int32_t action);

public:
	KOVA_DECL_LUA_FACTORY(KOVADataBuffer)

	KOVADataBuffer();
	~KOVADataBuffer() override;
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// Pins the bytes for the calling thread and hands out their storage and count; the
	/// caller reads or writes in place (never resizes) and must call UnlockBytes. Waits while
	/// another thread holds the buffer; the same thread may pin again (nested pins).
	void LockBytes(void** bytes, size_t* size);
	void UnlockBytes();
	/// How many threads wait right now for another thread's pin to go (for tests and
	/// diagnostics: a wait that has begun can be seen instead of guessed with a sleep).
	uint32_t GetPinWaiters() const { return mPinWaiters.load(); }

	/// Replaces the bytes with a copy of size bytes. False when refused (see the access rules).
	bool SetBytes(const void* bytes, size_t size);
	/// Frees the bytes. False when refused.
	bool Clear();
	size_t GetSize();
	/// Pushes the bytes as one Lua string.
	void PushString(KOVALuaState& state);

	/// Reads the whole file (as many bytes as it actually yields). False, with the bytes
	/// untouched, when the file cannot be opened or the buffer refuses the change.
	bool LoadFile(const char* fileName, const KeepWaitingFunc* keepWaiting = nullptr);
	/// Writes every byte into the file, created or emptied first. True only when all were written.
	bool SaveFile(const char* fileName, const KeepWaitingFunc* keepWaiting = nullptr);
	/// True when the name is longer than 3 characters and ends in ".zip" or ".gz" (any case).
	static bool HasZipExtension(const char* fileName);

	/// Replaces the bytes with what the reader decodes from them. False when refused.
	bool DecodeWith(USFilterReader& reader);
	/// Replaces the bytes with what the writer encodes from them. False when refused or
	/// when the writer cannot be opened (bytes unchanged).
	bool EncodeWith(USFilterWriter& writer);
	/// Inflates the bytes in place. False (bytes unchanged) when they are not a complete
	/// deflate stream for these window bits, or when the change is refused.
	bool InflateBytes(int windowBits, const KeepWaitingFunc* keepWaiting = nullptr);
	/// Applies a transform in place. False (bytes unchanged) when it failed or was refused.
	bool ApplyTransform(Transform transform, int level, int windowBits);

	/// Runs size bytes through a transform into out (appended). False when the transform
	/// cannot start (level or window bits refused) or, for INFLATE, when the data is not a
	/// complete deflate stream.
	static bool TransformBytes(Transform transform, const void* data, size_t size, int level, int windowBits,
	                           USChunkedStream& out);
	/// The C header text for the bytes; empty when the name is empty or columns is 0.
	static STLString FormatCppHeader(const void* data, size_t size, const char* name, uint32_t columns);

	static void SetSubscriberSource(SubscriberSource source) { sSubscriberSource = source; }
	static KOVATaskSubscriber* GetDefaultSubscriber();
};
