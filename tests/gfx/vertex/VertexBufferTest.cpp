// VertexBufferTest.cpp: vertex layouts declared from Lua and C++, script-written vertex
// buffers (bytes, counts, bounds, formats), and a vertex buffer drawn on a real context.
#include <support/GfxFixtures.h>
#include <support/CompiledCallsCompare.h>
#include <gfx/vertex/KOVAVertexBuffer.h>
#include <gfx/vertex/KOVAVertexFormat.h>
#include <gfx/vertex/KOVAVertexFormatMgr.h>
#include <core/lua/KOVALuaArgs.h>
#include <core/registry/KOVAShortCuts.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>

namespace {

using VertexBuffers = RecordedDeviceTest;

std::vector<uint8_t> Bytes(KOVAVertexBuffer& buffer) {
	uint32_t length = buffer.GetStream().GetLength();
	return std::vector<uint8_t>(buffer.GetBytes(), buffer.GetBytes() + length);
}

} // namespace

TEST_F(VertexBuffers, FormatsLayAttributesOutInDeclarationOrder) {
	ASSERT_EQ(RunLua("fmt = KOVAVertexFormat.new()\n"
	                 "fmt:declareCoord(1, KOVAVertexFormat.GL_FLOAT, 3)\n"
	                 "fmt:declareColor(2, KOVAVertexFormat.GL_UNSIGNED_BYTE)\n"),
	          0);
	KOVAVertexFormat* format = LuaGlobalObject<KOVAVertexFormat>("fmt");
	ASSERT_NE(format, nullptr);
	EXPECT_EQ(format->GetVertexSize(), 16u);
	ASSERT_EQ(format->GetAttributeCount(), 2u);
	EXPECT_EQ(format->GetAttribute(0)->mIndex, 0u);
	EXPECT_EQ(format->GetAttribute(1)->mIndex, 1u);
	EXPECT_EQ(format->GetAttribute(1)->mOffset, 12u);
	EXPECT_TRUE(format->GetAttribute(1)->mNormalized);
	EXPECT_EQ(format->GetAttributeForUse(KOVAVertexFormat::ARRAY_VERTEX), 0);

	struct Case {
		uint32_t mType;
		uint32_t mComponents;
		bool mAccepted;
		uint32_t mBytes;
	};
	const Case cases[] = {
		{GL_BYTE, 4, true, 4},          {GL_UNSIGNED_SHORT, 2, true, 4}, {GL_FLOAT, 3, true, 12},
		{GL_INT, 1, true, 4},           {GL_UNSIGNED_INT, 2, true, 8},   // fault: these took 0 bytes
		{0x1407, 1, false, 0},          {0, 4, false, 0},                // unknown types
		{GL_FLOAT, 0, false, 0},        {GL_FLOAT, 5, false, 0},
	};
	for (const Case& c : cases) {
		KOVAVertexFormat one;
		EXPECT_EQ(one.DeclareAttribute(0, c.mType, c.mComponents, KOVAVertexFormat::ARRAY_VERTEX, false), c.mAccepted)
			<< std::hex << c.mType;
		EXPECT_EQ(one.GetVertexSize(), c.mBytes) << std::hex << c.mType;
	}
	std::string out = RunLuaCapture("KOVAVertexFormat.new():declareAttribute(1, 0, 4)");
	EXPECT_NE(out.find("refused"), std::string::npos) << out;
}

