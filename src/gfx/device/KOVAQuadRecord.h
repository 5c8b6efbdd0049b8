// KOVAQuadRecord.h: quads the device's batch took while the record was attached to it, kept
// as the batch holds them (its flat or wide layout, colour included) in runs of one texture,
// so that a caller whose next draw would write the very same quads can hand the batch the
// kept bytes instead of making them again (KOVAGfxDevice::RecordQuads, ReplayQuads).
#pragma once
#include <cstdint>
#include <vector>

class KOVATextureBase;

class KOVAQuadRecord {
public:
	/// Quads written in a row with one texture on unit 0, all in one layout.
	struct Run {
		/// Unit 0's texture when they were written. Not held here: only compared and bound
		/// again, while the record's owner holds it (a kept text draw references it).
		KOVATextureBase* mTexture = nullptr;
		uint32_t mOffset = 0;  ///< byte offset of the run's first quad in the bytes
		uint32_t mQuads = 0;
		bool mFlat = false;    ///< in the flat layout (every corner had z 0 and w 1)
	};

private:
	friend class KOVAGfxDevice;
	std::vector<uint8_t> mBytes;  ///< the runs' quads, four corners each, one after another
	std::vector<Run> mRuns;
	uint32_t mQuads = 0;
	/// Every quad written while attached was kept: none went to the batch as two triangles
	/// (no quad batch possible) or was written past the device's reach.
	bool mComplete = true;

public:
	/// Empty and complete; the storage stays for the next recording.
	void Clear() {
		mBytes.clear();
		mRuns.clear();
		mQuads = 0;
		mComplete = true;
	}
	bool IsComplete() const { return mComplete; }
	uint32_t GetQuadCount() const { return mQuads; }
	uint32_t GetRunCount() const { return (uint32_t)mRuns.size(); }
	const Run& GetRun(uint32_t i) const { return mRuns[i]; }
	/// Bytes kept, for memory reports.
	size_t GetCapacity() const { return mBytes.capacity() + mRuns.capacity() * sizeof(Run); }
};
