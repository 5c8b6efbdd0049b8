// KOVAStream.cpp: the stream base's typed reads and writes, formats, seeking and copies, and
// the bookkeeping that closes attached filters before the stream they use goes away.
#include <core/streams/KOVAStream.h>
#include <core/lua/KOVABinding.h>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

/// A number argument as an unsigned 32-bit value where negative numbers count as 0 (and
/// NaN too); larger values stop at the top.
uint32_t ClampedUnsignedArg(KOVALuaState& state, int idx, uint32_t value) {
	if (!state.HasType(idx, LUA_TNUMBER)) return value;
	double number = state.GetDouble(idx, 0.0);
	if (!(number > 0.0)) return 0;
	if (number >= 4294967295.0) return 0xFFFFFFFFu;
	return (uint32_t)number;
}

} // namespace

KOVAStream::KOVAStream() {
	RTTI_BEGIN(KOVAStream)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAStream::~KOVAStream() {
	CloseDependents();
}

void KOVAStream::Close() {
	CloseDependents();
	mStream = nullptr;
}

void KOVAStream::AddDependent(KOVAStream* dependent) {
	if (dependent && std::find(mDependents.begin(), mDependents.end(), dependent) == mDependents.end()) {
		mDependents.push_back(dependent);
	}
}

void KOVAStream::RemoveDependent(KOVAStream* dependent) {
	auto it = std::find(mDependents.begin(), mDependents.end(), dependent);
	if (it != mDependents.end()) mDependents.erase(it);
}

void KOVAStream::CloseDependents() {
	// Newest first: a writer attached later may feed one attached earlier.
	while (!mDependents.empty()) {
		KOVAStream* dependent = mDependents.back();
		mDependents.pop_back();
		dependent->Close();
	}
}

//----------------------------------------------------------------//
// Values and formats

uint32_t KOVAStream::KindWidth(ValueKind kind) {
	switch (kind) {
		case VALUE_S8:
		case VALUE_U8: return 1;
		case VALUE_S16:
		case VALUE_U16: return 2;
		case VALUE_S32:
		case VALUE_U32:
		case VALUE_FLOAT: return 4;
		case VALUE_DOUBLE: return 8;
	}
	return 1;
}

uint32_t KOVAStream::ReadValue(USStreamBase& stream, ValueKind kind, KOVALuaState& state) {
	uint32_t width = KindWidth(kind);
	uint8_t bytes[8];
	uint32_t n = stream.ReadBytes(bytes, width);
	if (n > width) n = width;
	if (n < width) {
		state.PushNil();
		return n;
	}
	uint64_t bits = 0;
	for (uint32_t i = 0; i < width; ++i) bits |= (uint64_t)bytes[i] << (8 * i);
	switch (kind) {
		case VALUE_S8: state.PushInt((int8_t)bits); break;
		case VALUE_S16: state.PushInt((int16_t)bits); break;
		case VALUE_S32: state.PushInt((int32_t)bits); break;
		case VALUE_U8: state.PushInt((int32_t)(uint8_t)bits); break;
		case VALUE_U16: state.PushUInt16((uint16_t)bits); break;
		case VALUE_U32: state.PushUInt((uint32_t)bits); break;
		case VALUE_FLOAT: {
			uint32_t word = (uint32_t)bits;
			float value;
			memcpy(&value, &word, sizeof(value));
			state.PushDouble(value);
			break;
		}
		case VALUE_DOUBLE: {
			double value;
			memcpy(&value, &bits, sizeof(value));
			state.PushDouble(value);
			break;
		}
	}
	return n;
}

uint32_t KOVAStream::WriteValue(USStreamBase& stream, ValueKind kind, KOVALuaState& state, int idx) {
	uint64_t bits = 0;
	switch (kind) {
		case VALUE_S8: bits = (uint8_t)state.GetInt8(idx, 0); break;
		case VALUE_S16: bits = (uint16_t)state.GetInt16(idx, 0); break;
		case VALUE_S32: bits = (uint32_t)state.GetInt(idx, 0); break;
		case VALUE_U8: bits = state.GetUInt8(idx, 0); break;
		case VALUE_U16: bits = state.GetUInt16(idx, 0); break;
		case VALUE_U32: bits = state.GetUInt(idx, 0); break;
		case VALUE_FLOAT: {
			float value = state.GetFloat(idx, 0.0f);
			uint32_t word;
			memcpy(&word, &value, sizeof(word));
			bits = word;
			break;
		}
		case VALUE_DOUBLE: {
			double value = state.GetDouble(idx, 0.0);
			memcpy(&bits, &value, sizeof(bits));
			break;
		}
	}
	uint32_t width = KindWidth(kind);
	uint8_t bytes[8];
	for (uint32_t i = 0; i < width; ++i) bytes[i] = (uint8_t)(bits >> (8 * i));
	uint32_t n = stream.WriteBytes(bytes, width);
	return n > width ? width : n;
}

std::vector<KOVAStream::ValueKind> KOVAStream::ParseFormat(const char* format) {
	std::vector<ValueKind> kinds;
	const char* p = format ? format : "";
	while (*p && kinds.size() < MAX_VALUES) {
		bool isSigned = true;
		bool ended = false;
		ValueKind kind = VALUE_S8;
		while (*p && !ended) {
			char c = *p++;
			switch (c) {
				case 's': isSigned = true; break;
				case 'u': isSigned = false; break;
				case '8': kind = isSigned ? VALUE_S8 : VALUE_U8; ended = true; break;
				case '1':
					kind = isSigned ? VALUE_S16 : VALUE_U16;
					ended = true;
					if (*p) ++p;  // the '6' of "16" (never the terminator)
					break;
				case '3':
					kind = isSigned ? VALUE_S32 : VALUE_U32;
					ended = true;
					if (*p) ++p;  // the '2' of "32"
					break;
				case 'd': kind = VALUE_DOUBLE; ended = true; break;
				case 'f': kind = VALUE_FLOAT; ended = true; break;
				default: break;  // spaces, commas and anything else
			}
		}
		if (!ended) break;
		kinds.push_back(kind);
		while (*p == ',') ++p;
	}
	return kinds;
}

//----------------------------------------------------------------//

/// Lua type: KOVAStream
/// Area: Core
/// The base of the stream classes: reading and writing bytes and little-endian numbers at a
/// cursor. Stream calls never raise errors: they return the bytes handled (0 on a closed
/// stream) or nothing.
/// Constants: SEEK_SET, SEEK_CUR, SEEK_END: the origins of seek (the start, the cursor, the end)
/// Made by: KOVAMemStream.new(), KOVAFileStream.new() and the other stream classes
void KOVAStream::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "SEEK_SET", (uint32_t)USStreamBase::SEEK_FROM_SET);
	state.SetField(-1, "SEEK_CUR", (uint32_t)USStreamBase::SEEK_FROM_CUR);
	state.SetField(-1, "SEEK_END", (uint32_t)USStreamBase::SEEK_FROM_END);
}

