// KOVAPrimitiveRun.h: writes a run of position-and-colour vertices of one GL primitive kind
// into the device's batch, split into several draws when the run is longer than the batch
// holds: strips go on from their last vertex (triangle strips from their last two, at an
// even count so the winding holds), fans from their centre and last vertex, and a loop
// known to be too long is drawn as a strip that comes back to its first vertex. Lines and
// triangles go in one whole primitive at a time; an unfinished one at the end is dropped.
#pragma once
#include <cstdint>

class KOVAGfxDevice;

class KOVAPrimitiveRun {
public:
	/// For a run whose length is not known in advance.
	static constexpr uint32_t UNKNOWN_COUNT = 0xffffffff;

private:
	struct Vertex {
		float mX, mY, mZ;
	};

	KOVAGfxDevice& mDevice;
	uint32_t mPrimType;
	uint32_t mGroupSize = 0;      ///< vertices of one fixed-size primitive (lines 2, triangles 3); 0 for runs
	uint32_t mRoom = 0;           ///< vertices one draw of the run holds
	uint32_t mWritten = 0;        ///< vertices in the current draw (or pending group)
	uint32_t mTotal = 0;          ///< vertices written in all
	bool mCloseLoop = false;      ///< a loop drawn as a strip: the first vertex comes again at the end
	bool mOpen = false;
	bool mEnded = false;
	Vertex mFirst = {};
	Vertex mLast[2] = {};         ///< the last two vertices, the latest at [1]
	Vertex mGroup[3] = {};

	void Begin();
	void Emit(const Vertex& v);
	void Split();

public:
	/// Begins nothing yet: the run opens at the first vertex. count is the run's length when
	/// it is known (only a loop needs it).
	KOVAPrimitiveRun(KOVAGfxDevice& device, uint32_t primType, uint32_t count = UNKNOWN_COUNT);
	/// Ends the run.
	~KOVAPrimitiveRun();
	KOVAPrimitiveRun(const KOVAPrimitiveRun&) = delete;
	KOVAPrimitiveRun& operator=(const KOVAPrimitiveRun&) = delete;

	/// One vertex (x, y, z, 1) in the device's final colour.
	void Write(float x, float y, float z = 0.0f);
	/// Closes the open primitive (a loop drawn as a strip first gets its closing vertex).
	void End();
	uint32_t GetTotal() const { return mTotal; }
};
