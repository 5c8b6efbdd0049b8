// USCgt.h: the compiled tables of one grammar (symbols, character sets, rules, lexer DFA
// states and LALR states) and their loader for the version 1 compiled-table file format.
#pragma once
#include <core/strings/STLString.h>
#include <cstddef>
#include <cstdint>
#include <vector>

/// One symbol of the grammar.
struct USCgtSymbol {
	/// Symbol kinds as stored in the table file.
	enum {
		NONTERMINAL = 0,
		TERMINAL = 1,
		WHITESPACE = 2,
		END_OF_INPUT = 3,
		COMMENT_START = 4,
		COMMENT_END = 5,
		COMMENT_LINE = 6,
		ERROR = 7,
	};
	uint16_t mIndex = 0;
	STLString mName;
	uint16_t mKind = NONTERMINAL;
};

/// A lexer character set: the bytes it holds (never a zero byte), with a bit per byte value
/// for the lexer's lookups.
class USCgtCharSet {
public:
	void SetChars(const STLString& chars) {
		mChars = chars;
		for (uint32_t& word : mBits) word = 0;
		for (char c : mChars) mBits[(uint8_t)c >> 5] |= 1u << ((uint8_t)c & 31);
	}
	const STLString& GetChars() const { return mChars; }
	bool Contains(uint8_t c) const { return c != 0 && (mBits[c >> 5] & (1u << (c & 31))) != 0; }

private:
	STLString mChars;
	uint32_t mBits[8] = {};
};

/// A production: head ::= symbols, in order (the right-hand side may be empty).
struct USCgtRule {
	uint16_t mHead = 0;
	std::vector<uint16_t> mSymbols;
};

/// A lexer transition: on a byte of the character set, go to the target state.
struct USDfaStateEdge {
	uint16_t mCharSet = 0;
	uint16_t mTarget = 0;
};

struct USDfaState {
	uint16_t mIndex = 0;
	bool mAccepts = false;
	uint16_t mAcceptSymbol = 0;  ///< meaningful only when mAccepts
	std::vector<USDfaStateEdge> mEdges;
};

struct USLalrAction {
	/// Action codes as stored in the table file.
	enum {
		SHIFT = 1,
		REDUCE = 2,
		GOTO = 3,
		ACCEPT = 4,
	};
	uint16_t mSymbol = 0;
	uint16_t mAction = 0;
	uint16_t mTarget = 0;  ///< state for shift and goto, rule for reduce
};

struct USLalrState {
	uint16_t mIndex = 0;
	std::vector<USLalrAction> mActions;
};

/// The tables of one grammar. Filled only by Load, which refuses a damaged file as a whole:
/// once loaded, every index the tables hold (symbols, sets, rules, states, the initial states
/// and the start symbol) lies inside its table, so the lexer and the parser can follow them.
class USCgt {
public:
	/// Loads a table file through the virtual file layer. A file that cannot be opened
	/// changes nothing but the kept header text (emptied); a damaged one changes nothing.
	/// True when the tables were replaced.
	bool Load(const char* fileName);
	/// Loads from a block of bytes holding a whole table file (same rules as above).
	bool Load(const void* data, size_t size);
	/// Why the last Load refused its input; empty after a successful load.
	const STLString& GetLoadError() const { return mLoadError; }

	/// The first terminal symbol with exactly this name, or null.
	const USCgtSymbol* FindTerminal(const char* name) const;

	const STLString& GetHeader() const { return mHeader; }
	const STLString& GetName() const { return mName; }
	const STLString& GetVersion() const { return mVersion; }
	const STLString& GetAuthor() const { return mAuthor; }
	const STLString& GetAbout() const { return mAbout; }
	/// Kept from the file; matching is always exact whatever it says.
	bool IsCaseSensitive() const { return mCaseSensitive; }
	uint16_t GetStartSymbol() const { return mStartSymbol; }
	uint16_t GetInitialDfaState() const { return mInitialDfaState; }
	uint16_t GetInitialLalrState() const { return mInitialLalrState; }
	/// True when the tables can drive a parse (both initial states exist).
	bool IsUsable() const;

	const std::vector<USCgtSymbol>& GetSymbols() const { return mSymbols; }
	const std::vector<USCgtCharSet>& GetCharSets() const { return mCharSets; }
	const std::vector<USCgtRule>& GetRules() const { return mRules; }
	const std::vector<USDfaState>& GetDfaStates() const { return mDfaStates; }
	const std::vector<USLalrState>& GetLalrStates() const { return mLalrStates; }

private:
	class Reader;

	/// Reads the records into this object (a copy of the current tables); false on damage.
	bool ReadRecords(Reader& reader);
	/// Checks every cross-reference; false (with mLoadError set) when one is out of range.
	bool Validate();

	STLString mHeader;
	STLString mName;
	STLString mVersion;
	STLString mAuthor;
	STLString mAbout;
	bool mCaseSensitive = false;
	uint16_t mStartSymbol = 0;
	uint16_t mInitialDfaState = 0;
	uint16_t mInitialLalrState = 0;
	std::vector<USCgtSymbol> mSymbols;
	std::vector<USCgtCharSet> mCharSets;
	std::vector<USCgtRule> mRules;
	std::vector<USDfaState> mDfaStates;
	std::vector<USLalrState> mLalrStates;
	STLString mLoadError;
};
