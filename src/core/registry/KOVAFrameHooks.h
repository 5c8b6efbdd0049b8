// KOVAFrameHooks.h: what the subsystems above the simulation run in each phase of one
// context's frame (the HTTP pump, the image hand-back...), the figures they answer for the
// simulation's statistics queries, and the process-wide frame-timing switch. One table per
// context, owned by its registry. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class KOVAFrameHooks {
public:
	enum Phase : uint32_t {
		BEFORE_STEPS,  ///< every frame update, before task delivery and the steps (even paused)
		AFTER_STEPS,   ///< after the steps of a frame update that was not paused
		AFTER_RENDER,  ///< after the render manager's frame
		PHASE_COUNT,
	};

	enum Query : uint32_t {
		QUERY_TEXTURE_MEMORY,      ///< bytes of texture memory in use
		QUERY_RENDER_PERFORMANCE,  ///< renders per second
		QUERY_COUNT,
	};

	using Hook = void (*)(void* data);
	using QueryFunc = double (*)(void* data);
	using BufferSizeFunc = void (*)(void* data, uint32_t width, uint32_t height);

	/// Adds a hook run in `phase`, after the hooks already there. Returns its handle (never 0).
	uint32_t Add(Phase phase, Hook hook, void* data = nullptr);
	/// Removes a hook; safe while the hooks run (a removed hook that has not run yet is skipped).
	bool Remove(uint32_t handle);
	/// Runs the phase's hooks in the order they were added.
	void Run(Phase phase);
	size_t Count(Phase phase) const;

	/// One answer per query; a later set replaces it, a null function clears it.
	void SetQuery(Query query, QueryFunc func, void* data = nullptr);
	/// The query's answer, or `fallback` when nothing answers it.
	double Ask(Query query, double fallback = 0.0) const;

	/// Who resizes the frame buffer when a script asks (the graphics device).
	void SetBufferSizeHandler(BufferSizeFunc func, void* data = nullptr);
	void SetBufferSize(uint32_t width, uint32_t height);

	/// The current context's table, or null when no context is current.
	static KOVAFrameHooks* Current();

	/// Frame timing lines from the frame update and the render ("enableMeature"); process-wide.
	static void SetFrameTiming(bool enabled);
	static bool GetFrameTiming();

private:
	struct Entry {
		uint32_t mHandle;
		Phase mPhase;
		Hook mHook;
		void* mData;
	};
	std::vector<Entry> mEntries;
	uint32_t mNextHandle = 1;

	struct QueryEntry {
		QueryFunc mFunc = nullptr;
		void* mData = nullptr;
	};
	QueryEntry mQueries[QUERY_COUNT];
	BufferSizeFunc mBufferSizeFunc = nullptr;
	void* mBufferSizeData = nullptr;
};
