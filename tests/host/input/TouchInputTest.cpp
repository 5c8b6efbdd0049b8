// TouchInputTest.cpp: fingers of a touch screen and the mouse as touches: small ids that stay
// with a finger, positions in pixels, one cancel for everything in progress.
#include <host/input/KovaTouchInput.h>
#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

std::string sPosted;

void Post(uint8_t device, uint8_t sensor, int id, bool down, float x, float y) {
	sPosted += std::to_string(device) + "/" + std::to_string(sensor) + " " + std::to_string(id) + (down ? " down " : " up ") +
	           std::to_string((int)x) + "," + std::to_string((int)y) + " | ";
}

void Cancel(uint8_t device, uint8_t sensor) {
	sPosted += std::to_string(device) + "/" + std::to_string(sensor) + " cancel | ";
}

SDL_Event FingerEvent(uint32_t type, SDL_FingerID finger, float x, float y) {
	SDL_Event event;
	memset(&event, 0, sizeof(event));
	event.type = type;
	event.tfinger.touchId = 7;
	event.tfinger.fingerId = finger;
	event.tfinger.x = x;
	event.tfinger.y = y;
	return event;
}

} // namespace

TEST(TouchInputTest, FingersKeepSmallIdsAndReachTheEngineInPixels) {
	sPosted.clear();
	KovaTouchInput input(Post, Cancel);
	input.SetScale(2.0f);
	input.SetWindowSize(320, 480);
	EXPECT_FALSE(input.HandleEvent(FingerEvent(SDL_FINGERMOTION, 99, 0.5f, 0.5f)));  // never came down: nothing
	input.HandleEvent(FingerEvent(SDL_FINGERDOWN, 1000, 0.5f, 0.25f));
	input.HandleEvent(FingerEvent(SDL_FINGERDOWN, 2000, 0.0f, 1.0f));
	input.HandleEvent(FingerEvent(SDL_FINGERMOTION, 1000, 0.25f, 0.25f));
	input.HandleEvent(FingerEvent(SDL_FINGERUP, 1000, 0.25f, 0.25f));
	input.HandleEvent(FingerEvent(SDL_FINGERDOWN, 3000, 1.0f, 0.0f));  // takes the lifted finger's id
	EXPECT_EQ(sPosted,
	          "0/3 2 down 320,240 | 0/3 3 down 0,960 | 0/3 2 down 160,240 | 0/3 2 up 160,240 | 0/3 2 down 640,0 | ");
	EXPECT_EQ(input.GetFingerCount(), 2);
	// The mouse is touch 1, also in pixels.
	sPosted.clear();
	input.MouseButton(true, 10, 20);
	input.CancelAll();
	input.CancelAll();  // nothing left: no second cancel
	EXPECT_EQ(sPosted, "0/3 1 down 20,40 | 0/3 cancel | ");
	EXPECT_FALSE(input.IsMouseDown());
	EXPECT_EQ(input.GetFingerCount(), 0);
}

TEST(TouchInputTest, FingersBeyondTheSensorsSlotsAreIgnored) {
	sPosted.clear();
	KovaTouchInput input(Post, Cancel);
	input.SetWindowSize(100, 100);
	for (int i = 0; i < KovaTouchInput::MAX_FINGERS + 2; ++i) input.HandleEvent(FingerEvent(SDL_FINGERDOWN, i, 0, 0));
	EXPECT_EQ(input.GetFingerCount(), KovaTouchInput::MAX_FINGERS);
	EXPECT_EQ(sPosted.find(" 17 down"), std::string::npos);
	EXPECT_NE(sPosted.find(" 16 down"), std::string::npos);
	sPosted.clear();
	input.HandleEvent(FingerEvent(SDL_FINGERUP, KovaTouchInput::MAX_FINGERS + 1, 0, 0));
	EXPECT_EQ(sPosted, "");
}
