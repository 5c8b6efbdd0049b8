// USTypeID.h: a run-time number per type, handed out in order of first use.
#pragma once
#include <cstdint>

class USTypeIDBase {
protected:
	static uint32_t GetUniqueID();
};

template <typename TYPE>
class USTypeID : public USTypeIDBase {
public:
	static uint32_t GetID() {
		// Function-local static: initialised exactly once even when threads race on first use.
		static const uint32_t id = GetUniqueID();
		return id;
	}
};
