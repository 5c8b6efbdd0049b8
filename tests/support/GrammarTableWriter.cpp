// GrammarTableWriter.cpp: the table file's records and the description text reader.
#include <support/GrammarTableWriter.h>
#include <cstdlib>
#include <sstream>

//================================================================//
// Writing
//================================================================//

void GrammarTableWriter::U16(uint16_t value) {
	// The low byte goes first whatever the host's byte order: 0x1234 is stored as 0x34, then 0x12.
	mBytes.push_back((char)(value & 0xff));
	mBytes.push_back((char)(value >> 8));
}

void GrammarTableWriter::Record(char kind, uint16_t entryCount) {
	mBytes.push_back('M');
	// The count is a bare 16-bit value with no type byte in front, unlike Int. It includes the
	// kind entry written next, so a caller passes one more than the number of entries it appends.
	U16(entryCount);
	Byte((uint8_t)kind);
}

void GrammarTableWriter::Byte(uint8_t value) {
	mBytes.push_back('b');
	mBytes.push_back((char)value);
}

void GrammarTableWriter::Bool(bool value) {
	mBytes.push_back('B');
	mBytes.push_back(value ? 1 : 0);
}

void GrammarTableWriter::Int(uint16_t value) {
	mBytes.push_back('I');
	U16(value);
}

void GrammarTableWriter::Units(const std::u16string& text) {
	// No length is stored. The zero unit after the text is what ends it, so an empty string still
	// takes two bytes.
	for (char16_t unit : text) U16((uint16_t)unit);
	U16(0);
}

void GrammarTableWriter::String(const std::u16string& text) {
	mBytes.push_back('S');
	Units(text);
}

void GrammarTableWriter::Empty() {
	mBytes.push_back('E');
}

std::string GrammarTableWriter::Write(const GrammarDescription& grammar) {
	GrammarTableWriter out;
	out.Header(grammar.mHeader);

	// Seven entries: the kind, four strings, one Bool and one Int. The count has to change with
	// the calls below it.
	out.Record('P', 7);
	out.String(grammar.mName);
	out.String(grammar.mVersion);
	out.String(grammar.mAuthor);
	out.String(grammar.mAbout);
	out.Bool(grammar.mCaseSensitive);
	out.Int(grammar.mStartSymbol);

	out.Record('T', 6);
	out.Int((uint16_t)grammar.mSymbols.size());
	out.Int((uint16_t)grammar.mCharSets.size());
	out.Int((uint16_t)grammar.mRules.size());
	out.Int((uint16_t)grammar.mDfaStates.size());
	out.Int((uint16_t)grammar.mLalrStates.size());

	out.Record('I', 3);
	out.Int(grammar.mInitialDfaState);
	out.Int(grammar.mInitialLalrState);

	for (size_t i = 0; i < grammar.mSymbols.size(); ++i) {
		out.Record('S', 4);
		out.Int((uint16_t)i);
		out.String(grammar.mSymbols[i].mName);
		out.Int(grammar.mSymbols[i].mKind);
	}
	for (size_t i = 0; i < grammar.mCharSets.size(); ++i) {
		out.Record('C', 3);
		out.Int((uint16_t)i);
		out.String(grammar.mCharSets[i]);
	}
	for (size_t i = 0; i < grammar.mRules.size(); ++i) {
		const GrammarDescription::Rule& rule = grammar.mRules[i];
		// The fixed four are the kind, the rule's index, its head and the empty entry. A rule with
		// two symbols on its right side gives 6, and one with none gives 4.
		out.Record('R', (uint16_t)(4 + rule.mSymbols.size()));
		out.Int((uint16_t)i);
		out.Int(rule.mHead);
		out.Empty();
		for (uint16_t symbol : rule.mSymbols) out.Int(symbol);
	}
	for (size_t i = 0; i < grammar.mDfaStates.size(); ++i) {
		const GrammarDescription::DfaState& state = grammar.mDfaStates[i];
		// Five fixed entries (kind, index, accept flag, accept symbol, empty) and three for each
		// edge, the trailing empty one included: two edges make 11.
		out.Record('D', (uint16_t)(5 + 3 * state.mEdges.size()));
		out.Int((uint16_t)i);
		out.Bool(state.mAccepts);
		// The flag decides here, so a symbol left in a state that does not accept is not written.
		out.Int(state.mAccepts ? state.mAcceptSymbol : 0xFFFF);
		out.Empty();
		for (const GrammarDescription::Edge& edge : state.mEdges) {
			out.Int(edge.mCharSet);
			out.Int(edge.mTarget);
			out.Empty();
		}
	}
	for (size_t i = 0; i < grammar.mLalrStates.size(); ++i) {
		const std::vector<GrammarDescription::Action>& actions = grammar.mLalrStates[i];
		// Three fixed entries (kind, index, empty) and four for each action: two actions make 11.
		out.Record('L', (uint16_t)(3 + 4 * actions.size()));
		out.Int((uint16_t)i);
		out.Empty();
		for (const GrammarDescription::Action& action : actions) {
			out.Int(action.mSymbol);
			out.Int(action.mAction);
			out.Int(action.mTarget);
			out.Empty();
		}
	}
	return out.mBytes;
}

