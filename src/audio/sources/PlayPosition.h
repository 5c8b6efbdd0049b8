// PlayPosition.h: where one sound plays in its source and how it loops. Each sound has its own,
// so sounds that share a source play from their own positions. Guarded by the mixer lock.
#pragma once
#include <cstdint>

namespace ORVO {

struct PlayPosition {
	uint64_t mFrame = 0;      ///< frames into the source, at the source's frame rate
	double mLoopStart = 0.0;  ///< seconds
	double mLoopEnd = 0.0;    ///< seconds; 0 = loop at the end of the data
	bool mLooping = false;
};

} // namespace ORVO
