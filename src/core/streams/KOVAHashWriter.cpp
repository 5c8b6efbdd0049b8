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

/// Lua: writer:openAdler32([target]) -> true
int KOVAHashWriter::_openAdler32(lua_State* L) { return OpenAlgorithm(L, ADLER32); }
/// Lua: writer:openCRC32([target]) -> true
int KOVAHashWriter::_openCRC32(lua_State* L) { return OpenAlgorithm(L, CRC32); }
/// Lua: writer:openCRC32b([target]) -> true
int KOVAHashWriter::_openCRC32b(lua_State* L) { return OpenAlgorithm(L, CRC32B); }
/// Lua: writer:openMD5([target]) -> true
int KOVAHashWriter::_openMD5(lua_State* L) { return OpenAlgorithm(L, MD5); }
/// Lua: writer:openSHA1([target]) -> true
int KOVAHashWriter::_openSHA1(lua_State* L) { return OpenAlgorithm(L, SHA1); }
/// Lua: writer:openSHA224([target]) -> true
int KOVAHashWriter::_openSHA224(lua_State* L) { return OpenAlgorithm(L, SHA224); }
/// Lua: writer:openSHA256([target]) -> true
int KOVAHashWriter::_openSHA256(lua_State* L) { return OpenAlgorithm(L, SHA256); }
/// Lua: writer:openSHA384([target]) -> true
int KOVAHashWriter::_openSHA384(lua_State* L) { return OpenAlgorithm(L, SHA384); }
/// Lua: writer:openSHA512([target]) -> true
int KOVAHashWriter::_openSHA512(lua_State* L) { return OpenAlgorithm(L, SHA512); }
/// Lua: writer:openWhirlpool([target]) -> true
int KOVAHashWriter::_openWhirlpool(lua_State* L) { return OpenAlgorithm(L, WHIRLPOOL); }

/// Lua: writer:close() -> nil   (finishes the digest; the result stays readable)
int KOVAHashWriter::_close(lua_State* L) {
	return CloseBinding<KOVAHashWriter>(L);
}

/// Lua: writer:getChecksum() -> number, or nothing before any open
int KOVAHashWriter::_getChecksum(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHashWriter, "U")
	if (!self->mWriter) return 0;
	state.PushUInt(self->mWriter->DigestChecksum());
	return 1;
}

/// Lua: writer:getHash() -> raw result bytes, or nothing before any open
int KOVAHashWriter::_getHash(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHashWriter, "U")
	if (!self->mWriter) return 0;
	state.PushLString(self->mWriter->DigestBytes(), self->mWriter->DigestSize());
	return 1;
}

/// Lua: writer:getHashBase64() -> base64 text of the result, or nothing before any open
int KOVAHashWriter::_getHashBase64(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHashWriter, "U")
	if (!self->mWriter) return 0;
	STLString text;
	text.EncodeBase64(self->mWriter->DigestBytes(), self->mWriter->DigestSize());
	state.PushString(text);
	return 1;
}

/// Lua: writer:getHashHex() -> lower-case hex of the result (closes first), or nothing before any open
int KOVAHashWriter::_getHashHex(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHashWriter, "U")
	if (!self->mWriter) return 0;
	self->Close();
	STLString text;
	text.EncodeHex(self->mWriter->DigestBytes(), self->mWriter->DigestSize());
	state.PushString(text);
	return 1;
}

/// Lua: writer:setHMACKey(key) -> nil
int KOVAHashWriter::_setHMACKey(lua_State* L) {
	KOVA_LUA_SETUP(KOVAHashWriter, "US")
	if (!self->mWriter) return 0;
	size_t size = 0;
	const char* key = state.GetLString(2, &size, "");
	self->mWriter->SetHMACKey(key, (uint32_t)size);
	return 0;
}
