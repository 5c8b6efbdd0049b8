// KOVAPartitionResultList.cpp: appending hits, sort keys, the radix sort by key, the
// isometric ordering, the top result and handing the props to Lua.
#include <scene/partitions/KOVAPartitionResultList.h>
#include <scene/props/KOVAProp.h>
#include <core/lua/KOVABinding.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t NO_LINK = 0xFFFFFFFF;

// Slots kept free above the pushed props for the work of binding a userdata.
constexpr int PUSH_HEADROOM = 8;

// a precedes b when, on some axis, a ends strictly before b begins.
bool Precedes(const USBox& a, const USBox& b) {
	return a.mMax.mX < b.mMin.mX || a.mMax.mY < b.mMin.mY || a.mMax.mZ < b.mMin.mZ;
}

} // namespace

KOVAPartitionResultList::KOVAPartitionResultList() {}

KOVAPartitionResultList::~KOVAPartitionResultList() {}

uint32_t KOVAPartitionResultList::FloatKey(float value) {
	uint32_t bits;
	memcpy(&bits, &value, sizeof(bits));
	return (bits & 0x80000000u) ? ~bits : (bits ^ 0x80000000u);
}

void KOVAPartitionResultList::Reset() {
	mCount = 0;
	mPlaceCount = 0;
	mCursor = nullptr;
}

void KOVAPartitionResultList::PushResultGrowing(uint32_t key, KOVAProp* prop, int32_t subItem, int32_t priority,
                                                uint32_t place) {
	uint32_t index = mCount;
	if (index >= mResults.Size()) {
		// Whole blocks, so that a frame's queries stop allocating once the list is large enough.
		uint64_t size = ((uint64_t)index + BLOCK_SIZE + 1) & ~(uint64_t)(BLOCK_SIZE - 1);
		if (size > 0xFFFFFFFFull || !mResults.Resize((uint32_t)size)) return;
	}
	KOVAPartitionResult& result = mResults[index];
	result.mKey = key;
	result.mSubItem = subItem;
	result.mPriority = priority;
	result.mPlace = place;
	result.mProp = prop;
	mCount = index + 1;
}

void KOVAPartitionResultList::PushResult(uint32_t key, KOVAProp* prop, int32_t subItem, int32_t priority,
                                         const USMetaVec3D<float>& loc, const USBox& bounds) {
	uint32_t place = mPlaceCount;
	if (place >= mPlaces.Size()) {
		uint64_t size = ((uint64_t)place + BLOCK_SIZE + 1) & ~(uint64_t)(BLOCK_SIZE - 1);
		if (size > 0xFFFFFFFFull || !mPlaces.Resize((uint32_t)size)) return;
	}
	const uint32_t count = mCount;
	PushResultGrowing(key, prop, subItem, priority, place);
	if (mCount == count) return;  // no room for the result
	mPlaces[place].mLoc = loc;
	mPlaces[place].mBounds = bounds;
	mPlaceCount = place + 1;
}

USMetaVec3D<float> KOVAPartitionResultList::LocOf(const KOVAPartitionResult& result) const {
	if (result.mPlace != KOVAPartitionResult::NO_PLACE) return mPlaces[result.mPlace].mLoc;
	return result.mProp->GetWorldTranslation();
}

const USBox& KOVAPartitionResultList::BoundsOf(const KOVAPartitionResult& result) const {
	if (result.mPlace != KOVAPartitionResult::NO_PLACE) return mPlaces[result.mPlace].mBounds;
	return result.mProp->GetWorldBounds();
}

