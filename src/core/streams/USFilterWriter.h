// USFilterWriter.h: base of the writing adaptors and digest writers, streams that encode
// what is written to them into a target stream (base64, hex, deflate, hashes).
#pragma once
#include <core/streams/USStreamBase.h>

/// A writing filter. It never owns its target, which must outlive the attachment; every
/// Open closes first, and each concrete filter's destructor closes it. Encoders produce
/// their final output only on Close.
class USFilterWriter : public USStreamBase {
public:
	/// Flushes what is pending into the target, then detaches.
	virtual void Close() = 0;
	/// Attaches to target; false (and detached) for a null target or when the filter cannot
	/// start. The digest writers also accept a null target (hash only).
	virtual bool Open(USStreamBase* target) = 0;
};
