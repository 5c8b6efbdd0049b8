// KOVADataBuffer.cpp: the byte buffer's locking, file transfer and transforms, and its Lua
// binding (the dual string-or-buffer class functions, the methods and the async starts).
#include <core/data/KOVADataBuffer.h>
#include <core/data/KOVADataIOTask.h>
#include <core/lua/KOVABinding.h>
#include <core/tasks/KOVATaskQueue.h>
#include <core/streams/USBase64DecodeReader.h>
#include <core/streams/USBase64EncodeWriter.h>
#include <core/streams/USBlockStream.h>
#include <core/streams/USChunkedStream.h>
#include <core/streams/USCompressWriter.h>
#include <core/streams/USFileHandleStream.h>
#include <core/files/USFileUtil.h>
#include <core/streams/USHexDecodeReader.h>
#include <core/streams/USHexEncodeWriter.h>

#include <zlib.h>
#include <chrono>
#include <cstring>
#include <mutex>
#include <strings.h>

KOVADataBuffer::SubscriberSource KOVADataBuffer::sSubscriberSource = nullptr;

namespace {

/// How often a worker waiting for a pinned buffer asks whether it should keep waiting.
constexpr std::chrono::milliseconds kPinPollInterval(20);

bool DecodeInto(USFilterReader& reader, const void* data, size_t size, USChunkedStream& out) {
	USBlockStream source;
	source.SetBuffer(const_cast<void*>(data), (uint32_t)size, (uint32_t)size);
	if (!reader.Open(&source)) return false;
	out.WriteAllFrom(reader);
	reader.Close();
	return true;
}

bool EncodeInto(USFilterWriter& writer, const void* data, size_t size, USChunkedStream& out) {
	if (!writer.Open(&out)) return false;
	writer.WriteBytes(data, (uint32_t)size);
	writer.Close();  // flushes the encoder's tail
	return true;
}

// Inflates with zlib directly rather than through the inflating reader: the bytes are the
// same, and this way a corrupt or truncated stream is known as a failure.
bool InflateInto(const void* data, size_t size, int windowBits, USChunkedStream& out) {
	z_stream zs;
	memset(&zs, 0, sizeof(zs));
	if (inflateInit2(&zs, windowBits) != Z_OK) return false;
	zs.next_in = (Bytef*)data;
	zs.avail_in = (uInt)size;
	uint8_t chunk[16384];
	int result;
	do {
		zs.next_out = chunk;
		zs.avail_out = sizeof(chunk);
		result = inflate(&zs, Z_NO_FLUSH);
		uint32_t produced = (uint32_t)(sizeof(chunk) - zs.avail_out);
		if (produced > 0 && out.WriteBytes(chunk, produced) != produced) result = Z_MEM_ERROR;
	} while (result == Z_OK);
	inflateEnd(&zs);
	return result == Z_STREAM_END;
}

void PushStreamContents(KOVALuaState& state, USChunkedStream& stream) {
	STLString text(stream.GetLength(), '\0');
	stream.SetCursor(0);
	if (!text.empty()) stream.ReadBytes(&text[0], (uint32_t)text.size());
	state.PushString(text);
}

// Counts a thread among the buffer's pin waiters while it waits.
struct PinWait {
	PinWait(std::atomic<uint32_t>& waiters, bool waits) : mWaiters(waits ? &waiters : nullptr) {
		if (mWaiters) ++*mWaiters;
	}
	~PinWait() {
		if (mWaiters) --*mWaiters;
	}
	std::atomic<uint32_t>* mWaiters;
};

bool InflatesOnLoad(uint32_t mode, const char* fileName) {
	return mode != KOVADataBuffer::NO_INFLATE &&
	       (mode == KOVADataBuffer::FORCE_INFLATE || KOVADataBuffer::HasZipExtension(fileName));
}

} // namespace

//----------------------------------------------------------------//
// Access

