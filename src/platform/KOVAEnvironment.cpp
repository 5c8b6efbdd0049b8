// KOVAEnvironment.cpp: the environment's value store.
#include <platform/KOVAEnvironment.h>

KOVAEnvironment::KOVAEnvironment() {
	RTTI_BEGIN(KOVAEnvironment)
		RTTI_EXTEND(RTTIBase)
	RTTI_END
}

void KOVAEnvironment::SetValue(const char* key, const char* value) {
	Value v;
	v.mIsString = true;
	v.mString = value ? value : "";
	mValues[key] = v;
}

const KOVAEnvironment::Value* KOVAEnvironment::GetValue(const char* key) const {
	auto it = mValues.find(key);
	return it == mValues.end() ? nullptr : &it->second;
}
