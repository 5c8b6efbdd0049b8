-- guide_quotes.lua PAGE SOURCE: every fenced code block of the guide page PAGE is quoted word
-- for word from SOURCE (the tested sample it explains), so the page cannot drift from code
-- that runs.
local page, source = arg[1], arg[2]
assert(page and source, "usage: luajit guide_quotes.lua PAGE SOURCE")
local function read(path)
	local f = assert(io.open(path, "rb"))
	local text = f:read("*a")
	f:close()
	return text
end
local text, code = read(page), read(source)
local blocks, missing = 0, 0
for block in text:gmatch("\n```[%w]*\n(.-\n)```") do
	blocks = blocks + 1
	if not code:find(block, 1, true) then
		missing = missing + 1
		print(page .. ": a code block that " .. source .. " does not hold:\n" .. block)
	end
end
print(string.format("guide quotes: %d code block(s), %d not in %s", blocks, missing, source))
os.exit((missing == 0 and blocks > 0) and 0 or 1)
