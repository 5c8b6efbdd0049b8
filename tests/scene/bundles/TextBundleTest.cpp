// TextBundleTest.cpp: text bundles over catalogues compiled by msgfmt at test time, in both
// byte orders, from files and data buffers, and a table of malformed catalogues that load
// must refuse before any lookup reads them.
#include "SceneRig.h"
#include <support/TestTempDir.h>
#include <scene/bundles/KOVATextBundle.h>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// Tests KOVATextBundle against real gettext catalogues and against damaged or hand-built ones. The
// sources here are compiled by msgfmt into a temporary directory when a BundleRig is built, and
// the tests load the results by path, through Lua, or as raw bytes. The malformed cases copy a
// good catalogue, change header or table words in place and expect the load to fail, leaving the
// bundle empty. Lookups that find nothing are expected to hand back the key itself with found set
// to false.
const char* const kCatalogue = R"(msgid ""
msgstr "Content-Type: text/plain; charset=UTF-8\n"

msgid "Hello"
msgstr "Bonjour"

msgid "Goodbye"
msgstr "Au revoir"

msgid "Play again?"
msgstr "Rejouer ?"

msgid "%d coin"
msgid_plural "%d coins"
msgstr[0] "%d pièce"
msgstr[1] "%d pièces"

msgid "Untranslated"
msgstr ""
)";

// Has no "Goodbye", so after it replaces the first catalogue that key must come back untranslated;
// a leftover entry would answer "Au revoir".
const char* const kSecondCatalogue = R"(msgid ""
msgstr "Content-Type: text/plain; charset=UTF-8\n"

msgid "Hello"
msgstr "Hallo"
)";

// Compiles a .po text into a .mo file with msgfmt in the given byte order.
std::string Compile(const TestTempDir& dir, const std::string& name, const char* po, const char* endianness) {
	std::string poPath = dir / (name + ".po");
	std::string moPath = dir / (name + ".mo");
	WriteFile(poPath, po);
	std::string command = std::string(KOVA_MSGFMT) + " --endianness=" + endianness + " -o '" + moPath + "' '" + poPath + "'";
	// EXPECT rather than ASSERT, because googletest's fatal assertions need a function returning
	// void. After a failure the path is still returned, and the later load fails too.
	EXPECT_EQ(std::system(command.c_str()), 0) << command;
	return moPath;
}

// The bases are constructed before the members, so the temporary directory already exists when
// these initialisers compile into it.
struct BundleRig : SceneRig, TestTempDir {
	std::string mLittle = Compile(*this, "little", kCatalogue, "little");
	std::string mBig = Compile(*this, "big", kCatalogue, "big");
	std::string mSecond = Compile(*this, "second", kSecondCatalogue, "little");
};

// Copies four bytes in the host's byte order, which suits the little-endian catalogue on a
// little-endian host; memcpy also avoids an unaligned read. There is no range check, so offset + 4
// must lie within the string.
uint32_t ReadWord(const std::string& bytes, size_t offset) {
	uint32_t v;
	std::memcpy(&v, bytes.data() + offset, 4);
	return v;
}

void WriteWord(std::string& bytes, size_t offset, uint32_t v) { std::memcpy(&bytes[offset], &v, 4); }

} // namespace

TEST(TextBundleTest, BothByteOrdersGiveTheSameTranslations) {
	BundleRig rig;
	for (const std::string& path : {rig.mLittle, rig.mBig}) {
		KOVATextBundle bundle;
		ASSERT_TRUE(bundle.LoadFromFile(path.c_str())) << path;
		struct Case {
			const char* key;
			const char* text;
			bool found;
		};
		// msgfmt leaves entries with an empty msgstr out of the compiled file, so "Untranslated"
		// behaves just like a missing key.
		const Case cases[] = {
			{"Hello", "Bonjour", true},
			{"Goodbye", "Au revoir", true},
			{"Play again?", "Rejouer ?", true},
			{"%d coin", "%d pièce", true},   // a plural entry answers with its first form
			{"Untranslated", "Untranslated", false},
			{"Missing", "Missing", false},
		};
		for (const Case& c : cases) {
			// Starts as the opposite of the expected answer, so the check fails if Lookup does not
			// write the flag.
			bool found = !c.found;
			EXPECT_STREQ(bundle.Lookup(c.key, &found), c.text) << path << ": " << c.key;
			EXPECT_EQ(found, c.found) << path << ": " << c.key;
		}
		// The empty key is the catalogue's header entry, as in every gettext catalogue.
		EXPECT_EQ(std::strncmp(bundle.Lookup(""), "Content-Type:", 13), 0);
	}
}