void KOVAPartitionResultList::MakeSortKeys(uint32_t mode, float xScale, float yScale, float zScale,
                                           float priorityScale) {
	bool descending = (mode & SORT_DESCENDING) != 0;
	float sign = descending ? -1.0f : 1.0f;
	KOVAPartitionResult* results = mResults.Data();

	switch (mode & ~SORT_DESCENDING) {
		case SORT_KEY:
			// Negated in 32 bits (unsigned arithmetic: no overflow).
			if (descending) {
				for (uint32_t i = 0; i < mCount; ++i) results[i].mKey = 0u - results[i].mKey;
			}
			break;
		case SORT_PRIORITY_ASCENDING:
			// The sign bit flipped orders signed priorities as unsigned keys; the descending key
			// is its complement, which reverses the order exactly, the lowest priority included
			// (negating that one would overflow).
			for (uint32_t i = 0; i < mCount; ++i) {
				uint32_t key = (uint32_t)results[i].mPriority ^ 0x80000000u;
				results[i].mKey = descending ? ~key : key;
			}
			break;
		case SORT_X_ASCENDING:
			for (uint32_t i = 0; i < mCount; ++i) results[i].mKey = FloatKey(sign * LocOf(results[i]).mX);
			break;
		case SORT_Y_ASCENDING:
			for (uint32_t i = 0; i < mCount; ++i) results[i].mKey = FloatKey(sign * LocOf(results[i]).mY);
			break;
		case SORT_Z_ASCENDING:
			for (uint32_t i = 0; i < mCount; ++i) results[i].mKey = FloatKey(sign * LocOf(results[i]).mZ);
			break;
		case SORT_VECTOR_ASCENDING:
			// Floats: a large priority times a large scale gives infinity, never an overflow.
			for (uint32_t i = 0; i < mCount; ++i) {
				const KOVAPartitionResult& r = results[i];
				const USMetaVec3D<float> loc = LocOf(r);
				float sum = loc.mX * xScale + loc.mY * yScale + loc.mZ * zScale + (float)r.mPriority * priorityScale;
				results[i].mKey = FloatKey(sign * sum);
			}
			break;
		default:
			break;
	}
}

uint32_t KOVAPartitionResultList::SortResults(uint32_t mode) {
	mCursor = mResults.Data();
	if (mode == SORT_NONE) return mCount;
	if (mode == SORT_ISO) return SortIsometric();
	return SortByKey();
}

bool KOVAPartitionResultList::AffirmScratch() {
	if (mScratch.Size() >= mResults.Size()) return true;
	mScratch.Init(mResults.Size());
	return mScratch.Size() >= mResults.Size();
}

uint32_t KOVAPartitionResultList::SortByKey() {
	KOVAPartitionResult* results = mResults.Data();
	mCursor = results;
	if (mCount < 2) return mCount;

	// One scan: the byte histograms and whether any key is below the one before it. The
	// counters are 32 bits wide: any result count fits.
	uint32_t counts[4][256];
	memset(counts, 0, sizeof(counts));
	bool ordered = true;
	uint32_t previous = results[0].mKey;
	for (uint32_t i = 0; i < mCount; ++i) {
		uint32_t key = results[i].mKey;
		++counts[0][key & 0xFF];
		++counts[1][(key >> 8) & 0xFF];
		++counts[2][(key >> 16) & 0xFF];
		++counts[3][key >> 24];
		if (key < previous) ordered = false;
		previous = key;
	}
	if (ordered) return mCount;

	if (!AffirmScratch()) {
		// Without room for the second buffer, sort in place (also stable).
		std::stable_sort(results, results + mCount,
		                 [](const KOVAPartitionResult& a, const KOVAPartitionResult& b) { return a.mKey < b.mKey; });
		return mCount;
	}

	// A byte that every key shares needs no pass; the others get starting positions.
	bool skip[4];
	uint32_t firstKey = results[0].mKey;
	for (int b = 0; b < 4; ++b) {
		skip[b] = counts[b][(firstKey >> (b * 8)) & 0xFF] == mCount;
		uint32_t sum = 0;
		for (int v = 0; v < 256; ++v) {
			uint32_t n = counts[b][v];
			counts[b][v] = sum;
			sum += n;
		}
	}

	KOVAPartitionResult* src = results;
	KOVAPartitionResult* dst = mScratch.Data();
	for (int b = 0; b < 4; ++b) {
		if (skip[b]) continue;
		uint32_t shift = (uint32_t)b * 8;
		uint32_t* offsets = counts[b];
		for (uint32_t i = 0; i < mCount; ++i) {
			dst[offsets[(src[i].mKey >> shift) & 0xFF]++] = src[i];
		}
		std::swap(src, dst);
	}
	mCursor = src;
	return mCount;
}

