// USCgt.cpp: reading compiled grammar tables from their bytes. Every read goes through a
// bounded reader, the bytes are read into a copy of the tables, and the copy replaces them only
// once every index it holds has been checked, so a damaged file leaves the old tables intact.
// It needs nothing of the engine but its string type, so kova_grammar_tables compiles it in to
// judge what it writes (the file layer's part is in USCgtFile.cpp).
#include <services/grammar/USCgt.h>
#include <cstring>
#include <string>
#include <utility>

//================================================================//
// USCgt::Reader
//================================================================//

/// Reads little-endian values from a block of bytes; a read past the end yields zeros and
/// marks the reader failed for good.
class USCgt::Reader {
public:
	Reader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

	bool Failed() const { return mFailed; }
	bool AtEnd() const { return mCursor >= mSize; }
	size_t GetCursor() const { return mCursor; }

	uint8_t Byte() {
		if (mCursor >= mSize) {
			mFailed = true;
			return 0;
		}
		return mData[mCursor++];
	}

	uint16_t U16() {
		uint16_t low = Byte();
		uint16_t high = Byte();
		return (uint16_t)(low | (high << 8));
	}

	/// What String does with a unit above 0xFF.
	enum class Wide {
		LOW_BYTE,  ///< keep its low byte (names and texts; a zero low byte ends the text)
		SKIP,      ///< leave it out (character sets: the lexer reads bytes, so it never matches)
	};

	/// Zero-ended 16-bit units, each unit up to 0xFF kept as that byte.
	STLString String(Wide wide = Wide::LOW_BYTE) {
		STLString text;
		for (;;) {
			if (mSize - mCursor < 2) {
				mCursor = mSize;
				mFailed = true;
				break;
			}
			uint16_t unit = U16();
			if (unit == 0) break;
			if (unit > 0xff && wide == Wide::SKIP) continue;
			text.push_back((char)(unit & 0xff));
		}
		size_t zero = text.find('\0');
		if (zero != STLString::npos) text.resize(zero);
		return text;
	}

	// Entries: a type byte (not checked: the record kind says what comes) and a value.
	uint8_t EntryByte() { Byte(); return Byte(); }
	bool EntryBool() { Byte(); return Byte() != 0; }
	uint16_t EntryInt() { Byte(); return U16(); }
	STLString EntryString(Wide wide = Wide::LOW_BYTE) { Byte(); return String(wide); }
	void EntryEmpty() { Byte(); }

private:
	const uint8_t* mData;
	size_t mSize;
	size_t mCursor = 0;
	bool mFailed = false;
};

//================================================================//
// USCgt
//================================================================//

namespace {

template <typename RECORD>
bool CheckIndex(uint16_t index, const std::vector<RECORD>& table) {
	return index < table.size();
}

} // namespace

bool USCgt::IsUsable() const {
	return mInitialDfaState < mDfaStates.size() && mInitialLalrState < mLalrStates.size();
}

const USCgtSymbol* USCgt::FindTerminal(const char* name) const {
	if (!name) return nullptr;
	for (const USCgtSymbol& symbol : mSymbols) {
		if (symbol.mKind == USCgtSymbol::TERMINAL && symbol.mName == name) return &symbol;
	}
	return nullptr;
}

bool USCgt::Load(const void* data, size_t size) {
	// Parameters and initial states carry over unless the file sets them; the tables carry
	// over unless its table-count record replaces them.
	USCgt next;
	next.mName = mName;
	next.mVersion = mVersion;
	next.mAuthor = mAuthor;
	next.mAbout = mAbout;
	next.mCaseSensitive = mCaseSensitive;
	next.mStartSymbol = mStartSymbol;
	next.mInitialDfaState = mInitialDfaState;
	next.mInitialLalrState = mInitialLalrState;
	next.mSymbols = mSymbols;
	next.mCharSets = mCharSets;
	next.mRules = mRules;
	next.mDfaStates = mDfaStates;
	next.mLalrStates = mLalrStates;

	Reader reader((const uint8_t*)data, data ? size : 0);
	if (!next.ReadRecords(reader) || !next.Validate()) {
		mLoadError = next.mLoadError;
		return false;
	}
	next.mLoadError.clear();
	std::swap(*this, next);
	return true;
}

