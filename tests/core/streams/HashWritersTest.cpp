// HashWritersTest.cpp: checksums, digests and HMAC over the hash writers, and the engine's
// own Whirlpool.
#include "AdaptorTestStreams.h"
#include <core/strings/STLString.h>
#include <core/streams/USDigestWriterAdler32.h>
#include <core/streams/USDigestWriterCRC32.h>
#include <core/streams/USDigestWriterEVP.h>
#include <core/streams/USDigestWriterWhirlpool.h>
#include <core/streams/whirlpool.h>
#include <gtest/gtest.h>
#include <zlib.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Selects the writer under test. CRC-32 appears twice because one writer class serves it in two
// modes, and both are checked against the same zlib value. Failure messages print the plain
// number, from 0 for ADLER32 to 9 for WHIRLPOOL, so reordering changes what those messages mean.
enum Algo { ADLER32, CRC32_TABLE, CRC32_ZLIB, MD5, SHA1, SHA224, SHA256, SHA384, SHA512, WHIRLPOOL };
// The tests that cover each algorithm loop over this list. A new enumerator must be added here as
// well as in MakeWriter, or those loops pass it by.
const Algo kAllAlgos[] = { ADLER32, CRC32_TABLE, CRC32_ZLIB, MD5, SHA1, SHA224, SHA256, SHA384, SHA512, WHIRLPOOL };

// Returns a writer that is not yet open; the caller owns it and must call Open before writing.
// Callers use the pointer without a null check, so each enumerator needs a case here.
std::unique_ptr<USDigestWriter> MakeWriter(Algo algo) {
	switch (algo) {
		case ADLER32: return std::make_unique<USDigestWriterAdler32>();
		case CRC32_TABLE:
		case CRC32_ZLIB: {
			auto crc = std::make_unique<USDigestWriterCRC32>();
			// The mode is set while the concrete type is still at hand, since callers receive only
			// the base class pointer.
			crc->SetMode(algo == CRC32_TABLE ? USDigestWriterCRC32::TABLE : USDigestWriterCRC32::ZLIB);
			return crc;
		}
		case MD5: return std::make_unique<USDigestWriterMD5>();
		case SHA1: return std::make_unique<USDigestWriterSHA1>();
		case SHA224: return std::make_unique<USDigestWriterSHA224>();
		case SHA256: return std::make_unique<USDigestWriterSHA256>();
		case SHA384: return std::make_unique<USDigestWriterSHA384>();
		case SHA512: return std::make_unique<USDigestWriterSHA512>();
		case WHIRLPOOL: return std::make_unique<USDigestWriterWhirlpool>();
	}
	return nullptr;
}

// Gives two lowercase digits per byte. The case matters: results are compared as text with
// lowercase literals.
std::string Hex(const uint8_t* bytes, size_t size) {
	STLString s;
	s.EncodeHex(bytes, size);
	return s;
}

// Shows what the writer holds at this moment and does not close it, so a final digest needs Close
// first. Reading early is also useful: TargetsAndLifecycle uses it to see zeros after a reopen.
std::string Result(USDigestWriter& w) { return Hex(w.DigestBytes(), w.DigestSize()); }