KOVADataBuffer::Access::Access(KOVADataBuffer& buffer, bool write, const KeepWaitingFunc* keepWaiting)
	: mBuffer(buffer) {
	std::unique_lock<std::mutex> lock(buffer.mLock.Mutex());
	std::thread::id self = std::this_thread::get_id();
	PinWait counted(buffer.mPinWaiters, buffer.mPinDepth > 0 && buffer.mPinOwner != self);
	while (buffer.mPinDepth > 0 && buffer.mPinOwner != self) {
		if (!keepWaiting) {
			buffer.mPinReleased.wait(lock);
			continue;
		}
		buffer.mPinReleased.wait_for(lock, kPinPollInterval);
		if (buffer.mPinDepth == 0) break;
		lock.unlock();  // the question may take other locks
		bool keep = (*keepWaiting)();
		lock.lock();
		if (!keep) return;
	}
	if (write && buffer.mPinDepth > 0) {
		// This thread pinned the bytes itself: waiting would never end, and changing them
		// would pull them from under the pin.
		lock.unlock();
		LogPrintf("KOVADataBuffer: the buffer is held open (by a KOVADataBufferStream); "
		          "close the stream before changing the buffer\n");
		return;
	}
	lock.release();
	mGranted = true;
}

KOVADataBuffer::Access::~Access() {
	if (mGranted) mBuffer.mLock.Unlock();
}

//----------------------------------------------------------------//

