// USTypeID.cpp: the shared counter behind USTypeID.
#include <core/registry/USTypeID.h>
#include <atomic>

uint32_t USTypeIDBase::GetUniqueID() {
	static std::atomic<uint32_t> counter{0};
	return counter.fetch_add(1);
}
