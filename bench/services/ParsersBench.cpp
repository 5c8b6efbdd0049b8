// ParsersBench.cpp: JSON and XML documents decoded into Lua tables, each beside a bare jansson
// or tinyxml2 parse of the same document in the same run; the conversion should keep the
// decode within 1.5x of the bare parse.
#include <services/json/KOVAJsonParser.h>
#include <services/xml/KOVAXmlParser.h>
#include <benchmark/benchmark.h>
#include <jansson.h>
#include <lua.hpp>
#include <tinyxml2.h>
#include <string>

namespace {

constexpr int kRecords = 1000;

// Built on the first call and kept for the process, so both JSON benchmarks read the same bytes.
// They call this before their loops, which keeps the building out of the timing.
const std::string& JsonDocument() {
	static const std::string text = [] {
		std::string s = "[";
		for (int i = 0; i < kRecords; ++i) {
			if (i) s += ",";
			s += "{\"id\":" + std::to_string(i) + ",\"name\":\"item number " + std::to_string(i) +
			     "\",\"active\":true,\"score\":" + std::to_string(i) + ".25,\"tags\":[\"red\",\"green\",\"blue\"]," +
			     "\"pos\":{\"x\":1.5,\"y\":-2.5},\"parent\":null}";
		}
		return s + "]";
	}();
	return text;
}

const std::string& XmlDocument() {
	static const std::string text = [] {
		std::string s = "<?xml version=\"1.0\"?>\n<items>";
		for (int i = 0; i < kRecords; ++i) {
			s += "<item id=\"" + std::to_string(i) + "\" name=\"item number " + std::to_string(i) + "\">" +
			     "<pos x=\"1.5\" y=\"-2.5\"/><tag>red</tag><tag>green</tag><tag>blue</tag><score>" + std::to_string(i) +
			     ".25</score></item>";
		}
		return s + "</items>";
	}();
	return text;
}

// The benchmarks declare this before their KOVALuaState, so the wrapper is destroyed first, while
// the state is still open.
struct LuaHolder {
	lua_State* L = luaL_newstate();
	~LuaHolder() { lua_close(L); }
};

} // namespace

static void BM_JsonBareParse(benchmark::State& state) {
	const std::string& text = JsonDocument();
	for (auto _ : state) {
		json_error_t error;
		// With this flag jansson stops after the first complete value and does not reject bytes
		// that follow it.
		json_t* root = json_loadb(text.data(), text.size(), JSON_DISABLE_EOF_CHECK, &error);
		benchmark::DoNotOptimize(root);
		// Releases the last reference and with it the whole tree, so the bare figure includes
		// freeing as well as parsing.
		json_decref(root);
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_JsonBareParse);

static void BM_JsonDecodeToLua(benchmark::State& state) {
	const std::string& text = JsonDocument();
	LuaHolder lua;
	KOVALuaState luaState(lua.L);
	for (auto _ : state) {
		if (!KOVAJsonParser::Decode(luaState, text.data(), text.size())) state.SkipWithError("decode failed");
		// Takes the decoded table off the stack, which would otherwise grow by one slot per
		// iteration. The table becomes garbage, and collecting it falls inside the timed loop.
		lua_pop(lua.L, 1);
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_JsonDecodeToLua);

static void BM_XmlBareParse(benchmark::State& state) {
	const std::string& text = XmlDocument();
	for (auto _ : state) {
		// A new document per iteration: its destruction at the end of the body is timed too, as
		// json_decref is in the JSON case.
		tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
		benchmark::DoNotOptimize(document.Parse(text.data(), text.size()));
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_XmlBareParse);

static void BM_XmlParseToLua(benchmark::State& state) {
	const std::string& text = XmlDocument();
	LuaHolder lua;
	KOVALuaState luaState(lua.L);
	for (auto _ : state) {
		KOVAXmlParser::PushDocument(luaState, text.data(), text.size());
		// PushDocument's outcome is read from the stack: a table on top means the document was
		// converted.
		if (!lua_istable(lua.L, -1)) state.SkipWithError("parse failed");
		lua_pop(lua.L, 1);
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_XmlParseToLua);
