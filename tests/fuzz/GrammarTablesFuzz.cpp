// GrammarTablesFuzz.cpp: libFuzzer target: loads grammar tables from arbitrary bytes; tables
// that load are then driven over a few fixed texts, where every parse must end.
#include <services/grammar/USCgt.h>
#include <services/grammar/USLalrParser.h>
#include <core/streams/USBlockStream.h>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	USCgt tables;
	if (!tables.Load(data, size)) {
		if (tables.GetLoadError().empty()) abort();
		return 0;
	}
	if (!tables.GetLoadError().empty()) abort();
	static const std::string kTexts[] = {
		"", "a", "abc def", "1+2*(3-4)/5", "x // line\n/* block */ y", "/* open", "*/", std::string("\0\xff", 2),
	};
	for (const std::string& text : kTexts) {
		USBlockStream block;
		block.SetBuffer(const_cast<char*>(text.data()), (uint32_t)text.size(), (uint32_t)text.size());
		USLalrParser parser(&tables);
		delete parser.Parse(block);
	}
	return 0;
}
