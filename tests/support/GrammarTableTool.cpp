// GrammarTableTool.cpp: writes a compiled grammar table file from a description:
//   kova_grammar_tables <description.grammar> <output.tables>
// It makes the committed fixtures under tests/data/grammar; no grammar compiler is involved.
// A description whose tables the engine would refuse writes nothing and exits with 1.
#include <support/GrammarTableWriter.h>
#include <services/grammar/USCgt.h>
#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
	if (argc != 3) {
		fprintf(stderr, "usage: %s <description> <output>\n", argv[0]);
		return 2;
	}
	std::ifstream in(argv[1]);
	if (!in) {
		fprintf(stderr, "%s: cannot read\n", argv[1]);
		return 1;
	}
	std::stringstream text;
	text << in.rdbuf();
	GrammarDescription grammar;
	std::string error;
	if (!ParseGrammarDescription(text.str(), grammar, &error)) {
		fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
		return 1;
	}
	std::string bytes = GrammarTableWriter::Write(grammar);
	// The engine's own loader judges the tables, so the tool refuses exactly what loadRules
	// would (a parser without a lexer, a shift to a state that does not exist...).
	USCgt tables;
	if (!tables.Load(bytes.data(), bytes.size())) {
		fprintf(stderr, "%s: the engine refuses these tables: %s\n", argv[1], tables.GetLoadError().c_str());
		return 1;
	}
	std::ofstream out(argv[2], std::ios::binary);
	out.write(bytes.data(), (std::streamsize)bytes.size());
	if (!out) {
		fprintf(stderr, "%s: cannot write\n", argv[2]);
		return 1;
	}
	return 0;
}
