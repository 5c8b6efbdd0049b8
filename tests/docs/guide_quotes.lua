-- guide_quotes.lua PAGE SOURCE...: every fenced code block of the guide page PAGE is quoted
-- word for word from one of the SOURCEs (the tested files it explains), so the page cannot
-- drift from code that runs.
local page = arg[1]
assert(page and arg[2], "usage: luajit guide_quotes.lua PAGE SOURCE...")
local function read(path)
	local f = assert(io.open(path, "rb"))
	local text = f:read("*a")
	f:close()
	return text
end
local text, sources = read(page), {}
for i = 2, #arg do sources[#sources + 1] = read(arg[i]) end
local names = table.concat(arg, ", ", 2)
local blocks, missing = 0, 0
for block in text:gmatch("\n```[%w]*\n(.-\n)```") do
	blocks = blocks + 1
	local found = false
	for _, code in ipairs(sources) do
		if code:find(block, 1, true) then found = true break end
	end
	if not found then
		missing = missing + 1
		print(page .. ": a code block that none of " .. names .. " holds:\n" .. block)
	end
end
print(string.format("guide quotes: %d code block(s), %d not in %s", blocks, missing, names))
os.exit((missing == 0 and blocks > 0) and 0 or 1)