KOVADataBuffer::KOVADataBuffer() {
	RTTI_BEGIN(KOVADataBuffer)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVADataBuffer::~KOVADataBuffer() {
	USLockGuard guard(mLock);
	mBytes.Clear();
}

void KOVADataBuffer::LockBytes(void** bytes, size_t* size) {
	std::unique_lock<std::mutex> lock(mLock.Mutex());
	std::thread::id self = std::this_thread::get_id();
	PinWait counted(mPinWaiters, mPinDepth > 0 && mPinOwner != self);
	mPinReleased.wait(lock, [&] { return mPinDepth == 0 || mPinOwner == self; });
	mPinOwner = self;
	++mPinDepth;
	if (bytes) *bytes = mBytes.Data();
	if (size) *size = mBytes.Size();
}

void KOVADataBuffer::UnlockBytes() {
	std::unique_lock<std::mutex> lock(mLock.Mutex());
	if (mPinDepth == 0 || mPinOwner != std::this_thread::get_id()) return;
	if (--mPinDepth == 0) {
		mPinOwner = std::thread::id();
		mPinReleased.notify_all();
	}
}

bool KOVADataBuffer::SetBytes(const void* bytes, size_t size) {
	if (size > 0xFFFFFFFFu) return false;
	Access access(*this, true, nullptr);
	if (!access) return false;
	mBytes.Clear();
	if (size > 0) {
		mBytes.Init((uint32_t)size);
		if (mBytes.Size() == size) memcpy(mBytes.Data(), bytes, size);
	}
	return true;
}

bool KOVADataBuffer::Clear() {
	Access access(*this, true, nullptr);
	if (!access) return false;
	mBytes.Clear();
	return true;
}

size_t KOVADataBuffer::GetSize() {
	Access access(*this, false, nullptr);
	return mBytes.Size();
}

void KOVADataBuffer::PushString(KOVALuaState& state) {
	Access access(*this, false, nullptr);
	state.PushLString(mBytes.Data() ? (const char*)mBytes.Data() : "", mBytes.Size());
}

void KOVADataBuffer::TakeBytesFrom(USChunkedStream& stream) {
	mBytes.Clear();
	uint32_t length = stream.GetLength();
	if (length == 0) return;
	mBytes.Init(length);
	if (mBytes.Size() != length) return;
	stream.SetCursor(0);
	stream.ReadBytes(mBytes.Data(), length);
}

bool KOVADataBuffer::LoadFile(const char* fileName, const KeepWaitingFunc* keepWaiting) {
	// A folder opens for reading on some systems but yields nothing: not a file to load.
	if (!fileName || USFileUtil::CheckPathExists(fileName)) return false;
	USFileHandleStream file;
	if (!file.OpenRead(fileName)) return false;
	// Read to the end rather than trusting the length the file had when it was opened: the
	// buffer gets exactly the bytes that came. The lock is taken only to swap them in.
	USChunkedStream data;
	data.WriteAllFrom(file);
	Access access(*this, true, keepWaiting);
	if (!access) return false;
	TakeBytesFrom(data);
	return true;
}

bool KOVADataBuffer::SaveFile(const char* fileName, const KeepWaitingFunc* keepWaiting) {
	// Access first: opening empties the file, which must not happen for a save that then
	// gives up waiting.
	Access access(*this, false, keepWaiting);
	if (!access) return false;
	USFileHandleStream file;
	if (!file.OpenWrite(fileName)) return false;
	uint32_t size = mBytes.Size();
	bool complete = size == 0 || file.WriteBytes(mBytes.Data(), size) == size;
	file.Flush();
	return complete;
}

bool KOVADataBuffer::HasZipExtension(const char* fileName) {
	if (!fileName) return false;
	size_t length = strlen(fileName);
	if (length <= 3) return false;
	if (strcasecmp(fileName + length - 4, ".zip") == 0) return true;
	return strcasecmp(fileName + length - 3, ".gz") == 0;
}

bool KOVADataBuffer::DecodeWith(USFilterReader& reader) {
	Access access(*this, true, nullptr);
	if (!access) return false;
	USChunkedStream out;
	if (!DecodeInto(reader, mBytes.Data(), mBytes.Size(), out)) return false;
	TakeBytesFrom(out);
	return true;
}

bool KOVADataBuffer::EncodeWith(USFilterWriter& writer) {
	Access access(*this, true, nullptr);
	if (!access) return false;
	USChunkedStream out;
	if (!EncodeInto(writer, mBytes.Data(), mBytes.Size(), out)) return false;
	TakeBytesFrom(out);
	return true;
}

bool KOVADataBuffer::TransformLocked(Transform transform, int level, int windowBits) {
	USChunkedStream out;
	if (!TransformBytes(transform, mBytes.Data(), mBytes.Size(), level, windowBits, out)) return false;
	TakeBytesFrom(out);
	return true;
}

bool KOVADataBuffer::InflateBytes(int windowBits, const KeepWaitingFunc* keepWaiting) {
	Access access(*this, true, keepWaiting);
	if (!access) return false;
	return TransformLocked(INFLATE, DEFAULT_LEVEL, windowBits);
}

bool KOVADataBuffer::ApplyTransform(Transform transform, int level, int windowBits) {
	Access access(*this, true, nullptr);
	if (!access) return false;
	return TransformLocked(transform, level, windowBits);
}

bool KOVADataBuffer::TransformBytes(Transform transform, const void* data, size_t size, int level,
                                    int windowBits, USChunkedStream& out) {
	if (size > 0xFFFFFFFFu) return false;
	static const uint8_t empty = 0;
	if (!data) data = &empty;
	switch (transform) {
		case BASE64_DECODE: {
			USBase64DecodeReader reader;
			return DecodeInto(reader, data, size, out);
		}
		case BASE64_ENCODE: {
			USBase64EncodeWriter writer;
			return EncodeInto(writer, data, size, out);
		}
		case HEX_DECODE: {
			USHexDecodeReader reader;
			return DecodeInto(reader, data, size, out);
		}
		case HEX_ENCODE: {
			USHexEncodeWriter writer;
			return EncodeInto(writer, data, size, out);
		}
		case DEFLATE: {
			USCompressWriter writer;
			writer.SetLevel(level);
			writer.SetWindowBits(windowBits);
			return EncodeInto(writer, data, size, out);
		}
		case INFLATE:
			return InflateInto(data, size, windowBits, out);
	}
	return false;
}

STLString KOVADataBuffer::FormatCppHeader(const void* data, size_t size, const char* name, uint32_t columns) {
	STLString text;
	if (!name || !*name || columns == 0) return text;
	const uint8_t* bytes = (const uint8_t*)data;
	text.AppendFormat("#ifndef _%s_H\n", name);
	text.AppendFormat("#define _%s_H\n", name);
	text.append("\n");
	text.AppendFormat("#define %s_SIZE 0x%08X\n", name, (uint32_t)size);
	text.append("\n");
	text.AppendFormat("unsigned char %s [] = {\n\t", name);
	for (size_t i = 0; i < size; ++i) {
		if (i != 0) text.append(i % columns == 0 ? "\n\t" : " ");
		text.AppendFormat("0x%02X,", bytes[i]);
	}
	// A last row of exactly one byte keeps "};" on its line (as does every full row that ends
	// the data when columns is 1).
	if ((uint32_t)(size - 1) % columns != 0) text.append("\n");
	text.append("};\n");
	text.append("\n");
	text.append("#endif\n");
	return text;
}

KOVATaskSubscriber* KOVADataBuffer::GetDefaultSubscriber() {
	return sSubscriberSource ? sSubscriberSource() : nullptr;
}

//----------------------------------------------------------------//

/// Lua class: KOVADataBuffer
/// Area: Core
/// Bytes in memory: loaded from and saved to files (also on a task thread), encoded and
/// decoded as base64 or hex, deflated and inflated; the class functions do the same to
/// strings.
/// Made by: KOVADataBuffer.new()
/// Constants: NO_INFLATE, FORCE_INFLATE, INFLATE_ON_EXT: load modes: keep the file's bytes; inflate them; inflate when the file name ends in a compressed extension
/// Example:
///     local buffer = KOVADataBuffer.new()
///     if buffer:load("save.dat") then print(buffer:getSize()) end
///     print(KOVADataBuffer.hexEncode("kova"))   --> 6b6f7661
void KOVADataBuffer::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "NO_INFLATE", (uint32_t)NO_INFLATE);
	state.SetField(-1, "FORCE_INFLATE", (uint32_t)FORCE_INFLATE);
	state.SetField(-1, "INFLATE_ON_EXT", (uint32_t)INFLATE_ON_EXT);
	luaL_Reg regTable[] = {
		{"base64Decode", _base64Decode},
		{"base64Encode", _base64Encode},
		{"deflate", _deflate},
		{"hexDecode", _hexDecode},
		{"hexEncode", _hexEncode},
		{"inflate", _inflate},
		{"toCppHeader", _toCppHeader},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

void KOVADataBuffer::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"base64Decode", _base64Decode},
		{"base64Encode", _base64Encode},
		{"clear", _clear},
		{"deflate", _deflate},
		{"getSize", _getSize},
		{"getString", _getString},
		{"hexDecode", _hexDecode},
		{"hexEncode", _hexEncode},
		{"inflate", _inflate},
		{"load", _load},
		{"loadAsync", _loadAsync},
		{"save", _save},
		{"saveAsync", _saveAsync},
		{"setString", _setString},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

