// KOVAPicturePicker.cpp: the installed picker and the default without a source.
#include <platform/services/KOVAPicturePicker.h>

namespace {

class NullPicturePicker : public KOVAPicturePicker {
public:
	void PickPicture(uint32_t, int, int) override {}
};

NullPicturePicker sNullPicker;
KOVAPicturePicker* sPicker = nullptr;

} // namespace

KOVAPicturePicker& KOVAPicturePicker::Get() {
	return sPicker ? *sPicker : sNullPicker;
}

void KOVAPicturePicker::Install(KOVAPicturePicker* picker) {
	sPicker = picker;
}
