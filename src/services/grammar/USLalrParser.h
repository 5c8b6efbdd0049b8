// USLalrParser.h: turns a byte stream into a syntax tree with a grammar's tables: a DFA lexer
// cuts tokens by longest match and an LALR(1) driver shifts and reduces them.
#pragma once
#include <services/grammar/USCgt.h>
#include <services/grammar/USSyntaxNode.h>
#include <core/strings/STLString.h>
#include <cstdint>
#include <vector>

class USLineTrackingStream;
class USStreamBase;

/// A token as the lexer makes it and as the parser keeps it on its stack.
struct USDfaToken {
	uint16_t mSymbol = 0;
	STLString mName;
	uint16_t mKind = USCgtSymbol::NONTERMINAL;
	STLString mText;
	/// The LALR state that was current when the token was pushed.
	uint16_t mState = 0;
	/// The token's tree node; owned by the token while it is on the parser's stack.
	USSyntaxNode* mNode = nullptr;
	/// Line of the token's first character.
	uint32_t mLine = 0;
};

class USLalrParser {
public:
	/// Results of ParseToken.
	enum {
		SYNTAX_ERROR = 0,
		SHIFTED = 1,
		REDUCED = 2,
		GOTO_DONE = 3,
		ACCEPTED = 4,
	};

	USLalrParser();
	explicit USLalrParser(const USCgt* tables);
	~USLalrParser();
	USLalrParser(const USLalrParser&) = delete;
	USLalrParser& operator=(const USLalrParser&) = delete;

	/// The tables to parse with (not owned; must outlive each Parse).
	void SetTables(const USCgt* tables) { mTables = tables; }

	/// Parses the whole stream from its cursor. The root node (the caller owns it), or null on
	/// any lexical or syntax error, on unusable tables, or when the input ends inside a block
	/// comment. The token stack is empty afterwards.
	USSyntaxNode* Parse(USStreamBase& stream);

	/// The lexer step: the longest match from the cursor (an error token of one byte when
	/// nothing matches, the end-of-input token at the end). Leaves the cursor after the token.
	void ReadToken(USDfaToken& token, USLineTrackingStream& stream);
	/// One LALR step with the lookahead token in the current state (a result above). A
	/// shifted token's node moves to the stack; a reduction leaves the lookahead unconsumed.
	uint32_t ParseToken(USDfaToken& token);

	/// True when the last ReadToken met the end of the input.
	bool ReachedEnd() const { return mReachedEnd; }

	/// Why the last Parse gave no tree, in words ("unexpected ')'; expected Number or (");
	/// empty after a parse that gave one.
	const STLString& GetError() const { return mError; }
	/// The line the last Parse failed at (1 is the first; 0 when no usable tables were set).
	uint32_t GetErrorLine() const { return mErrorLine; }

private:
	const USLalrAction* FindAction(uint16_t state, uint16_t symbol) const;
	uint32_t Reduce(USDfaToken& lookahead, uint16_t ruleIndex);
	void PushToken(USDfaToken& token);
	/// Deletes the nodes still held by stacked tokens and empties the stack.
	void ClearStack();
	void Fail(uint32_t line, const STLString& message);
	/// The message for a token the current state has no action for.
	STLString Unexpected(const USDfaToken& token) const;

	const USCgt* mTables;  ///< not owned
	uint16_t mCurrentState;
	std::vector<USDfaToken> mTokenStack;  ///< bottom first
	STLString mScratch;  ///< bytes of the token being matched
	bool mReachedEnd;
	STLString mError;
	uint32_t mErrorLine;
};
