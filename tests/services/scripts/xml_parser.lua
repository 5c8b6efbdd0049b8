-- KOVAXmlParser: elements to tables, grouping of children, values, files and failures.
local X = KOVAXmlParser
assert(X.getClassName() == "KOVAXmlParser" and X.new == nil)

local function count(...) return select("#", ...) end

local t = X.parseString('<a x="1" y="&lt;&amp;"><b/><c>t</c><b k="v">second</b><!-- note --></a>')
assert(t.type == "a" and t.attributes.x == "1" and t.attributes.y == "<&" and t.value == nil)
assert(#t.children.b == 2 and t.children.b[1].type == "b" and t.children.b[1].attributes == nil)
assert(t.children.b[2].attributes.k == "v" and t.children.b[2].value == "second")
assert(#t.children.c == 1 and t.children.c[1].value == "t" and t.children.c[1].children == nil)
local keys = 0
for _ in pairs(t.children) do keys = keys + 1 end
assert(keys == 2)

-- The value is the first child node's text only.
assert(X.parseString("<a>text<b/></a>").value == "text")
assert(X.parseString("<a><b/>text</a>").value == nil)
assert(X.parseString("<a>  spaced  </a>").value == "  spaced  ", "white space is kept")
assert(X.parseString("<a><![CDATA[<raw>]]></a>").value == "<raw>")
local empty = X.parseString("<empty/>")
assert(empty.type == "empty" and next(empty, next(empty)) == nil)

-- The root is the first element; declarations and comments before it are skipped.
local doc = X.parseString('<?xml version="1.0"?>\n<!-- c --><root><z/><a/><z/></root>')
assert(doc.type == "root" and #doc.children.z == 2 and #doc.children.a == 1)

-- Not XML, or nothing: nil. A wrong argument: nothing at all.
for _, bad in ipairs({ "", "not xml", "<a><b></a>", "<a>", "<a x='1' x='2'/>" }) do
	local results = { X.parseString(bad) }
	assert(count(X.parseString(bad)) == 1 and results[1] == nil, bad)
end
assert(count(X.parseString()) == 0 and count(X.parseString({})) == 0)

-- Nesting within tinyxml2's limit converts; deeper documents are refused and give nil.
local function nested(depth) return string.rep("<n>", depth) .. "v" .. string.rep("</n>", depth) end
local node = X.parseString(nested(90))
for _ = 2, 90 do node = node.children.n[1] end
assert(node.value == "v")
assert(X.parseString(nested(5000)) == nil)

-- Files.
local path = os.tmpname()
local file = io.open(path, "w")
file:write('<config version="2"><entry name="a">1</entry><entry name="b">2</entry></config>')
file:close()
local config = X.parseFile(path)
os.remove(path)
assert(config.attributes.version == "2" and config.children.entry[2].attributes.name == "b")
assert(config.children.entry[1].value == "1")
assert(count(X.parseFile(path)) == 0, "a missing file gives nothing (and is logged)")

require("kovatest").done()