// The batch writes its quads by the presets' stated layouts: the formats it binds must be
// those layouts, attribute by attribute.
TEST_F(VertexBuffers, ThePresetFormatsAreDeclaredFromTheirLayouts) {
	typedef KOVAVertexFormatMgr Presets;
	KOVAVertexFormatMgr* formats = KOVAGlobals::GetGlobal<KOVAVertexFormatMgr>();
	ASSERT_NE(formats, nullptr);
	const uint32_t kStrides[Presets::TOTAL_PRESETS] = {20, 28, 20};
	for (uint32_t preset = 0; preset < Presets::TOTAL_PRESETS; ++preset) {
		SCOPED_TRACE(preset);
		const KOVAVertexFormat* format = formats->GetFormat(preset);
		ASSERT_NE(format, nullptr);
		EXPECT_EQ(format->GetVertexSize(), kStrides[preset]);
		EXPECT_EQ(format->GetVertexSize(), Presets::Stride(preset));
		const Presets::Layout& layout = Presets::PRESETS[preset];
		ASSERT_EQ(format->GetAttributeCount(), layout.mCount);
		for (uint32_t i = 0; i < layout.mCount; ++i) {
			const KOVAVertexAttribute* attribute = format->GetAttribute(i);
			const KOVAPresetAttribute& stated = layout.mAttributes[i];
			EXPECT_EQ(attribute->mIndex, stated.mLocation);
			EXPECT_EQ(attribute->mType, stated.mType);
			EXPECT_EQ(attribute->mSize, stated.mComponents);
			EXPECT_EQ(attribute->mNormalized, stated.mNormalized);
			EXPECT_EQ(attribute->mOffset, Presets::Offset(preset, stated.mUse));
			EXPECT_EQ(format->GetAttributeForUse(stated.mUse), (int32_t)i);
		}
	}
	EXPECT_EQ(Presets::Bytes(Presets::XYZW_COLOR, KOVAVertexFormat::ARRAY_TEX_COORD), 0u);  // no UV
}

TEST_F(VertexBuffers, ScriptsWriteVerticesUpToTheReservedBytes) {
	ASSERT_EQ(RunLua("fmt = KOVAVertexFormat.new()\n"
	                 "fmt:declareCoord(1, KOVAVertexFormat.GL_FLOAT, 3)\n"
	                 "fmt:declareColor(2, KOVAVertexFormat.GL_UNSIGNED_BYTE)\n"
	                 "vb = KOVAVertexBuffer.new()\n"
	                 "vb:setFormat(fmt)\n"
	                 "vb:reserveVerts(4)\n"
	                 "for i = 1, 4 do vb:writeFloat(i, 2 * i, 0) vb:writeColor32(1, 0, 0, 1) end\n"),
	          0);
	KOVAVertexBuffer* buffer = LuaGlobalObject<KOVAVertexBuffer>("vb");
	ASSERT_NE(buffer, nullptr);
	EXPECT_EQ(buffer->GetCapacity(), 64u);
	EXPECT_EQ(buffer->GetVertexCount(), 4u);
	EXPECT_TRUE(buffer->HasVertices());
	std::vector<uint8_t> before = Bytes(*buffer);
	ASSERT_EQ(RunLua("vb:writeFloat(9, 9, 9) vb:writeColor32()"), 0);  // a fifth vertex: no room
	EXPECT_EQ(Bytes(*buffer), before);
	EXPECT_EQ(buffer->GetVertexCount(), 4u);

	ASSERT_EQ(RunLua("vb:bless()"), 0);
	EXPECT_NEAR(buffer->GetBounds().mMin.mX, 1.0f - 1e-7f, 1e-9);
	EXPECT_FLOAT_EQ(buffer->GetBounds().mMax.mX, 4.0f);
	EXPECT_FLOAT_EQ(buffer->GetBounds().mMax.mY, 8.0f);
	EXPECT_NEAR(buffer->GetBounds().mMax.mZ, 1e-7f, 1e-9);

	// Raw words, each little-endian; colours clamped before packing.
	struct Case {
		const char* mLua;
		std::vector<uint8_t> mBytes;
	};
	const Case cases[] = {
		{"vb:writeInt16(300)", {0x2c, 0x01}},
		{"vb:writeInt8(-1, 258)", {0xff, 0x02}},
		{"vb:writeInt32(16909060)", {0x04, 0x03, 0x02, 0x01}},
		{"vb:writeColor32(2, -1, 0.5, 1)", {0xff, 0x00, 0x7f, 0xff}},
		{"vb:writeFloat(1, 'x')", {0x00, 0x00, 0x80, 0x3f, 0, 0, 0, 0}},
	};
	for (const Case& c : cases) {
		ASSERT_EQ(RunLua("vb:reset() " + std::string(c.mLua)), 0);
		EXPECT_EQ(Bytes(*buffer), c.mBytes) << c.mLua;
	}

	// Nothing written since the reset: the bounds are the zero box.
	ASSERT_EQ(RunLua("vb:reset() vb:bless()"), 0);
	EXPECT_EQ(buffer->GetBounds().mMax.mX, 0.0f);
	EXPECT_EQ(buffer->GetBounds().mMin.mX, 0.0f);
}