// Hashes the pieces in separate writes, with an optional HMAC key.
std::string Digest(Algo algo, const std::vector<std::string>& pieces, const std::string* key = nullptr) {
	// The order of calls is fixed: Open, then the key, then the data, then Close. HmacKeyRules
	// shows that a key is refused before Open and after the first data. The null target means the
	// bytes are hashed and passed on to nobody.
	auto w = MakeWriter(algo);
	w->Open(nullptr);
	// A null pointer asks for the plain digest. A pointer to an empty string still asks for HMAC,
	// with a key of length zero, and gives a different result.
	if (key) {
		EXPECT_TRUE(w->SetHMACKey(key->data(), (uint32_t)key->size()));
	}
	// Lengths are passed explicitly, so zero bytes inside a piece count as data. An empty piece
	// still makes a write call, of size 0.
	for (const std::string& p : pieces) w->WriteBytes(p.data(), (uint32_t)p.size());
	w->Close();
	return Result(*w);
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// Both ends are included: Counting(1, 25) gives the 25 bytes 0x01 to 0x19, used as an HMAC key
// below.
std::string Counting(int from, int to) {
	std::string s;
	for (int i = from; i <= to; ++i) s += (char)i;
	return s;
}

// Puts the highest byte first whatever the host's byte order, to match DigestBytes of the checksum
// writers. With 0x352441c2 the shifts 24, 16, 8 and 0 give the bytes 35 24 41 c2.
std::string Be32(uint32_t v) {
	std::string s(4, '\0');
	for (int i = 0; i < 4; ++i) s[i] = (char)(v >> (24 - 8 * i));
	return s;
}

}  // namespace

