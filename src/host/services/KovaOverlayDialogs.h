// KovaOverlayDialogs.h: alerts drawn by the host over the game's frame, so the frame loop,
// timers and network keep running while one is up. One alert shows at a time, the rest wait
// in order. The player answers with the mouse (a click on a button) or the keys: left,
// right and tab move the focus, return and space choose the focused button, escape chooses
// the cancel button. While an alert shows, mouse, finger and key events go to it, not to
// the game. The answer is always a button's index (an alert without any button is put away
// with escape and answered -1, as it has nothing to choose). Text of any length fits: the
// box and its buttons stay inside the window, the title and message wrap into the room
// left and end in an ellipsis where they are cut, and so do button labels too long for
// their button. An alert is laid out once for each window size it is drawn in; from then on a
// frame draws its kept text (title, message and labels, one texture each) without measuring.
#pragma once
#include <host/overlay/KovaOverlay.h>
#include <host/overlay/KovaOverlayLayer.h>
#include <platform/services/KOVADialogBackend.h>
#include <SDL.h>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class KovaOverlayDialogs : public KOVADialogBackend, public KovaOverlayLayer {
public:
	struct Rect {
		float mX = 0, mY = 0, mWidth = 0, mHeight = 0;
		bool Contains(float x, float y) const { return x >= mX && y >= mY && x < mX + mWidth && y < mY + mHeight; }
	};
	/// A line of text laid out: its line box starts at x, y; it is width points wide.
	struct Label {
		std::string mText;
		float mX = 0, mY = 0, mWidth = 0, mSize = 0;
	};
	/// Where the parts of the front alert go on a screen, in points.
	struct Layout {
		Rect mBox;
		std::vector<Label> mTitle;    ///< the title, wrapped to the box
		std::vector<Label> mLines;    ///< the message, wrapped to the box
		std::vector<Rect> mButtons;   ///< one per button, in the alert's order
		std::vector<Label> mLabels;   ///< one per button
	};
	/// Advance of a code point in points at a text size.
	using Advance = std::function<float(uint32_t code, float size)>;

	static constexpr float TITLE_SIZE = 17.0f;
	static constexpr float MESSAGE_SIZE = 14.0f;
	static constexpr float LABEL_SIZE = 16.0f;
	static constexpr float BUTTON_HEIGHT = 44.0f;

	/// Lays an alert out on a screen of width x height points.
	static Layout LayOut(const Dialog& dialog, float width, float height, const Advance& advance);

	void Show(const Dialog& dialog, Done done) override;
	/// True while an alert shows.
	bool IsVisible() const override { return !mAlerts.empty(); }
	void Draw(KovaOverlay& overlay, float width, float height) override;

	/// Takes the input events meant for a shown alert; true when the event was taken.
	/// Mouse positions are window points. A held key's repeats move the focus but never
	/// answer: only a press of return, space or escape does.
	bool HandleEvent(const SDL_Event& event);

	/// The front alert's focused button (-1 without an alert or buttons).
	int GetFocus() const { return mAlerts.empty() ? -1 : mAlerts.front().mFocus; }
	const Dialog* GetFront() const { return mAlerts.empty() ? nullptr : &mAlerts.front().mDialog; }
	/// The front alert's layout as last drawn (nullptr before it was drawn).
	const Layout* GetLayout() const { return mLaidOut ? &mLayout : nullptr; }
	/// Layouts made so far: one each time the front alert or the frame's size changes.
	uint64_t GetLayoutCount() const { return mLayoutCount; }

private:
	struct Alert {
		Dialog mDialog;
		Done mDone;
		int mFocus;
		uint64_t mSerial;  ///< tells alerts apart for the layout kept
	};
	std::deque<Alert> mAlerts;
	Layout mLayout;        ///< of the front alert, as last drawn
	bool mLaidOut = false;
	// What mLayout was made for: the alert, the frame's size in points and its scale.
	uint64_t mLayoutSerial = 0;
	float mLayoutWidth = 0, mLayoutHeight = 0, mLayoutScale = 0;
	uint64_t mLayoutCount = 0;
	// mLayout's title, message and labels as the overlay's text blocks, made with it.
	std::vector<KovaOverlay::BlockLine> mTitleBlock, mMessageBlock, mLabelBlock;
	uint64_t mNextSerial = 1;
	int mPressed = -1;     ///< button under the mouse when it went down

	void Choose(int button);
	static int DefaultButton(const Dialog& dialog);
};
