// LayoutTest.cpp: the layout facts the declarations of a moving sprite's classes state (which
// fields a frame touches, and that they lie together) held against the real layout, so that
// a reorder or a new field that breaks them fails here: the node's queue fields (on one line
// of a prop), the transform's update bytes, the prop's frame fields with the colour just
// before them, and the lines each pass reads.
#include "../PropRig.h"
#include <scene/color/KOVAColor.h>
#include <sim/animation/KOVAEaseDriver.h>
#include <sim/animation/KOVATransform.h>
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

/// Friend of the classes it reads: where each stated field lies in a real prop.
struct KOVALayoutFacts {
	struct Field {
		std::string mName;
		ptrdiff_t mOffset;  ///< from the base the fact counts from
		size_t mSize;
	};
	template <typename FIELD>
	static Field At(const char* name, const void* base, const FIELD& field) {
		return {name, (const char*)&field - (const char*)base, sizeof(FIELD)};
	}
	/// The node's queue fields, from the node part's start.
	static std::vector<Field> Node(const KOVANode& n) {
		return {At("mState", &n, n.mState),           At("mRetainedSlot", &n, n.mRetainedSlot),
		        At("mQueueSerial", &n, n.mQueueSerial), At("mNext", &n, n.mNext),
		        At("mPullLinks", &n, n.mPullLinks),     At("mPushLinks", &n, n.mPushLinks),
		        At("mPrev", &n, n.mPrev)};
	}
	/// What a transform's update reads and writes, from the object's start.
	static std::vector<Field> Transform(const KOVATransform& t) {
		return {At("mLocalToWorld", &t, t.mLocalToWorld), At("mWorldToLocal", &t, t.mWorldToLocal),
		        At("mLoc", &t, t.mLoc),                   At("mPiv", &t, t.mPiv),
		        At("mScale", &t, t.mScale),               At("mRot", &t, t.mRot),
		        At("mLinearCache", &t, t.mLinearCache),   At("mLinearCacheFlags", &t, t.mLinearCacheFlags),
		        At("mWorldToLocalLate", &t, t.mWorldToLocalLate), At("mShear", &t, t.mShear)};
	}
	/// The prop's frame fields in the order the class comment gives, from the prop's start.
	static std::vector<Field> Prop(const KOVAProp& p) {
		return {At("mDeck", &p, p.mDeck),
		        At("mExtras", &p, p.mExtras),
		        At("mScissorRect", &p, p.mScissorRect),
		        At("mIndex", &p, p.mIndex),
		        At("mFlags", &p, p.mFlags),
		        At("mLinkInCell", &p, p.mLinkInCell),
		        At("mQueryMask", &p, p.mQueryMask),
		        At("mPriority", &p, p.mPriority),
		        At("mWorldBounds", &p, p.mWorldBounds),
		        At("mExpandForSort", &p, p.mExpandForSort),
		        At("mBoundsPartsValid", &p, p.mBoundsPartsValid),
		        At("mBoundsIndex", &p, p.mBoundsIndex),
		        At("mPartition", &p, p.mPartition),
		        At("mCell", &p, p.mCell),
		        At("mLevel", &p, p.mLevel),
		        At("mBoundsCache", &p, p.mBoundsCache)};
	}
	/// What an ease driver's step reads, in the order the classes give it, from the driver's
	/// start: the action's fields, the timer's, then the driver's and the inline links up to
	/// the second one's node slots (its attribute ids are read only off the short cuts).
	static std::vector<Field> Driver(const KOVAEaseDriver& d) {
		const KOVAAction& a = d;
		const KOVATimer& t = d;
		const KOVAEaseDriverLink& second = d.mInlineLinks[1];
		return {At("mIntervalOff", &d, a.mIntervalOff), At("mNew", &d, a.mNew),
		        At("mStartPass", &d, a.mStartPass), At("mStartSerial", &d, a.mStartSerial),
		        At("mParent", &d, a.mParent), At("mLinkInParent", &d, a.mLinkInParent),
		        At("mActionExtras", &d, a.mActionExtras), At("mThrottle", &d, a.mThrottle),
		        At("mPaused", &d, a.mPaused), At("mTimeLinked", &d, t.mTimeLinked),
		        At("mCurve", &d, t.mCurve), At("mTime", &d, t.mTime), At("mEnd", &d, t.mEnd),
		        At("mLinks", &d, d.mLinks), At("mNodes", &d, d.mNodes), At("mLinkCount", &d, d.mLinkCount),
		        At("mInlineNodes", &d, d.mInlineNodes), At("mInlineLinks[0]", &d, d.mInlineLinks[0]),
		        At("second mSource", &d, second.mSource)};
	}
	static Field ResultingColor(const KOVAProp& p) {
		const KOVAColor& color = p;
		return At("mResultingColor", &p, color.mResultingColor);
	}
};

namespace {

using Field = KOVALayoutFacts::Field;

/// The fields in declaration order, each after the one before, with no byte between them
/// but the next one's alignment (below 8).
void ExpectInOrderWithoutHoles(const std::vector<Field>& fields) {
	for (size_t i = 1; i < fields.size(); ++i) {
		SCOPED_TRACE(fields[i - 1].mName + " then " + fields[i].mName);
		const ptrdiff_t end = fields[i - 1].mOffset + (ptrdiff_t)fields[i - 1].mSize;
		EXPECT_GE(fields[i].mOffset, end);
		EXPECT_LT(fields[i].mOffset - end, 8);
	}
}

/// Whether the bytes from first's start to last's end lie on one cache line of a prop.
bool OnOneLine(const Field& first, const Field& last) {
	const ptrdiff_t line = (ptrdiff_t)KOVAProp::LINE_BYTES;
	return first.mOffset / line == (last.mOffset + (ptrdiff_t)last.mSize - 1) / line;
}

const Field& Named(const std::vector<Field>& fields, const std::string& name) {
	for (const Field& f : fields) {
		if (f.mName == name) return f;
	}
	ADD_FAILURE() << name << " is not among the fields";
	return fields.front();
}

ptrdiff_t End(const std::vector<Field>& fields) {
	ptrdiff_t end = 0;
	for (const Field& f : fields) end = std::max(end, f.mOffset + (ptrdiff_t)f.mSize);
	return end;
}

struct Layout : ::testing::Test, PropRig {};

} // namespace