void KOVAStream::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"flush", _flush},
		{"getCursor", _getCursor},
		{"getLength", _getLength},
		{"read", _read},
		{"read8", _read8},
		{"read16", _read16},
		{"read32", _read32},
		{"readDouble", _readDouble},
		{"readFloat", _readFloat},
		{"readFormat", _readFormat},
		{"readU8", _readU8},
		{"readU16", _readU16},
		{"readU32", _readU32},
		{"seek", _seek},
		{"write", _write},
		{"write8", _write8},
		{"write16", _write16},
		{"write32", _write32},
		{"writeDouble", _writeDouble},
		{"writeFloat", _writeFloat},
		{"writeFormat", _writeFormat},
		{"writeStream", _writeStream},
		{"writeU8", _writeU8},
		{"writeU16", _writeU16},
		{"writeU32", _writeU32},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

//----------------------------------------------------------------//
// --- Lua binding ---

int KOVAStream::PushTypedReads(lua_State* L, ValueKind kind) {
	KOVA_LUA_SETUP(KOVAStream, "U")
	// The count is capped, and the stack made room for, before anything is pushed.
	uint32_t count = ClampedUnsignedArg(state, 2, 1);
	if (count > MAX_VALUES) count = MAX_VALUES;
	if (!lua_checkstack(L, (int)count + 1)) return 0;
	uint32_t total = 0;
	bool shortRead = self->mStream == nullptr;
	for (uint32_t i = 0; i < count; ++i) {
		if (shortRead) {
			state.PushNil();
			continue;
		}
		uint32_t n = ReadValue(*self->mStream, kind, state);
		total += n;
		shortRead = n < KindWidth(kind);
	}
	state.PushSize(total);
	return (int)count + 1;
}