//================================================================//
// Reading descriptions
//================================================================//

namespace {

// A name's position is the kind number stored in the symbol, so "eof" is 3. Reordering the names
// would change the files written, and the parser's search loop counts on there being eight.
const char* const kKindNames[] = {"nonterminal", "terminal", "whitespace", "eof",
                                  "commentstart", "commentend", "commentline", "error"};
// Positions are the action numbers. Slot 0 is blank because 0 in an Action means that no action
// was recognized.
const char* const kActionNames[] = {"", "shift", "reduce", "goto", "accept"};

// A word with its escapes resolved: \s space, \t, \n, \r, \\ and \uXXXX (one 16-bit unit).
bool Unescape(const std::string& word, std::u16string& out) {
	out.clear();
	for (size_t i = 0; i < word.size(); ++i) {
		char c = word[i];
		if (c != '\\') {
			out.push_back((char16_t)(uint8_t)c);
			continue;
		}
		if (++i >= word.size()) return false;
		switch (word[i]) {
			// Words are split at white space before they get here, so a blank inside a name or
			// character set has to be written as an escape.
			case 's': out.push_back(u' '); break;
			case 't': out.push_back(u'\t'); break;
			case 'n': out.push_back(u'\n'); break;
			case 'r': out.push_back(u'\r'); break;
			case '\\': out.push_back(u'\\'); break;
			case 'u': {
				std::string hex = word.substr(i + 1, 4);
				if (hex.size() != 4) return false;
				char* end = nullptr;
				unsigned long unit = strtoul(hex.c_str(), &end, 16);
				if (*end) return false;
				out.push_back((char16_t)unit);
				i += 4;
				break;
			}
			default: return false;
		}
	}
	return true;
}

// Returns the position of the first match, which is also the index the tables use, or -1 when the
// name is absent. Of two equal names only the earlier can be reached.
template <typename LIST>
int FindName(const LIST& names, const std::u16string& name) {
	for (size_t i = 0; i < names.size(); ++i) {
		if (names[i] == name) return (int)i;
	}
	return -1;
}

} // namespace

