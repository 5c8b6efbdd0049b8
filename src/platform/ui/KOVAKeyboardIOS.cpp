// KOVAKeyboardIOS.cpp: the field's text in UTF-16, the event queue and its delivery.
#include <platform/ui/KOVAKeyboardIOS.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <core/strings/utf8.h>
#include <platform/services/KOVAKeyboardBackend.h>
#include <core/lua/KOVABinding.h>

KOVAKeyboardIOS::KOVAKeyboardIOS() {
	RTTI_BEGIN(KOVAKeyboardIOS)
		RTTI_EXTEND(KOVAGlobalEventSource)
	RTTI_END
}

KOVAKeyboardIOS::~KOVAKeyboardIOS() {
	RemoveKeyboard();
	mQueue.clear();
}

uint64_t KOVAKeyboardIOS::NextTextRevision() {
	// One count for every field in the process, so no two texts share a revision.
	static std::atomic<uint64_t> revisions{0};
	return ++revisions;
}

std::u16string KOVAKeyboardIOS::ToUtf16(const char* utf8) {
	std::u16string out;
	const char* text = utf8 ? utf8 : "";
	size_t size = strlen(text);
	for (size_t at = 0; at < size;) {
		uint32_t code = utf8_decode_strict(text, size, &at);
		if (code >= 0x10000) {
			code -= 0x10000;
			out += (char16_t)(0xD800 + (code >> 10));
			out += (char16_t)(0xDC00 + (code & 0x3FF));
		} else {
			out += (char16_t)code;
		}
	}
	return out;
}

std::string KOVAKeyboardIOS::ToUtf8(const std::u16string& text) {
	std::string out;
	for (size_t i = 0; i < text.size(); ++i) {
		uint32_t code = text[i];
		if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
			code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
		} else if (code >= 0xD800 && code <= 0xDFFF) {
			code = 0xFFFD;
		}
		if (code < 0x80) {
			out += (char)code;
		} else if (code < 0x800) {
			out += (char)(0xC0 | (code >> 6));
			out += (char)(0x80 | (code & 0x3F));
		} else if (code < 0x10000) {
			out += (char)(0xE0 | (code >> 12));
			out += (char)(0x80 | ((code >> 6) & 0x3F));
			out += (char)(0x80 | (code & 0x3F));
		} else {
			out += (char)(0xF0 | (code >> 18));
			out += (char)(0x80 | ((code >> 12) & 0x3F));
			out += (char)(0x80 | ((code >> 6) & 0x3F));
			out += (char)(0x80 | (code & 0x3F));
		}
	}
	return out;
}

void KOVAKeyboardIOS::ShowKeyboard(const char* text, uint32_t keyboardType, uint32_t returnKeyType, bool secure,
                                   uint32_t autocap, uint32_t appearance) {
	mHasField = true;
	mHidden = false;
	mText = ToUtf16(text);
	mTextRevision = NextTextRevision();
	mCaret = (uint32_t)mText.size();
	mComposition.clear();
	mSecure = secure;
	KOVAKeyboardBackend::Options options;
	options.mKeyboardType = keyboardType;
	options.mReturnKeyType = returnKeyType;
	options.mSecure = secure;
	options.mAutocap = autocap;
	options.mAppearance = appearance;
	KOVAKeyboardBackend::Get().Show(options);
}

std::string KOVAKeyboardIOS::GetText() const {
	return ToUtf8(mText);
}

void KOVAKeyboardIOS::Edit(uint32_t start, uint32_t length, const std::u16string& replacement) {
	mRangeStart = start;
	mRangeLength = length;
	mText.replace(start, length, replacement);
	mTextRevision = NextTextRevision();
	mQueue.push_back({EVENT_INPUT, start, length, ToUtf8(replacement)});
}

namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

} // namespace

uint32_t KOVAKeyboardIOS::CharacterBefore(uint32_t at) const {
	if (at == 0) return 0;
	if (at >= 2 && IsLowSurrogate(mText[at - 1]) && IsHighSurrogate(mText[at - 2])) return 2;
	return 1;
}

uint32_t KOVAKeyboardIOS::CharacterAfter(uint32_t at) const {
	if (at >= mText.size()) return 0;
	if (at + 1 < mText.size() && IsHighSurrogate(mText[at]) && IsLowSurrogate(mText[at + 1])) return 2;
	return 1;
}

bool KOVAKeyboardIOS::InsertText(const char* utf8) {
	if (!IsTakingInput()) return false;
	mComposition.clear();
	std::u16string text = ToUtf16(utf8);
	if (text.empty()) return true;
	uint32_t at = mCaret;
	mCaret += (uint32_t)text.size();
	Edit(at, 0, text);
	return true;
}

