// RCriticalSection.h: the audio library's lock. It is the engine's plain mutex: made with the
// object, never recursive, held through USLockGuard.
#pragma once
#include <core/tasks/USLock.h>

namespace ORVO {

using RCriticalSection = USLock;
using RLockGuard = USLockGuard;

} // namespace ORVO