TEST(TextBundleTest, LuaLoadsFilesAndBuffersAndReplacesCatalogues) {
	BundleRig rig;
	rig.Exec("little, big, second = '" + rig.mLittle + "', '" + rig.mBig + "', '" + rig.mSecond + "'");
	// check raises its error at level 2, which blames the calling line, and the error makes Exec
	// fail the test. Counting results with select tells returning nothing apart from returning
	// nil.
	rig.Exec(R"(
		local function check(cond, what) if not cond then error(what, 2) end end
		local bundle = KOVATextBundle.new()
		local text, found = bundle:lookup("Hello")
		check(text == "Hello" and found == false, "empty bundle gives keys back")
		check(bundle:load(little) == true, "file")
		text, found = bundle:lookup("Hello")
		check(text == "Bonjour" and found == true, "translated")
		check(select("#", bundle:lookup()) == 0, "no key: nothing")

		local buffer = KOVADataBuffer.new()
		buffer:load(big)
		check(bundle:load(buffer) == true, "data buffer")
		check(bundle:lookup("Goodbye") == "Au revoir", "buffer translation")

		check(bundle:load(second) == true, "second catalogue")
		check(bundle:lookup("Hello") == "Hallo", "replaced")
		text, found = bundle:lookup("Goodbye")
		check(text == "Goodbye" and not found, "nothing of the first remains")

		check(bundle:load({}) == false, "another argument loads nothing")
		check(bundle:lookup("Hello") == "Hallo", "and keeps the catalogue")
		check(bundle:load("no/such/file.mo") == false, "missing file")
		check(bundle:lookup("Hello") == "Hello", "a failed load leaves the bundle empty")
		check(bundle:load(KOVADataBuffer.new()) == false, "empty buffer")
	)");
}

TEST(TextBundleTest, MalformedCataloguesAreRefusedBeforeAnyLookup) {
	BundleRig rig;
	const std::string good = ReadFile(rig.mLittle);
	ASSERT_GT(good.size(), KOVATextBundle::HEADER_SIZE);
	const uint32_t count = ReadWord(good, 8);
	const uint32_t keys = ReadWord(good, 12);
	const uint32_t translations = ReadWord(good, 16);
	const uint32_t hashSize = ReadWord(good, 20);
	const uint32_t hashOffset = ReadWord(good, 24);
	// The good catalogue needs at least three slots itself. In gettext's double hashing the step
	// is 1 + hash % (size - 2), which has no meaning for sizes below 3.
	ASSERT_GE(hashSize, 3u);

	struct Case {
		const char* what;
		std::function<void(std::string&)> spoil;
	};
	// Both string tables use eight bytes per entry, length then offset, so keys + 4 is the first
	// key's offset and keys + 8 the second key's length. Several values would slip past 32-bit
	// range checks by wrapping: 0x20000000 strings * 8 bytes is 0 modulo 2^32, and 0x40000001
	// slots * 4 bytes is 4.
	const Case cases[] = {
		{"shorter than the header", [](std::string& b) { b.resize(20); }},
		{"wrong magic", [](std::string& b) { WriteWord(b, 0, 0x12345678); }},
		{"no hash table", [](std::string& b) { WriteWord(b, 20, 0); }},
		{"one hash slot", [](std::string& b) { WriteWord(b, 20, 1); }},
		{"two hash slots", [](std::string& b) { WriteWord(b, 20, 2); }},
		{"key table past the end", [&](std::string& b) { WriteWord(b, 12, (uint32_t)b.size() - 4); }},
		{"translation table past the end", [&](std::string& b) { WriteWord(b, 16, 0xFFFFFFF0); }},
		{"string count past the tables", [&](std::string& b) { WriteWord(b, 8, 0x20000000); }},
		{"hash table past the end", [&](std::string& b) { WriteWord(b, 24, (uint32_t)b.size() - 8); }},
		{"hash size past the end", [&](std::string& b) { WriteWord(b, 20, 0x40000001); }},
		{"key offset past the end", [&](std::string& b) { WriteWord(b, keys + 4, (uint32_t)b.size() + 100); }},
		{"translation length past the end", [&](std::string& b) { WriteWord(b, translations + 8, 0xFFFFFFFF); }},
		{"key without its terminating zero", [&](std::string& b) {
			 uint32_t len = ReadWord(b, keys + 8);
			 uint32_t off = ReadWord(b, keys + 12);
			 b[off + len] = 'x';
		 }},
		{"last string running to the end", [&](std::string& b) {
			 uint32_t len = ReadWord(b, translations + (count - 1) * 8);
			 uint32_t off = ReadWord(b, translations + (count - 1) * 8 + 4);
			 // The cut falls right after the last character, so the text still fits in the file
			 // but its terminating zero does not.
			 b.resize(off + len);
		 }},
		{"hash entry past the string count", [&](std::string& b) {
			 for (uint32_t i = 0; i < hashSize; ++i) {
				 // Slots hold string numbers counted from 1, with 0 for an empty slot. Count is
				 // therefore the highest valid number, and count + 1 points just past the tables.
				 if (ReadWord(b, hashOffset + i * 4)) { WriteWord(b, hashOffset + i * 4, count + 1); break; }
			 }
		 }},
	};
	for (const Case& c : cases) {
		std::string bytes = good;
		c.spoil(bytes);
		KOVATextBundle bundle;
		// The same bundle first takes the good catalogue, so the checks below also show that a
		// refused load discards what was there before.
		ASSERT_TRUE(bundle.LoadFromBytes(good.data(), good.size()));
		EXPECT_FALSE(bundle.LoadFromBytes(bytes.data(), bytes.size())) << c.what;
		EXPECT_FALSE(bundle.IsLoaded()) << c.what;
		bool found = true;
		EXPECT_STREQ(bundle.Lookup("Hello", &found), "Hello") << c.what;
		EXPECT_FALSE(found) << c.what;
	}

	// The same catalogue with the spoiled words swapped fails the same way.
	std::string swapped = ReadFile(rig.mBig);
	// Bytes 20 to 23 are the hash size; in big-endian order 0, 0, 0, 2 reads as 2.
	swapped[20] = swapped[21] = swapped[22] = 0;
	swapped[23] = 2;
	KOVATextBundle bundle;
	EXPECT_FALSE(bundle.LoadFromBytes(swapped.data(), swapped.size())) << "two hash slots, big-endian";
}

