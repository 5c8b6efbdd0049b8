// KOVAParser.cpp: the grammar parser class: loading, parsing, the tree walk and the binding.
#include <services/grammar/KOVAParser.h>
#include <services/grammar/USLalrParser.h>
#include <core/log/KOVALogMgr.h>
#include <core/log/KOVAMessageCatalog.h>
#include <core/lua/KOVALuaRuntime.h>
#include <core/streams/USBlockStream.h>
#include <core/streams/USFileHandleStream.h>

KOVAParser::KOVAParser() : mTree(nullptr), mTraversals(0), mErrorLine(0) {
	RTTI_BEGIN(KOVAParser)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAParser::~KOVAParser() {
	delete mTree;
	for (USSyntaxNode* tree : mRetiredTrees) delete tree;
	EraseLocal(mOnStartNonterminal);
	EraseLocal(mOnEndNonterminal);
	EraseLocal(mOnTerminal);
}

bool KOVAParser::LoadRules(const char* fileName) {
	if (mTables.Load(fileName)) return true;
	LogPrintf("KOVAParser: grammar tables not loaded from %s: %s\n", fileName, mTables.GetLoadError().c_str());
	return false;
}

bool KOVAParser::Parse(USStreamBase& stream) {
	USLalrParser parser(&mTables);
	USSyntaxNode* tree = parser.Parse(stream);
	SetTree(tree);
	mError = parser.GetError();
	mErrorLine = parser.GetErrorLine();
	if (tree) return true;
	LogPrintf("KOVAParser: the text does not fit the grammar at line %u: %s\n", (unsigned)mErrorLine, mError.c_str());
	return false;
}

bool KOVAParser::LoadFile(const char* fileName) {
	USFileHandleStream file;
	if (!file.OpenRead(fileName)) {
		mError = "the file cannot be opened";
		mErrorLine = 0;
		return false;
	}
	return Parse(file);
}

bool KOVAParser::LoadString(const void* text, size_t size) {
	USBlockStream block;
	// Block streams address 32 bits; longer text is parsed up to that length.
	uint32_t length = size > 0xFFFFFFFEu ? 0xFFFFFFFEu : (uint32_t)size;
	block.SetBuffer(const_cast<void*>(text), length, length);
	return Parse(block);
}

int KOVAParser::PushResult(KOVALuaState& state) const {
	if (mError.empty()) {
		state.PushBool(true);
		return 1;
	}
	state.PushBool(false);
	state.PushUInt(mErrorLine);
	state.PushString(mError);
	return 3;
}

void KOVAParser::SetTree(USSyntaxNode* tree) {
	if (tree == mTree) return;
	if (mTree && mTraversals > 0) mRetiredTrees.push_back(mTree);
	else delete mTree;
	mTree = tree;
}

void KOVAParser::SetCallbacks(KOVALuaState& state, int idx) {
	idx = state.AbsoluteIndex(idx);
	SetLocalValue(state, idx, mOnStartNonterminal);
	SetLocalValue(state, idx + 1, mOnEndNonterminal);
	SetLocalValue(state, idx + 2, mOnTerminal);
}

bool KOVAParser::PushCallback(KOVALuaState& state, KOVALuaLocal& callback) {
	if (callback.IsEmpty()) return false;
	if (PushLocalValue(state, callback) && !lua_isnil(state, -1)) return true;
	state.Drop(1);
	return false;
}

void KOVAParser::Traverse() {
	if (!mTree) return;
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->IsOpen()) return;
	KOVALuaStateGuard state = runtime->AcquireState();

	// The walk may be cut short by a Lua error unwinding through it; the guard still ends
	// it and frees the trees that were replaced meanwhile.
	struct WalkScope {
		KOVAParser& mParser;
		explicit WalkScope(KOVAParser& parser) : mParser(parser) { ++mParser.mTraversals; }
		~WalkScope() {
			if (--mParser.mTraversals > 0) return;
			for (USSyntaxNode* tree : mParser.mRetiredTrees) delete tree;
			mParser.mRetiredTrees.clear();
		}
	} scope(*this);

	// Enters a node: a terminal is reported at once, a nonterminal is reported and stacked
	// so that its children follow and its end comes after them.
	struct Step {
		const USSyntaxNode* mNode;
		size_t mNext;
	};
	std::vector<Step> stack;
	auto enter = [&](const USSyntaxNode* node) {
		if (!node) return;
		if (!node->IsNonTerminal()) {
			if (PushCallback(state, mOnTerminal)) {
				state.PushUInt(node->mID);
				state.PushUInt(node->mLine);
				state.PushString(node->mText);
				state.ProtectedCall(3, 0);
			}
			return;
		}
		if (PushCallback(state, mOnStartNonterminal)) {
			state.PushUInt(node->mID);
			state.PushUInt(node->mLine);
			state.PushString(node->mName);
			state.ProtectedCall(3, 0);
		}
		stack.push_back({node, 0});
	};

	enter(mTree);
	while (!stack.empty()) {
		Step& top = stack.back();
		if (top.mNext < top.mNode->mChildren.size()) {
			const USSyntaxNode* child = top.mNode->mChildren[top.mNext++];
			enter(child);  // may grow the stack: top is not used after this
			continue;
		}
		uint32_t id = top.mNode->mID;
		stack.pop_back();
		if (PushCallback(state, mOnEndNonterminal)) {
			state.PushUInt(id);
			state.ProtectedCall(1, 0);
		}
	}
}