bool USCgt::ReadRecords(Reader& reader) {
	mHeader = reader.String();
	bool sized = false;  // the tables are sized by this file's table-count record
	while (!reader.AtEnd() && !reader.Failed()) {
		size_t start = reader.GetCursor();
		reader.Byte();  // the record mark; not checked
		uint32_t count = reader.U16();
		uint8_t kind = reader.EntryByte();
		if (reader.Failed()) break;

		auto fail = [&](const char* what) {
			mLoadError = "record '" + std::string(1, (char)kind) + "' at byte " + std::to_string(start) + ": " + what;
			return false;
		};
		bool fills = kind == 'S' || kind == 'C' || kind == 'R' || kind == 'D' || kind == 'L';
		if (fills && !sized) return fail("comes before the table counts");

		switch (kind) {
			case 'P':
				mName = reader.EntryString();
				mVersion = reader.EntryString();
				mAuthor = reader.EntryString();
				mAbout = reader.EntryString();
				mCaseSensitive = reader.EntryBool();
				mStartSymbol = reader.EntryInt();
				break;
			case 'T': {
				if (sized) return fail("table counts given twice");
				uint16_t symbols = reader.EntryInt();
				uint16_t charSets = reader.EntryInt();
				uint16_t rules = reader.EntryInt();
				uint16_t dfaStates = reader.EntryInt();
				uint16_t lalrStates = reader.EntryInt();
				if (reader.Failed()) break;
				mSymbols.assign(symbols, USCgtSymbol());
				mCharSets.assign(charSets, USCgtCharSet());
				mRules.assign(rules, USCgtRule());
				mDfaStates.assign(dfaStates, USDfaState());
				mLalrStates.assign(lalrStates, USLalrState());
				sized = true;
				break;
			}
			case 'I':
				mInitialDfaState = reader.EntryInt();
				mInitialLalrState = reader.EntryInt();
				break;
			case 'S': {
				uint16_t index = reader.EntryInt();
				STLString name = reader.EntryString();
				uint16_t symbolKind = reader.EntryInt();
				if (reader.Failed()) break;
				if (!CheckIndex(index, mSymbols)) return fail("symbol index out of range");
				USCgtSymbol& symbol = mSymbols[index];
				symbol.mIndex = index;
				symbol.mName = std::move(name);
				symbol.mKind = symbolKind;
				break;
			}
			case 'C': {
				uint16_t index = reader.EntryInt();
				// Grammar builders put characters above U+00FF in sets (U+2028 in the white
				// space set, U+3000, ...): their low bytes would add '(' or cut the set short.
				STLString chars = reader.EntryString(Reader::Wide::SKIP);
				if (reader.Failed()) break;
				if (!CheckIndex(index, mCharSets)) return fail("character set index out of range");
				mCharSets[index].SetChars(chars);
				break;
			}
			case 'R': {
				if (count < 4) return fail("too few entries");
				uint16_t index = reader.EntryInt();
				uint16_t head = reader.EntryInt();
				reader.EntryEmpty();
				if (!CheckIndex(index, mRules)) return fail("rule index out of range");
				USCgtRule rule;
				rule.mHead = head;
				rule.mSymbols.reserve(count - 4);
				for (uint32_t i = 4; i < count && !reader.Failed(); ++i) rule.mSymbols.push_back(reader.EntryInt());
				if (reader.Failed()) break;
				mRules[index] = std::move(rule);
				break;
			}
			case 'D': {
				if (count < 5) return fail("too few entries");
				USDfaState state;
				state.mIndex = reader.EntryInt();
				state.mAccepts = reader.EntryBool();
				state.mAcceptSymbol = reader.EntryInt();
				reader.EntryEmpty();
				if (!CheckIndex(state.mIndex, mDfaStates)) return fail("lexer state index out of range");
				uint32_t edges = count >= 8 ? (count - 5) / 3 : 0;
				state.mEdges.reserve(edges);
				for (uint32_t i = 0; i < edges && !reader.Failed(); ++i) {
					USDfaStateEdge edge;
					edge.mCharSet = reader.EntryInt();
					edge.mTarget = reader.EntryInt();
					reader.EntryEmpty();
					state.mEdges.push_back(edge);
				}
				if (reader.Failed()) break;
				uint16_t index = state.mIndex;
				mDfaStates[index] = std::move(state);
				break;
			}
			case 'L': {
				if (count < 3) return fail("too few entries");
				USLalrState state;
				state.mIndex = reader.EntryInt();
				reader.EntryEmpty();
				if (!CheckIndex(state.mIndex, mLalrStates)) return fail("parser state index out of range");
				uint32_t actions = (count - 3) / 4;
				state.mActions.reserve(actions);
				for (uint32_t i = 0; i < actions && !reader.Failed(); ++i) {
					USLalrAction action;
					action.mSymbol = reader.EntryInt();
					action.mAction = reader.EntryInt();
					action.mTarget = reader.EntryInt();
					reader.EntryEmpty();
					state.mActions.push_back(action);
				}
				if (reader.Failed()) break;
				uint16_t index = state.mIndex;
				mLalrStates[index] = std::move(state);
				break;
			}
			default:
				// Not a record kind: its bytes are read as the next record.
				break;
		}
		if (reader.Failed()) break;
	}
	if (reader.Failed()) {
		mLoadError = "the file ends inside a record";
		return false;
	}
	return true;
}

