// LuaJsonTest.cpp: host JSON values to Lua and back, member readers with fallbacks, and
// ISO 8601 times.
#include <platform/values/USLuaJson.h>
#include <support/TestContext.h>
#include <cmath>

namespace {

// Checks the conversion between jansson values and Lua values in both directions, then the member
// readers and the ISO 8601 functions. Give parses JSON text and leaves the pushed value in the Lua
// global v, where the tests inspect it with Lua expressions. Take goes the other way, evaluating
// an expression and returning its JSON as text, so that results can be compared as strings. The
// reader and time tests call USLuaJson directly and leave Lua out.
struct LuaJsonTest : ContextTest {
	LuaJsonTest() : ContextTest(TestSubsystems::CORE) {}

	// Pushes the JSON text's value as Lua global `v`.
	void Give(const char* json) {
		json_error_t error;
		json_t* value = json_loads(json, JSON_DECODE_ANY | JSON_ALLOW_NUL, &error);
		ASSERT_NE(value, nullptr) << error.text;
		USLuaJson::Push(L(), value);
		lua_setglobal(L(), "v");
		// The tests read v after this release, so the Lua value must not lean on the JSON tree.
		json_decref(value);
	}
	// The JSON text of the Lua expression's value (sorted keys), or "<none>".
	std::string Take(const std::string& expr) {
		Exec("taken = " + expr);
		lua_getglobal(L(), "taken");
		json_t* value = USLuaJson::FromLua(L(), -1);
		// Popped before the null check so that the stack is balanced on both paths.
		lua_pop(L(), 1);
		if (!value) return "<none>";
		// Lua does not fix the order in which table keys are visited, so sorting them keeps the
		// expected text stable. JSON_ENCODE_ANY allows bare scalars, and the returned buffer must
		// be freed here.
		char* text = json_dumps(value, JSON_COMPACT | JSON_SORT_KEYS | JSON_ENCODE_ANY);
		std::string result = text ? text : "<unencodable>";
		free(text);
		json_decref(value);
		return result;
	}
};

} // namespace

TEST_F(LuaJsonTest, HostValuesReachLuaAsTheirLuaForms) {
	Give("{\"text\": \"a\", \"3\": 4.5, \"flag\": true, \"off\": false, \"none\": null, \"list\": [1, null, \"x\"]}");
	EXPECT_EQ(String("v.text"), "a");
	EXPECT_EQ(Number("v['3']"), 4.5);
	EXPECT_EQ(Number("v.flag + v.off * 10"), 1.0);  // booleans are numbers to scripts
	EXPECT_TRUE(Bool("v.none == nil"));
	// The null leaves a hole at index 2, and Lua's length operator may then return either border,
	// 1 or 3.
	EXPECT_EQ(Results("v.list[1], v.list[2], v.list[3], #v.list == 3 or #v.list == 1"), "1 nil x true");
	Give("\"\\u0000A\"");
	EXPECT_EQ(Number("#v"), 2.0);  // every byte, the zero too
	EXPECT_EQ(Number("v:byte(2)"), 65.0);
	USLuaJson::Push(L(), nullptr);
	EXPECT_TRUE(lua_isnil(L(), -1));
	lua_pop(L(), 1);
}

TEST_F(LuaJsonTest, LuaValuesBecomeHostValuesWherePossible) {
	const struct {
		const char* mExpr;
		const char* mJson;
	} cases[] = {
		{"10", "10"},
		{"2.5", "2.5"},
		{"'text'", "\"text\""},
		{"true", "<none>"},
		{"nil", "<none>"},
		{"print", "<none>"},
		{"'\\255\\254'", "<none>"},  // not UTF-8
		{"{n = 1, b = true, t = {x = 'y'}}", "{\"n\":1,\"t\":{\"x\":\"y\"}}"},
		{"{'a', 'b'}", "{\"1\":\"a\",\"2\":\"b\"}"},
		{"{[1.5] = 1, [print] = 2}", "{\"1.5\":1}"},
		{"{f = 1/0, ok = 1}", "{\"ok\":1}"},
	};
	for (const auto& c : cases) EXPECT_EQ(Take(c.mExpr), c.mJson) << c.mExpr;
	// A table inside itself stops there, as does nesting beyond the limit.
	EXPECT_EQ(Take("(function() local t = {a = 1} t.self = t t.inner = {back = t} return t end)()"),
	          "{\"a\":1,\"inner\":{}}");
	EXPECT_EQ(Take("(function() local t = {} for i = 1, 100 do t = {t} end return t end)()").size() < 1000, true);
	// A relative and an absolute index give the same value.
	Exec("same = {k = 'v'}");
	lua_getglobal(L(), "same");
	lua_pushnil(L());
	// With the nil on top, -2 and gettop - 1 name the same table. Walking a table pushes keys and
	// values, which would shift what a relative index means unless it is resolved first.
	json_t* relative = USLuaJson::FromLua(L(), -2);
	json_t* absolute = USLuaJson::FromLua(L(), lua_gettop(L()) - 1);
	EXPECT_TRUE(json_equal(relative, absolute));
	json_decref(relative);
	json_decref(absolute);
	lua_settop(L(), 0);
}