//----------------------------------------------------------------//
// --- Lua binding ---

int KOVADataBuffer::DualTransform(lua_State* L, Transform transform) {
	KOVALuaState state(L);
	int level = DEFAULT_LEVEL;
	int windowBits = DEFAULT_WBITS;
	if (transform == DEFLATE) {
		level = state.GetInt(2, DEFAULT_LEVEL);
		windowBits = state.GetInt(3, DEFAULT_WBITS);
	} else if (transform == INFLATE) {
		windowBits = state.GetInt(2, DEFAULT_WBITS);
	}

	if (lua_type(L, 1) == LUA_TSTRING) {
		size_t size = 0;
		const char* data = lua_tolstring(L, 1, &size);
		if (size == 0) return 0;
		USChunkedStream out;
		if (!TransformBytes(transform, data, size, level, windowBits, out)) return 0;
		PushStreamContents(state, out);
		return 1;
	}

	KOVADataBuffer* buffer = state.GetLuaObject<KOVADataBuffer>(1, true);
	if (!buffer) return 0;
	bool ok = true;
	bool takesString = transform != DEFLATE && transform != INFLATE;
	if (takesString && lua_type(L, 2) == LUA_TSTRING) {
		size_t size = 0;
		const char* data = lua_tolstring(L, 2, &size);
		ok = buffer->SetBytes(data, size);
	}
	if (ok) ok = buffer->ApplyTransform(transform, level, windowBits);
	// Deflate and inflate say whether they worked (a failed inflate keeps the bytes as they were).
	if (!takesString) {
		state.PushBool(ok);
		return 1;
	}
	return 0;
}

/// Lua: KOVADataBuffer.base64Decode(text: string) -> result: string?
/// Decodes base64 text: returns the result; nothing for an empty string or text that does not decode.
/// Param: text: the base64 text to be decoded
/// Return: result: the decoded bytes as a string; nothing for an empty string or text that does not decode

/// Lua: buffer:base64Decode([text: string]) -> nil
/// Decodes base64 text in place: the buffer's bytes, or the text given, which replaces them first.
/// Param: text: base64 text that replace the buffer's bytes first; absent transforms the bytes held
int KOVADataBuffer::_base64Decode(lua_State* L) { return DualTransform(L, BASE64_DECODE); }
/// Lua: KOVADataBuffer.base64Encode(text: string) -> result: string?
/// Encodes as base64 text (standard alphabet, '=' padding, no line breaks): returns the result; nothing for an empty string.
/// Param: text: the bytes to be encoded as base64
/// Return: result: the base64 text; nothing for an empty string

