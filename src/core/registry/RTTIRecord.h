// RTTIRecord.h: the engine's own run-time type records. The engine is built without the
// compiler's type information; checked casts and class names go through these records.
#pragma once
#include <cstdint>

class RTTIRecord;

/// One static link per (class, direct base) pair; knows where the base lives inside the class.
class RTTILinkEntry {
public:
	RTTIRecord* mTarget;
	explicit RTTILinkEntry(RTTIRecord* target) : mTarget(target) {}
	virtual ~RTTILinkEntry() = default;
	/// Byte offset of the base subobject inside the object at ptr (0 for a null object).
	virtual int GetOffset(void* ptr) const = 0;
};

template <typename TYPE, typename SUPER>
class RTTILink : public RTTILinkEntry {
public:
	RTTILink();
	int GetOffset(void* ptr) const override {
		if (!ptr) return 0;
		// For a virtual base this reads the object's virtual-base offset.
		TYPE* obj = static_cast<TYPE*>(ptr);
		SUPER* base = static_cast<SUPER*>(obj);
		return (int)((char*)base - (char*)obj);
	}
};

class RTTIRecord {
public:
	/// Direct bases and reachable bases a class may have; more is fatal when the class is built.
	static constexpr uint32_t MAX = 32;

private:
	RTTILinkEntry* mLinks[MAX] = {};
	uint32_t mLinkCount = 0;
	bool mLinked = false;

	RTTIRecord* mCastRecords[MAX] = {};
	uint32_t mCastCount = 0;
	int mCastOffsets[MAX] = {};
	bool mBuilt = false;

	void BuildCastTable(RTTIRecord* current, void* ptr, int offset);
	void AddLinkEntry(RTTILinkEntry* link);

public:
	RTTIRecord() = default;
	RTTIRecord(const RTTIRecord&) = delete;
	RTTIRecord& operator=(const RTTIRecord&) = delete;

	template <typename TYPE>
	static RTTIRecord& Get() {
		static RTTIRecord record;
		return record;
	}

	/// Records SUPER as a direct base of TYPE; nothing once the record is sealed.
	template <typename TYPE, typename SUPER>
	void AddLink() {
		if (mLinked) return;
		static RTTILink<TYPE, SUPER> link;
		AddLinkEntry(&link);
	}

	void SealLinks() { mLinked = true; }
	bool IsLinked() const { return mLinked; }
	uint32_t GetLinkCount() const { return mLinkCount; }

	/// The subobject of target inside the object whose most-derived view is self, or null.
	void* Cast(RTTIRecord* target, void* self);
	/// True when target is this record's class or one of its bases.
	bool IsType(RTTIRecord* target, void* self) { return Cast(target, self) != nullptr; }
};

template <typename TYPE, typename SUPER>
RTTILink<TYPE, SUPER>::RTTILink() : RTTILinkEntry(&RTTIRecord::Get<SUPER>()) {}

/// Root of every object that takes part in the type records.
class RTTIBase {
public:
	/// Record of the most-derived class; each constructor overwrites it.
	RTTIRecord* mRecord;
	/// The object as seen by the class named by mRecord.
	void* mSelf;

	RTTIBase();
	virtual ~RTTIBase() = default;
	/// The class name Lua sees.
	virtual const char* GetClassName() const { return "RTTIBase"; }

	RTTIRecord* GetRTTI() const { return mRecord; }

	template <typename TYPE>
	TYPE* AsType() {
		return static_cast<TYPE*>(mRecord->Cast(&RTTIRecord::Get<TYPE>(), mSelf));
	}
	template <typename TYPE>
	bool IsType() { return AsType<TYPE>() != nullptr; }
};

// Constructor protocol of every class in the type records:
//   RTTI_BEGIN(KOVAFoo)
//     RTTI_EXTEND(KOVABar)   // one per direct base, in declaration order
//   RTTI_END
#define RTTI_BEGIN(TYPE) { \
	using RTTIThis_ = TYPE; \
	static_cast<RTTIBase*>(this)->mRecord = &RTTIRecord::Get<TYPE>(); \
	static_cast<RTTIBase*>(this)->mSelf = static_cast<void*>(this);
#define RTTI_EXTEND(SUPER) RTTIRecord::Get<RTTIThis_>().template AddLink<RTTIThis_, SUPER>();
#define RTTI_END RTTIRecord::Get<RTTIThis_>().SealLinks(); }
