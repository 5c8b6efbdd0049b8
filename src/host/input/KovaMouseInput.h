// KovaMouseInput.h: the desktop mouse as a desktop game expects it, beside the touch sensor
// (which keeps the left button as touch 1): where the pointer is, with or without a button
// down, each of the three buttons, and the wheel. The sensors sit on the touch sensor's device,
// after the keyboard, so the phone's sensor indices stay. Positions are pixels, as touches are.
#pragma once
#include <SDL.h>
#include <cstdint>

class KovaMouseInput {
public:
	/// Where the host's input configuration puts the mouse's sensors, and their names.
	static constexpr uint8_t MOUSE_DEVICE = 0;
	static constexpr uint8_t POINTER_SENSOR = 5;
	static constexpr uint8_t LEFT_SENSOR = 6;
	static constexpr uint8_t RIGHT_SENSOR = 7;
	static constexpr uint8_t MIDDLE_SENSOR = 8;
	static constexpr uint8_t WHEEL_SENSOR = 9;
	/// One past the last sensor of the device (the device's sensor count).
	static constexpr uint8_t SENSOR_END = 10;
	static constexpr const char* POINTER_NAME = "pointer";
	static constexpr const char* LEFT_NAME = "mouseLeft";
	static constexpr const char* RIGHT_NAME = "mouseRight";
	static constexpr const char* MIDDLE_NAME = "mouseMiddle";
	static constexpr const char* WHEEL_NAME = "wheel";

	/// Defines the sensors above on the current context's input device (host start-up).
	static void DefineSensors();

	/// How the mouse reaches the engine; the AKU posts unless a test installs others.
	typedef void (*PointerFunc)(uint8_t device, uint8_t sensor, int32_t x, int32_t y);
	typedef void (*ButtonFunc)(uint8_t device, uint8_t sensor, bool down);
	typedef void (*WheelFunc)(uint8_t device, uint8_t sensor, float delta);

private:
	PointerFunc mPointer;
	ButtonFunc mButton;
	WheelFunc mWheel;
	float mScale = 1.0f;
	bool mHavePointer = false;   ///< a position was posted
	int32_t mX = 0, mY = 0;      ///< the last position posted, pixels
	uint32_t mHeld = 0;          ///< SDL_BUTTON(b) for each button the game heard go down

	/// The button sensor of an SDL button; SENSOR_END for buttons the host does not report.
	static uint8_t SensorOf(uint8_t button);
	/// Posts the position when it is not the one the game has; true when posted.
	bool Point(float x, float y);

public:
	explicit KovaMouseInput(PointerFunc pointer = nullptr, ButtonFunc button = nullptr, WheelFunc wheel = nullptr);

	/// Pixels per window point (the view's scale).
	void SetScale(float scale) { mScale = scale > 0.0f ? scale : 1.0f; }

	/// Routes one SDL mouse event; true when it told the game anything. Motion moves the
	/// pointer; a button goes down or up where it was pressed (the pointer moved there first);
	/// the wheel reports vertical notches, positive away from the player, in the system's
	/// scroll direction. The game hears a button go up only when it heard it go down, and
	/// nothing of mouse events that SDL synthesises from touch-screen fingers.
	bool HandleEvent(const SDL_Event& event);
	/// Every button the game holds goes up, as when an alert takes the mouse.
	void ReleaseAll();
	bool IsHeld(uint8_t button) const { return button >= 1 && button <= 32 && (mHeld & SDL_BUTTON(button)) != 0; }
	/// SDL_BUTTON mask of the buttons the game holds.
	uint32_t GetHeld() const { return mHeld; }
};