bool KOVAKeyboardIOS::DeleteBackward() {
	if (!IsTakingInput()) return false;
	uint32_t length = CharacterBefore(mCaret);
	if (length == 0) return true;
	mCaret -= length;
	Edit(mCaret, length, std::u16string());
	return true;
}

bool KOVAKeyboardIOS::DeleteForward() {
	if (!IsTakingInput()) return false;
	uint32_t length = CharacterAfter(mCaret);
	if (length > 0) Edit(mCaret, length, std::u16string());
	return true;
}

bool KOVAKeyboardIOS::MoveCaret(int characters) {
	if (!IsTakingInput()) return false;
	for (; characters < 0 && mCaret > 0; ++characters) mCaret -= CharacterBefore(mCaret);
	for (; characters > 0 && mCaret < mText.size(); --characters) mCaret += CharacterAfter(mCaret);
	return true;
}

bool KOVAKeyboardIOS::SetCaret(uint32_t at) {
	if (!IsTakingInput()) return false;
	mCaret = std::min<uint32_t>(at, (uint32_t)mText.size());
	// Never between the two halves of a surrogate pair.
	if (mCaret > 0 && mCaret < mText.size() && IsLowSurrogate(mText[mCaret]) && IsHighSurrogate(mText[mCaret - 1])) {
		--mCaret;
	}
	return true;
}

bool KOVAKeyboardIOS::SetComposition(const char* utf8) {
	if (!IsTakingInput()) return false;
	mComposition = utf8 ? utf8 : "";
	return true;
}

bool KOVAKeyboardIOS::PressReturn() {
	if (!IsTakingInput()) return false;
	mQueue.push_back({EVENT_RETURN, mRangeStart, mRangeLength, std::string()});
	return true;
}

void KOVAKeyboardIOS::HideField() {
	if (!mHasField || mHidden) return;
	mHidden = true;
	KOVAKeyboardBackend::Get().Hide();
}

void KOVAKeyboardIOS::RaiseReturn() {
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->IsOpen()) return;
	KOVALuaStateGuard state = runtime->AcquireState();
	if (FetchListener(EVENT_RETURN, state)) state.ProtectedCall(0, 0);
}

void KOVAKeyboardIOS::RemoveKeyboard() {
	if (!mHasField) return;
	bool wasShown = !mHidden;
	mHasField = false;
	mHidden = false;
	mText.clear();
	mTextRevision = NextTextRevision();
	mCaret = 0;
	mComposition.clear();
	mRangeStart = mRangeLength = 0;
	if (wasShown) KOVAKeyboardBackend::Get().Hide();
}

