-- Lua objects on the sample classes: names, tostring, fields, collection, extend.

local T = require("kovatest")
local foo = KOVAFoo.new()
assert(foo:getClassName() == "KOVAFoo")
assert(KOVAFoo.getClassName() == "KOVAFoo" and KOVAFoo:getClassName() == "KOVAFoo")
assert(foo:getClass() == KOVAFoo)
assert(tostring(foo):match("^0x%x+ <KOVAFoo>$"), tostring(foo))
assert(KOVAFooMgr.getClassName() == "KOVAFooMgr")
assert(KOVAFooMgr.new == nil)
assert(select("#", KOVAFoo.classHello()) == 0)

-- Fields read back; metamethod names cannot break the chain.
foo.name = "foo"
foo[7] = true
foo.__index = "no"
foo.__gc = "no"
assert(foo.name == "foo" and foo[7] == true)
assert(type(foo.instanceHello) == "function")

-- Dropped objects are collected; referenced ones stay.
collectgarbage(); collectgarbage()
local before = KOVASim.getLuaObjectCount()
do
	local temp = {}
	for i = 1, 20 do temp[i] = KOVAFoo.new() end
	assert(KOVASim.getLuaObjectCount() == before + 20)
end
collectgarbage(); collectgarbage()
assert(KOVASim.getLuaObjectCount() == before, KOVASim.getLuaObjectCount() .. " vs " .. before)
assert(foo.name == "foo")

-- getClassName on a class builds no object.
KOVAFoo.getClassName()
assert(KOVASim.getLuaObjectCount() == before)

-- extend: a derived class with an initializer; the parent stays as it was.
KOVAFoo.extend("KOVAFooPlus", function(interface, class, superInterface, superClass)
	assert(superClass == KOVAFoo and superInterface == KOVAFoo.getInterfaceTable())
	function interface:twice(x) return 2 * x end
	class.kind = "plus"
end)
local plus = KOVAFooPlus.new()
assert(plus:twice(21) == 42)
assert(plus:getClassName() == "KOVAFooPlus")
assert(KOVAFooPlus.getClassName() == "KOVAFooPlus" and KOVAFooPlus.kind == "plus")
assert(tostring(plus):match("<KOVAFooPlus>$"))
assert(plus:getClass() == KOVAFooPlus)
assert(KOVAFoo.new().twice == nil and KOVAFoo.kind == nil)

-- setInterface swaps an object's methods; a non-table is ignored.
local custom = KOVAFoo.new()
custom:setInterface({ hello = function() return "hi" end })
assert(custom:hello() == "hi" and custom.instanceHello == nil)

T.done()