TEST_F(VertexBuffers, BoundsOfTheFirstPointArePaddedOnly) {
	KOVAVertexFormat format;
	format.DeclareAttribute(0, GL_FLOAT, 3, KOVAVertexFormat::ARRAY_VERTEX, false);
	const float points[] = {0, 0, 0, 10, 5, 0};
	USBox box;
	ASSERT_TRUE(format.ComputeBounds(points, sizeof(points), box));
	EXPECT_FLOAT_EQ(box.mMin.mX, -1e-7f);
	EXPECT_FLOAT_EQ(box.mMin.mZ, -1e-7f);
	EXPECT_FLOAT_EQ(box.mMax.mX, 10.0f);
	EXPECT_FLOAT_EQ(box.mMax.mY, 5.0f);
	EXPECT_FLOAT_EQ(box.mMax.mZ, 1e-7f);

	KOVAVertexFormat noCoord, shortCoord, byteCoord, empty;
	noCoord.DeclareAttribute(0, GL_FLOAT, 3, KOVAVertexFormat::ARRAY_COLOR, false);
	shortCoord.DeclareAttribute(0, GL_FLOAT, 1, KOVAVertexFormat::ARRAY_VERTEX, false);
	byteCoord.DeclareAttribute(0, GL_BYTE, 3, KOVAVertexFormat::ARRAY_VERTEX, false);
	const struct {
		const char* mName;
		KOVAVertexFormat* mFormat;
		uint32_t mLength;
	} refused[] = {
		{"stride 0", &empty, sizeof(points)},
		{"no coordinate", &noCoord, sizeof(points)},
		{"one component", &shortCoord, sizeof(points)},
		{"not float", &byteCoord, sizeof(points)},
		{"no whole vertex", &format, 8},
	};
	for (const auto& c : refused) {
		USBox untouched;
		untouched.Init(1, 2, 3, 4, 5, 6);
		EXPECT_FALSE(c.mFormat->ComputeBounds(points, c.mLength, untouched)) << c.mName;
		EXPECT_EQ(untouched.mMax.mX, 3.0f) << c.mName;
	}
}

TEST_F(VertexBuffers, FormatsAndBytesAreBoundOnTheDeviceAndForgottenWithThem) {
	ASSERT_EQ(RunLua("fmt = KOVAVertexFormat.new()\n"
	                 "fmt:declareCoord(1, KOVAVertexFormat.GL_FLOAT, 2)\n"
	                 "vb = KOVAVertexBuffer.new()\n"
	                 "vb:reserve(32)\n"),
	          0);
	KOVAVertexBuffer* buffer = LuaGlobalObject<KOVAVertexBuffer>("vb");
	EXPECT_FALSE(buffer->ApplyToDevice());  // no format
	EXPECT_EQ(buffer->GetVertexCount(), 0u);

	std::string out = RunLuaCapture("vb:setFormat(KOVAVertexBuffer.new())");
	EXPECT_NE(out.find("Bad cast at position 2"), std::string::npos) << out;
	EXPECT_EQ(buffer->GetFormat(), nullptr);

	ASSERT_EQ(RunLua("vb:setFormat(fmt) vb:writeFloat(1, 2)"), 0);
	mGL->Clear();
	EXPECT_TRUE(buffer->ApplyToDevice());
	EXPECT_EQ(Device().GetVertexFormat(), buffer->GetFormat());
	EXPECT_EQ(Device().GetVertexData(), buffer->GetBytes());
	EXPECT_EQ(mGL->Count("glVertexAttribPointer"), 1u);

	ASSERT_EQ(RunLua("vb:release()"), 0);
	EXPECT_EQ(Device().GetVertexData(), nullptr);
	EXPECT_EQ(buffer->GetFormat(), nullptr);
	EXPECT_EQ(buffer->GetCapacity(), 0u);

	out = RunLuaCapture("vb:reserve(4294967295)");
	EXPECT_NE(out.find("refused"), std::string::npos) << out;
	EXPECT_EQ(buffer->GetCapacity(), 0u);
}

