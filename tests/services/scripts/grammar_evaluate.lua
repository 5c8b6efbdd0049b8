-- grammar_evaluate.lua: the worked example of docs/grammar.md (which quotes it word for word):
-- the expression grammar's tables, a parse, a walk that evaluates the tree, and what a text
-- the grammar does not take gives.

local tables = os.getenv("KOVA_TEST_DATA") .. "/grammar/expr.tables"

local parser = KOVAParser.new()
parser:loadRules(tables)

-- What leaving each rule of expr.grammar does to the stack of values (rules count from 0).
local APPLY = {
	[0] = function(a, b) return a + b end, -- Expr ::= Expr + Term
	[1] = function(a, b) return a - b end, -- Expr ::= Expr - Term
	[3] = function(a, b) return a * b end, -- Term ::= Term * Factor
	[4] = function(a, b) return math.floor(a / b) end, -- Term ::= Term / Factor
}
local NUM = 12 -- the index of the symbol Num (symbols count from 0)

local function evaluate(text)
	local ok, line, message = parser:loadString(text)
	if not ok then return nil, ("line %d: %s"):format(line, message) end
	local stack = {}
	parser:setCallbacks(nil,
		function(rule)
			local apply = APPLY[rule]
			if apply then
				local b = table.remove(stack)
				stack[#stack] = apply(stack[#stack], b)
			end
		end,
		function(symbol, line, text)
			if symbol == NUM then stack[#stack + 1] = tonumber(text) end
		end)
	parser:traverse()
	return stack[1]
end

print(evaluate("2 * (3 + 4) - 10 / 5")) --> 12
print(evaluate("2 * (3 +\n)")) --> nil   line 2: unexpected ')'; expected Num, (

local T = require("kovatest")
T.check(evaluate("2 * (3 + 4) - 10 / 5") == 12, "the walk evaluates the expression")
T.check(evaluate("100 / 7 / 2 - 1 - 1") == 5, "left to right, integer division")
local value, why = evaluate("2 * (3 +\n)")
T.check(value == nil and why == "line 2: unexpected ')'; expected Num, (", tostring(why))
T.done()
