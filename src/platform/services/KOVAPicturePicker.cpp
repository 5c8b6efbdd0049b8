// KOVAPicturePicker.cpp: the installed picker and the default without a source.
#include <platform/services/KOVAPicturePicker.h>

namespace {

class NullPicturePicker : public KOVAPicturePicker {
public:
	void PickPicture(uint32_t, int, int) override {}
};

} // namespace

KOVAPicturePicker& KOVAPicturePicker::NullBackend() {
	static NullPicturePicker sNull;
	return sNull;
}