namespace {

/// A random script of writes into the buffer "vb": every writer, with 0 to 6 arguments of
/// every kind (numbers at the float limits and past them, infinities, NaN, -0, numeric and
/// other strings, booleans, tables, functions, userdata, engine objects, nil in the middle),
/// into reserves of a few bytes, so that writes fit exactly, end one byte short and find no
/// room; resets and new reserves between them; now and then a call whose self is another
/// buffer, an object of another class or no object. Ends with the buffer's bytes as a hex
/// string in the global "out".
std::string RandomWrites(uint32_t seed) {
	std::mt19937 rng(seed);
	auto pick = [&](int n) { return (int)(rng() % (uint32_t)n); };
	const char* values[] = {"0", "1", "-1", "0.5", "-0.0", "255", "256", "-129", "65535", "4294967295", "2^31",
	                        "3.4028234663852886e38", "3.5e38", "-3.5e38", "1e-45", "1e-46", "1/0", "-1/0", "0/0",
	                        "1e300", "-2^63", "'12'", "'x'", "true", "false", "nil", "{}", "1.0000001", "0.999",
	                        "0.00196", "2", "-0.5", "vb", "print", "io.stdout", "newproxy()", "fmt", "vb2"};
	const char* selves[] = {"vb2", "fmt", "io.stdout", "{}", "nil", "5"};
	const char* writers[] = {"writeFloat", "writeColor32", "writeInt8", "writeInt16", "writeInt32"};
	std::ostringstream lua;
	lua << "vb = KOVAVertexBuffer.new(); vb2 = KOVAVertexBuffer.new(); vb2:reserve(8); fmt = KOVAVertexFormat.new()\n";
	for (int block = 0; block < 12; ++block) {
		if (block == 0 || pick(3) == 0) lua << "vb:reserve(" << pick(40) << ")\n";
		else lua << "vb:reset()\n";
		const int writes = 1 + pick(10);
		for (int w = 0; w < writes; ++w) {
			const bool otherSelf = pick(8) == 0;
			lua << "vb." << writers[pick(5)] << "(" << (otherSelf ? selves[pick(6)] : "vb");
			const int args = pick(7);
			for (int a = 0; a < args; ++a) lua << ", " << values[pick((int)(sizeof(values) / sizeof(*values)))];
			lua << ")\n";
		}
	}
	return lua.str();
}

/// The bytes the buffer holds, its length and its capacity.
std::vector<uint8_t> Held(KOVAVertexBuffer& buffer) {
	std::vector<uint8_t> held(buffer.GetBytes(), buffer.GetBytes() + buffer.GetCapacity());
	uint32_t length = buffer.GetStream().GetLength();
	uint32_t cursor = buffer.GetStream().GetCursor();
	held.insert(held.end(), {(uint8_t)length, (uint8_t)(length >> 8), (uint8_t)cursor, (uint8_t)(cursor >> 8)});
	return held;
}

/// The bounds the general path gives: the first point padded by 1e-7, grown point by point.
USBox ReferenceBounds(const uint8_t* bytes, uint32_t total, uint32_t stride, uint32_t components) {
	USBox box;
	for (uint32_t i = 0; i < total; ++i, bytes += stride) {
		float c[3] = {0.0f, 0.0f, 0.0f};
		memcpy(c, bytes, (components >= 3 ? 3 : 2) * sizeof(float));
		if (i == 0) {
			box.mMin.Init(c[0] - 1e-7f, c[1] - 1e-7f, c[2] - 1e-7f);
			box.mMax.Init(c[0] + 1e-7f, c[1] + 1e-7f, c[2] + 1e-7f);
		} else {
			box.GrowToPoint(USMetaVec3D<float>(c[0], c[1], c[2]));
		}
	}
	return box;
}

} // namespace

