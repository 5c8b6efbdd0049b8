// USLalrParser.cpp: the lexer, the LALR step and the parse loop with comment handling.
// Every loop here ends: each token but the end of input consumes a byte, the end of input is
// consumed at most once, and a run of reductions that consumes nothing has a budget.
#include <services/grammar/USLalrParser.h>
#include <services/grammar/USLineTrackingStream.h>

namespace {

// Reductions allowed between two consumed tokens, beyond one rule chain per stacked token:
// far more than any real grammar needs (long chains of empty rules included), and reached
// only by tables that would otherwise reduce for ever.
constexpr uint64_t kReductionAllowance = 65536;

} // namespace

USLalrParser::USLalrParser() : mTables(nullptr), mCurrentState(0), mReachedEnd(false), mErrorLine(0) {}

USLalrParser::USLalrParser(const USCgt* tables) : mTables(tables), mCurrentState(0), mReachedEnd(false), mErrorLine(0) {}

USLalrParser::~USLalrParser() {
	ClearStack();
}

void USLalrParser::Fail(uint32_t line, const STLString& message) {
	mErrorLine = line;
	mError = message;
}

namespace {

// A token's text as a message quotes it: at most 40 bytes, control bytes as '?'.
STLString Quoted(const STLString& text) {
	STLString out = "'";
	for (size_t i = 0; i < text.size() && i < 40; ++i) {
		unsigned char c = (unsigned char)text[i];
		out.push_back(c < 32 || c == 127 ? '?' : (char)c);
	}
	if (text.size() > 40) out += "...";
	return out + "'";
}

} // namespace

STLString USLalrParser::Unexpected(const USDfaToken& token) const {
	STLString message = "the text ends too early";
	if (token.mKind != USCgtSymbol::END_OF_INPUT) message = "unexpected " + Quoted(token.mText);
	// What the state would have taken: its terminals, and the end when it accepts or reduces there.
	const std::vector<USLalrState>& states = mTables->GetLalrStates();
	const std::vector<USCgtSymbol>& symbols = mTables->GetSymbols();
	if (mCurrentState >= states.size()) return message;
	STLString expected;
	size_t count = 0;
	for (const USLalrAction& action : states[mCurrentState].mActions) {
		if (action.mSymbol >= symbols.size()) continue;
		const USCgtSymbol& symbol = symbols[action.mSymbol];
		if (symbol.mKind != USCgtSymbol::TERMINAL && symbol.mKind != USCgtSymbol::END_OF_INPUT) continue;
		if (count++ > 0) expected += ", ";
		if (symbol.mKind == USCgtSymbol::END_OF_INPUT) expected += "the end of the text";
		else expected += symbol.mName;
	}
	if (count > 0) message += "; expected " + expected;
	return message;
}

void USLalrParser::ClearStack() {
	for (USDfaToken& token : mTokenStack) delete token.mNode;
	mTokenStack.clear();
}

//----------------------------------------------------------------//
// Lexer
//----------------------------------------------------------------//