int KOVAStream::WriteTypedValues(lua_State* L, ValueKind kind) {
	KOVA_LUA_SETUP(KOVAStream, "U")
	uint32_t total = 0;
	if (self->mStream) {
		int top = state.Top();
		for (int idx = 2; idx <= top; ++idx) {
			uint32_t n = WriteValue(*self->mStream, kind, state, idx);
			total += n;
			if (n < KindWidth(kind)) break;
		}
	}
	state.PushSize(total);
	return 1;
}

/// Lua type: KOVAStream

/// Lua: stream:flush() -> nil
/// Writes out what the stream buffers (a file stream's pending bytes, a filter's last block).
int KOVAStream::_flush(lua_State* L) {
	KOVA_LUA_SETUP(KOVAStream, "U")
	if (self->mStream) self->mStream->Flush();
	return 0;
}

/// Lua: stream:getCursor() -> cursor: integer?
/// The cursor's position in bytes from the start; nothing when the stream is closed.
/// Return: cursor: the cursor, in bytes from the start; nothing when the stream is closed
int KOVAStream::_getCursor(lua_State* L) {
	KOVA_LUA_SETUP(KOVAStream, "U")
	if (!self->mStream) return 0;
	state.PushSize(self->mStream->GetCursor());
	return 1;
}

/// Lua: stream:getLength() -> length: integer?
/// The stream's length in bytes (4294967295 when unknown); nothing when the stream is closed.
/// Return: length: the length in bytes, 4294967295 when unknown; nothing when the stream is closed
int KOVAStream::_getLength(lua_State* L) {
	KOVA_LUA_SETUP(KOVAStream, "U")
	if (!self->mStream) return 0;
	state.PushSize(self->mStream->GetLength());
	return 1;
}

/// Lua: stream:read([size: integer]) -> bytes: string?, count: integer
/// Reads up to size bytes (the stream's length by default) from the cursor; returns them
/// (nil when none) and how many were read.
/// Param: size: the most bytes to read; absent means the stream's length
/// Return: bytes: the bytes read; nil when none were
/// Return: count: the number of bytes read
int KOVAStream::_read(lua_State* L) {
	KOVA_LUA_SETUP(KOVAStream, "U")
	USStreamBase* stream = self->mStream;
	uint32_t size = stream ? state.GetUInt(2, stream->GetLength()) : 0;
	if (!stream || size == 0) {
		state.PushNil();
		state.PushSize(0);
		return 2;
	}
	// Block by block, so a large size costs only what the stream actually yields.
	STLString data;
	uint32_t got = 0;
	while (got < size) {
		uint32_t want = std::min(READ_BLOCK_SIZE, size - got);
		data.resize((size_t)got + want);
		uint32_t n = stream->ReadBytes(&data[got], want);
		if (n > want) n = want;
		got += n;
		if (n < want) break;
	}
	data.resize(got);
	if (got > 0) state.PushString(data);
	else state.PushNil();
	state.PushSize(got);
	return 2;
}