// The lengths cover MD5's padding, which adds at least 9 bytes to fill 64-byte blocks. The 62-byte
// message fits one block but its padding does not (62 + 9 = 71), and the 80-byte message crosses a
// block by itself.
TEST(HashWriterTest, Md5Rfc1321) {
	const std::pair<std::string, const char*> kVectors[] = {
		{ "", "d41d8cd98f00b204e9800998ecf8427e" },
		{ "a", "0cc175b9c0f1b6a831c399e269772661" },
		{ "abc", "900150983cd24fb0d6963f7d28e17f72" },
		{ "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
		{ "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
		{ "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f" },
		{ "12345678901234567890123456789012345678901234567890123456789012345678901234567890", "57edf4a22be3c955ac49da2e2107b67a" },
	};
	for (const auto& [message, digest] : kVectors) EXPECT_EQ(Digest(MD5, { message }), digest) << message;
}

TEST(HashWriterTest, ShaFips180) {
	// 56 bytes, or 448 bits. With the 9 bytes of minimum padding that makes 65, one more than the
	// 64-byte block of SHA-1, SHA-224 and SHA-256, so a second block is forced.
	const std::string m448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
	// 112 bytes, or 896 bits: the same edge for SHA-384 and SHA-512. Their minimum padding is 17
	// bytes and their block 128, and 112 + 17 = 129.
	const std::string m896 = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
	struct Case { Algo algo; std::string message; const char* digest; } cases[] = {
		{ SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d" },
		{ SHA1, m448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1" },
		{ SHA224, "abc", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7" },
		{ SHA224, m448, "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525" },
		{ SHA256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
		{ SHA256, m448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
		{ SHA384, "abc", "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7" },
		{ SHA384, m896, "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039" },
		{ SHA512, "abc", "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f" },
		{ SHA512, m896, "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909" },
	};
	for (const Case& c : cases) EXPECT_EQ(Digest(c.algo, { c.message }), c.digest) << c.algo << " " << c.message;
}

// The empty message tests padding alone. The million-byte one fills 1000000 / 64 = 15625 blocks
// with nothing left over, so its padding takes a block of its own.
TEST(HashWriterTest, Whirlpool) {
	// Check values from `openssl dgst -whirlpool -provider legacy`.
	EXPECT_EQ(Digest(WHIRLPOOL, { "" }),
		"19fa61d75522a4669b44e39c1d2e1726c530232130d407f89afee0964997f7a73e83be698b288febcf88e3e03c4f0757ea8964e59b63d93708b138cc42a66eb3");
	EXPECT_EQ(Digest(WHIRLPOOL, { "abc" }),
		"4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c7181eebdb6c57e277d0e34957114cbd6c797fc9d95d8b582d225292076d4eef5");
	// A million 'a' crosses many blocks and puts the length past one byte of the counter.
	EXPECT_EQ(Digest(WHIRLPOOL, { Repeat('a', 1000000) }),
		"0c99005beb57eff50a7cf005560ddf5d29057fd86b20bfd62deca0f1ccea4af51fc15490eddc47af32bb2b66c34ff9ad8c6008ad677f77126953b226e4ed8b01");
}

TEST(HashWriterTest, WhirlpoolBitsAndWideLengthCounter) {
	// Feeding one bit at a time gives the same digest as whole bytes.
	const std::string message = "The quick brown fox jumps over the lazy dog";
	// Drives the Whirlpool functions directly, because the writer takes whole bytes while
	// whirlpool_add counts its input in bits.
	WhirlpoolState state;
	whirlpool_init(&state);
	for (char c : message) {
		for (int bit = 0; bit < 8; ++bit) {
			// Brings one bit, counted from the most significant, to the top of the byte and clears
			// the others. For 'T' (0x54), bit 0 gives 0x00 and bit 1 gives 0xA8 & 0x80 = 0x80.
			uint8_t v = (uint8_t)((uint8_t)c << bit) & 0x80;
			whirlpool_add(&v, 1, &state);
		}
	}
	uint8_t digest[64];
	whirlpool_finish(&state, digest);
	// The expected value comes from the writer class, so this also ties the writer to the
	// functions beneath it.
	EXPECT_EQ(Hex(digest, 64), Digest(WHIRLPOOL, { message }));

	// The bit count carries across 32 and 64 bits instead of wrapping.
	whirlpool_init(&state);
	// The counter is 32 bytes long with the lowest byte last, so bytes 24 to 31 are its low 64
	// bits.
	for (int i = 24; i < 32; ++i) state.bitLength[i] = 0xFF;
	// Makes the count 2^64 - 8, which is still a whole number of bytes. Adding 8 bits then gives
	// exactly 2^64: eight zero bytes and a 1 carried into byte 23.
	state.bitLength[31] = 0xF8;
	uint8_t byte = 'x';
	whirlpool_add(&byte, 8, &state);
	EXPECT_EQ(state.bitLength[23], 1);
	for (int i = 24; i < 32; ++i) EXPECT_EQ(state.bitLength[i], 0) << i;

	whirlpool_init(&state);
	whirlpool_add(&byte, 0, &state);  // an empty add changes nothing
	std::vector<uint8_t> big(1 << 16, 0x5A);
	// The length is in bits: 65536 * 8 = 524288 = 0x080000. Byte 29 counts units of 2^16, so it
	// must read 8 with zeros on either side.
	whirlpool_add(big.data(), (uint64_t)big.size() * 8, &state);
	EXPECT_EQ(state.bitLength[28], 0x00);
	EXPECT_EQ(state.bitLength[29], 0x08);  // 2^19 bits
	EXPECT_EQ(state.bitLength[30], 0x00);
}

TEST(HashWriterTest, ChecksumsMatchZlib) {
	// Long enough to need Adler-32's modulo: the 0x7F bytes alone sum to 5000 * 127 = 635000, well
	// past 65521.
	std::string data = "Wikipedia" + Repeat('\x7F', 5000);
	// Calling adler32 with a null buffer returns the starting value 1, where CRC-32 starts from 0.
	uint32_t adler = (uint32_t)adler32(adler32(0, nullptr, 0), (const Bytef*)data.data(), (uInt)data.size());
	uint32_t crc = (uint32_t)crc32(0, (const Bytef*)data.data(), (uInt)data.size());
	struct Case { Algo algo; uint32_t value; } cases[] = { { ADLER32, adler }, { CRC32_TABLE, crc }, { CRC32_ZLIB, crc } };
	for (const Case& c : cases) {
		auto w = MakeWriter(c.algo);
		w->Open(nullptr);
		w->WriteBytes(data.data(), (uint32_t)data.size());
		// The running value is already complete here. It is checked again after Close, which must
		// not alter it.
		EXPECT_EQ(w->DigestChecksum(), c.value);
		EXPECT_EQ(std::string((const char*)w->DigestBytes(), 4), Be32(c.value));  // readable before Close
		w->Close();
		EXPECT_EQ(w->DigestChecksum(), c.value);
	}
	EXPECT_EQ(Digest(CRC32_TABLE, { "abc" }), "352441c2");
	// Right after Open: Adler-32's running value is 1 while its result bytes read zero.
	USDigestWriterAdler32 a;
	a.Open(nullptr);
	EXPECT_EQ(a.DigestChecksum(), 1u);
	EXPECT_EQ(Result(a), "00000000");
	// Other algorithms have no checksum; an unknown CRC mode leaves the value alone.
	EXPECT_EQ(MakeWriter(SHA256)->DigestChecksum(), 0u);
	USDigestWriterCRC32 odd;
	odd.SetMode(7);
	odd.Open(nullptr);
	odd.WriteBytes("abc", 3);
	EXPECT_EQ(odd.DigestChecksum(), 0u);
}

TEST(HashWriterTest, SplitWritesEqualOneWriteForEveryAlgorithm) {
	for (Algo algo : kAllAlgos) {
		// Three bytes are fewer than a block of any digest here, so "ab" has to be held until "c"
		// arrives.
		EXPECT_EQ(Digest(algo, { "ab", "c" }), Digest(algo, { "abc" })) << algo;
		std::string key = "key";
		// The empty middle write must not disturb the hash state left by the key and "ab".
		EXPECT_EQ(Digest(algo, { "ab", "", "c" }, &key), Digest(algo, { "abc" }, &key)) << algo;
	}
}

TEST(HashWriterTest, HmacRfc2202) {
	// A null sha1 marks a row that is run for MD5 only. The 80-byte keys exceed the 64-byte block
	// of both algorithms, so they are hashed first, to 16 bytes for MD5 and 20 for SHA-1.
	struct Case { std::string key; std::string data; const char* md5; const char* sha1Key; const char* sha1; } cases[] = {
		{ Repeat('\x0b', 16), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d", nullptr, nullptr },
		{ "Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738", "", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79" },
		{ Repeat('\xaa', 16), Repeat('\xdd', 50), "56be34521d144c88dbb8c733f0e8b3f6", nullptr, nullptr },
		{ Counting(1, 25), Repeat('\xcd', 50), "697eaf0aca3a3aea3a75164746ffaa79", "", "4c9007f4026250c6bc8414f9bf50c86c2d7235da" },
		{ Repeat('\x0c', 16), "Test With Truncation", "56461ef2342edc00f9bab995690efd4c", nullptr, nullptr },
		{ Repeat('\xaa', 80), "Test Using Larger Than Block-Size Key - Hash Key First", "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd", "",
		  "aa4ae5e15272d00e95705637ce8a3b55ed402112" },
		{ Repeat('\xaa', 80), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data", "6f630fad67cda0ee1fb1f562db3aa53e", "",
		  "e8e99d0f45237d786d6bbaa7965c7808bbff1a91" },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(Digest(MD5, { c.data }, &c.key), c.md5) << c.data;
		// The guard is needed because comparing a std::string with a null char pointer is
		// undefined.
		if (c.sha1) {
			EXPECT_EQ(Digest(SHA1, { c.data }, &c.key), c.sha1) << c.data;
		}
	}
	// The SHA-1 cases whose keys are 20 bytes long.
	const std::string k1 = Repeat('\x0b', 20), k3 = Repeat('\xaa', 20), k5 = Repeat('\x0c', 20);
	EXPECT_EQ(Digest(SHA1, { "Hi There" }, &k1), "b617318655057264e28bc0b6fb378c8ef146be00");
	EXPECT_EQ(Digest(SHA1, { Repeat('\xdd', 50) }, &k3), "125d7342b9ac11cd91a39af48aa17b4f63f175d3");
	EXPECT_EQ(Digest(SHA1, { "Test With Truncation" }, &k5), "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04");
}

TEST(HashWriterTest, HmacRfc4231) {
	// Each key and message serves four digests over two block sizes: 64 bytes for SHA-224 and
	// SHA-256, 128 for SHA-384 and SHA-512.
	struct Case { std::string key; std::string data; const char* sha224; const char* sha256; const char* sha384; const char* sha512; } cases[] = {
		{ Repeat('\x0b', 20), "Hi There",
		  "896fb1128abbdf196832107cd49df33f47b4b1169912ba4f53684b22",
		  "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7",
		  "afd03944d84895626b0825f4ab46907f15f9dadbe4101ec682aa034c7cebc59cfaea9ea9076ede7f4af152e8b2fa9cb6",
		  "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854" },
		{ "Jefe", "what do ya want for nothing?",
		  "a30e01098bc6dbbf45690f3a7e9e6d0f8bbea2a39e6148008fd05e44",
		  "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843",
		  "af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e8e2240ca5e69e2c78b3239ecfab21649",
		  "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737" },
		{ Repeat('\xaa', 20), Repeat('\xdd', 50),
		  "7fb3cb3588c6c1f6ffa9694d7d6ad2649365b0c1f65d69d1ec8333ea",
		  "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe",
		  "88062608d3e6ad8a0aa2ace014c8a86f0aa635d947ac9febe83ef4e55966144b2a5ab39dc13814b94e3ab6e101a34f27",
		  "fa73b0089d56a284efb0f0756c890be9b1b5dbdd8ee81a3655f83e33b2279d39bf3e848279a722c806b485a47e67c807b946a337bee8942674278859e13292fb" },
		{ Counting(1, 25), Repeat('\xcd', 50),
		  "6c11506874013cac6a2abc1bb382627cec6a90d86efc012de7afec5a",
		  "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b",
		  "3e8a69b7783c25851933ab6290af6ca77a9981480850009cc5577c6e1f573b4e6801dd23c4a7d679ccf8a386c674cffb",
		  "b0ba465637458c6990e5a8c5f61d4af7e576d97ff94b872de76f8050361ee3dba91ca5c11aa25eb4d679275cc5788063a5f19741120c4f2de2adebeb10a298dd" },
		// 131-byte keys: longer than both the 64- and the 128-byte blocks, so hashed first.
		{ Repeat('\xaa', 131), "Test Using Larger Than Block-Size Key - Hash Key First",
		  "95e9a0db962095adaebe9b2d6f0dbce2d499f112f2d2b7273fa6870e",
		  "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54",
		  "4ece084485813e9088d2c63a041bc5b44f9ef1012a2b588f3cd11f05033ac4c60c2ef6ab4030fe8296248df163f44952",
		  "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f3526b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598" },
		{ Repeat('\xaa', 131),
		  "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be hashed before being used by the HMAC algorithm.",
		  "3a854166ac5d9f023f54d517d0b39dbd946770db9c2b95c9f6f565d1",
		  "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2",
		  "6617178e941f020d351e2f254e8fd32c602420feb0b8fb9adccebb82461e99c5a678cc31e799176d3860e6110c46523e",
		  "e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944b6022cac3c4982b10d5eeb55c3e4de15134676fb6de0446065c97440fa8c6a58" },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(Digest(SHA224, { c.data }, &c.key), c.sha224) << c.data;
		EXPECT_EQ(Digest(SHA256, { c.data }, &c.key), c.sha256) << c.data;
		EXPECT_EQ(Digest(SHA384, { c.data }, &c.key), c.sha384) << c.data;
		EXPECT_EQ(Digest(SHA512, { c.data }, &c.key), c.sha512) << c.data;
	}
	// A 200-byte key, as in the 128-byte-block case: same as hashing the key by hand first.
	const std::string longKey = Repeat('\x42', 200);
	// 200 bytes exceed SHA-384's 128-byte block, so HMAC replaces the key with its 48-byte digest.
	// Passing that digest as the key must give the same result, since 48 bytes fit the block and
	// are not hashed again.
	auto keyHash = MakeWriter(SHA384);
	keyHash->Open(nullptr);
	keyHash->WriteBytes(longKey.data(), 200);
	keyHash->Close();
	// The explicit length keeps any zero bytes in the digest, which would end a C string early.
	const std::string hashedKey((const char*)keyHash->DigestBytes(), 48);
	EXPECT_EQ(Digest(SHA384, { "data" }, &longKey), Digest(SHA384, { "data" }, &hashedKey));
}

// HMAC over a checksum (block size 1, result 4): a key longer than the block is hashed to
// 4 bytes and all four are used. Regression: the held key block used to be one byte long.
TEST(HashWriterTest, HmacOverChecksumsWithLongKeys) {
	auto adler = [](const std::string& s) {
		return (uint32_t)adler32(adler32(0, nullptr, 0), (const Bytef*)s.data(), (uInt)s.size());
	};
	const std::string key = "a much longer key than one byte";
	// The 31-byte key becomes four checksum bytes, highest first. The pads below are therefore
	// four bytes long although the block size is 1.
	std::string k = Be32(adler(key));
	std::string ipad = k, opad = k;
	// 0x36 and 0x5C are HMAC's standard inner and outer pad bytes.
	for (char& c : ipad) c ^= 0x36;
	for (char& c : opad) c ^= 0x5C;
	// Read from the inside out: the inner checksum covers 4 pad bytes and the 7 of "message"; its
	// four bytes follow the outer pad, and the outer checksum covers those 8 bytes.
	std::string expected = Hex((const uint8_t*)Be32(adler(opad + Be32(adler(ipad + "message")))).data(), 4);
	EXPECT_EQ(Digest(ADLER32, { "message" }, &key), expected);

	// Both CRC modes must match one reference built from zlib's crc32 in the same way.
	for (Algo algo : { CRC32_TABLE, CRC32_ZLIB }) {
		auto crc = [](const std::string& s) { return (uint32_t)crc32(0, (const Bytef*)s.data(), (uInt)s.size()); };
		std::string kc = Be32(crc(key)), ip = kc, op = kc;
		for (char& c : ip) c ^= 0x36;
		for (char& c : op) c ^= 0x5C;
		EXPECT_EQ(Digest(algo, { "message" }, &key), Hex((const uint8_t*)Be32(crc(op + Be32(crc(ip + "message")))).data(), 4));
	}
	// One-byte and empty keys work as the plain definition says.
	const std::string one = "k", none;
	// A one-byte key just fills the block, so it is neither hashed nor padded: 'k' is 0x6B, which
	// gives 0x5D for the inner pad and 0x37 for the outer.
	std::string ip1 = std::string(1, 'k' ^ 0x36), op1 = std::string(1, 'k' ^ 0x5C);
	EXPECT_EQ(Digest(ADLER32, { "m" }, &one), Hex((const uint8_t*)Be32(adler(op1 + Be32(adler(ip1 + "m")))).data(), 4));
	// An empty key is filled up with a zero byte, which leaves the pads as plain 0x36 and 0x5C.
	EXPECT_EQ(Digest(ADLER32, { "m" }, &none),
		Hex((const uint8_t*)Be32(adler(std::string(1, 0x5C) + Be32(adler(std::string(1, 0x36) + "m")))).data(), 4));
}

TEST(HashWriterTest, HmacKeyRules) {
	const std::string key = "Jefe", data = "what do ya want for nothing?";
	const std::string expected = "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843";
	// One writer goes through all the rounds below, so anything left over from an earlier round
	// would show up in a later digest.
	USDigestWriterSHA256 w;
	EXPECT_FALSE(w.SetHMACKey(key.data(), 4));  // not open: nothing happens
	w.Open(nullptr);
	w.WriteBytes(data.data(), (uint32_t)data.size());
	w.Close();
	// The plain digest proves that the refused key left no trace in the round that followed.
	EXPECT_EQ(Result(w), Digest(SHA256, { data }));

	// Regression: a key set after data was written mixed its pad into the middle of the data.
	w.Open(nullptr);
	w.WriteBytes(data.data(), 10);
	// The refusal must also leave the running hash as it was; the remaining bytes are then added
	// and the total must equal the plain digest.
	EXPECT_FALSE(w.SetHMACKey(key.data(), 4));
	w.WriteBytes(data.data() + 10, (uint32_t)data.size() - 10);
	w.Close();
	EXPECT_EQ(Result(w), Digest(SHA256, { data }));

	// Regression: replacing a key before any data stacked both inner pads.
	w.Open(nullptr);
	EXPECT_TRUE(w.SetHMACKey("other key", 9));
	EXPECT_TRUE(w.SetHMACKey(key.data(), 4));
	w.WriteBytes(data.data(), (uint32_t)data.size());
	w.Close();
	EXPECT_EQ(Result(w), expected);

	// Keys are forgotten at Close: the next Open hashes plainly.
	w.Open(nullptr);
	w.WriteBytes(data.data(), (uint32_t)data.size());
	w.Close();
	EXPECT_EQ(Result(w), Digest(SHA256, { data }));
}

TEST(HashWriterTest, TargetsAndLifecycle) {
	for (Algo algo : kAllAlgos) {
		// The reference for a writer that was opened and closed without hashing a byte.
		const std::string empty = Digest(algo, { "" });
		// A target that takes nothing: nothing is hashed.
		LimitedSink none(0);
		auto w = MakeWriter(algo);
		ASSERT_TRUE(w->Open(&none));
		// The return value is what the target accepted, not what was offered, and the digest has
		// to follow the same count.
		EXPECT_EQ(w->WriteBytes("abc", 3), 0u);
		w->Close();
		EXPECT_EQ(Result(*w), empty) << algo;
		// A target that takes two bytes: "ab" is hashed and passed on.
		LimitedSink two(2);
		// Reopening the same writer on another target must start a fresh hash.
		w->Open(&two);
		EXPECT_EQ(w->WriteBytes("abc", 3), 2u);
		w->Close();
		EXPECT_EQ(Result(*w), Digest(algo, { "ab" })) << algo;
		EXPECT_EQ(two.Bytes(), "ab");
	}
	// Without a target the writer copies whole streams in.
	std::string data(100000, 'q');
	USBlockStream source;
	source.SetBuffer(&data[0], (uint32_t)data.size(), (uint32_t)data.size());
	USDigestWriterMD5 md5;
	// The capabilities follow the state: none before Open, writing afterwards.
	EXPECT_EQ(md5.GetCaps(), 0u);
	md5.Open(nullptr);
	EXPECT_EQ(md5.GetCaps(), (uint32_t)USStreamBase::CAN_WRITE);
	EXPECT_EQ(md5.WriteAllFrom(source), 100000u);
	// Position and length stay 0 even after 100000 bytes, and both seeking and reading are
	// refused.
	EXPECT_EQ(md5.GetCursor(), 0u);
	EXPECT_EQ(md5.GetLength(), 0u);
	EXPECT_EQ(md5.SetCursor(0), -1);
	char c;
	EXPECT_EQ(md5.ReadBytes(&c, 1), 0u);
	md5.Close();
	// Kept as a copy, so the checks below can show that the writer's own bytes did not change.
	const std::string result = Result(md5);
	EXPECT_EQ(result, Digest(MD5, { data }));
	// A second Close and writes after Close change nothing.
	md5.Close();
	EXPECT_EQ(md5.WriteBytes("x", 1), 0u);
	EXPECT_EQ(Result(md5), result);
	// The result reads zero after the next Open until Close.
	md5.Open(nullptr);
	// MD5 results are 16 bytes, hence 32 zero digits.
	EXPECT_EQ(Result(md5), Repeat('0', 32));
}
