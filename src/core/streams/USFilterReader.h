// USFilterReader.h: base of the reading adaptors, streams that decode bytes from a source
// stream they are attached to (base64, hex, inflate).
#pragma once
#include <core/streams/USStreamBase.h>

/// A reading filter. It never owns its source, which must outlive the attachment; every
/// Open closes first, and each concrete filter's destructor closes it.
class USFilterReader : public USStreamBase {
public:
	/// Detaches from the source.
	virtual void Close() = 0;
	/// Attaches to source; false (and detached) for a null source or when the filter cannot start.
	virtual bool Open(USStreamBase* source) = 0;
};
