// KOVAHashWriter.cpp: the hash writer stream and its Lua binding.
#include <core/streams/KOVAHashWriter.h>
#include <core/lua/KOVABinding.h>
#include <core/streams/USDigestWriterAdler32.h>
#include <core/streams/USDigestWriterCRC32.h>
#include <core/streams/USDigestWriterEVP.h>
#include <core/streams/USDigestWriterWhirlpool.h>

namespace {

USDigestWriter* MakeDigestWriter(KOVAHashWriter::Algorithm algorithm) {
	switch (algorithm) {
		case KOVAHashWriter::ADLER32: return new USDigestWriterAdler32();
		case KOVAHashWriter::CRC32:
		case KOVAHashWriter::CRC32B: {
			USDigestWriterCRC32* writer = new USDigestWriterCRC32();
			writer->SetMode(algorithm == KOVAHashWriter::CRC32 ? USDigestWriterCRC32::TABLE : USDigestWriterCRC32::ZLIB);
			return writer;
		}
		case KOVAHashWriter::MD5: return new USDigestWriterMD5();
		case KOVAHashWriter::SHA1: return new USDigestWriterSHA1();
		case KOVAHashWriter::SHA224: return new USDigestWriterSHA224();
		case KOVAHashWriter::SHA256: return new USDigestWriterSHA256();
		case KOVAHashWriter::SHA384: return new USDigestWriterSHA384();
		case KOVAHashWriter::SHA512: return new USDigestWriterSHA512();
		case KOVAHashWriter::WHIRLPOOL: return new USDigestWriterWhirlpool();
	}
	return nullptr;
}

} // namespace

KOVAHashWriter::KOVAHashWriter() {
	RTTI_BEGIN(KOVAHashWriter)
		RTTI_EXTEND(KOVAStream)
	RTTI_END
}

KOVAHashWriter::~KOVAHashWriter() {
	KOVAHashWriter::Close();
	delete mWriter;
	mWriter = nullptr;
}

void KOVAHashWriter::DetachTarget() {
	if (KOVAStream* target = mTarget) {
		mTarget = nullptr;
		target->RemoveDependent(this);
		ReleaseHeldObject(target);
	}
}

void KOVAHashWriter::Close() {
	CloseDependents();
	mStream = nullptr;
	if (mWriter) mWriter->Close();
	DetachTarget();
}

void KOVAHashWriter::Open(Algorithm algorithm, KOVAStream* target) {
	CloseDependents();
	mStream = nullptr;
	delete mWriter;  // finishes the previous digest; it writes nothing more to its target
	mWriter = nullptr;
	DetachTarget();

	mWriter = MakeDigestWriter(algorithm);
	USStreamBase* inner = target && target != this ? target->GetUSStream() : nullptr;
	if (inner) {
		RetainHeldObject(target);
		mTarget = target;
		target->AddDependent(this);
	}
	mWriter->Open(inner);
	mStream = mWriter;
}

void KOVAHashWriter::FillClassTable(KOVALuaState& state) {
	KOVAStream::FillClassTable(state);
}

/// Lua class: KOVAHashWriter : KOVAStream
/// Area: Core
/// A writing stream that hashes what is written (MD5, SHA-1/224/256/384/512, Whirlpool,
/// Adler-32, CRC-32, optionally as HMAC) and passes it on to a target stream if it has one.
/// Its getters give the digest of what was written so far at any time without ending the
/// writer (a digest read before close is the real one, never zeros or the last result), and
/// getHashHex closes nothing either: close ends the writer.
/// Made by: KOVAHashWriter.new(), then writer:openSHA256() (or another open)
/// Example:
///     local writer = KOVAHashWriter.new()
///     writer:openSHA256()
///     writer:write("abc")
///     print(writer:getHashHex())
void KOVAHashWriter::FillMethodTable(KOVALuaState& state) {
	KOVAStream::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"close", _close},
		{"getChecksum", _getChecksum},
		{"getHash", _getHash},
		{"getHashBase64", _getHashBase64},
		{"getHashHex", _getHashHex},
		{"openAdler32", _openAdler32},
		{"openCRC32", _openCRC32},
		{"openCRC32b", _openCRC32b},
		{"openMD5", _openMD5},
		{"openSHA1", _openSHA1},
		{"openSHA224", _openSHA224},
		{"openSHA256", _openSHA256},
		{"openSHA384", _openSHA384},
		{"openSHA512", _openSHA512},
		{"openWhirlpool", _openWhirlpool},
		{"setHMACKey", _setHMACKey},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

