-- deck_kinds_api.lua: the deck classes as scripts see them: class tables, the grid-space
-- half of the tile deck, and props measured through bounds decks, surface decks and script
-- decks' callbacks.
local T = require("kovatest")

T.check(KOVAMesh.GL_POINTS == 0 and KOVAMesh.GL_TRIANGLES == 4 and KOVAMesh.GL_TRIANGLE_FAN == 6, "mesh primitives")
T.check(KOVATileDeck2D.TILE_X_FLIP == 0x20000000 and KOVATileDeck2D.HEX_SHAPE ~= nil, "tile deck has the grid constants")
for _, name in ipairs({ "KOVAGfxQuadDeck2D", "KOVAGfxQuadListDeck2D", "KOVAGfxQuadListExDeck2D", "KOVATileDeck2D",
	"KOVAGridDeck2D", "KOVAStretchPatch2D", "KOVAMesh", "KOVASurfaceDeck2D", "KOVAScriptDeck", "KOVABoundsDeck" }) do
	local deck = _G[name].new()
	T.check(deck:getClassName() == name, name .. " class name")
	T.check(type(deck.setBoundsDeck) == "function" and type(deck.setTexture) == "function", name .. " deck methods")
end

-- The tile deck is a grid space too; its own setSize keeps the cell size in texture units.
local tiles = KOVATileDeck2D.new()
tiles:setSize(4, 2)
T.results(T.pack(tiles:getSize()), T.pack(4, 2), "tile columns and rows")
T.results(T.pack(tiles:getCellSize()), T.pack(0.25, 0.5), "cells a quarter and a half of the texture")

-- Saved and loaded through the serializer: the grid-space fields come back.
local texture = KOVAImageTexture.new()
texture:init(4, 4)
tiles:setTexture(texture)
local saved = KOVASerializer.serializeToString(tiles)
T.check(saved:find("mTexture") ~= nil, "the texture is saved by member id")
local loaded = loadstring(saved)()
T.check(loaded ~= tiles and loaded:getClassName() == "KOVATileDeck2D", "a new tile deck")
T.results(T.pack(loaded:getSize()), T.pack(4, 2), "loaded columns and rows")
T.results(T.pack(loaded:getCellSize()), T.pack(0.25, 0.5), "loaded cell size")

local function bounds(prop)
	return T.pack(prop:getBounds())
end

-- A prop takes item bounds from its deck's bounds deck, flips applied.
local quad = KOVAGfxQuad2D.new()
local boxes = KOVABoundsDeck.new()
boxes:reserveBounds(2)
boxes:reserveIndices(2)
boxes:setBounds(2, 0, 0, 0, 4, 2, 0)
quad:setBoundsDeck(boxes)
local prop = KOVAProp.new()
prop:setDeck(quad)
prop:setIndex(2 + KOVAGrid.TILE_X_FLIP)
prop:forceUpdate()
T.results(bounds(prop), T.pack(-4, 0, 0, 0, 2, 0), "bounds from the bounds deck, mirrored on x")

-- Surfaces: a prop showing list 2 measures its edges.
local surfaces = KOVASurfaceDeck2D.new()
surfaces:reserveSurfaceLists(2)
surfaces:reserveSurfaces(2, 2)
surfaces:setSurface(2, 1, 0, 0, 10, 0)
surfaces:setSurface(2, 2, 10, 0, 10, 5)
local walls = KOVAProp.new()
walls:setDeck(surfaces)
walls:setIndex(2)
walls:forceUpdate()
T.results(bounds(walls), T.pack(0, 0, 0, 10, 5, 0), "surface list bounds")

-- Script decks: the item callback measures, with the item number.
local asked
local scripted = KOVAScriptDeck.new()
scripted:setRectCallback(function(item)
	asked = item
	return 0, 0, item, -item
end)
local drawn = KOVAProp.new()
drawn:setDeck(scripted)
drawn:setIndex(3)
drawn:forceUpdate()
T.check(asked == 3, "the rect callback gets the item")
T.results(bounds(drawn), T.pack(0, -3, 0, 3, 0, 0), "callback bounds, reordered")

-- A deck with nothing in it measures the zero box: a box all the same, so getBounds gives six
-- zeros and getDims three (they once gave nothing for any box of no extent). A box of no
-- extent away from the origin is a box too; only no deck, and bounds that cover everything,
-- give nothing.
do
	local format = KOVAVertexFormat.new()
	format:declareCoord(1, KOVAVertexFormat.GL_FLOAT, 4)
	local written = KOVAVertexBuffer.new()
	written:setFormat(format)
	written:reserveVerts(1)
	written:writeFloat(3, 4, 0, 1)
	written:bless()
	written:reset()
	written:bless()
	local point = KOVABoundsDeck.new()
	point:reserveBounds(1)
	point:reserveIndices(1)
	point:setBounds(1, 5, 6, 0, 5, 6, 0)
	local pointed = KOVAGfxQuad2D.new()
	pointed:setBoundsDeck(point)
	local repeating = KOVAGrid.new()
	repeating:setSize(2, 2, 10, 10)
	repeating:setRepeat(true)

	local zero = T.pack(0, 0, 0, 0, 0, 0)
	local cases = {
		{ "a sprite sheet without brushes", KOVAGfxQuadDeck2D.new(), zero },
		{ "a sprite list without lists", KOVAGfxQuadListDeck2D.new(), zero },
		{ "a sprite list with textures, without lists", KOVAGfxQuadListExDeck2D.new(), zero },
		{ "a grid deck without brushes", KOVAGridDeck2D.new(), zero },
		{ "a new nine-patch", KOVAStretchPatch2D.new(), zero },
		{ "a mesh without a vertex buffer", KOVAMesh.new(), zero },
		{ "a mesh whose buffer was reset and blessed", function()
			local mesh = KOVAMesh.new()
			mesh:setVertexBuffer(written)
			return mesh
		end, zero },
		{ "a surface deck without lists", KOVASurfaceDeck2D.new(), zero },
		{ "an item whose box is a point", pointed, T.pack(5, 6, 0, 5, 6, 0) },
		{ "no deck", nil, T.pack() },
		{ "a repeating grid", repeating, T.pack() },
	}
	for _, c in ipairs(cases) do
		local name, shown, expected = c[1], c[2], c[3]
		if type(shown) == "function" then shown = shown() end
		local prop = KOVAProp.new()
		if shown and shown:getClassName() == "KOVAGrid" then prop:setGrid(shown) else prop:setDeck(shown) end
		T.results(bounds(prop), expected, name .. ": getBounds")
		local dims = expected.n == 0 and T.pack() or T.pack(0, 0, 0)
		T.results(T.pack(prop:getDims()), dims, name .. ": getDims")
	end
end

-- setUVRectEx checks all six of its numbers: a v1 that is not one logs the parameter-type
-- message (it once read as 0 without a word).
do
	local path = os.tmpname()
	local deck = KOVAGfxQuadListExDeck2D.new()
	deck:reserveUVQuads(1)
	KOVALogMgr.openFile(path)
	deck:setUVRectEx(1, 1, 0, 0, 1, "x")
	KOVALogMgr.closeFile()
	local f = assert(io.open(path, "r"))
	local text = f:read("*a")
	f:close()
	os.remove(path)
	T.check(text:find("Param type mismatch at position 7", 1, true) ~= nil, "setUVRectEx checks its v1")
end

T.done()