// The writers' short cuts (arguments read from the stack's row, values straight into the
// claimed room) against their general path (each argument through the C API, each value
// through the stream), over random writes: the same bytes, length and cursor.
TEST_F(VertexBuffers, RandomWritesLeaveTheBytesTheGeneralPathLeaves) {
	// Where the writers read their arguments from the stack's row, it is found on this
	// platform's LuaJIT (otherwise both runs would take the same path).
	ASSERT_GE(KOVALuaArgs::RowOffset(), 0);
	for (uint32_t seed = 1; seed <= 60; ++seed) {
		std::string script = RandomWrites(seed);
		std::vector<uint8_t> held[2];
		for (int shortCuts = 0; shortCuts < 2; ++shortCuts) {
			KOVAShortCuts::Scope scope(shortCuts == 1);
			ASSERT_EQ(RunLua(script), 0) << script;
			for (const char* name : {"vb", "vb2"}) {
				KOVAVertexBuffer* buffer = LuaGlobalObject<KOVAVertexBuffer>(name);
				ASSERT_NE(buffer, nullptr);
				std::vector<uint8_t> bytes = Held(*buffer);
				held[shortCuts].insert(held[shortCuts].end(), bytes.begin(), bytes.end());
			}
		}
		EXPECT_EQ(held[1], held[0]) << script;
	}
}

// Bounds over random points of two, three and four components, at every offset and stride,
// with extremes (infinities, NaN first and later, -0, huge and tiny values): the bits of the
// box the general loop grows.
TEST_F(VertexBuffers, BoundsOfRandomPointsAreTheGeneralLoopsToTheBit) {
	std::mt19937 rng(7);
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float extremes[] = {inf, -inf, nan, -0.0f, 0.0f, 3.4e38f, -3.4e38f, 1e-45f, 1e10f, -1e10f, 1e-7f};
	for (int round = 0; round < 400; ++round) {
		const uint32_t components = 2 + rng() % 3;
		const uint32_t before = rng() % 3;  // floats ahead of the coordinate
		const uint32_t after = rng() % 3;
		KOVAVertexFormat format;
		if (before) format.DeclareAttribute(0, GL_FLOAT, before, KOVAVertexFormat::ARRAY_TEX_COORD, false);
		format.DeclareAttribute(1, GL_FLOAT, components, KOVAVertexFormat::ARRAY_VERTEX, false);
		if (after) format.DeclareAttribute(2, GL_UNSIGNED_BYTE, after + 1, KOVAVertexFormat::ARRAY_COLOR, true);
		const uint32_t stride = format.GetVertexSize();  // not always a multiple of 4
		const uint32_t total = 1 + rng() % (round % 4 == 0 ? 3 : 60);
		const int spread = round % 3;  // small, wide and extreme-laden
		auto value = [&]() {
			if (spread == 2 && rng() % 8 == 0) return extremes[rng() % (sizeof(extremes) / sizeof(*extremes))];
			return std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng) * (spread == 0 ? 1.0f : 1e6f);
		};
		std::vector<uint8_t> bytes((total + 1) * stride);
		for (uint8_t& b : bytes) b = (uint8_t)rng();
		for (uint32_t v = 0; v < total; ++v) {
			for (uint32_t k = 0; k < components; ++k) {
				float f = value();
				memcpy(&bytes[v * stride + before * 4 + k * 4], &f, 4);
			}
		}
		const uint32_t length = total * stride + rng() % stride;  // and a part vertex
		USBox box;
		box.Init(9, 9, 9, 9, 9, 9);
		ASSERT_TRUE(format.ComputeBounds(bytes.data(), length, box));
		const uint8_t* coordinate = bytes.data() + before * 4;
		USBox expected = ReferenceBounds(coordinate, total, stride, components);
		EXPECT_EQ(memcmp(&box.mMin, &expected.mMin, sizeof(box.mMin)), 0) << round;
		EXPECT_EQ(memcmp(&box.mMax, &expected.mMax, sizeof(box.mMax)), 0) << round;
	}
}

namespace {

using VertexBufferPixels = HeadlessGLTest;

GLuint CompileStage(GLenum type, const char* text) {
	GLuint shader = glCreateShader(type);
	glShaderSource(shader, 1, &text, nullptr);
	glCompileShader(shader);
	GLint ok = 0;
	glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
	EXPECT_TRUE(ok) << text;
	return shader;
}

} // namespace

