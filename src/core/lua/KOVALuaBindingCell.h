// KOVALuaBindingCell.h: the native link between an engine userdata's block and its object,
// and the runtime's pool of them. What each state of a block means, and who moves it, is
// written once, above KOVALuaObject.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

class RTTIBase;
class KOVALuaObject;
class KOVALuaCellPool;

/// A block points at its cell, and its object points at the same cell: never at the block,
/// which Lua may free without telling the object (a script can replace or remove the
/// engine's finalizer). The cell is native memory that outlives both.
struct KOVALuaBindingCell {
	/// The object as the method prologue casts it; null while methods refuse the block
	/// (retired or cleared).
	RTTIBase* mType;
	/// The object while it is bound to the block (live or retired); null once cleared.
	/// Lifetime: the object clears it before it dies or binds another block.
	KOVALuaObject* mObject;
	union {
		/// While a block has the cell: the pool it goes back to; null only for
		/// KOVALuaCellPool::Empty(). Lifetime: the pool frees its cells only at the state's close.
		KOVALuaCellPool* mPool;
		/// While the cell waits in its pool (no block has it): the next one waiting, or null.
		/// Lifetime: that cell's, in the same pool.
		KOVALuaBindingCell* mNextFree;
	};
};
static_assert(sizeof(KOVALuaBindingCell) == 3 * sizeof(void*), "a cell per userdata: the pool and the free list share a word");

/// The cells of one Lua state, owned by its runtime. A cell in use belongs to its object
/// while it names one, then to its block, which gives it back from the engine's finalizer.
/// A block whose finalizer never runs keeps its cell (and its object, when nothing native
/// holds it) until the state closes (Reclaim).
class KOVALuaCellPool {
	static constexpr size_t CHUNK_CELLS = 256;
	std::vector<std::unique_ptr<KOVALuaBindingCell[]>> mChunks;
	KOVALuaBindingCell* mFree = nullptr;
	size_t mInUse = 0;

public:
	KOVALuaCellPool() = default;
	KOVALuaCellPool(const KOVALuaCellPool&) = delete;
	KOVALuaCellPool& operator=(const KOVALuaCellPool&) = delete;
	~KOVALuaCellPool() { Reclaim(); }

	/// A live cell naming object (type: the same object as an RTTIBase).
	KOVALuaBindingCell* Take(KOVALuaObject* object, RTTIBase* type);
	/// Back from a block that is done with it (the cell names nothing any more).
	void Give(KOVALuaBindingCell* cell);
	/// Only once the state is closed, when no block is left: every object still naming a
	/// cell lost its block without the engine's finalizer; it is unbound as the finalizer
	/// would, and deleted when nothing native holds it. Then all cells are freed.
	void Reclaim();
	size_t InUse() const { return mInUse; }

	/// The cell of a block that gave its own back: names nothing, belongs to no pool.
	static KOVALuaBindingCell* Empty();
};
