-- web_libraries.lua: a game maps none of WebKit's libraries until its first initWebView; a web
-- view made and set up, its calls before initWebView answered, maps none either.
local T = require("kovatest")
local W = KOVAWebViewIOS

-- The web libraries this process has mapped, by their names.
local function webLibraries()
	local found = {}
	local maps = assert(io.open("/proc/self/maps", "r"))
	for line in maps:lines() do
		local name = line:match("/(lib[%w%-%.]+%.so[%.%d]*)$")
		if name and (name:find("^libWPE") or name:find("^libwpe") or name:find("^libsoup")) then found[name] = true end
	end
	maps:close()
	local names = {}
	for name in pairs(found) do names[#names + 1] = name end
	table.sort(names)
	return table.concat(names, " ")
end

T.case("no web library before the first initWebView", function()
	T.check(webLibraries() == "", "at start: " .. webLibraries())
	local web = W.new()
	web:hasToolBar(false)
	web:setMediaPlaybackRequiresAction(false)
	web:setListener(W.DID_FAIL_LOAD_WITH_ERROR, function() end)
	web:loadRequest("help.html")
	T.check(web:runJavaScript("1+1") == nil and web:getCurrentRequest() == nil, "before initWebView nothing loads")
	T.wait(3)
	T.check(webLibraries() == "", "a view made, not initialised: " .. webLibraries())
end)

T.done()
