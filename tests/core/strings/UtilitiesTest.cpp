// UtilitiesTest.cpp: UTF-8, GUIDs, hardware address, hashed strings and the engine string.
#include <core/strings/STLString.h>
#include <core/strings/USDeviceId.h>
#include <core/strings/USHashedString.h>
#include <core/strings/utf8.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

TEST(Utf8Test, EncodeDecodeTable) {
	struct Case { uint32_t cp; std::string bytes; } cases[] = {
		{0x41, "A"},
		{0xE9, "\xC3\xA9"},
		{0x20AC, "\xE2\x82\xAC"},
		{0x1F600, "\xF0\x9F\x98\x80"},
		{0x10FFFF, "\xF4\x8F\xBF\xBF"},
	};
	for (auto& c : cases) {
		char buffer[8] = {};
		int n = utf8_encode_code_point(buffer, c.cp);
		EXPECT_EQ(std::string(buffer, n), c.bytes) << std::hex << c.cp;
		int position = 0;
		EXPECT_EQ(utf8_decode_next(c.bytes.c_str(), &position), c.cp);
		EXPECT_EQ(position, (int)c.bytes.size());
	}
	char buffer[8];
	EXPECT_EQ(utf8_encode_code_point(buffer, 0x110000), 0);
}

TEST(Utf8Test, CountAndMalformedRuns) {
	EXPECT_EQ(utf8_count_code_points(""), 0);
	EXPECT_EQ(utf8_count_code_points("a\xE2\x82\xAC"), 2);
	int position = 0;
	EXPECT_EQ(utf8_decode_next("", &position), 0u);

	// A long run of continuation bytes is consumed at most six bytes at a time.
	std::string run = "\xC3" + std::string(20, '\x80');
	position = 0;
	utf8_decode_next(run.c_str(), &position);
	EXPECT_EQ(position, 6);
	EXPECT_GE(utf8_count_code_points(run.c_str()), 1);
}

// The strict decoder: well-formed text at the edges of each length, and each kind of damage
// as U+FFFD once per maximal part, the characters around it kept.
TEST(Utf8Test, StrictDecoderTable) {
	const uint32_t R = 0xFFFD;
	struct Case {
		std::string bytes;
		std::vector<uint32_t> codes;
	} cases[] = {
		{std::string("a\0" "b", 3), {'a', 0, 'b'}},
		{"\x7F\xC2\x80\xDF\xBF", {0x7F, 0x80, 0x7FF}},
		{"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF", {0x800, 0xD7FF, 0xE000, 0xFFFF}},
		{"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", {0x10000, 0x10FFFF}},
		{"\x80" "a\xBF" "b", {R, 'a', R, 'b'}},  // stray continuation bytes
		{"\xC0\x80\xC1\xBF", {R, R, R, R}},  // overlong two-byte leads
		{"\xE0\x80\xAF", {R, R, R}},  // overlong three bytes
		{"\xF0\x80\x80\xAF", {R, R, R, R}},  // overlong four bytes
		{"\xED\xA0\x80\xED\xBF\xBF", {R, R, R, R, R, R}},  // surrogates
		{"\xF4\x90\x80\x80\xF5\x80\xFF", {R, R, R, R, R, R, R}},  // past U+10FFFF, F5..FF
		{"\xE2\x82" "a", {R, 'a'}},  // cut short: one U+FFFD
		{"\xF0\x9F\x98", {R}},  // cut short by the end
		{"\xC3\xC3\xA9", {R, 0xE9}},  // a new lead ends the old one
		{"\xE2\x82\xAC\xAC", {0x20AC, R}},
	};
	for (const Case& c : cases) {
		std::vector<uint32_t> codes;
		for (size_t at = 0; at < c.bytes.size();) {
			size_t before = at;
			codes.push_back(utf8_decode_strict(c.bytes.data(), c.bytes.size(), &at));
			ASSERT_GT(at, before);
		}
		std::string hex;
		for (unsigned char b : c.bytes) hex += " " + std::to_string(b);
		EXPECT_EQ(codes, c.codes) << hex;
	}
}

