// KOVAKeyboardIOS.h: the keyboard's text field for scripts. showKeyboard shows the field
// and turns the system's text input on; each edit and each press of the return key becomes
// an event, queued and handed to the Lua listeners on the next frame (Update). Edits carry
// the range they replace in UTF-16 code units, as text fields count, and the replacement as
// UTF-8. On the desktop the host feeds the field from the physical keyboard and draws it:
// typed and pasted text goes in at the caret, the caret moves by characters (a surrogate
// pair is one), delete and backspace remove the character after or before it, and an input
// method's composition is held beside the text (shown, not yet an edit) until it commits.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVALuaSingletonClass.h>
#include <sim/nodes/KOVAGlobalEventSource.h>
#include <string>
#include <vector>

class KOVAKeyboardIOS : public KOVAGlobalClass<KOVAKeyboardIOS, KOVAGlobalEventSource> {
public:
	enum : uint32_t {
		EVENT_INPUT = 0,
		EVENT_RETURN = 1,
	};

	struct Event {
		uint32_t mType;
		uint32_t mStart;   ///< UTF-16 code units
		uint32_t mLength;  ///< UTF-16 code units
		std::string mText;
	};

private:
	std::vector<Event> mQueue;
	bool mHasField = false;
	bool mHidden = false;
	std::u16string mText;
	uint64_t mTextRevision = 0;  ///< changes with every change of mText
	uint32_t mCaret = 0;        ///< UTF-16 code units from the start
	std::string mComposition;   ///< an input method's text being composed at the caret
	bool mSecure = false;       ///< the field hides what is typed
	uint32_t mRangeStart = 0;   ///< the last edit's range
	uint32_t mRangeLength = 0;

	static int _getText(lua_State* L);
	static int _showKeyboard(lua_State* L);

	void Edit(uint32_t start, uint32_t length, const std::u16string& replacement);
	static uint64_t NextTextRevision();
	/// Code units of the character before / after a position (0 at the ends).
	uint32_t CharacterBefore(uint32_t at) const;
	uint32_t CharacterAfter(uint32_t at) const;

public:
	KOVA_DECL_LUA_SINGLETON(KOVAKeyboardIOS)

	KOVAKeyboardIOS();
	~KOVAKeyboardIOS() override;
	void FillClassTable(KOVALuaState& state) override;

	void ShowKeyboard(const char* text, uint32_t keyboardType, uint32_t returnKeyType, bool secure, uint32_t autocap,
	                  uint32_t appearance);
	bool HasField() const { return mHasField; }
	/// True while a field is shown and takes typing.
	bool IsTakingInput() const { return mHasField && !mHidden; }
	/// The field's text as UTF-8.
	std::string GetText() const;

	/// The field's text in UTF-16 code units.
	const std::u16string& GetText16() const { return mText; }
	/// A number that changes whenever the text does; no two texts (of any field) share one.
	uint64_t GetTextRevision() const { return mTextRevision; }
	/// The caret in UTF-16 code units.
	uint32_t GetCaret() const { return mCaret; }
	const std::string& GetComposition() const { return mComposition; }
	bool IsSecure() const { return mSecure; }

	/// Desktop typing; each returns false (and does nothing) when no field takes input.
	/// Inserting ends any composition.
	bool InsertText(const char* utf8);
	bool DeleteBackward();
	bool DeleteForward();
	/// Moves the caret by characters (negative: towards the start), stopping at the ends.
	bool MoveCaret(int characters);
	/// Puts the caret at a code unit offset (clamped to the text, never inside a pair).
	bool SetCaret(uint32_t at);
	/// The input method's composition (empty: none); no edit, no event.
	bool SetComposition(const char* utf8);
	bool PressReturn();

	/// Hides the field (it stays, with its text).
	void HideField();
	/// Calls the EVENT_RETURN listener with no arguments, when one is set.
	void RaiseReturn();
	/// Removes the field: the next showKeyboard makes a new, empty one.
	void RemoveKeyboard();
	/// Per frame: hands the events queued so far to the listeners (events queued meanwhile
	/// wait for the next frame).
	void Update();
	const std::vector<Event>& GetQueue() const { return mQueue; }

	/// UTF-8 to UTF-16; malformed bytes become U+FFFD.
	static std::u16string ToUtf16(const char* utf8);
	static std::string ToUtf8(const std::u16string& text);
};