/// Lua: buffer:base64Encode([text: string]) -> nil
/// Encodes as base64 text (standard alphabet, '=' padding, no line breaks) in place: the buffer's bytes, or the text given, which replaces them first.
/// Param: text: bytes that replace the buffer's bytes first; absent transforms the bytes held
int KOVADataBuffer::_base64Encode(lua_State* L) { return DualTransform(L, BASE64_ENCODE); }
/// Lua: KOVADataBuffer.hexDecode(text: string) -> result: string?
/// Decodes hex text: returns the result; nothing for an empty string or text that does not decode.
/// Param: text: the hex text to be decoded
/// Return: result: the decoded bytes as a string; nothing for an empty string or text that does not decode

/// Lua: buffer:hexDecode([text: string]) -> nil
/// Decodes hex text in place: the buffer's bytes, or the text given, which replaces them first.
/// Param: text: hex text that replace the buffer's bytes first; absent transforms the bytes held
int KOVADataBuffer::_hexDecode(lua_State* L) { return DualTransform(L, HEX_DECODE); }
/// Lua: KOVADataBuffer.hexEncode(text: string) -> result: string?
/// Encodes as lower-case hex: returns the result; nothing for an empty string.
/// Param: text: the bytes to be encoded as hex
/// Return: result: the lower-case hex text; nothing for an empty string

/// Lua: buffer:hexEncode([text: string]) -> nil
/// Encodes as lower-case hex in place: the buffer's bytes, or the text given, which replaces them first.
/// Param: text: bytes that replace the buffer's bytes first; absent transforms the bytes held
int KOVADataBuffer::_hexEncode(lua_State* L) { return DualTransform(L, HEX_ENCODE); }
/// Lua: KOVADataBuffer.deflate(data: string, [level: integer = 9, windowBits: integer = -15]) -> deflated: string?
/// Deflates the string (zlib level; negative window bits for raw data, the default);
/// nothing for an empty string or a failure.
/// Param: data: the bytes to deflate
/// Param: level: the zlib compression level, 0 (none) to 9 (best); absent means 9
/// Param: windowBits: zlib window bits, -8 to -15 for raw deflate data, 8 to 15 with a zlib header; absent means -15
/// Return: deflated: the deflated bytes; nothing for an empty string or a failure

/// Lua: buffer:deflate([level: integer = 9, windowBits: integer = -15]) -> ok: boolean
/// Deflates the buffer's bytes in place. It returns whether it worked, and a failure (a level
/// or window bits zlib refuses) keeps the bytes, so that a script can tell and loses nothing.
/// Param: level: the zlib compression level, 0 (none) to 9 (best); absent means 9
/// Param: windowBits: zlib window bits, -8 to -15 for raw deflate data, 8 to 15 with a zlib header; absent means -15
/// Return: ok: true when the bytes were deflated, false when they were kept
int KOVADataBuffer::_deflate(lua_State* L) { return DualTransform(L, DEFLATE); }
/// Lua: KOVADataBuffer.inflate(data: string, [windowBits: integer = -15]) -> inflated: string?
/// Inflates deflate data (raw by default); nothing for an empty string or data that does
/// not inflate, rather than the part before the fault, so a damaged text is never taken for
/// a whole one.
/// Param: data: the deflated bytes
/// Param: windowBits: zlib window bits, -8 to -15 for raw deflate data, 8 to 15 with a zlib header; absent means -15
/// Return: inflated: the inflated bytes; nothing for an empty string or data that does not inflate

/// Lua: buffer:inflate([windowBits: integer = -15]) -> ok: boolean
/// Inflates the buffer's bytes in place. Bytes that do not inflate (damaged, or not deflate
/// data) give false and stay as they were rather than leaving the buffer empty or cut short, so
/// they can still be read or reported.
/// Param: windowBits: zlib window bits, -8 to -15 for raw deflate data, 8 to 15 with a zlib header; absent means -15
/// Return: ok: true when the bytes were inflated, false when they were kept
int KOVADataBuffer::_inflate(lua_State* L) { return DualTransform(L, INFLATE); }