TEST_F(Layout, TheFieldsAFrameTouchesLieWhereTheDeclarationsSay) {
	KOVAProp* prop = Hold(new KOVAProp());

	// The node: its queue fields fill the QUEUE_BYTES after the vtable pointer, no holes.
	const std::vector<Field> node = KOVALayoutFacts::Node(*prop);
	size_t sizes = 0;
	ptrdiff_t first = node[0].mOffset;
	for (const Field& f : node) {
		sizes += f.mSize;
		first = std::min(first, f.mOffset);
	}
	EXPECT_EQ(first, (ptrdiff_t)sizeof(void*));
	EXPECT_EQ(End(node), (ptrdiff_t)(sizeof(void*) + KOVANode::QUEUE_BYTES));
	EXPECT_EQ(sizes, KOVANode::QUEUE_BYTES);

	// A plain prop starts a line (its pool's slot) and takes nine, and its node part (the
	// vtable pointer and the queue fields, which a driver's request and the queue both read)
	// lies on one line.
	const ptrdiff_t line = (ptrdiff_t)KOVAProp::LINE_BYTES;
	EXPECT_EQ(reinterpret_cast<uintptr_t>(prop) % KOVAProp::LINE_BYTES, 0u);
	EXPECT_LE(sizeof(KOVAProp), 9 * KOVAProp::LINE_BYTES);
	const ptrdiff_t nodeStart = (const char*)static_cast<const KOVANode*>(prop) - (const char*)prop;
	EXPECT_EQ(nodeStart / line, (nodeStart + End(node) - 1) / line);

	// The transform (a prop's first part): local-to-world and world-to-local's pointer, then
	// what the update reads, the cache, its flags, the late flag and the shear's pointer, all
	// within the object's first UPDATE_BYTES.
	const std::vector<Field> transform = KOVALayoutFacts::Transform(*prop);
	EXPECT_EQ((const void*)static_cast<const KOVATransform*>(prop), (const void*)prop);
	ExpectInOrderWithoutHoles(transform);
	EXPECT_EQ(End(transform), (ptrdiff_t)KOVATransform::UPDATE_BYTES);

	// The prop: its frame fields in the stated order, without holes, FRAME_BYTES from mDeck
	// to the end of mBoundsCache (the cache last), the resulting colour just before mDeck.
	const std::vector<Field> fields = KOVALayoutFacts::Prop(*prop);
	ExpectInOrderWithoutHoles(fields);
	EXPECT_EQ(fields.back().mName, "mBoundsCache");
	EXPECT_EQ((size_t)(End(fields) - fields.front().mOffset), KOVAProp::FRAME_BYTES);
	ExpectInOrderWithoutHoles({KOVALayoutFacts::ResultingColor(*prop), fields.front()});

	// One line each for what one pass reads: the draw (the resulting colour to mFlags), a
	// query walking a cell (mLinkInCell to mExpandForSort), and the object part (a method's
	// prologue reads its class record, a scheduled update its canary).
	EXPECT_TRUE(OnOneLine(KOVALayoutFacts::ResultingColor(*prop), Named(fields, "mFlags")));
	EXPECT_TRUE(OnOneLine(Named(fields, "mLinkInCell"), Named(fields, "mExpandForSort")));
	const ptrdiff_t objectStart = (const char*)static_cast<const KOVAObjectBase*>(prop) - (const char*)prop;
	EXPECT_TRUE(OnOneLine({"object part", objectStart, sizeof(KOVAObjectBase)}, {"object part", objectStart, sizeof(KOVAObjectBase)}));
}

TEST_F(Layout, AnEaseDriversStepReadsItsFirstFourLines) {
	KOVAEaseDriver* driver = Hold(new KOVAEaseDriver());
	const std::vector<Field> fields = KOVALayoutFacts::Driver(*driver);
	// Line-aligned, so that the lines are the same for every driver.
	EXPECT_EQ(reinterpret_cast<uintptr_t>(driver) % KOVAProp::LINE_BYTES, 0u);
	EXPECT_EQ(alignof(KOVAEaseDriver), KOVAProp::LINE_BYTES);
	// In the classes' order, each after the one before (the step's fields are the
	// non-virtual part's first bytes: the node and object parts come after them).
	for (size_t i = 1; i < fields.size(); ++i) {
		SCOPED_TRACE(fields[i - 1].mName + " then " + fields[i].mName);
		EXPECT_GE(fields[i].mOffset, fields[i - 1].mOffset + (ptrdiff_t)fields[i - 1].mSize);
	}
	// The timer's flag in the padding after the action's last field.
	EXPECT_EQ(Named(fields, "mTimeLinked").mOffset, Named(fields, "mPaused").mOffset + 1);
	EXPECT_LE(End(fields), 4 * (ptrdiff_t)KOVAProp::LINE_BYTES);
	EXPECT_EQ(sizeof(KOVAEaseDriver), 7 * KOVAProp::LINE_BYTES);
}