TEST_F(VertexBufferPixels, AScriptFilledBufferDrawsWhereItsVerticesSay) {
	ASSERT_EQ(RunLua("fmt = KOVAVertexFormat.new()\n"
	                 "fmt:declareCoord(1, KOVAVertexFormat.GL_FLOAT, 4)\n"
	                 "fmt:declareColor(2, KOVAVertexFormat.GL_UNSIGNED_BYTE)\n"
	                 "vb = KOVAVertexBuffer.new()\n"
	                 "vb:setFormat(fmt)\n"
	                 "vb:reserveVerts(3)\n"
	                 "vb:writeFloat(-1, -1, 0, 1) vb:writeColor32(0, 1, 0, 1)\n"
	                 "vb:writeFloat(0, -1, 0, 1) vb:writeColor32(0, 1, 0, 1)\n"
	                 "vb:writeFloat(-1, 1, 0, 1) vb:writeColor32(0, 1, 0, 1)\n"),
	          0);
	// Position through, colour from the vertex (the layout of the line program).
	GLuint program = glCreateProgram();
	GLuint vs = CompileStage(GL_VERTEX_SHADER,
	                         "attribute vec4 position; attribute vec4 color; varying lowp vec4 c;\n"
	                         "void main() { gl_Position = position; c = color; }");
	GLuint fs = CompileStage(GL_FRAGMENT_SHADER, "varying lowp vec4 c; void main() { gl_FragColor = c; }");
	glAttachShader(program, vs);
	glAttachShader(program, fs);
	glBindAttribLocation(program, 0, "position");
	glBindAttribLocation(program, 1, "color");
	glLinkProgram(program);
	glUseProgram(program);

	KOVAGfxDevice& device = Device();
	device.SetFrameBuffer(nullptr);
	device.SetViewport(0.0f, (float)WIDTH, 0.0f, (float)HEIGHT);
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	KOVAVertexBuffer* buffer = LuaGlobalObject<KOVAVertexBuffer>("vb");
	ASSERT_TRUE(buffer->ApplyToDevice());
	glDrawArrays(GL_TRIANGLES, 0, (GLsizei)buffer->GetVertexCount());

	// The triangle covers the lower-left half of clip space: window bottom left is green.
	EXPECT_EQ(ReadPixel(0, HEIGHT - 1), 0xff00ff00u);
	EXPECT_EQ(ReadPixel(WIDTH - 1, 0), 0xff000000u);
	device.ClearVertexFormat();
	glUseProgram(0);
	glDeleteProgram(program);
	glDeleteShader(vs);
	glDeleteShader(fs);
}

namespace {

// The bytes, length and cursor of the buffers "vb" and "vb2", in hex (for the random scripts'
// records).
int HeldBytes(lua_State* L) {
	std::string hex;
	for (const char* name : {"vb", "vb2"}) {
		KOVAVertexBuffer* buffer = LuaGlobalObject<KOVAVertexBuffer>(name);
		if (!buffer) continue;
		char two[3];
		for (uint8_t byte : Held(*buffer)) {
			snprintf(two, sizeof(two), "%02x", byte);
			hex += two;
		}
		hex += ';';
	}
	lua_pushlstring(L, hex.data(), hex.size());
	return 1;
}

} // namespace

// The writers' compiled calls against their C API versions, compiled and through the C API,
// with the short cuts on and off, over random writes with every kind of self and argument
// into a buffer whose room runs out now and then (writes that fit exactly, end short and find
// no room): the same bytes, length and cursor, and the same log.
TEST_F(VertexBuffers, CompiledWritesRunAsTheCApi) {
	lua_register(TestLua::L(), "heldBytes", HeldBytes);
	CompiledCallsCompare::Spec spec;
	spec.mSetup = "vb = KOVAVertexBuffer.new(); vb:reserve(37); vb2 = KOVAVertexBuffer.new(); vb2:reserve(8)\n"
	              "fmt = KOVAVertexFormat.new(); spare = KOVAVertexBuffer.new()\n"
	              "dead = KOVAVertexBuffer.new(); debug.getmetatable(dead).__gc(dead)";
	spec.mRecord = "return heldBytes()";
	spec.mSelves = {"vb", "vb2"};
	for (const std::string& self : CompiledCallsCompare::ForeignSelves("fmt")) spec.mSelves.push_back(self);
	spec.mMethods = {"writeFloat", "writeColor32"};
	spec.mValues = CompiledCallsCompare::Values();
	spec.mValues.push_back("vb");
	spec.mMaxArgs = 6;
	spec.mEachTurn = "if i % 5 == 0 then vb:reset() vb2:reset() end";
	CompiledCallsCompare::Expect(spec, 30);
}