/// Lua: KOVADataBuffer.toCppHeader(data: string|KOVADataBuffer, name: string, [columns: integer = 12]) -> header: string?
/// C header text declaring the bytes as `unsigned char name []` with name_SIZE, columns
/// bytes a row; nothing without a name or with 0 columns.
/// Param: data: the bytes, as a string or a data buffer
/// Param: name: the C name of the array, also used for its _SIZE macro and include guard
/// Param: columns: the bytes written per row; absent means 12
/// Return: header: the C header text; nothing without a name, with 0 columns or when data is neither kind
int KOVADataBuffer::_toCppHeader(lua_State* L) {
	KOVALuaState state(L);
	const char* name = state.GetString(2, "");
	uint32_t columns = state.GetUInt(3, DEFAULT_COLUMNS);
	if (!*name || columns == 0) return 0;
	STLString text;
	if (lua_type(L, 1) == LUA_TSTRING) {
		size_t size = 0;
		const char* data = lua_tolstring(L, 1, &size);
		text = FormatCppHeader(data, size, name, columns);
	} else {
		KOVADataBuffer* buffer = state.GetLuaObject<KOVADataBuffer>(1, true);
		if (!buffer) return 0;
		Access access(*buffer, false, nullptr);
		text = FormatCppHeader(buffer->mBytes.Data(), buffer->mBytes.Size(), name, columns);
	}
	if (text.empty()) return 0;
	state.PushString(text);
	return 1;
}

/// Lua: buffer:clear() -> nil
/// Empties the buffer.
int KOVADataBuffer::_clear(lua_State* L) {
	KOVA_LUA_SETUP(KOVADataBuffer, "U")
	self->Clear();
	return 0;
}

/// Lua: buffer:getSize() -> size: integer
/// The number of bytes held.
/// Return: size: the number of bytes held
int KOVADataBuffer::_getSize(lua_State* L) {
	KOVA_LUA_SETUP(KOVADataBuffer, "U")
	state.PushSize(self->GetSize());
	return 1;
}

/// Lua: buffer:getString() -> bytes: string
/// The bytes as one string (zero bytes kept).
/// Return: bytes: the bytes held, as one string
int KOVADataBuffer::_getString(lua_State* L) {
	KOVA_LUA_SETUP(KOVADataBuffer, "U")
	self->PushString(state);
	return 1;
}

/// Lua: buffer:load(fileName: string, [mode: integer = NO_INFLATE, windowBits: integer = -15]) -> ok: boolean
/// Replaces the bytes with the file's, inflated as the mode asks; false when the file cannot
/// be read (the bytes unchanged). A file that does not inflate gives false too, the bytes then
/// the file's as read, so that a damaged compressed file is not taken for a good one.
/// Param: fileName: the path of the file to read
/// Param: mode: NO_INFLATE, FORCE_INFLATE or INFLATE_ON_EXT; absent means NO_INFLATE
/// Param: windowBits: zlib window bits, -8 to -15 for raw deflate data, 8 to 15 with a zlib header; absent means -15
/// Return: ok: true when the file was read (and inflated where asked), false otherwise
int KOVADataBuffer::_load(lua_State* L) {
	KOVA_LUA_SETUP(KOVADataBuffer, "US")
	const char* fileName = state.GetString(2, "");
	uint32_t mode = state.GetUInt(3, NO_INFLATE);
	int windowBits = state.GetInt(4, DEFAULT_WBITS);
	bool ok = self->LoadFile(fileName);
	if (ok && InflatesOnLoad(mode, fileName)) ok = self->InflateBytes(windowBits);
	state.PushBool(ok);
	return 1;
}

/// Lua: buffer:save(fileName: string) -> ok: boolean
/// Writes the bytes to the file (created or replaced); false when it cannot be written.
/// Param: fileName: the path of the file to write, created or replaced
/// Return: ok: true when the file was written, false otherwise
int KOVADataBuffer::_save(lua_State* L) {
	KOVA_LUA_SETUP(KOVADataBuffer, "US")
	state.PushBool(self->SaveFile(state.GetString(2, "")));
	return 1;
}

