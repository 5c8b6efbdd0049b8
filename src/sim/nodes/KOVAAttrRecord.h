// KOVAAttrRecord.h: the operand of every node attribute operation: the type of the value
// it holds, the access flags the operation found, and room for any attribute value (up to
// a 4x4 float matrix).
#pragma once
#include <core/registry/USTypeID.h>
#include <cstdint>
#include <cstring>
#include <type_traits>

class KOVAAttrRecord {
public:
	/// Operation codes passed to KOVANode::AccessAttribute.
	enum : uint32_t {
		ATTR_ADD = 1,
		ATTR_CHECK = 2,
		ATTR_GET = 3,
		ATTR_SET = 4,
	};

	/// Access bits of attribute ids and of the flags an operation reports.
	static constexpr uint32_t ATTR_READ = 0x40000000;
	static constexpr uint32_t ATTR_WRITE = 0x80000000;
	static constexpr uint32_t ATTR_READ_WRITE = ATTR_READ | ATTR_WRITE;
	static constexpr uint32_t ATTR_FLAGS_MASK = ATTR_READ_WRITE;
	/// No attribute; also marks node-to-node dependency links.
	static constexpr uint32_t NULL_ATTR = 0x3FFFFFFF;
	static constexpr uint32_t VALUE_SIZE = 64;

	uint32_t mType = 0;   ///< USTypeID of the value's type; 0 with no value
	uint32_t mFlags = 0;  ///< ATTR_READ / ATTR_WRITE; 0: the attribute was not found
	alignas(16) unsigned char mValue[VALUE_SIZE] = {};

	/// The value type id of TYPE (never 0: ids are offset by one).
	template <typename TYPE>
	static uint32_t TypeOf() { return USTypeID<TYPE>::GetID() + 1; }

	template <typename TYPE>
	bool Holds() const { return mType == TypeOf<TYPE>(); }

	template <typename TYPE>
	void SetValue(const TYPE& value) {
		static_assert(sizeof(TYPE) <= VALUE_SIZE && std::is_trivially_copyable<TYPE>::value,
		              "attribute values are small plain types");
		mType = TypeOf<TYPE>();
		memcpy(mValue, &value, sizeof(TYPE));
	}

	/// The value when the record holds a TYPE, else the fallback.
	template <typename TYPE>
	TYPE GetValue(const TYPE& fallback) const {
		if (!Holds<TYPE>()) return fallback;
		TYPE value;
		memcpy(&value, mValue, sizeof(TYPE));
		return value;
	}

	/// The operation convention shared by every node class, for an attribute of TYPE held
	/// in value with the access bits flags: every operation reports the flags; get stores
	/// the value; set takes the record's value when it is a TYPE; add adds it when it is a
	/// TYPE (a value of another type changes nothing); a read-only attribute ignores set
	/// and add. Returns the attribute's new value.
	template <typename TYPE>
	TYPE Apply(TYPE value, uint32_t op, uint32_t flags) {
		mFlags = flags & ATTR_FLAGS_MASK;
		switch (op) {
			case ATTR_ADD:
				if ((flags & ATTR_WRITE) && Holds<TYPE>()) value = value + GetValue<TYPE>(value);
				break;
			case ATTR_GET:
				SetValue<TYPE>(value);
				break;
			case ATTR_SET:
				if ((flags & ATTR_WRITE) && Holds<TYPE>()) value = GetValue<TYPE>(value);
				break;
			default:
				break;
		}
		return value;
	}

	float ApplyFloat(float value, uint32_t op, uint32_t flags) { return Apply<float>(value, op, flags); }
};
