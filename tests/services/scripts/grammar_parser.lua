-- grammar_parser.lua: KOVAParser from a script: tables from files, parses of strings and
-- files, the walk's callback order, and a callback that replaces the tree mid-walk.

local data = os.getenv("KOVA_TEST_DATA")
assert(data, "KOVA_TEST_DATA is set by the test host")
local dir = data .. "/grammar/"

-- Sets all three callbacks to record their calls as lines of text.
local function record(parser)
	local calls = {}
	parser:setCallbacks(
		function(id, line, name) calls[#calls + 1] = ("start %d %d %s"):format(id, line, name) end,
		function(id) calls[#calls + 1] = ("end %d"):format(id) end,
		function(id, line, text) calls[#calls + 1] = ("terminal %d %d %s"):format(id, line, text) end)
	return calls
end

local function expectCalls(calls, expected, what)
	local got = table.concat(calls, " | ")
	assert(got == table.concat(expected, " | "), what .. ": " .. got)
end

local parser = KOVAParser.new()
assert(parser:getClassName() == "KOVAParser")

-- Nothing to walk before a successful parse, and no tables yet to parse with.
local calls = record(parser)
parser:traverse()
local ok, line, message = parser:loadString("abc def")
assert(ok == false and line == 0 and message == "no usable grammar tables are loaded", tostring(message))
parser:traverse()
expectCalls(calls, {}, "no tree")

-- A(B, C) with B and C terminals: start(A), terminal(B), terminal(C), end(A).
parser:loadRules(dir .. "pair.tables")
assert(select("#", parser:loadString("abc\ndef")) == 1 and parser:loadString("abc\ndef") == true, "a parse that fits gives true alone")
parser:traverse()
expectCalls(calls, { "start 0 1 Pair", "terminal 3 1 abc", "terminal 3 2 def", "end 0" }, "pair")

-- With only the terminal callback, the terminals in source order and nothing else.
local texts = {}
parser:setCallbacks(nil, nil, function(id, line, text) texts[#texts + 1] = text end)
parser:traverse()
assert(table.concat(texts, ",") == "abc,def", table.concat(texts, ","))

-- Text that does not fit the grammar deletes the previous tree, and says where and why.
ok, line, message = parser:loadString("abc def ghi")
assert(ok == false and line == 1 and message == "unexpected 'ghi'; expected the end of the text", tostring(message))
texts = {}
parser:traverse()
assert(#texts == 0, "a failed parse leaves no tree")

-- Files: parsed with the current tables; a missing file is reported and keeps the tree.
parser:loadRules(dir .. "expr.tables")
local path = os.tmpname()
local file = assert(io.open(path, "w"))
file:write("1 + 2 // the sum\n* (3)")
file:close()
parser:loadFile(path)
os.remove(path)
calls = record(parser)
parser:traverse()
expectCalls(calls, {
	"start 0 1 Expr", "start 2 1 Expr", "start 5 1 Term", "start 7 1 Factor", "terminal 12 1 1", "end 7",
	"end 5", "end 2", "terminal 9 1 +", "start 3 1 Term", "start 5 1 Term", "start 7 1 Factor",
	"terminal 12 1 2", "end 7", "end 5", "terminal 8 2 *", "start 6 2 Factor", "terminal 6 2 (",
	"start 2 2 Expr", "start 5 2 Term", "start 7 2 Factor", "terminal 12 2 3", "end 7", "end 5", "end 2",
	"terminal 7 2 )", "end 6", "end 3", "end 0",
}, "expression file")
local before = #calls
ok, line, message = parser:loadFile(dir .. "missing.txt")
assert(ok == false and line == 0 and message == "the file cannot be opened", tostring(message))
parser:traverse()
assert(#calls == 2 * before, "the missing file kept the tree")

-- Rejected texts: the line the parse stopped at and why, naming what the grammar takes there.
for _, case in ipairs({
	{ "1 +\n)", 2, "unexpected ')'; expected Num, (" },
	{ "(1 + 2", 1, "the text ends too early; expected +, -, )" },
	{ "1\n\n+ x", 3, "'x' begins no token of the grammar" },
	{ "1 /* open", 1, "the text ends inside a block comment" },
	{ "1 */", 1, "'*/' ends a comment that was not begun" },
	{ "", 1, "the text ends too early; expected Num, (" },
}) do
	ok, line, message = parser:loadString(case[1])
	assert(ok == false and line == case[2] and message == case[3],
		("%q: %s %s %s"):format(case[1], tostring(ok), tostring(line), tostring(message)))
end

-- The whole string is parsed, embedded zeros included.
parser:loadString("1\0")
calls = record(parser)
parser:traverse()
expectCalls(calls, {}, "a zero byte does not end the text")

-- A callback may replace the tree: the walk finishes on the tree it started with.
parser:loadString("1+2")
texts = {}
parser:setCallbacks(nil, nil, function(id, line, text)
	texts[#texts + 1] = text
	if #texts == 1 then parser:loadString("7*8") end
end)
parser:traverse()
assert(table.concat(texts) == "1+2", table.concat(texts))
texts = {}
parser:traverse()
assert(table.concat(texts) == "7*8", table.concat(texts))

-- Deep nesting walks without recursion.
local depth = 50000
parser:loadString(("("):rep(depth) .. "42" .. (")"):rep(depth))
local starts, ends, terminals = 0, 0, 0
parser:setCallbacks(function() starts = starts + 1 end, function() ends = ends + 1 end,
	function() terminals = terminals + 1 end)
parser:traverse()
assert(starts == 3 * depth + 3 and ends == starts, "nonterminals: " .. starts .. " " .. ends)
assert(terminals == 2 * depth + 1, "terminals: " .. terminals)

require("kovatest").done()