/// Lua: buffer:setString(bytes: string) -> nil
/// Replaces the bytes with the string's.
/// Param: bytes: the new bytes, as a string
int KOVADataBuffer::_setString(lua_State* L) {
	KOVA_LUA_SETUP(KOVADataBuffer, "US")
	size_t size = 0;
	const char* data = state.GetLString(2, &size, "");
	self->SetBytes(data, size);
	return 0;
}

int KOVADataBuffer::StartTask(lua_State* L, int32_t action) {
	KOVA_LUA_SETUP(KOVADataBuffer, "USU")
	KOVATaskQueue* queue = state.GetLuaObject<KOVATaskQueue>(3, true);
	if (!queue) return 0;
	KOVATaskSubscriber* subscriber = GetDefaultSubscriber();
	if (!subscriber) {
		LogPrintf("KOVADataBuffer: no simulation to deliver the task; nothing started\n");
		return 0;
	}
	const char* fileName = state.GetString(2, "");
	// The worker must not resolve a relative name against a working directory that the main
	// thread may change meanwhile: fix the path here.
	STLString path = *fileName ? USFileUtil::GetAbsoluteFilePath(fileName) : STLString();

	KOVADataIOTask* task = new KOVADataIOTask();
	// The result; binding it first lets it hold the buffer and callback. While the state
	// closes nothing starts: nil.
	if (!KOVALuaObject::PushNewObject(state, task)) return 1;
	task->SetRequest(path.c_str(), self, action);
	task->SetCallback(state, 4);
	if (action == KOVADataIOTask::ACTION_LOAD) {
		uint32_t mode = state.GetUInt(5, NO_INFLATE);
		bool onWorker = state.GetBool(6, false);
		int windowBits = state.GetInt(7, DEFAULT_WBITS);
		if (InflatesOnLoad(mode, fileName)) task->SetInflate(true, onWorker, windowBits);
	}
	task->StartOn(*queue, *subscriber);
	// The queue now holds a reference: keep the userdata (and with it the callback) alive
	// until delivery even when the script drops the task.
	task->MakeUserdataRefStrong();
	return 1;
}

/// Lua: buffer:loadAsync(fileName: string, queue: KOVATaskThread, callback: fun(buffer: KOVADataBuffer, succeeded: boolean), [mode: integer = NO_INFLATE, inflateOnWorker: boolean = false, windowBits: integer = -15]) -> task: KOVADataIOTask?
/// Loads the file on the task thread and calls callback(buffer, succeeded) on the main
/// thread in a later step; the inflate runs on the worker when inflateOnWorker is true.
/// succeeded is false when the file cannot be read (the buffer keeps its bytes) or does not
/// inflate (the buffer holds the file's bytes), as load's result; a callback that takes only
/// the buffer works the same. Nothing starts without a queue, or without a running simulation
/// (that one is logged).
/// Param: fileName: the path of the file to read
/// Param: queue: the task thread the file is read on
/// Param: callback: called on the main thread with the buffer and whether the load succeeded
/// Param: mode: NO_INFLATE, FORCE_INFLATE or INFLATE_ON_EXT; absent means NO_INFLATE
/// Param: inflateOnWorker: true to inflate on the task thread; false or absent inflates on the main thread
/// Param: windowBits: zlib window bits, -8 to -15 for raw deflate data, 8 to 15 with a zlib header; absent means -15
/// Return: task: the started task; nothing when no queue is given or no simulation runs
int KOVADataBuffer::_loadAsync(lua_State* L) {
	return StartTask(L, KOVADataIOTask::ACTION_LOAD);
}

/// Lua: buffer:saveAsync(fileName: string, queue: KOVATaskThread, callback: fun(buffer: KOVADataBuffer, succeeded: boolean)) -> task: KOVADataIOTask?
/// Saves the bytes on the task thread and calls callback(buffer, succeeded) on the main
/// thread in a later step; succeeded is false when the file cannot be written, as save's
/// result (a callback that takes only the buffer works the same).
/// Param: fileName: the path of the file to write, created or replaced
/// Param: queue: the task thread the file is written on
/// Param: callback: called on the main thread with the buffer and whether the save succeeded
/// Return: task: the started task; nothing when no queue is given or no simulation runs
int KOVADataBuffer::_saveAsync(lua_State* L) {
	return StartTask(L, KOVADataIOTask::ACTION_SAVE);
}