void USLalrParser::ReadToken(USDfaToken& token, USLineTrackingStream& stream) {
	token.mNode = nullptr;
	token.mState = 0;
	mReachedEnd = false;
	const std::vector<USCgtSymbol>& symbols = mTables->GetSymbols();

	uint32_t start = stream.GetCursor();
	uint32_t line = stream.GetLine();
	int c = stream.ReadByte();
	if (c < 0) {
		token.mSymbol = 0;
		token.mKind = USCgtSymbol::END_OF_INPUT;
		token.mName = symbols.empty() ? STLString("EOF") : symbols[0].mName;
		token.mText = "EOF";
		token.mLine = line;
		mReachedEnd = true;
		return;
	}

	const std::vector<USDfaState>& states = mTables->GetDfaStates();
	const std::vector<USCgtCharSet>& sets = mTables->GetCharSets();
	mScratch.clear();
	uint16_t state = mTables->GetInitialDfaState();
	bool accepted = false;
	uint16_t acceptSymbol = 0;
	uint32_t acceptLength = 0;
	for (;;) {
		const USDfaState& current = states[state];
		// A match must hold at least one byte, so every token but the end moves the cursor.
		if (current.mAccepts && !mScratch.empty()) {
			accepted = true;
			acceptSymbol = current.mAcceptSymbol;
			acceptLength = (uint32_t)mScratch.size();
		}
		uint8_t byte = c < 0 ? 0 : (uint8_t)c;
		const USDfaStateEdge* next = nullptr;
		for (const USDfaStateEdge& edge : current.mEdges) {
			if (sets[edge.mCharSet].Contains(byte)) {
				next = &edge;
				break;
			}
		}
		if (!next || c < 0) break;
		mScratch.push_back((char)byte);
		state = next->mTarget;
		c = stream.ReadByte();
	}

	uint32_t length = 1;
	if (accepted) {
		const USCgtSymbol& symbol = symbols[acceptSymbol];
		token.mSymbol = acceptSymbol;
		token.mName = symbol.mName;
		token.mKind = symbol.mKind;
		length = acceptLength;
	} else {
		token.mSymbol = 0;
		token.mName.clear();
		for (size_t i = 0; i < symbols.size(); ++i) {
			if (symbols[i].mKind == USCgtSymbol::ERROR) {
				token.mSymbol = (uint16_t)i;
				token.mName = symbols[i].mName;
				break;
			}
		}
		token.mKind = USCgtSymbol::ERROR;
		if (mScratch.empty()) mScratch.push_back((char)(c < 0 ? 0 : c));
	}
	stream.SetCursor(start + length);
	token.mLine = line;
	token.mText.assign(mScratch, 0, length);
	size_t zero = token.mText.find('\0');
	if (zero != STLString::npos) token.mText.resize(zero);
}

//----------------------------------------------------------------//
// LALR driver
//----------------------------------------------------------------//

const USLalrAction* USLalrParser::FindAction(uint16_t state, uint16_t symbol) const {
	const std::vector<USLalrState>& states = mTables->GetLalrStates();
	if (state >= states.size()) return nullptr;
	for (const USLalrAction& action : states[state].mActions) {
		if (action.mSymbol == symbol) return &action;
	}
	return nullptr;
}

void USLalrParser::PushToken(USDfaToken& token) {
	token.mState = mCurrentState;
	mTokenStack.push_back(token);
	token.mNode = nullptr;  // the stacked copy owns it now
}

uint32_t USLalrParser::ParseToken(USDfaToken& token) {
	const USLalrAction* action = FindAction(mCurrentState, token.mSymbol);
	if (!action) return SYNTAX_ERROR;
	switch (action->mAction) {
		case USLalrAction::SHIFT:
			if (token.mKind == USCgtSymbol::TERMINAL && !token.mNode) {
				USSyntaxNode* node = new USSyntaxNode();
				node->mID = token.mSymbol;
				node->mLine = token.mLine;
				node->mName = token.mName;
				node->mText = token.mText;
				token.mNode = node;
			}
			PushToken(token);
			mCurrentState = action->mTarget;
			return SHIFTED;
		case USLalrAction::REDUCE:
			return Reduce(token, action->mTarget);
		case USLalrAction::GOTO:
			PushToken(token);
			mCurrentState = action->mTarget;
			return GOTO_DONE;
		case USLalrAction::ACCEPT:
			return ACCEPTED;
		default:
			return SYNTAX_ERROR;
	}
}

uint32_t USLalrParser::Reduce(USDfaToken& lookahead, uint16_t ruleIndex) {
	const USCgtRule& rule = mTables->GetRules()[ruleIndex];
	const USCgtSymbol& headSymbol = mTables->GetSymbols()[rule.mHead];
	size_t count = rule.mSymbols.size();
	if (mTokenStack.size() < count) return SYNTAX_ERROR;

	USSyntaxNode* node = new USSyntaxNode();
	node->mID = ruleIndex;
	node->mName = headSymbol.mName;
	uint16_t resumeState = mCurrentState;
	if (count > 0) {
		node->mChildren.resize(count);
		for (size_t i = count; i-- > 0;) {
			USDfaToken& top = mTokenStack.back();
			node->mChildren[i] = top.mNode;
			resumeState = top.mState;
			mTokenStack.pop_back();
		}
		node->mLine = node->mChildren[0] ? node->mChildren[0]->mLine : 0;
	} else {
		USSyntaxNode* child = new USSyntaxNode();
		child->mID = 0;
		child->mLine = lookahead.mLine;
		child->mName = lookahead.mName;
		child->mText = lookahead.mText;
		node->mChildren.push_back(child);
		node->mLine = lookahead.mLine;
	}

	// The head must continue with a goto; tables that answer anything else are broken, and
	// following them could reduce without end.
	const USLalrAction* next = FindAction(resumeState, rule.mHead);
	if (!next || next->mAction != USLalrAction::GOTO) {
		delete node;
		return SYNTAX_ERROR;
	}
	USDfaToken head;
	head.mSymbol = rule.mHead;
	head.mName = headSymbol.mName;
	head.mKind = headSymbol.mKind;
	head.mLine = 0;
	head.mNode = node;
	mCurrentState = resumeState;
	ParseToken(head);
	return REDUCED;
}