TEST_F(LuaJsonTest, MemberReadersFallBackWhenAbsent) {
	json_t* object = json_pack("{s:i, s:f, s:b, s:s, s:s}", "int", 7, "real", 2.75, "bool", 1, "text", "hi", "num", "12");
	EXPECT_EQ(USLuaJson::GetInt(object, "int", -1), 7);
	// The fraction is cut, not rounded: 2.75 reads as 2. The next line shows numeric text being
	// parsed, "12" to 12.
	EXPECT_EQ(USLuaJson::GetInt(object, "real", -1), 2);
	EXPECT_EQ(USLuaJson::GetInt(object, "num", -1), 12);
	EXPECT_EQ(USLuaJson::GetInt(object, "missing", -1), -1);
	EXPECT_EQ(USLuaJson::GetInt64(object, "int", -1), 7);
	EXPECT_DOUBLE_EQ(USLuaJson::GetDouble(object, "real", 0), 2.75);
	EXPECT_FLOAT_EQ(USLuaJson::GetFloat(object, "bool", 0), 1.0f);
	EXPECT_TRUE(USLuaJson::GetBool(object, "bool", false));
	EXPECT_TRUE(USLuaJson::GetBool(object, "missing", true));
	EXPECT_FALSE(USLuaJson::GetBool(object, "text", false));  // not a number: the fallback
	EXPECT_EQ(USLuaJson::GetString(object, "text"), "hi");
	EXPECT_EQ(USLuaJson::GetString(object, "int"), "");
	EXPECT_EQ(USLuaJson::GetInt(nullptr, "int", 3), 3);
	json_decref(object);
}

TEST_F(LuaJsonTest, IsoTimesReadWhatTheyWrite) {
	EXPECT_EQ(USLuaJson::Iso8601FromTime(0), "1970-01-01T00:00:00Z");
	// The .75 is dropped, since the text holds whole seconds.
	EXPECT_EQ(USLuaJson::Iso8601FromTime(1367662830.75), "2013-05-04T10:20:30Z");
	const struct {
		const char* mText;
		bool mOk;
		double mSeconds;
	} cases[] = {
		{"2013-05-04T10:20:30Z", true, 1367662830},
		{"2013-05-04T12:20:30+02:00", true, 1367662830},
		{"2013-05-04T05:20:30-0500", true, 1367662830},
		{"2013-05-04 10:20:30z", true, 1367662830},
		{"2013-05-04T10:20:30", false, 0},
		{"2013-13-04T10:20:30Z", false, 0},
		{"2013-05-04T10:20:30Zjunk", false, 0},
		{"", false, 0},
	};
	for (const auto& c : cases) {
		// Accepted texts all name one instant: 12:20:30 at +02:00 and 05:20:30 at -0500 are both
		// 10:20:30 UTC. A text without a zone is refused. The output value is compared only for
		// accepted texts.
		double seconds = -1;
		EXPECT_EQ(USLuaJson::TimeFromIso8601(c.mText, seconds), c.mOk) << c.mText;
		if (c.mOk) {
			EXPECT_DOUBLE_EQ(seconds, c.mSeconds) << c.mText;
		}
	}
	double back = 0;
	// Whole seconds survive the round trip exactly; a fraction would be lost in the writing.
	ASSERT_TRUE(USLuaJson::TimeFromIso8601(USLuaJson::Iso8601FromTime(1e9).c_str(), back));
	EXPECT_DOUBLE_EQ(back, 1e9);
	EXPECT_FALSE(USLuaJson::TimeFromIso8601(nullptr, back));
}
