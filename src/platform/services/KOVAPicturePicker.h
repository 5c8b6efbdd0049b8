// KOVAPicturePicker.h: asks the user for a picture (camera or photo collection). One
// process-wide picker, installed by the host; the default has no source and behaves like a
// picker the user cancelled. A picker hands what the user picked, as PNG bytes, to
// KOVAAppIOS::NotifyPicture on the main thread, with the asking context current.
#pragma once
#include <platform/services/KOVAInstalledBackend.h>
#include <cstdint>

class KOVAPicturePicker : public KOVAInstalledBackend<KOVAPicturePicker> {
public:
	/// Picture sources (the phone's image-picker codes).
	enum : uint32_t {
		SOURCE_PHOTO_LIBRARY = 0,
		SOURCE_CAMERA = 1,
		SOURCE_SAVED_PHOTOS = 2,
	};

	virtual ~KOVAPicturePicker() = default;
	/// Shows the picker for a source, anchored near (x, y) in window pixels where that matters.
	virtual void PickPicture(uint32_t source, int x, int y) = 0;

	/// The behaviour without an installed backend.
	static KOVAPicturePicker& NullBackend();
};