// Handles one line at a time, the first word choosing what the line adds. Names become indexes at
// once, so symbols and character sets must be declared above the lines that use them. State
// targets are plain numbers and may point to states further down; whether they exist is not
// checked here. The grammar is reset first, and after a failure it holds what was read up to the
// bad line.
bool ParseGrammarDescription(const std::string& text, GrammarDescription& grammar, std::string* error) {
	grammar = GrammarDescription();
	// These two lists grow in step with grammar.mSymbols and grammar.mCharSets, so a position
	// found in one is the index in the other.
	std::vector<std::u16string> symbolNames;
	std::vector<std::u16string> setNames;
	std::istringstream lines(text);
	std::string line;
	int lineNumber = 0;
	// Returns false so that callers can report and leave in one statement; the caller's error
	// pointer may be null.
	auto fail = [&](const std::string& what) {
		if (error) *error = "line " + std::to_string(lineNumber) + ": " + what;
		return false;
	};

	while (std::getline(lines, line)) {
		++lineNumber;
		std::istringstream in(line);
		std::vector<std::u16string> words;
		std::string raw;
		while (in >> raw) {
			// A '#' starts a comment only as the first character of a line's first word. Later
			// words may contain it, so a character set can include '#'.
			if (words.empty() && raw[0] == '#') break;
			std::u16string word;
			if (!Unescape(raw, word)) return fail("bad escape in '" + raw + "'");
			words.push_back(word);
		}
		if (words.empty()) continue;
		std::u16string key = words[0];
		size_t n = words.size();
		// Takes a whole decimal word from 0 to 65535; "12x" fails because strtol stops before the
		// end. It reads words[i] without a bounds check, so callers test i against n first.
		auto number = [&](size_t i, long& value) {
			std::string digits(words[i].begin(), words[i].end());
			char* end = nullptr;
			value = strtol(digits.c_str(), &end, 10);
			return !digits.empty() && !*end && value >= 0 && value <= 0xFFFF;
		};
		// Checks the bounds itself, so a missing word fails like an unknown name. The index is
		// then 0xFFFF and must not be used.
		auto symbol = [&](size_t i, uint16_t& index) {
			int found = i < n ? FindName(symbolNames, words[i]) : -1;
			index = (uint16_t)found;
			return found >= 0;
		};

		if (key == u"header" || key == u"name" || key == u"version" || key == u"author" || key == u"about") {
			std::u16string value;
			// The words are joined with single spaces, so a run of blanks in the line shrinks to
			// one; \s keeps extra ones.
			for (size_t i = 1; i < n; ++i) value += (i > 1 ? u" " : u"") + words[i];
			if (key == u"header") grammar.mHeader = value;
			else if (key == u"name") grammar.mName = value;
			else if (key == u"version") grammar.mVersion = value;
			else if (key == u"author") grammar.mAuthor = value;
			else grammar.mAbout = value;
		} else if (key == u"case") {
			if (n != 2) return fail("case true|false");
			grammar.mCaseSensitive = words[1] == u"true";
		} else if (key == u"symbol") {
			if (n != 3) return fail("symbol <name> <kind>");
			int kind = -1;
			for (int k = 0; k < 8; ++k) {
				std::string name = kKindNames[k];
				if (words[2] == std::u16string(name.begin(), name.end())) kind = k;
			}
			if (kind < 0) return fail("unknown symbol kind");
			symbolNames.push_back(words[1]);
			grammar.mSymbols.push_back({words[1], (uint16_t)kind});
		} else if (key == u"charset") {
			if (n != 3) return fail("charset <name> <characters>");
			setNames.push_back(words[1]);
			grammar.mCharSets.push_back(words[2]);
		} else if (key == u"rule") {
			// Three words are enough: "rule A ::=" is a rule with an empty right side.
			if (n < 3 || words[2] != u"::=") return fail("rule <head> ::= <symbol>...");
			GrammarDescription::Rule rule;
			if (!symbol(1, rule.mHead)) return fail("unknown symbol in rule");
			for (size_t i = 3; i < n; ++i) {
				uint16_t index;
				if (!symbol(i, index)) return fail("unknown symbol in rule");
				rule.mSymbols.push_back(index);
			}
			grammar.mRules.push_back(rule);
		} else if (key == u"start") {
			if (n != 2 || !symbol(1, grammar.mStartSymbol)) return fail("start <symbol>");
		} else if (key == u"initial") {
			long dfa, lalr;
			if (n != 3 || !number(1, dfa) || !number(2, lalr)) return fail("initial <lexer state> <parser state>");
			grammar.mInitialDfaState = (uint16_t)dfa;
			grammar.mInitialLalrState = (uint16_t)lalr;
		} else if (key == u"dfa") {
			long index;
			// The written number must equal the count of states so far, which keeps each state's
			// number and its position the same.
			if (n < 2 || !number(1, index) || (size_t)index != grammar.mDfaStates.size()) {
				return fail("dfa states are numbered in order from 0");
			}
			GrammarDescription::DfaState state;
			size_t i = 2;
			// For "dfa 1 accept Number Digit 1" the accepted symbol is Number, i moves from 2 to
			// 4, and the rest is one edge on Digit to state 1.
			if (i < n && words[i] == u"accept") {
				if (!symbol(i + 1, state.mAcceptSymbol)) return fail("unknown accepted symbol");
				state.mAccepts = true;
				i += 2;
			}
			for (; i < n; i += 2) {
				long target;
				int set = FindName(setNames, words[i]);
				if (set < 0 || i + 1 >= n || !number(i + 1, target)) return fail("edges are <charset> <state>");
				state.mEdges.push_back({(uint16_t)set, (uint16_t)target});
			}
			grammar.mDfaStates.push_back(state);
		} else if (key == u"lalr") {
			long index;
			if (n < 2 || !number(1, index) || (size_t)index != grammar.mLalrStates.size()) {
				return fail("lalr states are numbered in order from 0");
			}
			std::vector<GrammarDescription::Action> actions;
			for (size_t i = 2; i < n;) {
				GrammarDescription::Action action;
				if (!symbol(i, action.mSymbol) || i + 1 >= n) return fail("actions are <symbol> <action> [<target>]");
				for (uint16_t a = 1; a <= 4; ++a) {
					std::string name = kActionNames[a];
					if (words[i + 1] == std::u16string(name.begin(), name.end())) action.mAction = a;
				}
				if (action.mAction == 0) return fail("unknown action");
				i += 2;
				// Accept has no target, so the next word already starts another action: i advances
				// by two for accept and by three for the others.
				if (action.mAction != 4) {
					long target;
					if (i >= n || !number(i, target)) return fail("the action needs a target");
					action.mTarget = (uint16_t)target;
					++i;
				}
				actions.push_back(action);
			}
			grammar.mLalrStates.push_back(actions);
		} else {
			return fail("unknown line");
		}
	}
	return true;
}
