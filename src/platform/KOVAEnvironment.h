// KOVAEnvironment.h: the environment singleton: values the host sets (screen size, dpi,
// device facts) that scripts read.
#pragma once
#include <core/KOVAObjectBase.h>
#include <map>
#include <string>

class KOVAEnvironment : public virtual KOVAObjectBase {
public:
	/// A stored value: a number or a string.
	struct Value {
		bool mIsString = false;
		double mNumber = 0.0;
		std::string mString;
	};

private:
	std::map<std::string, Value> mValues;

public:
	KOVAEnvironment();
	const char* GetClassName() const override { return "KOVAEnvironment"; }

	template <typename TYPE>
	void SetValue(const char* key, TYPE value) {
		Value v;
		v.mNumber = (double)value;
		mValues[key] = v;
	}
	void SetValue(const char* key, const char* value);
	/// The stored value, or null.
	const Value* GetValue(const char* key) const;
};
