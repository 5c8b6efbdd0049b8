// TextureTest.cpp: PVR files (level walk, stream reader), image, PVR and region uploads
// through the recorded null backend, image textures, multi-textures, texture lists and
// frame-buffer textures; and on real headless contexts, textures drawn and read back.
#include <support/GfxFixtures.h>
#include <support/OutputCapture.h>
#include <support/TestTempDir.h>
#include <gfx/draw/KOVADraw.h>
#include <gfx/images/KOVAImage.h>
#include <gfx/shaders/KOVAShader.h>
#include <gfx/textures/KOVAFrameBufferTexture.h>
#include <gfx/textures/KOVAImageTexture.h>
#include <gfx/textures/KOVAMultiTexture.h>
#include <gfx/textures/KOVAPVRFile.h>
#include <gfx/textures/KOVATexture.h>
#include <gfx/textures/KOVATextureList.h>
#include <gfx/vertex/KOVAVertexFormatMgr.h>
#include <core/files/heap.h>
#include <core/streams/USBlockStream.h>
#include <core/streams/USChunkedStream.h>
#include <core/streams/USFileHandleStream.h>
#include <GLES2/gl2ext.h>
#include <cstring>

namespace {

// Writes the value low byte first: 0x00000102 at 4 gives bytes 02 01 00 00 at 4 to 7. The vector
// is not grown, so it must already hold at least at + 4 bytes.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
	for (int i = 0; i < 4; ++i) bytes[at + i] = (uint8_t)(value >> (i * 8));
}

/// A PVR file: header, then payload bytes (a running pattern). dataLength defaults to payload.
std::vector<uint8_t> MakePVR(uint32_t width, uint32_t height, uint32_t mips, uint32_t type, uint32_t bpp,
                             uint32_t payload, uint32_t alphaMask = 0, int64_t dataLength = -1) {
	// The whole file starts as zeros, so the header fields that are not written below read as 0.
	std::vector<uint8_t> bytes(KOVAPVRFile::HEADER_SIZE + payload, 0);
	Put32(bytes, 0, KOVAPVRFile::HEADER_SIZE);
	// Height comes before width in this header, the reverse of the parameter order.
	Put32(bytes, 4, height);
	Put32(bytes, 8, width);
	Put32(bytes, 12, mips);
	Put32(bytes, 16, type);
	// The parameter is 64 bits wide so that -1 can mean "same as payload" while a full 32-bit
	// value such as 0xFFFFFF00 still passes through. The length in the header may therefore
	// disagree with the bytes that follow it.
	Put32(bytes, 20, dataLength < 0 ? payload : (uint32_t)dataLength);
	Put32(bytes, 24, bpp);
	Put32(bytes, 40, alphaMask);
	memcpy(&bytes[44], "PVR!", 4);
	Put32(bytes, 48, 1);
	// The pattern repeats after 256 bytes, since each byte keeps only the low 8 bits of its index.
	for (uint32_t i = 0; i < payload; ++i) bytes[KOVAPVRFile::HEADER_SIZE + i] = (uint8_t)i;
	return bytes;
}

/// A true-colour RGBA8888 image of one colour.
void FillImage(KOVAImage& image, uint32_t width, uint32_t height, uint32_t color) {
	image.Init(width, height, USPixelFormat::COLOR_RGBA_8888);
	image.FillRect(0, 0, (int32_t)width, (int32_t)height, color);
}

bool WritePNG(const KOVAImage& image, const std::string& path) {
	USFileHandleStream file;
	// The && stops at a failed open, so no image is written to a stream that has no file.
	return file.OpenWrite(path.c_str()) && image.WritePNG(file);
}

/// A Lua expression's value through tostring ("<error>" when it fails).
std::string LuaText(const std::string& expr) {
	// RunLua gives back only a status, so the value travels through the global __text, which the
	// next call overwrites. The text is pasted into the parentheses and so must be an expression,
	// not a statement.
	if (RunLua("__text = tostring(" + expr + ")") != 0) return "<error>";
	KOVALuaStateGuard state(AKUGetMainLuaState());
	lua_getglobal(state, "__text");
	const char* text = lua_tostring(state, -1);
	// A Lua nil arrives here as the string "nil", because tostring has already run; "<nil>"
	// appears only if __text holds no string. The std::string is built before the guard is
	// destroyed, so it doesn't depend on Lua's copy.
	return text ? text : "<nil>";
}

using Sizes = std::vector<std::pair<uint32_t, uint32_t>>;

Sizes UploadSizes(const KOVAGLRecorder& gl, const char* name = "glTexImage2D") {
	Sizes sizes;
	// Arguments count from 0: target, level and internal format come first, so width is 3 and
	// height is 4. Another call name works only if its sizes are in the same places; in
	// glTexSubImage2D they are at 4 and 5.
	for (const KOVAGLCall& call : gl.Find(name)) sizes.push_back({(uint32_t)call.Arg(3), (uint32_t)call.Arg(4)});
	return sizes;
}

} // namespace

