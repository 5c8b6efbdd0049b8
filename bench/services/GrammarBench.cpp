// GrammarBench.cpp: tokens per second of the grammar parser on 1 MB of arithmetic with
// comments (the committed expression tables): the lexer alone, and the whole parse with its
// tree built and freed.
#include <services/grammar/USCgt.h>
#include <services/grammar/USLalrParser.h>
#include <services/grammar/USLineTrackingStream.h>
#include <core/streams/USBlockStream.h>
#include <benchmark/benchmark.h>

#include <string>

namespace {

// About 1 MB of one long expression: numbers, all four operators, nested parentheses, line
// breaks, line comments and block comments.
const std::string& Source() {
	static const std::string text = [] {
		std::string out = "0";
		unsigned n = 1;
		while (out.size() < (1u << 20)) {
			out += " + (" + std::to_string(n * 7919 % 100000) + " * " + std::to_string(n % 97 + 1) + " - 3)";
			out += " / " + std::to_string(n % 13 + 1);
			if (n % 8 == 0) out += " // running total\n";
			if (n % 64 == 0) out += "/* a block\n   comment */ ";
			++n;
		}
		return out;
	}();
	return text;
}

const USCgt& Tables() {
	static USCgt tables = [] {
		USCgt loaded;
		loaded.Load(KOVA_TEST_DATA_DIR "/grammar/expr.tables");
		return loaded;
	}();
	return tables;
}

void SetBlock(USBlockStream& block) {
	const std::string& text = Source();
	block.SetBuffer(const_cast<char*>(text.data()), (uint32_t)text.size(), (uint32_t)text.size());
}

// Tokens the lexer makes of the source (white space and comment marks included).
size_t CountTokens() {
	USBlockStream block;
	SetBlock(block);
	USLineTrackingStream stream(&block);
	USLalrParser parser(&Tables());
	USDfaToken token;
	size_t count = 0;
	do {
		parser.ReadToken(token, stream);
		++count;
	} while (token.mKind != USCgtSymbol::END_OF_INPUT);
	return count;
}

} // namespace

static void BM_LexOneMegabyte(benchmark::State& state) {
	if (!Tables().IsUsable()) {
		state.SkipWithError("expression tables not found");
		return;
	}
	size_t tokens = 0;
	for (auto _ : state) {
		tokens = CountTokens();
		benchmark::DoNotOptimize(tokens);
	}
	state.counters["tokens/s"] = benchmark::Counter((double)tokens * (double)state.iterations(), benchmark::Counter::kIsRate);
	state.SetBytesProcessed((int64_t)Source().size() * state.iterations());
}
BENCHMARK(BM_LexOneMegabyte)->Unit(benchmark::kMillisecond);

static void BM_ParseOneMegabyte(benchmark::State& state) {
	if (!Tables().IsUsable()) {
		state.SkipWithError("expression tables not found");
		return;
	}
	size_t tokens = CountTokens();
	for (auto _ : state) {
		USBlockStream block;
		SetBlock(block);
		USLalrParser parser(&Tables());
		USSyntaxNode* tree = parser.Parse(block);
		if (!tree) {
			state.SkipWithError("the source did not parse");
			return;
		}
		delete tree;
	}
	state.counters["tokens/s"] = benchmark::Counter((double)tokens * (double)state.iterations(), benchmark::Counter::kIsRate);
	state.SetBytesProcessed((int64_t)Source().size() * state.iterations());
}
BENCHMARK(BM_ParseOneMegabyte)->Unit(benchmark::kMillisecond);
