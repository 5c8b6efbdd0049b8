// USLineTrackingStream.h: a read-and-seek view of another stream that keeps the line number
// of its cursor, for the lexer's token lines.
#pragma once
#include <core/streams/USStreamBase.h>

/// Reads another stream (not owned) and counts the line feeds it passes, forward and
/// backward, so GetLine always belongs to the cursor. Lines count from 1 at the cursor the
/// inner stream had when it was set. Never reads past the inner stream's length.
class USLineTrackingStream : public USStreamBase {
public:
	USLineTrackingStream();
	explicit USLineTrackingStream(USStreamBase* inner);
	~USLineTrackingStream() override;

	/// Wraps a stream (null for none) and starts again at line 1.
	void SetStream(USStreamBase* inner);
	uint32_t GetLine() const { return mLine; }

	uint32_t GetCaps() override;
	uint32_t GetCursor() override;
	uint32_t GetLength() override;
	uint32_t ReadBytes(void* buffer, uint32_t size) override;
	/// Walks to the position, counting the line feeds passed (forward) or stepped back over
	/// (backward). -1 when the inner stream cannot get there (the line still matches the cursor).
	int SetCursor(uint32_t position) override;

	/// One byte, or -1 at the end (the lexer's fast path).
	int ReadByte();

private:
	USStreamBase* mInner;  ///< not owned
	uint32_t mLine;
};
