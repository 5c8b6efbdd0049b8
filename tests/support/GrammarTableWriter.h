// GrammarTableWriter.h: writes compiled grammar table files for tests and fixtures, from a
// grammar description (built in code or read from the description text) or record by record.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

/// A grammar's tables as a test spells them out: symbols, character sets, rules and the
/// lexer and parser states, indexed by their position. Strings are 16-bit units, as the file
/// stores them.
struct GrammarDescription {
	struct Symbol {
		std::u16string mName;
		uint16_t mKind = 0;
	};
	struct Rule {
		uint16_t mHead = 0;
		std::vector<uint16_t> mSymbols;
	};
	struct Edge {
		uint16_t mCharSet = 0;
		uint16_t mTarget = 0;
	};
	struct DfaState {
		bool mAccepts = false;
		uint16_t mAcceptSymbol = 0xFFFF;
		std::vector<Edge> mEdges;
	};
	struct Action {
		uint16_t mSymbol = 0;
		uint16_t mAction = 0;  ///< 1 shift, 2 reduce, 3 goto, 4 accept
		uint16_t mTarget = 0;
	};

	std::u16string mHeader = u"Grammar Tables/v1.0";
	std::u16string mName;
	std::u16string mVersion;
	std::u16string mAuthor;
	std::u16string mAbout;
	bool mCaseSensitive = true;
	uint16_t mStartSymbol = 0;
	uint16_t mInitialDfaState = 0;
	uint16_t mInitialLalrState = 0;
	std::vector<Symbol> mSymbols;
	std::vector<std::u16string> mCharSets;
	std::vector<Rule> mRules;
	std::vector<DfaState> mDfaStates;
	std::vector<std::vector<Action>> mLalrStates;
};

/// Appends the file's pieces to a byte string; Write does a whole well-formed file.
class GrammarTableWriter {
public:
	/// The header: a bare string (no entry type).
	void Header(const std::u16string& text) { Units(text); }
	/// Starts a record: the mark, the entry count (the kind entry included) and the kind entry.
	void Record(char kind, uint16_t entryCount);
	void Byte(uint8_t value);
	void Bool(bool value);
	void Int(uint16_t value);
	void String(const std::u16string& text);
	void Empty();
	/// Bytes as they are, for damaged files.
	void Raw(const std::string& bytes) { mBytes += bytes; }

	const std::string& Bytes() const { return mBytes; }

	/// The records in the order of the real files: parameters, counts, initial states,
	/// symbols, character sets, rules, lexer states, parser states.
	static std::string Write(const GrammarDescription& grammar);

private:
	void U16(uint16_t value);
	void Units(const std::u16string& text);
	std::string mBytes;
};

/// Reads the description text (see tests/data/grammar/README.md). False with a message
/// naming the line on a mistake.
bool ParseGrammarDescription(const std::string& text, GrammarDescription& grammar, std::string* error);