/// Lua class: KOVAParser
/// Area: Network and data
/// A table-driven parser: loads compiled grammar tables (LALR tables and a DFA tokenizer), parses
/// a text into a syntax tree and walks the tree through three Lua callbacks. The guide
/// docs/grammar.md tells where tables come from (a grammar compiler, or kova_grammar_tables
/// from hand-written automata) and works an example from a grammar to an evaluated tree.
/// Made by: KOVAParser.new()
/// Example:
///     local parser = KOVAParser.new()
///     parser:loadRules("expr.tables")
///     local ok, line, message = parser:loadString("1 + 2 * 3")
///     if not ok then print("line " .. line .. ": " .. message) end
///     parser:setCallbacks(nil, nil, function(symbol, line, text) print(line, text) end)
///     parser:traverse()

void KOVAParser::FillClassTable(KOVALuaState& state) {}

void KOVAParser::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"loadFile", _loadFile},
		{"loadRules", _loadRules},
		{"loadString", _loadString},
		{"setCallbacks", _setCallbacks},
		{"traverse", _traverse},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua: parser:loadFile(fileName: string) -> ok: boolean, line: integer?, message: string?
/// Parses the file with the loaded tables; the result becomes the tree. A text the grammar
/// does not take gives no tree, false, the line and why, and logs them; a missing file logs
/// the missing-file message, gives false and keeps the tree. Its results, like loadString's,
/// are this engine's addition (the parser's other methods return nothing), so that a script can
/// tell a text the grammar does not take, whose traverse would only walk nothing, from one it does.
/// Param: fileName: the path of the text to parse
/// Return: ok: true when the text gave a tree, false when it did not or the file is missing
/// Return: line: the line the text stops fitting the grammar at (1 is the first); 0 when no
///   usable tables are loaded or the file cannot be opened; nil when ok is true
/// Return: message: why, such as "unexpected ')'; expected Number, (", naming what the grammar
///   would take there; nil when ok is true
int KOVAParser::_loadFile(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParser, "US")
	const char* fileName = state.GetString(2, "");
	if (!KOVAMessageCatalog::FileExistsOrReport(fileName, L)) {
		self->mError = "the file cannot be opened";
		self->mErrorLine = 0;
		return self->PushResult(state);
	}
	self->LoadFile(fileName);
	return self->PushResult(state);
}

/// Lua: parser:loadRules(fileName: string) -> nil
/// Loads compiled grammar tables from a file and returns nothing. A missing file logs the
/// missing-file message; a damaged one, or one whose tables cannot drive a parse (no lexer
/// states, a shift to a state that does not exist), is refused with a log line saying why
/// ("KOVAParser: grammar tables not loaded from PATH: why"); either keeps the tables loaded
/// before, since a parse driven by such tables would read outside them.
/// Param: fileName: the path of the compiled grammar tables
int KOVAParser::_loadRules(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParser, "US")
	const char* fileName = state.GetString(2, "");
	if (!KOVAMessageCatalog::FileExistsOrReport(fileName, L)) return 0;
	self->LoadRules(fileName);
	return 0;
}

/// Lua: parser:loadString(text: string) -> ok: boolean, line: integer?, message: string?
/// Parses all of the string's bytes with the loaded tables; the result becomes the tree. A text
/// the grammar does not take gives no tree, false, the line and why, and logs them. Its
/// results, like loadFile's, are this engine's addition (the parser's other methods return
/// nothing), so that a script can tell a text the grammar does not take from one it does.
/// Param: text: the text to parse, every byte of it
/// Return: ok: true when the text gave a tree, false when it did not
/// Return: line: the line the text stops fitting the grammar at (1 is the first); 0 when no
///   usable tables are loaded; nil when ok is true
/// Return: message: why, such as "unexpected ')'; expected Number, (", naming what the grammar
///   would take there; nil when ok is true
int KOVAParser::_loadString(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParser, "US")
	size_t size = 0;
	const char* text = state.GetLString(2, &size, "");
	self->LoadString(text, size);
	return self->PushResult(state);
}

/// Lua: parser:setCallbacks([onStartNonterminal: fun(rule: integer, line: integer, head: string), onEndNonterminal: fun(rule: integer), onTerminal: fun(symbol: integer, line: integer, text: string)]) -> nil
/// Sets the functions traverse calls: entering a rule (its index, source line and head symbol's
/// name), leaving it, and at each token (symbol index, line, text). nil leaves that one out.
/// Param: onStartNonterminal: called on entering a rule; nil leaves it out
/// Param: onEndNonterminal: called on leaving a rule; nil leaves it out
/// Param: onTerminal: called at each token; nil leaves it out
int KOVAParser::_setCallbacks(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParser, "U")
	self->SetCallbacks(state, 2);
	return 0;
}

/// Lua: parser:traverse() -> nil
/// Walks the last parse's tree depth first through the callbacks; does nothing when there is no tree.
int KOVAParser::_traverse(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParser, "U")
	self->Traverse();
	return 0;
}