USSyntaxNode* USLalrParser::Parse(USStreamBase& stream) {
	ClearStack();
	mError.clear();
	mErrorLine = 0;
	if (!mTables || !mTables->IsUsable()) {
		Fail(0, "no usable grammar tables are loaded");
		return nullptr;
	}
	USLineTrackingStream input(&stream);

	const USCgtSymbol& start = mTables->GetSymbols()[mTables->GetStartSymbol()];
	mCurrentState = mTables->GetInitialLalrState();
	USDfaToken bottom;
	bottom.mSymbol = mTables->GetStartSymbol();
	bottom.mName = start.mName;
	bottom.mKind = start.mKind;
	PushToken(bottom);

	USDfaToken token;
	ReadToken(token, input);
	uint32_t commentDepth = 0;
	uint64_t reductions = 0;
	uint64_t reductionBudget = kReductionAllowance + (uint64_t)(mTokenStack.size() + 1) * (mTables->GetRules().size() + 1);
	USSyntaxNode* tree = nullptr;

	for (bool running = true; running;) {
		if (commentDepth > 0) {
			// Inside a block comment every token is dropped; one end closes any nesting.
			switch (token.mKind) {
				case USCgtSymbol::COMMENT_START: ++commentDepth; break;
				case USCgtSymbol::COMMENT_END: commentDepth = 0; break;
				default: break;
			}
			if (mReachedEnd) {  // the input ends inside the comment: no tree
				Fail(token.mLine, "the text ends inside a block comment");
				break;
			}
			ReadToken(token, input);
			continue;
		}
		switch (token.mKind) {
			case USCgtSymbol::NONTERMINAL:
			case USCgtSymbol::TERMINAL:
			case USCgtSymbol::END_OF_INPUT: {
				uint32_t result = ParseToken(token);
				if (result == SYNTAX_ERROR) {
					Fail(token.mLine, Unexpected(token));
					running = false;
				} else if (result == ACCEPTED) {
					if (!mTokenStack.empty()) {
						tree = mTokenStack.back().mNode;
						mTokenStack.back().mNode = nullptr;
					}
					running = false;
				} else if (result == REDUCED) {
					running = ++reductions <= reductionBudget;
					if (!running) Fail(token.mLine, "the grammar tables reduce without end");
				} else if (mReachedEnd) {
					running = false;  // tables that consume the end of input cannot finish
					Fail(token.mLine, "the grammar tables go on past the end of the text");
				} else {
					reductions = 0;
					reductionBudget = kReductionAllowance + (uint64_t)(mTokenStack.size() + 1) * (mTables->GetRules().size() + 1);
					ReadToken(token, input);
				}
				break;
			}
			case USCgtSymbol::WHITESPACE:
				ReadToken(token, input);
				break;
			case USCgtSymbol::COMMENT_START:
				commentDepth = 1;
				ReadToken(token, input);
				break;
			case USCgtSymbol::COMMENT_LINE:
				for (int c = input.ReadByte(); c >= 0 && c != '\n'; c = input.ReadByte()) {}
				ReadToken(token, input);
				break;
			default:
				// Lexical errors, a comment end outside a comment and unknown kinds end the parse.
				if (token.mKind == USCgtSymbol::ERROR) Fail(token.mLine, Quoted(token.mText) + " begins no token of the grammar");
				else if (token.mKind == USCgtSymbol::COMMENT_END) Fail(token.mLine, Quoted(token.mText) + " ends a comment that was not begun");
				else Fail(token.mLine, "unexpected " + Quoted(token.mText));
				running = false;
				break;
		}
	}
	delete token.mNode;
	ClearStack();
	return tree;
}
