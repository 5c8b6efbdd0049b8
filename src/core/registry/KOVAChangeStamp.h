// KOVAChangeStamp.h: stamps from one process-wide count, for memos that must notice any
// change to what they were made from without comparing it all.
#pragma once
#include <cstdint>

/// Each stamp is larger than every one taken before it in the process, so a value stamped at
/// each of its changes never shows an earlier stamp again, whatever object it belongs to (one
/// freed and another made at the same address included). 0 is never taken: it can mean "none".
/// Main thread only, as the scene and the device are.
class KOVAChangeStamp {
public:
	static uint64_t Next() { return ++sLast; }

private:
	static inline uint64_t sLast = 0;
};