/// Lua: stream:read8([count: integer = 1]) -> ...: integer?, bytes: integer
/// Reads count little-endian signed 8-bit integers; returns each value (nil from the first that is short) and
/// then the count of bytes read.
/// Param: count: the number of values to read, up to 4,096; absent means 1
/// Return: ...: each signed 8-bit integer read; nil from the first value the stream is too short for
/// Return: bytes: the count of bytes read, less than asked when the stream ran short
int KOVAStream::_read8(lua_State* L) { return PushTypedReads(L, VALUE_S8); }
/// Lua: stream:read16([count: integer = 1]) -> ...: integer?, bytes: integer
/// Reads count little-endian signed 16-bit integers; returns each value (nil from the first that is short) and
/// then the count of bytes read.
/// Param: count: the number of values to read, up to 4,096; absent means 1
/// Return: ...: each signed 16-bit integer read; nil from the first value the stream is too short for
/// Return: bytes: the count of bytes read, less than asked when the stream ran short
int KOVAStream::_read16(lua_State* L) { return PushTypedReads(L, VALUE_S16); }
/// Lua: stream:read32([count: integer = 1]) -> ...: integer?, bytes: integer
/// Reads count little-endian signed 32-bit integers; returns each value (nil from the first that is short) and
/// then the count of bytes read.
/// Param: count: the number of values to read, up to 4,096; absent means 1
/// Return: ...: each signed 32-bit integer read; nil from the first value the stream is too short for
/// Return: bytes: the count of bytes read, less than asked when the stream ran short
int KOVAStream::_read32(lua_State* L) { return PushTypedReads(L, VALUE_S32); }
/// Lua: stream:readDouble([count: integer = 1]) -> ...: number?, bytes: integer
/// Reads count little-endian 64-bit floats; returns each value (nil from the first that is short) and
/// then the count of bytes read.
/// Param: count: the number of values to read, up to 4,096; absent means 1
/// Return: ...: each 64-bit float read; nil from the first value the stream is too short for
/// Return: bytes: the count of bytes read, less than asked when the stream ran short
int KOVAStream::_readDouble(lua_State* L) { return PushTypedReads(L, VALUE_DOUBLE); }
/// Lua: stream:readFloat([count: integer = 1]) -> ...: number?, bytes: integer
/// Reads count little-endian 32-bit floats; returns each value (nil from the first that is short) and
/// then the count of bytes read.
/// Param: count: the number of values to read, up to 4,096; absent means 1
/// Return: ...: each 32-bit float read; nil from the first value the stream is too short for
/// Return: bytes: the count of bytes read, less than asked when the stream ran short
int KOVAStream::_readFloat(lua_State* L) { return PushTypedReads(L, VALUE_FLOAT); }
/// Lua: stream:readU8([count: integer = 1]) -> ...: integer?, bytes: integer
/// Reads count little-endian unsigned 8-bit integers; returns each value (nil from the first that is short) and
/// then the count of bytes read.
/// Param: count: the number of values to read, up to 4,096; absent means 1
/// Return: ...: each unsigned 8-bit integer read; nil from the first value the stream is too short for
/// Return: bytes: the count of bytes read, less than asked when the stream ran short
int KOVAStream::_readU8(lua_State* L) { return PushTypedReads(L, VALUE_U8); }
/// Lua: stream:readU16([count: integer = 1]) -> ...: integer?, bytes: integer
/// Reads count little-endian unsigned 16-bit integers; returns each value (nil from the first that is short) and
/// then the count of bytes read.
/// Param: count: the number of values to read, up to 4,096; absent means 1
/// Return: ...: each unsigned 16-bit integer read; nil from the first value the stream is too short for
/// Return: bytes: the count of bytes read, less than asked when the stream ran short
int KOVAStream::_readU16(lua_State* L) { return PushTypedReads(L, VALUE_U16); }
/// Lua: stream:readU32([count: integer = 1]) -> ...: integer?, bytes: integer
/// Reads count little-endian unsigned 32-bit integers; returns each value (nil from the first that is short) and
/// then the count of bytes read.
/// Param: count: the number of values to read, up to 4,096; absent means 1
/// Return: ...: each unsigned 32-bit integer read; nil from the first value the stream is too short for
/// Return: bytes: the count of bytes read, less than asked when the stream ran short
int KOVAStream::_readU32(lua_State* L) { return PushTypedReads(L, VALUE_U32); }

