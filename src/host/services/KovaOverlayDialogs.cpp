// KovaOverlayDialogs.cpp: the alert queue, its layout, drawing and answers.
#include <host/services/KovaOverlayDialogs.h>
#include <host/overlay/KovaOverlay.h>
#include <host/overlay/KovaPanelStyle.h>
#include <host/overlay/KovaTextLayout.h>
#include <algorithm>

namespace {

const float kPadding = 16.0f;
const float kMaxBoxWidth = 280.0f;
const KovaOverlay::Color kShade = {0.0f, 0.0f, 0.0f, 0.4f};
const KovaOverlay::Color kTitle = {0.0f, 0.0f, 0.0f, 1.0f};
const KovaOverlay::Color kMessage = {0.2f, 0.2f, 0.2f, 1.0f};
const KovaOverlay::Color kFocus = {0.85f, 0.9f, 1.0f, 1.0f};

const float kMinBoxWidth = 120.0f;
const float kTitleGap = 6.0f;   // between the title and the message
const float kLabelInset = 8.0f; // between a button's label and its edges
const size_t kMaxTitleLines = 2;
const float kMinButtonHeight = 24.0f;  // a label's line and a little room

// Lines of text wrapped to width and centred in it from x, from y down.
std::vector<KovaOverlayDialogs::Label> Centred(const std::vector<KovaTextLayout::Line>& lines, float x, float width,
                                                float y, float size) {
	std::vector<KovaOverlayDialogs::Label> labels;
	for (const KovaTextLayout::Line& line : lines) {
		labels.push_back({line.mText, x + (width - line.mWidth) / 2.0f, y, line.mWidth, size});
		y += KovaOverlay::LineHeight(size);
	}
	return labels;
}

size_t LinesIn(float room, float size) {
	return room > 0.0f ? (size_t)(room / KovaOverlay::LineHeight(size)) : 0;
}

} // namespace

int KovaOverlayDialogs::DefaultButton(const Dialog& dialog) {
	int count = (int)dialog.mButtons.size();
	if (count == 0) return -1;
	// Return chooses the first button that is not the cancel button, as a message box does.
	for (int i = 0; i < count; ++i) {
		if (i != dialog.mCancelIndex) return i;
	}
	return 0;
}

