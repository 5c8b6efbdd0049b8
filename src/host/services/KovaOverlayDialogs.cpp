// KovaOverlayDialogs.cpp: the alert queue, its layout, drawing and answers.
#include <host/services/KovaOverlayDialogs.h>
#include <host/overlay/KovaOverlay.h>
#include <algorithm>

namespace {

const float kPadding = 16.0f;
const float kMaxBoxWidth = 280.0f;
const KovaOverlay::Color kShade = {0.0f, 0.0f, 0.0f, 0.4f};
const KovaOverlay::Color kBox = {0.96f, 0.96f, 0.96f, 1.0f};
const KovaOverlay::Color kTitle = {0.0f, 0.0f, 0.0f, 1.0f};
const KovaOverlay::Color kMessage = {0.2f, 0.2f, 0.2f, 1.0f};
const KovaOverlay::Color kRule = {0.75f, 0.75f, 0.75f, 1.0f};
const KovaOverlay::Color kFocus = {0.85f, 0.9f, 1.0f, 1.0f};
const KovaOverlay::Color kButton = {0.0f, 0.42f, 0.95f, 1.0f};

// Words into lines no wider than width; a word wider than a line gets a line of its own.
std::vector<std::string> Wrap(const std::string& text, float width, float size,
                              const KovaOverlayDialogs::Measure& measure) {
	std::vector<std::string> lines;
	size_t start = 0;
	while (start <= text.size()) {
		size_t end = text.find('\n', start);
		std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
		std::string line;
		size_t at = 0;
		while (at < paragraph.size()) {
			size_t space = paragraph.find(' ', at);
			std::string word = paragraph.substr(at, space == std::string::npos ? std::string::npos : space - at);
			std::string candidate = line.empty() ? word : line + " " + word;
			if (!line.empty() && measure(candidate, size) > width) {
				lines.push_back(line);
				line = word;
			} else {
				line = candidate;
			}
			if (space == std::string::npos) break;
			at = space + 1;
		}
		lines.push_back(line);
		if (end == std::string::npos) break;
		start = end + 1;
	}
	return lines;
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
                                                      const Measure& measure) {
	Layout layout;
	float boxWidth = std::min(kMaxBoxWidth, std::max(width - 2.0f * kPadding, 120.0f));
	float textWidth = boxWidth - 2.0f * kPadding;
	layout.mLines = dialog.mMessage.empty() ? std::vector<std::string>()
	                                        : Wrap(dialog.mMessage, textWidth, MESSAGE_SIZE, measure);
	size_t count = dialog.mButtons.size();
	bool sideBySide = count <= 2;
	float buttonsHeight = count == 0 ? 0.0f : BUTTON_HEIGHT * (sideBySide ? 1.0f : (float)count);
	float titleHeight = dialog.mTitle.empty() ? 0.0f : KovaOverlay::LineHeight(TITLE_SIZE) + 6.0f;
	float textHeight = KovaOverlay::LineHeight(MESSAGE_SIZE) * (float)layout.mLines.size();
	float boxHeight = kPadding + titleHeight + textHeight + kPadding + buttonsHeight;
	layout.mBox = {(width - boxWidth) / 2.0f, std::max(0.0f, (height - boxHeight) / 2.0f), boxWidth, boxHeight};
	layout.mTitleY = layout.mBox.mY + kPadding;
	layout.mLinesY = layout.mTitleY + titleHeight;
	float buttonsY = layout.mBox.mY + boxHeight - buttonsHeight;
	for (size_t i = 0; i < count; ++i) {
		Rect button;
		if (sideBySide) {
			button.mWidth = boxWidth / (float)count;
			button.mX = layout.mBox.mX + button.mWidth * (float)i;
			button.mY = buttonsY;
		} else {
			button.mWidth = boxWidth;
			button.mX = layout.mBox.mX;
			button.mY = buttonsY + BUTTON_HEIGHT * (float)i;
		}
		button.mHeight = BUTTON_HEIGHT;
		layout.mButtons.push_back(button);
	}
	return layout;
}

void KovaOverlayDialogs::Show(const Dialog& dialog, Done done) {
	mAlerts.push_back(Alert{dialog, std::move(done), DefaultButton(dialog)});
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
					if (alert.mFocus >= 0) Choose(alert.mFocus);
					break;
				case SDLK_ESCAPE:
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
	Measure measure = [&overlay](const std::string& text, float size) { return overlay.MeasureText(text, size); };
	mLayout = LayOut(alert.mDialog, width, height, measure);
	mLaidOut = true;
	const Rect& box = mLayout.mBox;
	overlay.FillRect(0, 0, width, height, kShade);
	overlay.FillRect(box.mX, box.mY, box.mWidth, box.mHeight, kBox);
	auto centred = [&](const std::string& text, float y, float size, KovaOverlay::Color color, const Rect& within) {
		float textWidth = measure(text, size);
		overlay.Text(within.mX + (within.mWidth - textWidth) / 2.0f, y, text, size, color);
	};
	if (!alert.mDialog.mTitle.empty()) centred(alert.mDialog.mTitle, mLayout.mTitleY, TITLE_SIZE, kTitle, box);
	float y = mLayout.mLinesY;
	for (const std::string& line : mLayout.mLines) {
		centred(line, y, MESSAGE_SIZE, kMessage, box);
		y += KovaOverlay::LineHeight(MESSAGE_SIZE);
	}
	for (size_t i = 0; i < mLayout.mButtons.size(); ++i) {
		const Rect& button = mLayout.mButtons[i];
		if ((int)i == alert.mFocus) overlay.FillRect(button.mX, button.mY, button.mWidth, button.mHeight, kFocus);
		overlay.FillRect(button.mX, button.mY, button.mWidth, 1.0f, kRule);
		if (i > 0 && button.mY == mLayout.mButtons[i - 1].mY) {
			overlay.FillRect(button.mX, button.mY, 1.0f, button.mHeight, kRule);
		}
		float labelY = button.mY + (button.mHeight - KovaOverlay::LineHeight(MESSAGE_SIZE + 2.0f)) / 2.0f;
		centred(alert.mDialog.mButtons[i], labelY, MESSAGE_SIZE + 2.0f, kButton, button);
	}
}