/// Lua: stream:readFormat(format: string) -> ...: number?, bytes: integer
/// Reads one value per token of the format ("s8", "u16", "s32", "u32", "f", "d"..., separated
/// by commas or spaces): each value (nil when short), then the total count of bytes read.
/// Param: format: the value kinds in order, "s8", "u8", "s16", "u16", "s32", "u32", "f" or "d", separated by commas or spaces
/// Return: ...: one value per kind, in order; nil from the first the stream is too short for
/// Return: bytes: the total count of bytes read, less than asked when the stream ran short
int KOVAStream::_readFormat(lua_State* L) {
	KOVA_LUA_SETUP(KOVAStream, "US")
	std::vector<ValueKind> kinds = ParseFormat(state.GetString(2, ""));
	if (!lua_checkstack(L, (int)kinds.size() + 1)) return 0;
	uint32_t total = 0;
	for (ValueKind kind : kinds) {
		if (self->mStream) total += ReadValue(*self->mStream, kind, state);
		else state.PushNil();
	}
	state.PushSize(total);
	return (int)kinds.size() + 1;
}

/// Lua: stream:seek([offset: integer = 0, origin: integer = SEEK_SET]) -> nil
/// Moves the cursor offset bytes from the origin (SEEK_SET, SEEK_CUR or SEEK_END). The offset
/// is an unsigned 32-bit count (a negative number counts as 0) and the sum wraps modulo 2^32,
/// so seek(2^32 - n, SEEK_CUR) moves back n bytes; a target past the stream's known length,
/// or a stream that cannot seek, leaves the cursor where it was.
/// Param: offset: the distance in bytes from the origin, 0 to 2^32 - 1, added modulo 2^32 (negative counts as 0); absent means 0
/// Param: origin: SEEK_SET, SEEK_CUR or SEEK_END; absent means SEEK_SET
int KOVAStream::_seek(lua_State* L) {
	KOVA_LUA_SETUP(KOVAStream, "U")
	if (!self->mStream) return 0;
	uint32_t offset = ClampedUnsignedArg(state, 2, 0);
	uint32_t origin = ClampedUnsignedArg(state, 3, USStreamBase::SEEK_FROM_SET);
	self->mStream->Seek((long)offset, (int)std::min(origin, (uint32_t)0x7FFFFFFF));
	return 0;
}

/// Lua: stream:write(bytes: string, [size: integer]) -> count: integer?
/// Writes the string's first size bytes (all by default) at the cursor; returns how many
/// were written, nothing when the stream is closed.
/// Param: bytes: the bytes to write, as a string
/// Param: size: the number of the string's first bytes to write; absent means all
/// Return: count: the number of bytes written; nothing when the stream is closed
int KOVAStream::_write(lua_State* L) {
	KOVA_LUA_SETUP(KOVAStream, "US")
	if (!self->mStream) return 0;
	size_t length = 0;
	const char* bytes = nullptr;
	int type = lua_type(L, 2);
	if (type == LUA_TSTRING || type == LUA_TNUMBER) bytes = lua_tolstring(L, 2, &length);
	size_t size = std::min(length, state.GetSize(3, length));
	if (size > 0xFFFFFFFFu) size = 0xFFFFFFFFu;
	uint32_t written = size > 0 ? self->mStream->WriteBytes(bytes, (uint32_t)size) : 0;
	state.PushSize(written);
	return 1;
}