//----------------------------------------------------------------//
// --- Lua binding ---

int KOVAHashWriter::OpenAlgorithm(lua_State* L, Algorithm algorithm) {
	KOVA_LUA_SETUP(KOVAHashWriter, "U")
	KOVAStream* target = state.IsNil(2) ? nullptr : state.GetLuaObject<KOVAStream>(2, true);
	self->Open(algorithm, target);
	state.PushBool(true);
	return 1;
}

/// Lua: writer:openAdler32([target: KOVAStream]) -> ok: boolean
/// Starts a new Adler-32 checksum of what is written, passed on to target when given; returns true.
/// Param: target: the stream the written bytes are passed on to; nil or absent keeps only the checksum
/// Return: ok: always true, as opening cannot fail
int KOVAHashWriter::_openAdler32(lua_State* L) { return OpenAlgorithm(L, ADLER32); }
/// Lua: writer:openCRC32([target: KOVAStream]) -> ok: boolean
/// Starts a new CRC-32 checksum of what is written, passed on to target when given; returns true.
/// Param: target: the stream the written bytes are passed on to; nil or absent keeps only the checksum
/// Return: ok: always true, as opening cannot fail
int KOVAHashWriter::_openCRC32(lua_State* L) { return OpenAlgorithm(L, CRC32); }
/// Lua: writer:openCRC32b([target: KOVAStream]) -> ok: boolean
/// Starts a new CRC-32 checksum (the same as openCRC32) of what is written, passed on to target when given; returns true.
/// Param: target: the stream the written bytes are passed on to; nil or absent keeps only the checksum
/// Return: ok: always true, as opening cannot fail
int KOVAHashWriter::_openCRC32b(lua_State* L) { return OpenAlgorithm(L, CRC32B); }
/// Lua: writer:openMD5([target: KOVAStream]) -> ok: boolean
/// Starts a new MD5 digest of what is written, passed on to target when given; returns true.
/// Param: target: the stream the written bytes are passed on to; nil or absent keeps only the digest
/// Return: ok: always true, as opening cannot fail
int KOVAHashWriter::_openMD5(lua_State* L) { return OpenAlgorithm(L, MD5); }
/// Lua: writer:openSHA1([target: KOVAStream]) -> ok: boolean
/// Starts a new SHA-1 digest of what is written, passed on to target when given; returns true.
/// Param: target: the stream the written bytes are passed on to; nil or absent keeps only the digest
/// Return: ok: always true, as opening cannot fail
int KOVAHashWriter::_openSHA1(lua_State* L) { return OpenAlgorithm(L, SHA1); }
/// Lua: writer:openSHA224([target: KOVAStream]) -> ok: boolean
/// Starts a new SHA-224 digest of what is written, passed on to target when given; returns true.
/// Param: target: the stream the written bytes are passed on to; nil or absent keeps only the digest
/// Return: ok: always true, as opening cannot fail
int KOVAHashWriter::_openSHA224(lua_State* L) { return OpenAlgorithm(L, SHA224); }
/// Lua: writer:openSHA256([target: KOVAStream]) -> ok: boolean
/// Starts a new SHA-256 digest of what is written, passed on to target when given; returns true.
/// Param: target: the stream the written bytes are passed on to; nil or absent keeps only the digest
/// Return: ok: always true, as opening cannot fail
int KOVAHashWriter::_openSHA256(lua_State* L) { return OpenAlgorithm(L, SHA256); }
/// Lua: writer:openSHA384([target: KOVAStream]) -> ok: boolean
/// Starts a new SHA-384 digest of what is written, passed on to target when given; returns true.
/// Param: target: the stream the written bytes are passed on to; nil or absent keeps only the digest
/// Return: ok: always true, as opening cannot fail
int KOVAHashWriter::_openSHA384(lua_State* L) { return OpenAlgorithm(L, SHA384); }
/// Lua: writer:openSHA512([target: KOVAStream]) -> ok: boolean
/// Starts a new SHA-512 digest of what is written, passed on to target when given; returns true.
/// Param: target: the stream the written bytes are passed on to; nil or absent keeps only the digest
/// Return: ok: always true, as opening cannot fail
int KOVAHashWriter::_openSHA512(lua_State* L) { return OpenAlgorithm(L, SHA512); }
/// Lua: writer:openWhirlpool([target: KOVAStream]) -> ok: boolean
/// Starts a new Whirlpool digest of what is written, passed on to target when given; returns true.
/// Param: target: the stream the written bytes are passed on to; nil or absent keeps only the digest
/// Return: ok: always true, as opening cannot fail
int KOVAHashWriter::_openWhirlpool(lua_State* L) { return OpenAlgorithm(L, WHIRLPOOL); }

