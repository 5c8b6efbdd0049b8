// KOVAParser.h: the grammar parser scripts create: loads compiled grammar tables, parses a
// file or a string into a syntax tree and walks the tree through three Lua callbacks.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <services/grammar/USCgt.h>
#include <services/grammar/USSyntaxNode.h>
#include <cstddef>
#include <vector>

class USStreamBase;

class KOVAParser : public virtual KOVALuaObject {
	USCgt mTables;
	USSyntaxNode* mTree;  ///< owned; the result of the last parse (null after a failed one)
	KOVALuaLocal mOnStartNonterminal;
	KOVALuaLocal mOnEndNonterminal;
	KOVALuaLocal mOnTerminal;
	/// Walks in progress (a callback may start another).
	uint32_t mTraversals;
	/// Trees replaced while a walk was in progress: they live until the outermost walk ends.
	std::vector<USSyntaxNode*> mRetiredTrees;
	/// Why the last parse gave no tree, and the line it stopped at; empty after one that gave a tree.
	STLString mError;
	uint32_t mErrorLine;

	/// Pushes the last parse's result: true, or false, its line and its message.
	int PushResult(KOVALuaState& state) const;

	/// Pushes the callback and reports whether there is one to call (nothing pushed if not).
	bool PushCallback(KOVALuaState& state, KOVALuaLocal& callback);

	static int _loadFile(lua_State* L);
	static int _loadRules(lua_State* L);
	static int _loadString(lua_State* L);
	static int _setCallbacks(lua_State* L);
	static int _traverse(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAParser)

	KOVAParser();
	~KOVAParser() override;
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// Loads the tables from a file; a damaged file is refused and logged, and the tables
	/// stay as they were. True when the tables were replaced.
	bool LoadRules(const char* fileName);
	/// Parses the stream from its cursor with the current tables; the result (null on
	/// failure) becomes the tree. A text that gives no tree logs why and where (GetError).
	bool Parse(USStreamBase& stream);
	/// Parses a file of the virtual file layer; false (the tree unchanged) when it cannot be opened.
	bool LoadFile(const char* fileName);
	/// Parses size bytes (zeros included); false when they give no tree.
	bool LoadString(const void* text, size_t size);
	/// Why the last parse gave no tree (empty when it gave one), and the line it stopped at.
	const STLString& GetError() const { return mError; }
	uint32_t GetErrorLine() const { return mErrorLine; }
	/// Takes ownership of the tree and deletes the previous one (later, if a walk is using it).
	void SetTree(USSyntaxNode* tree);
	const USSyntaxNode* GetTree() const { return mTree; }
	const USCgt& GetTables() const { return mTables; }

	/// Stores the values at idx, idx + 1 and idx + 2 as the callbacks for a nonterminal's
	/// start, its end and a terminal.
	void SetCallbacks(KOVALuaState& state, int idx);
	/// Walks the tree depth first on the main Lua state: a terminal calls onTerminal(id, line,
	/// text); a nonterminal calls onStartNonterminal(id, line, name), walks its children in
	/// order, then calls onEndNonterminal(id). Unset (nil) callbacks are skipped; errors in a
	/// callback are reported and the walk goes on. Uses no recursion.
	void Traverse();
};