uint32_t KOVAPartitionResultList::SortIsometric() {
	KOVAPartitionResult* results = mResults.Data();
	mCursor = results;
	if (mCount == 0) return 0;

	// Each result is placed against the chain built so far: the elements it must follow
	// go before it, those it must precede after it, and the undecided ones keep their
	// order, joining whichever side the next decided element goes to. Undecided elements
	// after the last decided one join that one's side (the front when none was decided),
	// so results that overlap everything placed so far keep their gathering order.
	struct Chain {
		uint32_t mHead = NO_LINK;
		uint32_t mTail = NO_LINK;
	};
	mIsoLinks.resize(mCount);
	IsoLink* links = mIsoLinks.data();
	auto append = [links](Chain& chain, uint32_t link) {
		links[link].mNext = NO_LINK;
		if (chain.mTail == NO_LINK) {
			chain.mHead = link;
		} else {
			links[chain.mTail].mNext = link;
		}
		chain.mTail = link;
	};
	auto join = [links](Chain& chain, Chain& other) {
		if (other.mHead == NO_LINK) return;
		if (chain.mTail == NO_LINK) {
			chain.mHead = other.mHead;
		} else {
			links[chain.mTail].mNext = other.mHead;
		}
		chain.mTail = other.mTail;
		other.mHead = other.mTail = NO_LINK;
	};

	// Every result's box once, side by side: each is compared with every other.
	mIsoBounds.resize(mCount);
	const USBox* boxes = mIsoBounds.data();
	for (uint32_t i = 0; i < mCount; ++i) mIsoBounds[i] = BoundsOf(results[i]);

	Chain order;
	for (uint32_t i = 0; i < mCount; ++i) {
		links[i].mResult = i;
		const USBox& b = boxes[i];
		Chain front;
		Chain back;
		Chain pending;
		Chain* lastSide = &front;
		for (uint32_t a = order.mHead; a != NO_LINK;) {
			uint32_t next = links[a].mNext;
			bool aFirst = Precedes(boxes[links[a].mResult], b);
			bool bFirst = Precedes(b, boxes[links[a].mResult]);
			if (aFirst != bFirst) {
				lastSide = aFirst ? &front : &back;
				join(*lastSide, pending);
				append(*lastSide, a);
			} else {
				append(pending, a);
			}
			a = next;
		}
		join(*lastSide, pending);
		order = Chain();
		join(order, front);
		append(order, i);
		join(order, back);
	}

	if (!AffirmScratch()) return mCount;  // gathering order stays
	KOVAPartitionResult* scratch = mScratch.Data();
	uint32_t rank = 0;
	for (uint32_t link = order.mHead; link != NO_LINK; link = links[link].mNext) {
		scratch[rank] = results[links[link].mResult];
		scratch[rank].mKey = rank;
		++rank;
	}
	mCursor = scratch;
	return mCount;
}

KOVAProp* KOVAPartitionResultList::TopProp() const {
	if (mCount == 0) return nullptr;
	const KOVAPartitionResult* results = mResults.Data();
	const KOVAPartitionResult* top = &results[0];
	for (uint32_t i = 1; i < mCount; ++i) {
		if (results[i].mKey > top->mKey) top = &results[i];
	}
	return top->mProp;
}

int KOVAPartitionResultList::PushPropsToLua(KOVALuaState& state) const {
	if (!mCursor) return 0;
	lua_State* L = state;
	int pushed = 0;
	for (uint32_t i = 0; i < mCount; ++i) {
		// A Lua call returns at most a few thousand values: past that, stop instead of
		// overrunning the stack.
		if (!lua_checkstack(L, 1 + PUSH_HEADROOM)) {
			LogPrintf("Partition query: %u results, only the first %d returned (the most a Lua call can return)\n",
			          mCount, pushed);
			break;
		}
		KOVAProp* prop = mCursor[i].mProp;
		state.PushObject(prop);
		++pushed;
	}
	return pushed;
}