KovaOverlayDialogs::Layout KovaOverlayDialogs::LayOut(const Dialog& dialog, float width, float height,
                                                      const Advance& advance) {
	Layout layout;
	width = std::max(width, 0.0f);
	height = std::max(height, 0.0f);
	auto at = [&advance](float size) { return [&advance, size](uint32_t code) { return advance(code, size); }; };
	// The box keeps a margin from the window's edges while the window has room for one.
	float marginX = width >= kMinBoxWidth + 2.0f * kPadding ? kPadding : 0.0f;
	float marginY = height >= BUTTON_HEIGHT + 4.0f * kPadding ? kPadding : 0.0f;
	float boxWidth = std::min(kMaxBoxWidth, width - 2.0f * marginX);
	float maxBoxHeight = height - 2.0f * marginY;
	float textWidth = std::max(0.0f, boxWidth - 2.0f * kPadding);

	// The buttons come first, so the alert can always be answered with the mouse. In a
	// window too low for them they grow shorter, down to a label's height while that leaves
	// a line of text, and below it when nothing else would fit.
	size_t count = dialog.mButtons.size();
	bool sideBySide = count <= 2;
	size_t rows = count == 0 ? 0 : sideBySide ? 1 : count;
	float buttonHeight = 0.0f;
	if (rows > 0) {
		bool text = !dialog.mTitle.empty() || !dialog.mMessage.empty();
		float textNeed = text ? 2.0f * kPadding + KovaOverlay::LineHeight(TITLE_SIZE) : 0.0f;
		float shortest = std::min(kMinButtonHeight, maxBoxHeight / (float)rows);
		buttonHeight = std::min(BUTTON_HEIGHT, std::max((maxBoxHeight - textNeed) / (float)rows, shortest));
	}
	float buttonsHeight = buttonHeight * (float)rows;

	// In a low window the padding above and below the text shrinks to make room for a line.
	float padding = kPadding;
	if (maxBoxHeight - buttonsHeight - 2.0f * padding < KovaOverlay::LineHeight(TITLE_SIZE)) padding = kPadding / 4.0f;
	// The title and the message share what is left; the title takes at most two lines,
	// leaving the message one where there is room for both.
	float room = maxBoxHeight - buttonsHeight - 2.0f * padding;
	std::vector<KovaTextLayout::Line> title, message;
	float titleHeight = 0.0f;
	if (!dialog.mTitle.empty()) {
		float gap = dialog.mMessage.empty() ? 0.0f : kTitleGap;
		float messageLine = dialog.mMessage.empty() ? 0.0f : KovaOverlay::LineHeight(MESSAGE_SIZE);
		size_t lines = std::max(LinesIn(room - gap - messageLine, TITLE_SIZE),
		                        std::min<size_t>(1, LinesIn(room, TITLE_SIZE)));
		title = KovaTextLayout::Wrap(dialog.mTitle, textWidth, std::min(kMaxTitleLines, lines), at(TITLE_SIZE));
		if (!title.empty()) titleHeight = KovaOverlay::LineHeight(TITLE_SIZE) * (float)title.size() + gap;
	}
	if (!dialog.mMessage.empty()) {
		message = KovaTextLayout::Wrap(dialog.mMessage, textWidth, LinesIn(room - titleHeight, MESSAGE_SIZE),
		                               at(MESSAGE_SIZE));
	}
	float textHeight = KovaOverlay::LineHeight(MESSAGE_SIZE) * (float)message.size();
	// Without any text shown the box is its buttons.
	bool textShown = !title.empty() || !message.empty() || rows == 0;
	float textBlock = textShown ? padding + titleHeight + textHeight + padding : 0.0f;
	float boxHeight = std::min(maxBoxHeight, textBlock + buttonsHeight);
	layout.mBox = {(width - boxWidth) / 2.0f, (height - boxHeight) / 2.0f, boxWidth, boxHeight};
	float textX = layout.mBox.mX + kPadding;
	float titleY = layout.mBox.mY + padding;
	layout.mTitle = Centred(title, textX, textWidth, titleY, TITLE_SIZE);
	layout.mLines = Centred(message, textX, textWidth, titleY + titleHeight, MESSAGE_SIZE);

	float buttonsY = layout.mBox.mY + boxHeight - buttonsHeight;
	// A label shrinks with a button lower than its line.
	float labelSize = std::min(LABEL_SIZE, buttonHeight / KovaOverlay::LineHeight(1.0f));
	for (size_t i = 0; i < count; ++i) {
		Rect button;
		if (sideBySide) {
			button.mWidth = boxWidth / (float)count;
			button.mX = layout.mBox.mX + button.mWidth * (float)i;
			button.mY = buttonsY;
		} else {
			button.mWidth = boxWidth;
			button.mX = layout.mBox.mX;
			button.mY = buttonsY + buttonHeight * (float)i;
		}
		button.mHeight = buttonHeight;
		layout.mButtons.push_back(button);
		float labelWidth = std::max(0.0f, button.mWidth - 2.0f * kLabelInset);
		KovaTextLayout::Line label = KovaTextLayout::Cut(dialog.mButtons[i], labelWidth, at(labelSize));
		float labelY = button.mY + (button.mHeight - KovaOverlay::LineHeight(labelSize)) / 2.0f;
		layout.mLabels.push_back(
			{label.mText, button.mX + (button.mWidth - label.mWidth) / 2.0f, labelY, label.mWidth, labelSize});
	}
	return layout;
}

void KovaOverlayDialogs::Show(const Dialog& dialog, Done done) {
	mAlerts.push_back(Alert{dialog, std::move(done), DefaultButton(dialog), mNextSerial++});
	if (mAlerts.size() == 1) mLaidOut = false;
}

void KovaOverlayDialogs::Choose(int button) {
	if (mAlerts.empty()) return;
	Done done = std::move(mAlerts.front().mDone);
	mAlerts.pop_front();
	mLaidOut = false;
	mPressed = -1;
	// The next alert (if any) is already in front when the answer goes out.
	if (done) done(button);
}

