// KOVAColor.h: the colour node. It holds its own colour and, at each node update, computes
// a resulting colour: the own colour times an inherited colour, plus an added colour, when
// those attributes are linked to other colour nodes. Props and layers are colour nodes;
// clearable views read the resulting colour as their clear colour.
#pragma once
#include <gfx/render/KOVAColorSource.h>
#include <core/math/USColorVec.h>
#include <sim/nodes/KOVANode.h>

class KOVAColor : public virtual KOVANode, public virtual KOVAColorSource {
	USColorVec mColor;           ///< the own colour; 1, 1, 1, 1 at first
	USColorVec mResultingColor;  ///< after inheritance; refreshed by the node update only
	friend struct KOVALayoutFacts;  ///< the layout test (a prop's draw reads this just before its own fields)

	static int _moveColor(lua_State* L);
	static int _seekColor(lua_State* L);
	static int _setColor(lua_State* L);
	static int _setParent(lua_State* L);

	/// The eased or immediate move (seek: towards targets) behind moveColor and seekColor.
	static int MoveOrSeek(lua_State* L, bool seek);
	/// The update's inherited and added colours, out of line: a colour with no links (a
	/// moving sprite's) then saves and restores no registers.
	[[gnu::noinline]] void ApplyLinkedColors();

protected:
	/// Resulting = own colour, times the inherited colour, plus the added colour.
	void OnGraphUpdate() override;

public:
	KOVA_DECL_LUA_FACTORY(KOVAColor)

	/// Attribute indices (ids carry the type id of KOVAColor).
	enum : uint32_t {
		ATTR_R_COL = 0,
		ATTR_G_COL,
		ATTR_B_COL,
		ATTR_A_COL,
		ATTR_RGB_COL,   ///< USMetaVec3D<float> of red, green, blue
		ADD_COLOR,      ///< link destination only: a colour added to the result
		INHERIT_COLOR,  ///< link destination only: a colour multiplying the result
		COLOR_TRAIT,    ///< read only: a ColorPtr to the resulting colour
		TOTAL_ATTRS,
	};

	/// The value type of "COLOR_TRAIT" and of the links that read it.
	using ColorPtr = USColorVec*;

	static uint32_t AttrID(uint32_t index) { return PackAttrID<KOVAColor>(index); }

	KOVAColor();
	~KOVAColor() override;

	/// The colour attributes; false for ids of other classes. Never schedules the node:
	/// links and actions that write attributes do.
	bool AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) override;

	/// Copies the resulting colour out (as of the last node update).
	void GetEffectiveColor(USColorVec& color) const override { color = mResultingColor; }
	const USColorVec& GetResultingColor() const { return mResultingColor; }
	const USColorVec& GetColor() const { return mColor; }
	/// Stores the own colour unclamped and schedules the node.
	void SetColor(float r, float g, float b, float a);
	/// Links "INHERIT_COLOR" to parent's "COLOR_TRAIT"; null drops the link.
	void SetParent(KOVANode* parent);

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