void KOVAKeyboardIOS::Update() {
	if (mQueue.empty()) return;
	std::vector<Event> events;
	events.swap(mQueue);
	KOVALuaRuntime* runtime = KOVAGlobals::GetGlobal<KOVALuaRuntime>();
	if (!runtime || !runtime->IsOpen()) return;
	for (const Event& event : events) {
		KOVALuaStateGuard state = runtime->AcquireState();
		if (event.mType == EVENT_INPUT) {
			if (!FetchListener(EVENT_INPUT, state)) continue;
			state.PushUInt(event.mStart);
			state.PushUInt(event.mLength);
			state.PushLString(event.mText.data(), event.mText.size());
			state.ProtectedCall(3, 0);
			continue;
		}
		bool remove = true;
		if (FetchListener(EVENT_RETURN, state)) {
			if (state.ProtectedCall(0, 1) == 0) {
				if (lua_type(state, -1) == LUA_TBOOLEAN) remove = lua_toboolean(state, -1) != 0;
				lua_pop(state, 1);
			}
		}
		if (remove) RemoveKeyboard();
	}
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua singleton: KOVAKeyboardIOS
/// Area: Platform
/// The on-screen keyboard's text field: the desktop host shows a field in the window that
/// takes the player's typing, reports each edit and Return, and gives its text.
/// Event: EVENT_INPUT(start: integer, length: integer, text: string): the text from start (length characters) was replaced by text
/// Event: EVENT_RETURN(): Return was pressed; a listener that returns false keeps the keyboard up
/// Constants: KEYBOARD_DEFAULT, KEYBOARD_ASCII, KEYBOARD_NUMERIC, KEYBOARD_URL, KEYBOARD_NUM_PAD, KEYBOARD_PHONE_PAD, KEYBOARD_EMAIL, KEYBOARD_DECIMAL_PAD, KEYBOARD_TWITTER: keyboard types for showKeyboard
/// Constants: RETURN_KEY_DEFAULT, RETURN_KEY_GO, RETURN_KEY_JOIN, RETURN_KEY_NEXT, RETURN_KEY_ROUTE, RETURN_KEY_SEARCH, RETURN_KEY_SEND, RETURN_KEY_DONE: labels of the Return key
/// Constants: AUTOCAP_NONE, AUTOCAP_WORDS, AUTOCAP_SENTENCES, AUTOCAP_ALL: automatic capitals
/// Constants: APPEARANCE_DEFAULT, APPEARANCE_ALERT: keyboard appearances

/// Lua: KOVAKeyboardIOS.setListener(eventID: integer, [listener: fun(...: any)]) -> nil
/// Sets the function called for an event (EVENT_INPUT, EVENT_RETURN); nil removes it.
/// Param: eventID: the event, KOVAKeyboardIOS.EVENT_INPUT or EVENT_RETURN
/// Param: listener: the function called for it; absent or nil removes the listener

void KOVAKeyboardIOS::FillClassTable(KOVALuaState& state) {
	const std::pair<const char*, uint32_t> constants[] = {
		{"EVENT_INPUT", EVENT_INPUT}, {"EVENT_RETURN", EVENT_RETURN},
		{"AUTOCAP_NONE", 0}, {"AUTOCAP_WORDS", 1}, {"AUTOCAP_SENTENCES", 2}, {"AUTOCAP_ALL", 3},
		{"APPEARANCE_DEFAULT", 0}, {"APPEARANCE_ALERT", 1},
		{"KEYBOARD_DEFAULT", 0}, {"KEYBOARD_ASCII", 1}, {"KEYBOARD_NUMERIC", 2}, {"KEYBOARD_URL", 3},
		{"KEYBOARD_NUM_PAD", 4}, {"KEYBOARD_PHONE_PAD", 5}, {"KEYBOARD_EMAIL", 7}, {"KEYBOARD_DECIMAL_PAD", 8},
		{"KEYBOARD_TWITTER", 9},
		{"RETURN_KEY_DEFAULT", 0}, {"RETURN_KEY_GO", 1}, {"RETURN_KEY_JOIN", 3}, {"RETURN_KEY_NEXT", 4},
		{"RETURN_KEY_ROUTE", 5}, {"RETURN_KEY_SEARCH", 6}, {"RETURN_KEY_SEND", 7}, {"RETURN_KEY_DONE", 9},
	};
	for (const auto& constant : constants) state.SetField(-1, constant.first, constant.second);
	luaL_Reg regTable[] = {
		{"getText", _getText},
		{"setListener", &KOVAGlobalEventSource::_setListener<KOVAKeyboardIOS>},
		{"showKeyboard", _showKeyboard},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: KOVAKeyboardIOS.getText() -> text: string?
/// The field's text; nil when there is no field (before the first showKeyboard, or once
/// Return has removed it). A field hidden by Escape (or by the system hiding the keyboard) is
/// still there and gives its text, though typing no longer goes to it.
/// Return: text: the field's text in UTF-8; nil when there is no field (before showKeyboard
///     or after Return removed it)
int KOVAKeyboardIOS::_getText(lua_State* L) {
	KOVALuaState state(L);
	KOVAKeyboardIOS* self = KOVAGlobals::GetGlobal<KOVAKeyboardIOS>();
	if (!self || !self->HasField()) {
		state.PushNil();
		return 1;
	}
	std::string text = self->GetText();
	state.PushLString(text.data(), text.size());
	return 1;
}

/// Lua: KOVAKeyboardIOS.showKeyboard([text: string = "", keyboardType: integer = KEYBOARD_DEFAULT, returnKeyType: integer = RETURN_KEY_DEFAULT, secure: boolean = false, autocap: integer = AUTOCAP_NONE, appearance: integer = APPEARANCE_DEFAULT]) -> nil
/// Shows the field with this text (secure hides what is typed); typing goes to it until
/// Return removes it.
/// Param: text: the text the field starts with, the caret at its end; absent means ""
/// Param: keyboardType: a KEYBOARD_ constant; absent means KEYBOARD_DEFAULT
/// Param: returnKeyType: a RETURN_KEY_ constant labelling the Return key; absent means
///     RETURN_KEY_DEFAULT
/// Param: secure: true hides the characters typed; absent means false
/// Param: autocap: an AUTOCAP_ constant; absent means AUTOCAP_NONE
/// Param: appearance: an APPEARANCE_ constant; absent means APPEARANCE_DEFAULT
int KOVAKeyboardIOS::_showKeyboard(lua_State* L) {
	KOVALuaState state(L);
	KOVAKeyboardIOS* self = KOVAGlobals::GetGlobal<KOVAKeyboardIOS>();
	if (!self) return 0;
	self->ShowKeyboard(state.GetString(1, ""), state.GetUInt(2, 0), state.GetUInt(3, 0), state.GetBool(4, false),
	                   state.GetUInt(5, 0), state.GetUInt(6, 0));
	return 0;
}