/// Lua: stream:write8(...: number) -> count: integer
/// Writes each value as a little-endian signed 8-bit integer; returns the count of bytes written (it stops at
/// the first short write).
/// Param: ...: the values, each written as a little-endian signed 8-bit integer
/// Return: count: the number of bytes written, up to the first short write
int KOVAStream::_write8(lua_State* L) { return WriteTypedValues(L, VALUE_S8); }
/// Lua: stream:write16(...: number) -> count: integer
/// Writes each value as a little-endian signed 16-bit integer; returns the count of bytes written (it stops at
/// the first short write).
/// Param: ...: the values, each written as a little-endian signed 16-bit integer
/// Return: count: the number of bytes written, up to the first short write
int KOVAStream::_write16(lua_State* L) { return WriteTypedValues(L, VALUE_S16); }
/// Lua: stream:write32(...: number) -> count: integer
/// Writes each value as a little-endian signed 32-bit integer; returns the count of bytes written (it stops at
/// the first short write).
/// Param: ...: the values, each written as a little-endian signed 32-bit integer
/// Return: count: the number of bytes written, up to the first short write
int KOVAStream::_write32(lua_State* L) { return WriteTypedValues(L, VALUE_S32); }
/// Lua: stream:writeDouble(...: number) -> count: integer
/// Writes each value as a little-endian 64-bit float; returns the count of bytes written (it stops at
/// the first short write).
/// Param: ...: the values, each written as a little-endian 64-bit float
/// Return: count: the number of bytes written, up to the first short write
int KOVAStream::_writeDouble(lua_State* L) { return WriteTypedValues(L, VALUE_DOUBLE); }
/// Lua: stream:writeFloat(...: number) -> count: integer
/// Writes each value as a little-endian 32-bit float; returns the count of bytes written (it stops at
/// the first short write).
/// Param: ...: the values, each written as a little-endian 32-bit float
/// Return: count: the number of bytes written, up to the first short write
int KOVAStream::_writeFloat(lua_State* L) { return WriteTypedValues(L, VALUE_FLOAT); }
/// Lua: stream:writeU8(...: number) -> count: integer
/// Writes each value as a little-endian unsigned 8-bit integer; returns the count of bytes written (it stops at
/// the first short write).
/// Param: ...: the values, each written as a little-endian unsigned 8-bit integer
/// Return: count: the number of bytes written, up to the first short write
int KOVAStream::_writeU8(lua_State* L) { return WriteTypedValues(L, VALUE_U8); }
/// Lua: stream:writeU16(...: number) -> count: integer
/// Writes each value as a little-endian unsigned 16-bit integer; returns the count of bytes written (it stops at
/// the first short write).
/// Param: ...: the values, each written as a little-endian unsigned 16-bit integer
/// Return: count: the number of bytes written, up to the first short write
int KOVAStream::_writeU16(lua_State* L) { return WriteTypedValues(L, VALUE_U16); }
/// Lua: stream:writeU32(...: number) -> count: integer
/// Writes each value as a little-endian unsigned 32-bit integer; returns the count of bytes written (it stops at
/// the first short write).
/// Param: ...: the values, each written as a little-endian unsigned 32-bit integer
/// Return: count: the number of bytes written, up to the first short write
int KOVAStream::_writeU32(lua_State* L) { return WriteTypedValues(L, VALUE_U32); }

/// Lua: stream:writeFormat(format: string, ...: number) -> count: integer
/// Writes one value per token of the format (as readFormat reads them); returns the total
/// count of bytes written.
/// Param: format: the value kinds in order, as readFormat takes them
/// Param: ...: the values, one for each kind of the format
/// Return: count: the total number of bytes written, up to the first short write
int KOVAStream::_writeFormat(lua_State* L) {
	KOVA_LUA_SETUP(KOVAStream, "US")
	std::vector<ValueKind> kinds = ParseFormat(state.GetString(2, ""));
	uint32_t total = 0;
	if (self->mStream) {
		int idx = 3;
		for (ValueKind kind : kinds) {
			uint32_t n = WriteValue(*self->mStream, kind, state, idx++);
			total += n;
			if (n < KindWidth(kind)) break;
		}
	}
	state.PushSize(total);
	return 1;
}

/// Lua: stream:writeStream(source: KOVAStream, [size: integer]) -> count: integer
/// Copies size bytes (everything the source yields, without a size) from the source's
/// cursor to this stream; returns the count copied.
/// Param: source: the stream copied from, at its cursor
/// Param: size: the number of bytes to copy; absent copies all the source yields
/// Return: count: the number of bytes copied; nothing when source is not a stream
int KOVAStream::_writeStream(lua_State* L) {
	KOVA_LUA_SETUP(KOVAStream, "UU")
	KOVAStream* source = state.GetLuaObject<KOVAStream>(2, true);
	if (!source) return 0;
	uint32_t copied = 0;
	if (self->mStream && source->mStream) {
		if (state.HasType(3, LUA_TNUMBER)) {
			copied = self->mStream->WriteFrom(*source->mStream, state.GetUInt(3, 0));
		} else {
			copied = self->mStream->WriteAllFrom(*source->mStream);
		}
	}
	state.PushSize(copied);
	return 1;
}
