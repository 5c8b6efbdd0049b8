-- The JSON bridge from Lua: luaRpcCall through the host's store-channel bridge.

local T = require("kovatest")

local cases = {
	{ '{"cmd":"/c/Exist","data":"/c/OpenPlatform"}', "1" },
	{ '{"cmd":"/c/Exist"}', "" },
	{ '{"cmd":"/c/Exist","data":3}', "" },
	{ '{"cmd":"/c/Exist","data":"/c/OpenLogin"}', "" },
	{ '{"cmd":"/c/exist","data":"/c/OpenPlatform"}', "" },   -- commands match case and all
	{ '{"cmd":"setVersion"}', "" },
	{ '{"cmd":"/c/OpenPlatform"}', "" },
	{ '{"cmd":"/c/OpenLogin"}', "" },
	{ '{"cmd":"/c/authQuit"}', "" },
	{ '{"cmd":"/c/unknown"}', "" },
	{ '{"cmd":7}', "" },
	{ '{"data":"/c/OpenPlatform"}', "" },
	{ '[1, 2]', "" },
	{ 'not json', "" },
	{ '{"cmd":"/c/Exist", "data":', "" },
	{ '', "" },
}
for i, case in ipairs(cases) do
	local reply = KOVAAppIOS.luaRpcCall(case[1])
	T.check(reply == case[2], string.format("case %d (%s): %q", i, case[1], tostring(reply)))
end
-- Not a string: the empty text goes to the bridge.
T.check(KOVAAppIOS.luaRpcCall() == "" and KOVAAppIOS.luaRpcCall(12) == "")

T.done()