bool KovaOverlayDialogs::HandleEvent(const SDL_Event& event) {
	if (mAlerts.empty()) return false;
	Alert& alert = mAlerts.front();
	int count = (int)alert.mDialog.mButtons.size();
	switch (event.type) {
		case SDL_KEYDOWN:
			switch (event.key.keysym.sym) {
				case SDLK_LEFT:
					if (count > 0) alert.mFocus = (alert.mFocus + count - 1) % count;
					break;
				case SDLK_RIGHT:
				case SDLK_TAB:
					if (count > 0) alert.mFocus = (alert.mFocus + 1) % count;
					break;
				case SDLK_RETURN:
				case SDLK_KP_ENTER:
				case SDLK_SPACE:
					// Only a press answers: a held key's repeats would answer every alert
					// queued behind this one, unseen.
					if (alert.mFocus >= 0 && !event.key.repeat) Choose(alert.mFocus);
					break;
				case SDLK_ESCAPE:
					if (event.key.repeat) break;
					if (alert.mDialog.mCancelIndex >= 0) {
						Choose(alert.mDialog.mCancelIndex);
					} else if (count == 0) {
						Choose(-1);
					}
					break;
				default:
					break;
			}
			return true;
		case SDL_KEYUP:
		case SDL_TEXTINPUT:
		case SDL_TEXTEDITING:
		case SDL_MOUSEMOTION:
		case SDL_MOUSEWHEEL:
		case SDL_FINGERDOWN:
		case SDL_FINGERUP:
		case SDL_FINGERMOTION:
			return true;
		case SDL_MOUSEBUTTONDOWN:
		case SDL_MOUSEBUTTONUP: {
			if (event.button.button != SDL_BUTTON_LEFT || !mLaidOut) return true;
			int hit = -1;
			for (size_t i = 0; i < mLayout.mButtons.size(); ++i) {
				if (mLayout.mButtons[i].Contains((float)event.button.x, (float)event.button.y)) hit = (int)i;
			}
			if (event.type == SDL_MOUSEBUTTONDOWN) {
				mPressed = hit;
				if (hit >= 0) alert.mFocus = hit;
			} else {
				// A click: down and up on the same button.
				if (hit >= 0 && hit == mPressed) Choose(hit);
				mPressed = -1;
			}
			return true;
		}
		default:
			return false;
	}
}

void KovaOverlayDialogs::Draw(KovaOverlay& overlay, float width, float height) {
	if (mAlerts.empty()) return;
	const Alert& alert = mAlerts.front();
	if (!mLaidOut || mLayoutSerial != alert.mSerial || mLayoutWidth != width || mLayoutHeight != height ||
	    mLayoutScale != overlay.GetScale()) {
		Advance advance = [&overlay](uint32_t code, float size) { return overlay.Advance(code, size); };
		mLayout = LayOut(alert.mDialog, width, height, advance);
		mLaidOut = true;
		mLayoutSerial = alert.mSerial;
		mLayoutWidth = width;
		mLayoutHeight = height;
		mLayoutScale = overlay.GetScale();
		++mLayoutCount;
		// Each part's lines are drawn as one block: a kept texture found again each frame.
		auto block = [](const std::vector<Label>& labels) {
			std::vector<KovaOverlay::BlockLine> lines;
			for (const Label& label : labels) lines.push_back({label.mText, label.mX, label.mY});
			return lines;
		};
		mTitleBlock = block(mLayout.mTitle);
		mMessageBlock = block(mLayout.mLines);
		mLabelBlock = block(mLayout.mLabels);
	}
	const Rect& box = mLayout.mBox;
	overlay.FillRect(0, 0, width, height, kShade);
	overlay.FillRect(box.mX, box.mY, box.mWidth, box.mHeight, KovaPanelStyle::kPanel);
	if (!mLayout.mTitle.empty()) overlay.TextBlock(mTitleBlock, mLayout.mTitle[0].mSize, kTitle);
	if (!mLayout.mLines.empty()) overlay.TextBlock(mMessageBlock, mLayout.mLines[0].mSize, kMessage);
	for (size_t i = 0; i < mLayout.mButtons.size(); ++i) {
		const Rect& button = mLayout.mButtons[i];
		if ((int)i == alert.mFocus) overlay.FillRect(button.mX, button.mY, button.mWidth, button.mHeight, kFocus);
		overlay.FillRect(button.mX, button.mY, button.mWidth, 1.0f, KovaPanelStyle::kRule);
		if (i > 0 && button.mY == mLayout.mButtons[i - 1].mY) {
			overlay.FillRect(button.mX, button.mY, 1.0f, button.mHeight, KovaPanelStyle::kRule);
		}
	}
	// The labels over the buttons' fills; they share one size.
	if (!mLayout.mLabels.empty()) overlay.TextBlock(mLabelBlock, mLayout.mLabels[0].mSize, KovaPanelStyle::kButton);
}
