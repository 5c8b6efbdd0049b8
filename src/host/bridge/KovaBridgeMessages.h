// KovaBridgeMessages.h: the JSON texts the host sends to Lua through the bridge. They are
// built as JSON values and encoded by jansson, so any value (quotes, backslashes, control
// characters) arrives escaped and the message stays one well-formed object.
#pragma once
#include <string>

namespace KovaBridgeMessages {

/// {"cmd": "/c/loginSuccess","data":{"gatewayurl":...,"gatewaypath":...,"uid":...,"token":...,
/// "channel":...}} (one blank after "cmd":, none elsewhere). Values that are not UTF-8 text
/// arrive as empty strings.
std::string LoginSuccess(const std::string& gatewayUrl, const std::string& gatewayPath, const std::string& uid,
                         const std::string& token, const std::string& channel);
/// {"cmd":"/c/loginLogout"} (no blank)
std::string LoginLogout();
/// {"cmd": "/c/channelInfoResult","data":{"isUserCenter":true}} (one blank after "cmd":)
std::string ChannelInfo(bool isUserCenter);

} // namespace KovaBridgeMessages