/// Lua: writer:close() -> nil
/// Finishes the digest and lets go of the target: later writes are refused; the result stays readable.
int KOVAHashWriter::_close(lua_State* L) {
	return CloseBinding<KOVAHashWriter>(L);
}

/// Lua: writer:getChecksum() -> checksum: integer?
/// The Adler-32 or CRC-32 checksum of what was written so far, as a number (0 for the other
/// algorithms); nothing before any open.
/// Return: checksum: the Adler-32 or CRC-32 value so far; 0 for the other algorithms; nothing before any open
int KOVAHashWriter::_getChecksum(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHashWriter, "U")
	if (!self->mWriter) return 0;
	state.PushUInt(self->mWriter->DigestChecksum());
	return 1;
}

/// Lua: writer:getHash() -> hash: string?
/// The raw bytes of the digest of everything written so far; nothing before any open. Reading it ends nothing: later writes go on into the digest and on to the target.
/// Return: hash: the digest's raw bytes (a checksum's running value, most significant byte first); nothing before any open
int KOVAHashWriter::_getHash(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHashWriter, "U")
	if (!self->mWriter) return 0;
	uint8_t result[USDigestWriter::MAX_DIGEST_SIZE];
	uint32_t size = self->mWriter->ReadResult(result);
	state.PushLString(result, size);
	return 1;
}

/// Lua: writer:getHashBase64() -> hash: string?
/// The digest of everything written so far as base64 text; nothing before any open. Reading it ends nothing, as with getHash.
/// Return: hash: the digest's bytes as base64 text; nothing before any open
int KOVAHashWriter::_getHashBase64(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHashWriter, "U")
	if (!self->mWriter) return 0;
	uint8_t result[USDigestWriter::MAX_DIGEST_SIZE];
	uint32_t size = self->mWriter->ReadResult(result);
	STLString text;
	text.EncodeBase64(result, size);
	state.PushString(text);
	return 1;
}

/// Lua: writer:getHashHex() -> hash: string?
/// The digest of everything written so far as lower-case hex, two digits a byte; nothing before any open. Reading it ends nothing, as with getHash: call close to end the writer.
/// Return: hash: the digest as lower-case hex; nothing before any open
int KOVAHashWriter::_getHashHex(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHashWriter, "U")
	if (!self->mWriter) return 0;
	uint8_t result[USDigestWriter::MAX_DIGEST_SIZE];
	uint32_t size = self->mWriter->ReadResult(result);
	STLString text;
	text.EncodeHex(result, size);
	state.PushString(text);
	return 1;
}

/// Lua: writer:setHMACKey(key: string) -> nil
/// Makes the open digest an HMAC with this key (call it after open, before writing);
/// nothing happens before any open.
/// Param: key: the HMAC key's bytes, any length
int KOVAHashWriter::_setHMACKey(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHashWriter, "US")
	if (!self->mWriter) return 0;
	size_t size = 0;
	const char* key = state.GetLString(2, &size, "");
	self->mWriter->SetHMACKey(key, (uint32_t)size);
	return 0;
}
