// AKUPlatform.h: the platform host API: what a host calls beside the general host API to
// publish the platform classes, fill the environment, and pass its frame buffer, its JSON
// bridge, connection changes and messages for Lua into the engine. The names are those the
// phone host used, so hosts and scripts written for it carry over. Every function acts on
// the current context and is main-thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct KOVAAppInfo;
class KOVALuaHostBridge;

/// Makes the application singleton (when missing) with the application's description,
/// publishes the platform classes (KOVAAppIOS first) and fills the environment's start-up
/// keys in their fixed order.
void AKUIosInit(const KOVAAppInfo& app);
/// The GL frame buffer the host's view draws into becomes the engine's default frame buffer.
void AKUIosSetDefaultFrameBuffer(uint32_t glName);
/// The bridge the application singleton passes Lua's commands to (not owned); null clears it.
void AKUIosSetHostBridge(KOVALuaHostBridge* bridge);
/// Hands text to the RPCCALL_FROM_HOST listener; its reply, or "" when there is none.
std::string AKUIosCallLuaFromHost(const char* text);
/// Sets "connectionType" (0 none, 1 Wi-Fi, 2 cellular; the carrier keys too for 2).
void AKUIosSetConnectionType(int connectionType);
/// The platform's per-frame work; the host calls it once a frame, before AKUUpdate: the
/// network listener, the keyboard's queued events, answered dialogs and ended movies.
void AKUIosUpdate();

/// A remote notification's payload (JSON text, an object) for the notifications listener;
/// malformed text is dropped.
void AKUIosNotifyRemoteNotification(const char* payloadJson);
/// The outcome of registering for remote notifications: the device token's bytes, or null
/// when registration failed.
void AKUIosNotifyRemoteRegistration(const void* token, size_t size);

/// The system keyboard is about to hide: the keyboard's text field hides (it stays).
void AKUIosHideKeyboardField();
/// Calls the keyboard's EVENT_RETURN listener with no arguments, when one is set.
void AKUIosRaiseKeyboardReturn();
/// Desktop typing into the keyboard's text field: text inserted at the caret, the character
/// before or after the caret deleted, the caret moved by characters or put at a UTF-16 offset
/// (UINT32_MAX: the end), an input method's composition shown at the caret, the return key.
/// Each is false when no field takes typing.
bool AKUIosKeyboardInsertText(const char* utf8);
bool AKUIosKeyboardDeleteBackward();
bool AKUIosKeyboardDeleteForward();
bool AKUIosKeyboardMoveCaret(int characters);
bool AKUIosKeyboardSetCaret(uint32_t at);
bool AKUIosKeyboardSetComposition(const char* utf8);
bool AKUIosKeyboardPressReturn();
