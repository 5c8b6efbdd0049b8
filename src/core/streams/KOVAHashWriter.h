// KOVAHashWriter.h: a script stream that computes a checksum, digest or HMAC over what is
// written to it, optionally passing the bytes on to another script stream.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/streams/KOVAStream.h>

class USDigestWriter;

class KOVAHashWriter : public KOVAStream {
public:
	enum Algorithm {
		ADLER32,
		CRC32,   ///< the engine's own table
		CRC32B,  ///< through zlib; same value
		MD5,
		SHA1,
		SHA224,
		SHA256,
		SHA384,
		SHA512,
		WHIRLPOOL,
	};

private:
	KOVAStream* mTarget = nullptr;      ///< receives a copy of the bytes; held, optional
	USDigestWriter* mWriter = nullptr;  ///< owned; kept after close so the result stays readable

	void DetachTarget();
	static int OpenAlgorithm(lua_State* L, Algorithm algorithm);

	static int _close(lua_State* L);
	static int _getChecksum(lua_State* L);
	static int _getHash(lua_State* L);
	static int _getHashBase64(lua_State* L);
	static int _getHashHex(lua_State* L);
	static int _openAdler32(lua_State* L);
	static int _openCRC32(lua_State* L);
	static int _openCRC32b(lua_State* L);
	static int _openMD5(lua_State* L);
	static int _openSHA1(lua_State* L);
	static int _openSHA224(lua_State* L);
	static int _openSHA256(lua_State* L);
	static int _openSHA384(lua_State* L);
	static int _openSHA512(lua_State* L);
	static int _openWhirlpool(lua_State* L);
	static int _setHMACKey(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAHashWriter)

	KOVAHashWriter();
	~KOVAHashWriter() override;
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// Finishes the digest (the result stays readable) and lets go of the target.
	void Close() override;
	/// Replaces the digest writer with a new one of the algorithm; with a target that has an
	/// open stream, the bytes are passed on to it as well.
	void Open(Algorithm algorithm, KOVAStream* target);
	/// Null before the first open.
	USDigestWriter* GetDigestWriter() const { return mWriter; }
};