//----------------------------------------------------------------//
// PVR files

TEST(PVRFile, LevelsStayInsideTheData) {
	const uint32_t RGBA = KOVAPVRFile::TYPE_RGBA_8888;
	const uint32_t PVRTC4 = KOVAPVRFile::TYPE_PVRTC_4;
	uint32_t chain256 = 0;
	// Adds up the RGBA bytes of each level from 256 x 128 down to 1 x 1. Width and height halve
	// separately and stop at 1, so 2 x 1 follows 4 x 1, and the sum is 174764 bytes.
	for (uint32_t w = 256, h = 128;; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) {
		chain256 += w * h * 4;
		if (w == 1 && h == 1) break;
	}
	struct Case {
		const char* mName;
		std::vector<uint8_t> mFile;
		std::vector<uint32_t> mLevelSizes;
		std::pair<uint32_t, uint32_t> mLast;
	};
	// Some payloads are chosen to sit right at a limit. The cut chain has 64 + 16 + 3 bytes, one
	// short of the 4 that its 1 x 1 level needs. 65536 x 65536 x 4 is 2 to the power 34, which
	// would wrap to 0 in 32 bits and then seem to fit in 16 bytes.
	const Case cases[] = {
		{"PVRTC 4 bpp 8 x 8 is one 32-byte block set", MakePVR(8, 8, 0, PVRTC4, 4, 32), {32}, {8, 8}},
		{"PVRTC 4 x 4 still takes 32 bytes", MakePVR(4, 4, 0, PVRTC4, 4, 32), {32}, {4, 4}},
		{"no 32-byte floor for plain formats", MakePVR(1, 1, 0, RGBA, 32, 4), {4}, {1, 1}},
		{"plain sizes come from the format, not the header's bits", MakePVR(2, 2, 0, RGBA, 1, 16), {16}, {2, 2}},
		{"a chain runs down to 1 x 1", MakePVR(256, 128, 1, RGBA, 32, chain256),
		 {131072, 32768, 8192, 2048, 512, 128, 32, 8, 4}, {1, 1}},
		{"a chain stops at the first level past the data", MakePVR(4, 4, 1, RGBA, 32, 64 + 16 + 3), {64, 16}, {2, 2}},
		{"level 0 past the data gives nothing", MakePVR(4, 4, 0, RGBA, 32, 63), {}, {0, 0}},
		{"sizes past 32 bits give nothing", MakePVR(65536, 65536, 0, RGBA, 32, 16), {}, {0, 0}},
		{"pixel type 20 has no upload", MakePVR(2, 2, 0, 20, 32, 16), {}, {0, 0}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		std::vector<KOVAPVRFile::Level> levels;
		KOVAPVRFile::GetLevels(c.mFile.data(), c.mFile.size(), levels);
		std::vector<uint32_t> sizes;
		for (const KOVAPVRFile::Level& level : levels) {
			sizes.push_back(level.mSize);
			// Compares the end of the level with the end of the file, so a level may finish
			// exactly on the last byte but not beyond it.
			EXPECT_LE(level.mData + level.mSize, c.mFile.data() + c.mFile.size());
		}
		EXPECT_EQ(sizes, c.mLevelSizes);
		// Calling back() on an empty vector is undefined, so the cases that expect no levels skip
		// this check and their {0, 0} is only a filler.
		if (!levels.empty()) {
			EXPECT_EQ(std::make_pair(levels.back().mWidth, levels.back().mHeight), c.mLast);
		}
	}

	std::vector<uint8_t> bad = MakePVR(2, 2, 0, RGBA, 32, 16);
	KOVAPVRFile::Header header;
	// The header itself is valid here; only the size passed in is one byte too small, so the
	// refusal must come from the length check.
	EXPECT_FALSE(KOVAPVRFile::ReadHeader(bad.data(), KOVAPVRFile::HEADER_SIZE - 1, header));
	// Spoils the first letter of the "PVR!" tag while the size stays right, so this time the tag
	// alone must cause the refusal.
	bad[44] = 'X';
	EXPECT_FALSE(KOVAPVRFile::ReadHeader(bad.data(), bad.size(), header));
}

TEST(PVRFile, StreamReaderTakesWhatTheHeaderNamesFromTheCursor) {
	std::vector<uint8_t> file = MakePVR(2, 2, 0, KOVAPVRFile::TYPE_RGBA_8888, 32, 16);
	USChunkedStream stream;
	stream.WriteBytes("junk!", 5);
	stream.WriteBytes(file.data(), (uint32_t)file.size());
	stream.WriteBytes("tail", 4);
	// Skips the five bytes of "junk!". The reader has to start at the cursor, and must stop before
	// "tail" even though the stream goes on.
	stream.SetCursor(5);
	uint32_t size = 0;
	uint8_t* block = KOVAPVRFile::ReadFromStream(stream, &size);
	ASSERT_NE(block, nullptr);
	// This has to stop the test on failure, because the memcmp below reads size bytes from both
	// blocks.
	ASSERT_EQ(size, file.size());
	EXPECT_EQ(memcmp(block, file.data(), size), 0);
	// The block belongs to the caller and is released with heap_free, not delete.
	heap_free(block);

	// A header that claims far more than the stream holds: nothing, and no block of that size.
	std::vector<uint8_t> liar = MakePVR(2, 2, 0, KOVAPVRFile::TYPE_RGBA_8888, 32, 16, 0, 0xFFFFFF00);
	USBlockStream short_;
	// The stream works on the vector's own bytes, so liar must outlive it. Only 16 bytes follow
	// the header, against the 4294967040 that it claims.
	short_.SetBuffer(liar.data(), (uint32_t)liar.size(), (uint32_t)liar.size());
	EXPECT_EQ(KOVAPVRFile::ReadFromStream(short_, &size), nullptr);
	// size still held the length from the successful read above, so a 0 here shows that a failed
	// read resets it.
	EXPECT_EQ(size, 0u);
}

//----------------------------------------------------------------//
// Uploads on the recorded null backend

using Textures = RecordedDeviceTest;

TEST_F(Textures, ImageMipChainRunsToOneByOneAndCountsItsBytes) {
	Owned<KOVATexture> texture;
	// The mipmap filter is set before the first bind, so the texture sends the levels one by one
	// and the glGenerateMipmap count at the end stays 0. The next test covers the other order.
	texture->SetFilter(GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST);
	EXPECT_EQ(texture->GetMagFilter(), (uint32_t)GL_LINEAR) << "the mag filter takes no mipmap value";
	KOVAImage image;
	FillImage(image, 64, 16, 0xff0000ffu);
	texture->InitFromImage(image, "chain");
	ASSERT_TRUE(Device().SetTexture(texture.Get()));

	// A side that reaches 1 stays there while the other goes on halving: 4 x 1, 2 x 1, 1 x 1. That
	// makes 1367 texels, or 5468 bytes.
	Sizes expected = {{64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
	EXPECT_EQ(UploadSizes(*mGL), expected);
	uint32_t bytes = 0;
	for (auto& size : expected) bytes += size.first * size.second * 4;
	EXPECT_EQ(texture->GetMemorySize(), bytes);
	EXPECT_EQ(Device().GetTextureMemoryUsage(), bytes);
	// Four parameter calls for seven levels: they are set once for the texture, not once per
	// level.
	EXPECT_EQ(mGL->Count("glTexParameteri", GL_TEXTURE_2D), 4u);
	EXPECT_EQ(mGL->Count("glGenerateMipmap"), 0u);
}

TEST_F(Textures, AMipmapFilterSetAfterUploadBuildsTheLevels) {
	Owned<KOVATexture> texture;
	KOVAImage image;
	FillImage(image, 4, 4, 0xffffffffu);
	texture->InitFromImage(image);
	ASSERT_TRUE(Device().SetTexture(texture.Get()));
	EXPECT_EQ(mGL->Count("glTexImage2D"), 1u);

	texture->SetFilterBoth(GL_LINEAR_MIPMAP_LINEAR);
	// Unbinding first makes the next SetTexture a real change of binding, so the new filter has a
	// bind at which to take effect.
	Device().SetTexture(nullptr);
	ASSERT_TRUE(Device().SetTexture(texture.Get()));
	EXPECT_EQ(mGL->Count("glGenerateMipmap"), 1u);
	// Levels of 4 x 4, 2 x 2 and 1 x 1 texels at 4 bytes each come to 84 bytes, so generated
	// levels are counted just like uploaded ones.
	EXPECT_EQ(texture->GetMemorySize(), (16u + 4u + 1u) * 4u);
	std::vector<KOVAGLCall> params = mGL->Find("glTexParameteri");
	ASSERT_FALSE(params.empty());
	// The last parameter set is the mag filter. SetFilterBoth asked for a mipmap value, which is
	// reduced to GL_LINEAR for magnification.
	EXPECT_EQ(params.back().Arg(1), GL_TEXTURE_MAG_FILTER);
	EXPECT_EQ(params.back().Arg(2), GL_LINEAR);

	// Built once: later binds leave the levels alone.
	Device().SetTexture(nullptr);
	Device().SetTexture(texture.Get());
	EXPECT_EQ(mGL->Count("glGenerateMipmap"), 1u);
}

TEST_F(Textures, PVRUploadsAndRefusals) {
	struct Case {
		const char* mName;
		std::vector<uint8_t> mFile;
		bool mReady;
		Sizes mLevels;
		uint32_t mBytes;
		const char* mLog;
	};
	// The refused cases fail for different reasons. In the last one the header and the payload
	// agree on 60 bytes, but 4 x 4 RGBA texels need 64, so the length must be checked against the
	// dimensions and not only against the header.
	const Case cases[] = {
		{"RGBA8888 with a chain", MakePVR(4, 2, 1, KOVAPVRFile::TYPE_RGBA_8888, 32, 32 + 8 + 4), true,
		 {{4, 2}, {2, 1}, {1, 1}}, 44, nullptr},
		{"RGB565 single level", MakePVR(2, 2, 0, KOVAPVRFile::TYPE_RGB_565, 16, 8), true, {{2, 2}}, 8, nullptr},
		{"PVRTC without the extension", MakePVR(8, 8, 0, KOVAPVRFile::TYPE_PVRTC_4, 4, 32, 1), false, {}, 0, "PVRTC"},
		{"pixel type 20", MakePVR(2, 2, 0, 20, 32, 16), false, {}, 0, "pixel type 20"},
		{"level 0 past the data", MakePVR(4, 4, 0, KOVAPVRFile::TYPE_RGBA_8888, 32, 60, 0, 60), false, {}, 0,
		 "shorter than its first level"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		mGL->Clear();
		Owned<KOVATexture> texture;
		USBlockStream stream;
		stream.SetBuffer(const_cast<uint8_t*>(c.mFile.data()), (uint32_t)c.mFile.size(), (uint32_t)c.mFile.size());
		texture->InitFromStream(stream, KOVATexture::DEFAULT_TRANSFORM, "pvr");
		// Holds for the refused files too: loading keeps the data, and the decision about whether
		// it can be uploaded falls at the bind below.
		ASSERT_TRUE(texture->HasPVRData());
		OutputCapture output;
		Device().SetTexture(texture.Get());
		// The capture covers the bind alone and is taken before the checks, so the text of a
		// failed check can't end up in the log being searched.
		std::string log = output.Take();
		EXPECT_EQ(texture->IsReady(), c.mReady);
		EXPECT_EQ(UploadSizes(*mGL), c.mLevels);
		EXPECT_EQ(mGL->Count("glCompressedTexImage2D"), 0u);
		EXPECT_EQ(texture->GetMemorySize(), c.mBytes);
		if (c.mLog) {
			EXPECT_NE(log.find(c.mLog), std::string::npos) << log;
		}
	}
}

TEST_F(Textures, FilesLoadByPathWithTheirTransform) {
	TestTempDir dir;
	KOVAImage image;
	FillImage(image, 100, 60, 0xff00ff00u);
	ASSERT_TRUE(WritePNG(image, dir / "odd.png"));
	std::vector<uint8_t> pvr = MakePVR(2, 2, 0, KOVAPVRFile::TYPE_RGBA_8888, 32, 16);
	{
		// The inner scope ends the stream before the script opens the same path.
		USFileHandleStream file;
		ASSERT_TRUE(file.OpenWrite((dir / "tex.pvr").c_str()));
		file.WriteBytes(pvr.data(), (uint32_t)pvr.size());
	}
	std::string missing = dir / "missing.png";

	std::string script = "plain = KOVATexture.new() plain:load('" + dir / "odd.png" + "')\n"
	                     "padded = KOVATexture.new() padded:load('" + dir / "odd.png" + "', 13)\n"
	                     "pvr = KOVATexture.new() pvr:load('" + dir / "tex.pvr" + "')\n"
	                     "w1, h1 = plain:getSize() w2, h2 = padded:getSize() w3, h3 = pvr:getSize()\n";
	ASSERT_EQ(RunLua(script), 0);
	EXPECT_EQ(LuaText("w1 .. 'x' .. h1 .. ' ' .. w2 .. 'x' .. h2 .. ' ' .. w3 .. 'x' .. h3"),
	          "100x60 128x64 2x2");

	// Capture starts after the three files were loaded, so the power-of-two warning looked for
	// below must come from a bind. The missing file is loaded while capture is on, to catch its
	// message as well.
	OutputCapture output;
	EXPECT_TRUE(Device().SetTexture(LuaGlobalObject<KOVATexture>("plain")));
	EXPECT_TRUE(Device().SetTexture(LuaGlobalObject<KOVATexture>("padded")));
	EXPECT_TRUE(Device().SetTexture(LuaGlobalObject<KOVATexture>("pvr")));
	RunLua("gone = KOVATexture.new() gone:load('" + missing + "') w4, h4 = gone:getSize()");
	std::string log = output.Take();
	EXPECT_NE(log.find("'" + dir / "odd.png" + "' is not a power of two (w:100, h:60)"), std::string::npos) << log;
	EXPECT_EQ(log.find("(w:128"), std::string::npos) << "padded to powers of two: no warning";
	size_t notFound = log.find("File not found: " + missing);
	EXPECT_NE(notFound, std::string::npos) << log;
	// Searches on from just after the first match. If there was no match, npos + 1 wraps to 0 and
	// the whole log is searched, but the check above has then already failed.
	EXPECT_EQ(log.find("File not found", notFound + 1), std::string::npos) << "logged once";
	EXPECT_EQ(LuaText("w4 .. 'x' .. h4"), "0x0");
	// A file texture keeps only its path once on the GPU.
	EXPECT_FALSE(LuaGlobalObject<KOVATexture>("pvr")->HasPVRData());
}

TEST_F(Textures, ImageTextureSendsTheUnionOfItsInvalidatedRegions) {
	Owned<KOVAImageTexture> texture;
	texture->Init(32, 32, USPixelFormat::COLOR_RGBA_8888);
	texture->InvalidateAll();
	ASSERT_TRUE(Device().SetTexture(texture.Get()));
	EXPECT_EQ(UploadSizes(*mGL), Sizes({{32, 32}}));

	struct Case {
		const char* mName;
		std::vector<std::vector<int32_t>> mRects;
		std::vector<double> mSent;  ///< x, y, width, height of the glTexSubImage2D
	};
	// Rectangles are given as two corners, while GL gets an origin and a size. {20, 24, 100, 100}
	// is cut to the 32 x 32 image and becomes x 20, y 24, width 32 - 20 = 12 and height 32 - 24 =
	// 8.
	const Case cases[] = {
		{"two rectangles join", {{0, 0, 8, 8}, {4, 4, 16, 16}}, {0, 0, 16, 16}},
		{"edges in any order", {{8, 8, 0, 0}}, {0, 0, 8, 8}},
		{"clipped to the image", {{20, 24, 100, 100}}, {20, 24, 12, 8}},
		{"all of it", {{-5, -5, 40, 40}}, {0, 0, 32, 32}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mName);
		mGL->Clear();
		// All rectangles of a case are marked before the single bind, so they must leave as one
		// upload that covers them all.
		for (const std::vector<int32_t>& r : c.mRects) texture->InvalidateRect(r[0], r[1], r[2], r[3]);
		// The texture is still bound from the step before, so SetTexture has to send the changed
		// region even when the binding stays the same.
		ASSERT_TRUE(Device().SetTexture(texture.Get()));
		std::vector<KOVAGLCall> sent = mGL->Find("glTexSubImage2D");
		ASSERT_EQ(sent.size(), 1u);
		EXPECT_EQ(std::vector<double>({sent[0].Arg(2), sent[0].Arg(3), sent[0].Arg(4), sent[0].Arg(5)}), c.mSent);
		EXPECT_EQ(mGL->Count("glTexImage2D"), 0u) << "the texture is kept";
		EXPECT_EQ(mGL->Count("glGenTextures"), 0u);
		// The bind must clear the dirty state, or the region of one case would be joined to the
		// region of the next.
		EXPECT_EQ(texture->GetDirtyState(), (uint32_t)KOVAImageTexture::DIRTY_NONE);
	}

	// A new size makes the texture anew.
	mGL->Clear();
	// Leaves out the unbind: the size change alone must replace the texture, with a full
	// glTexImage2D instead of a region update.
	texture->Init(8, 8, USPixelFormat::COLOR_RGBA_8888);
	texture->InvalidateAll();
	ASSERT_TRUE(Device().SetTexture(texture.Get()));
	EXPECT_EQ(UploadSizes(*mGL), Sizes({{8, 8}}));
	EXPECT_EQ(mGL->Count("glDeleteTextures"), 0u) << "the old name waits in the deletion queue";
	EXPECT_EQ(Device().GetDeleterCount(), 1u);
}

TEST_F(Textures, ImageTextureFollowsLoadsAndRecoversFromAnEmptyBind) {
	ASSERT_EQ(RunLua("it = KOVAImageTexture.new() it:invalidate()"), 0);
	KOVAImageTexture* texture = LuaGlobalObject<KOVAImageTexture>("it");
	ASSERT_NE(texture, nullptr);
	// The image has no pixels yet, so this bind fails. The failed state must not be final, since
	// the same object is expected to upload after init.
	Device().SetTexture(texture);
	EXPECT_EQ(texture->GetState(), (uint32_t)KOVAGfxResource::STATE_FAILED) << "nothing to upload yet";

	// init gives the image pixels: the texture follows without an invalidate.
	ASSERT_EQ(RunLua("it:init(4, 2) it:setRGBA(0, 0, 1, 0, 0, 1) w, h = it:getSize()"), 0);
	EXPECT_EQ(LuaText("w .. 'x' .. h"), "4x2");
	EXPECT_TRUE(Device().SetTexture(texture));
	EXPECT_TRUE(texture->IsReady());
	EXPECT_EQ(UploadSizes(*mGL), Sizes({{4, 2}}));
	EXPECT_EQ(LuaText("KOVAImageTexture.GL_LINEAR_MIPMAP_LINEAR .. ' ' .. KOVAImageTexture.POW_TWO"), "9987 1");
}

TEST_F(Textures, MultiTexturesAndListsBindTheirSlots) {
	// Lua counts slots from 1, so after reserve(2) the indices 0 and 3 lie outside the range. They
	// must be ignored, leaving t1 and t2 as the only two slots.
	ASSERT_EQ(RunLua("img = KOVAImage.new() img:init(2, 2)\n"
	                 "t1 = KOVATexture.new() t1:load(img) t2 = KOVATexture.new() t2:load(img)\n"
	                 "m = KOVAMultiTexture.new() m:reserve(2)\n"
	                 "m:setTexture(0, t1) m:setTexture(3, t1) m:setTexture(1, t1) m:setTexture(2, t2)\n"
	                 "l = KOVATextureList.new()\n"),
	          0);
	KOVAGfxDevice& device = Device();
	KOVATexture* t1 = LuaGlobalObject<KOVATexture>("t1");
	KOVATexture* t2 = LuaGlobalObject<KOVATexture>("t2");
	KOVAMultiTexture* multi = LuaGlobalObject<KOVAMultiTexture>("m");
	KOVATextureList* list = LuaGlobalObject<KOVATextureList>("l");

	ASSERT_TRUE(device.ApplyGfxState(multi));
	EXPECT_EQ(device.GetActiveTextureUnits(), 2u);
	EXPECT_EQ(device.GetTextureUnit(0), t1);
	EXPECT_EQ(device.GetTextureUnit(1), t2);

	// Only leading slots bind: an empty first slot binds none.
	ASSERT_EQ(RunLua("m:setTexture(1, nil)"), 0);
	// Slot 1 in Lua is slot 0 here. t2 is still in the second slot, yet it doesn't bind because
	// the run of leading slots is now empty.
	EXPECT_EQ(multi->GetTexture(0), nullptr);
	device.ApplyGfxState(multi);
	EXPECT_EQ(device.GetActiveTextureUnits(), 0u);

	// An empty list binds nothing and reads no entry.
	ASSERT_TRUE(device.ApplyGfxState(list));
	EXPECT_EQ(device.GetActiveTextureUnits(), 0u);
	EXPECT_EQ(device.GetTextureList(), list);

	ASSERT_EQ(RunLua("l:reserve(2) l:setTexture(1, t2) l:setTextureMulti(2, m)"), 0);
	ASSERT_TRUE(device.ApplyGfxState(list));
	EXPECT_EQ(device.GetActiveTextureUnits(), 1u);
	// No active index has been set at this point (it is still -1), and the first entry is what
	// binds.
	EXPECT_EQ(device.GetTextureUnit(0), t2);
	EXPECT_EQ(list->GetMultiTexture(1), multi);

	// The count keeps growing over the device's life, so it is compared with this starting value.
	// Choosing a new index flushes once, and choosing the same one again adds nothing.
	uint32_t flushes = device.GetFlushCount();
	ASSERT_EQ(RunLua("l:setActiveIndex(1)"), 0);
	EXPECT_EQ(device.GetFlushCount(), flushes + 1) << "from -1 to 0";
	ASSERT_EQ(RunLua("l:setActiveIndex(1)"), 0);
	EXPECT_EQ(device.GetFlushCount(), flushes + 1);
	EXPECT_EQ(list->GetActiveIndex(), 0);

	device.SetTexture(t1);
	EXPECT_EQ(device.GetTextureList(), nullptr) << "the list is kept only while applied";
}

TEST_F(Textures, FrameBufferTextureMakesItsObjectsAndRestoresTheBinding) {
	ASSERT_EQ(RunLua("f = KOVAFrameBufferTexture.new() f:init(256, 256)\n"
	                 "none = KOVAFrameBufferTexture.new() none:init(256, 256, 0)\n"),
	          0);
	KOVAFrameBufferTexture* texture = LuaGlobalObject<KOVAFrameBufferTexture>("f");
	KOVAFrameBufferTexture* none = LuaGlobalObject<KOVAFrameBufferTexture>("none");
	// Puts the default frame buffer in place before the log is cleared, so the recorded calls
	// belong to Affirm alone and the binding it must restore is known.
	Device().SetFrameBuffer(nullptr);
	mGL->Clear();

	ASSERT_TRUE(texture->Affirm());
	std::vector<std::string> order;
	for (const std::string& name : CallNames()) {
		// Error polls are left out, so the expected list fixes only the order of the calls that do
		// the work.
		if (name != "glGetError") order.push_back(name);
	}
	std::vector<std::string> expected = {"glGenFramebuffers", "glGenRenderbuffers", "glBindRenderbuffer",
	                                     "glRenderbufferStorage", "glBindFramebuffer", "glFramebufferRenderbuffer",
	                                     "glGenTextures", "glBindTexture", "glTexImage2D", "glFramebufferTexture2D",
	                                     "glCheckFramebufferStatus", "glBindFramebuffer"};
	EXPECT_EQ(order, expected);
	EXPECT_EQ(mGL->Find("glRenderbufferStorage")[0].Arg(1), GL_RGBA8_OES);
	EXPECT_EQ(UploadSizes(*mGL), Sizes({{256, 256}}));
	std::vector<KOVAGLCall> binds = mGL->Find("glBindFramebuffer");
	// The second argument of glBindFramebuffer is the name. Recorded arguments are compared as
	// doubles, hence the cast.
	EXPECT_EQ(binds.back().Arg(1), (double)Device().GetDefaultFrameBuffer()->GetGLFrameBuffer());
	EXPECT_EQ(texture->GetBufferWidth(), 256u);

	// Formats all 0: nothing is made and nothing renders.
	mGL->Clear();
	// Nothing affirmed this texture beforehand, so Render itself has to try, fail and report 0
	// draws.
	EXPECT_EQ(none->Render(), 0u);
	EXPECT_EQ(none->GetState(), (uint32_t)KOVAGfxResource::STATE_FAILED);
	EXPECT_EQ(mGL->Count("glGenFramebuffers"), 0u);

	// Released: every name goes to the deletion queue.
	texture->Destroy();
	EXPECT_EQ(Device().GetDeleterCount(), 3u);  // frame buffer, renderbuffer, texture
	// The object forgets its name at once, although the GL deletion is still waiting in the queue.
	EXPECT_EQ(texture->GetGLFrameBuffer(), 0u);
}

//----------------------------------------------------------------//
// Drawn on headless contexts and read back

namespace {

using TexturesDrawn = HeadlessGLTest;

// Red is the low byte, so full red and full green with no blue read as 0xff00ffff.
constexpr uint32_t YELLOW = 0xff00ffffu;

/// Each channel within 1 of the other's (premultiplied and filtered colours round).
uint32_t Rounded(uint32_t color) {
	uint32_t result = 0;
	for (int shift = 0; shift < 32; shift += 8) {
		uint32_t channel = (color >> shift) & 0xff;
		// Only the ends of the range are snapped: 0xfe becomes 0xff and 1 becomes 0, while 0x80
		// stays as it is. So 0xfe0100ff turns into 0xff0000ff, and the primaries can be compared
		// exactly.
		result |= (channel >= 0xfe ? 0xffu : channel <= 1 ? 0u : channel) << shift;
	}
	return result;
}

/// The pixel at the middle of the top and of the bottom half of the screen.
std::pair<uint32_t, uint32_t> TopAndBottom() {
	// Reads column 8 at rows 1 and 6 of the 16 x 8 screen, one row in from each edge. The top
	// pixel comes first in the pair.
	return {Rounded(HeadlessGLTest::ReadPixel(HeadlessGLTest::WIDTH / 2, 1)),
	        Rounded(HeadlessGLTest::ReadPixel(HeadlessGLTest::WIDTH / 2, HeadlessGLTest::HEIGHT - 2))};
}

} // namespace

TEST_F(TexturesDrawn, FileAndIndexedImagesDrawTheirPixels) {
	TestTempDir dir;
	KOVAImage image;
	FillImage(image, 2, 2, RED);
	image.FillRect(0, 1, 2, 2, GREEN);  // the second row
	ASSERT_TRUE(WritePNG(image, dir / "rows.png"));

	// The file's first row lies at v = 0, which drawTexture puts at y0.
	ASSERT_EQ(RunLua("KOVADraw.drawTexture(-1, -1, 1, 1, '" + dir / "rows.png" + "')"), 0);
	// y0 is -1, the bottom of the screen, so the file's red first row appears below and its green
	// second row above.
	EXPECT_EQ(TopAndBottom(), std::make_pair(GREEN, RED));

	// An indexed image goes up as RGBA.
	KOVAImage indexed;
	ASSERT_TRUE(indexed.Init(2, 2, USPixelFormat::COLOR_RGBA_8888, USPixelFormat::PIXEL_INDEX_8));
	// The pixels use entry 1, not 0, so blue appears only if the indices are looked up in the
	// palette.
	indexed.SetPaletteColor(1, BLUE);
	for (int32_t y = 0; y < 2; ++y) {
		for (int32_t x = 0; x < 2; ++x) indexed.SetPixel(x, y, 1);
	}
	Owned<KOVATexture> texture;
	texture->InitFromImage(indexed);
	KOVADraw::DrawTexture(-1, -1, 1, 1, texture.Get());
	EXPECT_TRUE(texture->IsReady());
	EXPECT_EQ(TopAndBottom(), std::make_pair(BLUE, BLUE));
}

TEST_F(TexturesDrawn, AFrameBufferTextureShowsWhatWasDrawnIntoIt) {
	Owned<KOVAFrameBufferTexture> target;
	// The target has the size of the screen, so TopAndBottom reads the right pixels while either
	// of them is bound. The last two formats are 0, which asks for no depth or stencil buffer.
	target->Init(WIDTH, HEIGHT, GL_RGBA8_OES, 0, 0);
	ASSERT_TRUE(target->Affirm());
	KOVAGfxDevice& device = Device();
	device.SetFrameBuffer(target.Get());
	glClearColor(0, 0, 1, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	KOVADraw::BindVectorPresets();
	ASSERT_EQ(RunLua("KOVAGfxDevice.setPenColor(1, 0, 0, 1) KOVADraw.fillRect(-1, 0, 1, 1)"), 0);
	// glReadPixels sees only what GL has already drawn, so the batched rectangle must be flushed
	// before reading. It spans y 0 to 1, the upper half, and the blue clear shows below.
	device.Flush();
	EXPECT_EQ(TopAndBottom(), std::make_pair(RED, BLUE)) << "drawn into the texture's frame buffer";

	// Shown on the screen with drawTexture, what was drawn on top stays on top.
	device.SetFrameBuffer(nullptr);
	// Black differs from both expected colours, so red and blue can only come from the texture
	// drawn next.
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	KOVADraw::DrawTexture(-1, -1, 1, 1, target.Get());
	EXPECT_EQ(TopAndBottom(), std::make_pair(RED, BLUE));
}

TEST_F(TexturesDrawn, DepthAndStencilTogetherMakeACompleteFrameBuffer) {
	Owned<KOVAFrameBufferTexture> target;
	target->Init(16, 16, GL_RGBA8_OES, GL_DEPTH_COMPONENT16, GL_STENCIL_INDEX8);
	// There is no Affirm call first: Render has to make the GL objects itself even when it has
	// nothing to draw.
	EXPECT_EQ(target->Render(), 0u) << "an empty render table draws nothing";
	EXPECT_TRUE(target->IsReady());
	EXPECT_NE(target->GetDepthBuffer(), 0u);
	// Starts at -1 so that a query that writes nothing can't pass for a matching name.
	GLint bound = -1;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
	EXPECT_EQ((uint32_t)bound, target->GetGLFrameBuffer()) << "rendering binds it";
}

TEST_F(TexturesDrawn, ATwoSamplerShaderReadsBothSlotsOfAMultiTexture) {
	// Each sampler supplies one channel: s0 gives red from t1 and s1 gives green from t2. If both
	// read the first slot the result would be plain red, and if both read the second, plain green;
	// only two separate units give yellow.
	ASSERT_EQ(RunLua("red = KOVAImage.new() red:init(2, 2) red:fillRect(0, 0, 2, 2, 1, 0, 0, 1)\n"
	                 "green = KOVAImage.new() green:init(2, 2) green:fillRect(0, 0, 2, 2, 0, 1, 0, 1)\n"
	                 "t1 = KOVATexture.new() t1:load(red) t2 = KOVATexture.new() t2:load(green)\n"
	                 "m = KOVAMultiTexture.new() m:reserve(2) m:setTexture(1, t1) m:setTexture(2, t2)\n"
	                 "sh = KOVAShader.new() sh:reserveUniforms(2)\n"
	                 "sh:declareUniformSampler(1, 's0', 1) sh:declareUniformSampler(2, 's1', 2)\n"
	                 "sh:setVertexAttribute(1, 'position') sh:setVertexAttribute(2, 'uv')\n"
	                 "sh:load('attribute vec4 position; attribute vec2 uv; varying vec2 v;"
	                 " void main() { v = uv; gl_Position = position; }',"
	                 " 'precision mediump float; uniform sampler2D s0; uniform sampler2D s1; varying vec2 v;"
	                 " void main() { gl_FragColor = vec4(texture2D(s0, v).r, texture2D(s1, v).g, 0.0, 1.0); }')\n"),
	          0);
	KOVAGfxDevice& device = Device();
	device.SetShader(LuaGlobalObject<KOVAShader>("sh"));
	ASSERT_TRUE(device.ApplyGfxState(LuaGlobalObject<KOVAMultiTexture>("m")));
	EXPECT_EQ(device.GetActiveTextureUnits(), 2u);
	device.SetVertexPreset(KOVAVertexFormatMgr::XYZW_UV_COLOR);
	device.SetPrimitiveType(GL_TRIANGLES);
	// The vertex shader passes positions through unchanged, so these corners are clip coordinates
	// and the quad covers the whole screen.
	const USMetaVec2D<float> corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
	const USMetaVec2D<float> uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
	device.EmitQuad2D(corners, uvs);
	device.Flush();
	EXPECT_EQ(TopAndBottom(), std::make_pair(YELLOW, YELLOW));
}