TEST(TextBundleTest, FullHashTableEndsItsProbe) {
	// Three slots, all taken, none matching: the probe comes back to its first slot and stops.
	std::string bytes(28 + 3 * 8 * 2 + 3 * 4 + 16, '\0');
	// The parts lie back to back: a 28-byte header, keys at 28, translations at 28 + 24 = 52, hash
	// slots at 52 + 24 = 76 and strings at 76 + 12 = 88.
	WriteWord(bytes, 0, KOVATextBundle::MAGIC);
	WriteWord(bytes, 8, 3);
	WriteWord(bytes, 12, 28);
	WriteWord(bytes, 16, 52);
	WriteWord(bytes, 20, 3);
	WriteWord(bytes, 24, 76);
	const size_t strings = 88;
	// The explicit length of 2 copies the terminating zero along with the letter.
	bytes.replace(strings, 2, "a\0", 2);
	bytes.replace(strings + 2, 2, "b\0", 2);
	// Every entry has the key "a" and the translation "b", and slots 0 to 2 hold 1 to 3. No slot
	// is empty, so a search for "zzz" cannot end on a free one.
	for (uint32_t i = 0; i < 3; ++i) {
		WriteWord(bytes, 28 + i * 8, 1);
		WriteWord(bytes, 28 + i * 8 + 4, (uint32_t)strings);
		WriteWord(bytes, 52 + i * 8, 1);
		WriteWord(bytes, 52 + i * 8 + 4, (uint32_t)strings + 2);
		WriteWord(bytes, 76 + i * 4, i + 1);
	}
	KOVATextBundle bundle;
	ASSERT_TRUE(bundle.LoadFromBytes(bytes.data(), bytes.size()));
	bool found = true;
	EXPECT_STREQ(bundle.Lookup("zzz", &found), "zzz");
	EXPECT_FALSE(found);
	// Whichever slot the probe starts from refers to an entry for "a", so the full table still
	// answers.
	EXPECT_STREQ(bundle.Lookup("a", &found), "b");
	EXPECT_TRUE(found);
}