bool USCgt::Validate() {
	auto fail = [&](const char* table, size_t index, const char* what) {
		mLoadError = std::string(table) + " " + std::to_string(index) + ": " + what;
		return false;
	};
	mLoadError.clear();
	if (!CheckIndex(mStartSymbol, mSymbols)) mLoadError = "the start symbol is out of range";
	else if (!CheckIndex(mInitialDfaState, mDfaStates)) mLoadError = "the initial lexer state is out of range";
	else if (!CheckIndex(mInitialLalrState, mLalrStates)) mLoadError = "the initial parser state is out of range";
	if (!mLoadError.empty()) return false;

	for (size_t i = 0; i < mRules.size(); ++i) {
		const USCgtRule& rule = mRules[i];
		if (!CheckIndex(rule.mHead, mSymbols)) return fail("rule", i, "head out of range");
		for (uint16_t symbol : rule.mSymbols) {
			if (!CheckIndex(symbol, mSymbols)) return fail("rule", i, "symbol out of range");
		}
	}
	for (size_t i = 0; i < mDfaStates.size(); ++i) {
		const USDfaState& state = mDfaStates[i];
		// A state that does not accept names no symbol (files write any value there).
		if (state.mAccepts && !CheckIndex(state.mAcceptSymbol, mSymbols)) {
			return fail("lexer state", i, "accepted symbol out of range");
		}
		for (const USDfaStateEdge& edge : state.mEdges) {
			if (!CheckIndex(edge.mCharSet, mCharSets)) return fail("lexer state", i, "character set out of range");
			if (!CheckIndex(edge.mTarget, mDfaStates)) return fail("lexer state", i, "target out of range");
		}
	}
	for (size_t i = 0; i < mLalrStates.size(); ++i) {
		for (const USLalrAction& action : mLalrStates[i].mActions) {
			if (!CheckIndex(action.mSymbol, mSymbols)) return fail("parser state", i, "symbol out of range");
			bool toState = action.mAction == USLalrAction::SHIFT || action.mAction == USLalrAction::GOTO;
			if (toState && !CheckIndex(action.mTarget, mLalrStates)) return fail("parser state", i, "target out of range");
			if (action.mAction == USLalrAction::REDUCE && !CheckIndex(action.mTarget, mRules)) {
				return fail("parser state", i, "rule out of range");
			}
		}
	}
	return true;
}