STLString Guid() {
	STLString g;
	EXPECT_TRUE(MakeRandomGuid(g));
	return g;
}

TEST(DeviceIdTest, GuidShape) {
	for (int i = 0; i < 20; ++i) {
		STLString g = Guid();
		ASSERT_EQ(g.size(), 36u);
		EXPECT_EQ(g[8], '-');
		EXPECT_EQ(g[13], '-');
		EXPECT_EQ(g[18], '-');
		EXPECT_EQ(g[23], '-');
		EXPECT_EQ(g[14], '4');
		EXPECT_NE(std::string("89ab").find(g[19]), std::string::npos) << g;
		for (char c : g) EXPECT_TRUE(c == '-' || isdigit((unsigned char)c) || (c >= 'a' && c <= 'f')) << g;
	}
	EXPECT_NE(Guid(), Guid());
}

// In a child process: a filter makes getrandom fail and every open refused, as in a sandbox
// without the random system call or the device. Exits 0 when no GUID was made.
[[noreturn]] void GuidWithoutRandomSource() {
	sock_filter filter[] = {
		BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 3, 0),
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 3, 0),
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_open, 2, 0),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOENT),
	};
	sock_fprog program = {(unsigned short)(sizeof(filter) / sizeof(filter[0])), filter};
	if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) _exit(3);
	STLString g = "untouched";
	bool made = MakeRandomGuid(g);
	_exit(!made && g == "untouched" ? 0 : 1);
}

// Without a random source: no GUID rather than the same one every time.
TEST(DeviceIdTest, NoRandomSourceGivesNoGuid) {
	EXPECT_EXIT(GuidWithoutRandomSource(), testing::ExitedWithCode(0), "");
}

TEST(DeviceIdTest, MacAddressIsTwelveUpperHexDigits) {
	STLString mac = ReadMacAddress();
	ASSERT_EQ(mac.size(), 12u);
	for (char c : mac) EXPECT_TRUE(isdigit((unsigned char)c) || (c >= 'A' && c <= 'F')) << mac;
}

TEST(HashedStringTest, NullAndEmptyShareEntryAndNamesIntern) {
	EXPECT_EQ(USHashedString::HashText(nullptr, 0), 0u);
	EXPECT_EQ(USHashedString::HashText("", 0), 0u);
	USHashedString none;
	USHashedString empty("");
	EXPECT_EQ(none, empty);
	EXPECT_EQ(none.GetHash(), 0u);
	EXPECT_STREQ(none.GetText(), "");
	USHashedString a("profile"), b("profile"), c("other");
	EXPECT_EQ(a, b);
	EXPECT_EQ(a.GetText(), b.GetText());
	EXPECT_NE(a, c);
	EXPECT_STREQ(c.GetText(), "other");
	// Bytes are hashed as signed: a high byte must differ from its unsigned reading.
	EXPECT_NE(USHashedString::HashText("\xE9", 1), 0u);
}

TEST(STLStringTest, FormattingAndConversions) {
	EXPECT_EQ(STLString::FromInteger(255, 16), "000000FF");
	EXPECT_EQ(STLString::FromInteger(8, 8), "10");
	EXPECT_EQ(STLString::FromInteger(-5, 10), "-5");
	EXPECT_EQ(STLString::FromInteger(-1, 16), "FFFFFFFF");
	EXPECT_EQ(STLString("abcdefg").Slice(2, 5), "cde");
	EXPECT_EQ(STLString("abcdefg").Slice(3, 3), "");
	STLString hex;
	const unsigned char bytes[] = {0x00, 0x0F, 0xA0};
	hex.EncodeHex(bytes, 3);
	EXPECT_EQ(hex, "000fa0");
	EXPECT_EQ(STLString::HexDigitValue('g'), 255);
	EXPECT_EQ(STLString::HexDigitValue('F'), 15);
	STLString lower = "MiXeD";
	lower.ToLowerCase();
	EXPECT_EQ(lower, "mixed");

	STLString longText = "x";
	std::string big(5000, 'y');
	longText.AppendFormat("%s!", big.c_str());
	EXPECT_EQ(longText.size(), 5002u);
	EXPECT_EQ(longText.back(), '!');
}
