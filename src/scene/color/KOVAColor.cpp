// KOVAColor.cpp: the colour update, the colour attributes and the Lua methods (eased moves
// and seeks make ease drivers).
#include <scene/color/KOVAColor.h>
#include <core/log/KOVALogMgr.h>
#include <core/math/USMetaVec3D.h>
#include <sim/animation/KOVAEaseDriver.h>
#include <core/registry/KOVAShortCuts.h>

using Attr = KOVAAttrRecord;

namespace {

float Clamp01(float v) {
	if (v < 0.0f) return 0.0f;
	if (v > 1.0f) return 1.0f;
	return v;
}

} // namespace

KOVAColor::KOVAColor() : mColor(1.0f, 1.0f, 1.0f, 1.0f), mResultingColor(1.0f, 1.0f, 1.0f, 1.0f) {
	RTTI_BEGIN(KOVAColor)
		RTTI_EXTEND(KOVANode)
		RTTI_EXTEND(KOVAColorSource)
	RTTI_END
}

KOVAColor::~KOVAColor() {}

void KOVAColor::OnGraphUpdate() {
	mResultingColor = mColor;
	// Without pull links nothing is inherited or added.
	if (!GetPullLinks() && KOVAShortCuts::On()) return;
	ApplyLinkedColors();
}

void KOVAColor::ApplyLinkedColors() {
	// A link to this node's own trait (made through setAttrLink) would read the value being
	// rebuilt; it is ignored.
	ColorPtr inherit = GetLinkedValue<ColorPtr>(AttrID(INHERIT_COLOR), nullptr);
	if (inherit && inherit != &mResultingColor) mResultingColor.MultiplyComponents(*inherit);
	ColorPtr add = GetLinkedValue<ColorPtr>(AttrID(ADD_COLOR), nullptr);
	if (add && add != &mResultingColor) mResultingColor.AddComponents(*add);
}

bool KOVAColor::AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) {
	uint32_t index = UnpackAttrID<KOVAColor>(attrID);
	if (index <= ATTR_A_COL) {
		float* components[4] = {&mColor.mR, &mColor.mG, &mColor.mB, &mColor.mA};
		float* c = components[index];
		// Every operation, the reads included, leaves the component clamped to [0, 1].
		*c = Clamp01(attr.ApplyFloat(*c, op, Attr::ATTR_READ_WRITE));
		return true;
	}
	if (index == ATTR_RGB_COL) {
		using Vec = USMetaVec3D<float>;
		Vec v(mColor.mR, mColor.mG, mColor.mB);
		attr.mFlags = Attr::ATTR_READ_WRITE;
		switch (op) {
			case Attr::ATTR_GET: attr.SetValue<Vec>(v); break;
			case Attr::ATTR_SET: v = attr.GetValue<Vec>(v); break;
			case Attr::ATTR_ADD:
				if (attr.Holds<Vec>()) v.Add(attr.GetValue<Vec>(v));
				break;
			default: break;
		}
		// Stored back unclamped.
		mColor.mR = v.mX;
		mColor.mG = v.mY;
		mColor.mB = v.mZ;
		return true;
	}
	if (index == COLOR_TRAIT) {
		attr.mFlags = Attr::ATTR_READ;
		if (op == Attr::ATTR_GET) attr.SetValue<ColorPtr>(&mResultingColor);
		return true;
	}
	// ADD_COLOR and INHERIT_COLOR are link destinations only.
	return false;
}

void KOVAColor::SetColor(float r, float g, float b, float a) {
	mColor.Set(r, g, b, a);
	RequestUpdate();
}

void KOVAColor::SetParent(KOVANode* parent) {
	LinkAttribute(AttrID(INHERIT_COLOR), parent, AttrID(COLOR_TRAIT));
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAColor : KOVANode
/// Area: Scene
/// A node with a colour (red, green, blue, alpha, 0-1, white at first) that can be eased and inherited: its resulting colour is its own multiplied by a parent's and plus an added colour, when linked. The base of props; a layer or frame buffer can clear to one.
/// Colours are premultiplied: props blend with one and one minus source alpha (KOVAProp.BLEND_NORMAL), so red, green and blue are given already multiplied by alpha. Half-transparent white is (0.5, 0.5, 0.5, 0.5); (1, 1, 1, 0) draws white added to what lies below, not nothing; to fade a prop out, seek (0, 0, 0, 0), or scale all four components together.
/// Made by: KOVAColor.new()
/// Constants: ATTR_R_COL, ATTR_G_COL, ATTR_B_COL, ATTR_A_COL: attribute ids of the four components (kept within 0-1)
/// Constant: ATTR_RGB_COL: attribute id of red, green and blue as one vector (for links)
/// Constant: ADD_COLOR: link destination whose colour is added to the resulting colour
/// Constant: INHERIT_COLOR: link destination whose colour multiplies the resulting colour (what setParent links)
/// Constant: COLOR_TRAIT: attribute id of the resulting colour, the source for other nodes' INHERIT_COLOR
/// Example:
///     local tint = KOVAColor.new()
///     tint:setColor(1, 0.5, 0.5, 1)
///     prop:setParent(tint)
///     tint:seekColor(1, 1, 1, 1, 2)
void KOVAColor::FillClassTable(KOVALuaState& state) {
	KOVANode::FillClassTable(state);
	state.SetField(-1, "ATTR_R_COL", AttrID(ATTR_R_COL));
	state.SetField(-1, "ATTR_G_COL", AttrID(ATTR_G_COL));
	state.SetField(-1, "ATTR_B_COL", AttrID(ATTR_B_COL));
	state.SetField(-1, "ATTR_A_COL", AttrID(ATTR_A_COL));
	state.SetField(-1, "ATTR_RGB_COL", AttrID(ATTR_RGB_COL));
	state.SetField(-1, "ADD_COLOR", AttrID(ADD_COLOR));
	state.SetField(-1, "INHERIT_COLOR", AttrID(INHERIT_COLOR));
	state.SetField(-1, "COLOR_TRAIT", AttrID(COLOR_TRAIT));
}

void KOVAColor::FillMethodTable(KOVALuaState& state) {
	KOVANode::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"moveColor", _moveColor},
		{"seekColor", _seekColor},
		{"setColor", _setColor},
		{"setParent", _setParent},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

// A length above 0 makes, starts and returns an ease driver with one value link per
// non-zero change of the four components; otherwise the change applies at once (unclamped)
// and the node is scheduled.
int KOVAColor::MoveOrSeek(lua_State* L, bool seek) {
	KOVA_LUA_SETUP(KOVAColor, "UNNNNN")
	USColorVec& c = self->mColor;
	float length = state.GetFloat(6, 0.0f);

	if (length > 0.0f) {
		uint32_t mode = state.GetUInt(7, KOVAEaseDriver::DEFAULT_MODE);
		KOVAEaseDriver* driver = new KOVAEaseDriver();
		if (!KOVALuaObject::PushNewObject(state, driver)) return 1;  // nil while the state closes
		int driverIdx = state.Top();
		if (seek) {
			driver->LinksFromTargets(state, 2, self, mode,
			                         {{AttrID(ATTR_R_COL), c.mR, 0.0}, {AttrID(ATTR_G_COL), c.mG, 0.0},
			                          {AttrID(ATTR_B_COL), c.mB, 0.0}, {AttrID(ATTR_A_COL), c.mA, 0.0}});
		} else {
			driver->LinksFromDeltas(state, 2, self, mode,
			                        {{AttrID(ATTR_R_COL), 0.0}, {AttrID(ATTR_G_COL), 0.0},
			                         {AttrID(ATTR_B_COL), 0.0}, {AttrID(ATTR_A_COL), 0.0}});
		}
		driver->SetStepInterval(KOVAAction::GetDefaultInterval());
		driver->SetSpanLength(length);
		driver->StartUnderRoot();
		lua_pushvalue(L, driverIdx);
		return 1;
	}

	USColorVec v = state.GetColorVecFromArgs(2, 0.0f, 0.0f, 0.0f, 0.0f);
	if (seek) {
		c = v;
	} else {
		c.AddComponents(v);
	}
	self->RequestUpdate();
	return 0;
}

/// Lua: color:moveColor(dr: number, dg: number, db: number, da: number, length: number, [mode: integer = KOVAEaseType.SMOOTH]) -> driver: KOVAEaseDriver?
/// Adds to the four components over length seconds, returning the started ease driver; length 0 or less adds at once (unclamped) and returns nothing.
/// Param: dr: the amount added to red (components 0-1)
/// Param: dg: the amount added to green (components 0-1)
/// Param: db: the amount added to blue (components 0-1)
/// Param: da: the amount added to alpha (components 0-1)
/// Param: length: the time to take, in seconds; 0 or less adds at once
/// Param: mode: a KOVAEaseType constant; absent means SMOOTH
/// Return: driver: the ease driver running the change; nil when length is 0 or less
int KOVAColor::_moveColor(lua_State* L) { return MoveOrSeek(L, false); }

/// Lua: color:seekColor(r: number, g: number, b: number, a: number, length: number, [mode: integer = KOVAEaseType.SMOOTH]) -> driver: KOVAEaseDriver?
/// Eases the colour to the components given (0-1) over length seconds, returning the started ease driver; length 0 or less sets it at once and returns nothing. Two seeks running on one attribute add up (each adds its own distance), so stop the first driver before starting another.
/// Colours are premultiplied, so a fade out is seekColor(0, 0, 0, 0, length): seekColor(1, 1, 1, 0, length) ends as a white that adds to what lies below, brighter than it.
/// Param: r: the red to reach, 0 to 1
/// Param: g: the green to reach, 0 to 1
/// Param: b: the blue to reach, 0 to 1
/// Param: a: the alpha to reach, 0 to 1
/// Param: length: the time to take, in seconds; 0 or less sets at once
/// Param: mode: a KOVAEaseType constant; absent means SMOOTH
/// Return: driver: the ease driver running the change; nil when length is 0 or less
int KOVAColor::_seekColor(lua_State* L) { return MoveOrSeek(L, true); }

/// Lua: color:setColor(r: number, g: number, b: number, [a: number = 1]) -> nil
/// Sets the colour, components 0-1 (stored as given, unclamped), premultiplied: r, g and b are
/// the colour times a, so setColor(1, 1, 1, 0) draws white over what lies below, and
/// setColor(0.5, 0.5, 0.5, 0.5) is half-transparent white.
/// Param: r: the red component, 0 to 1
/// Param: g: the green component, 0 to 1
/// Param: b: the blue component, 0 to 1
/// Param: a: the alpha component, 0 to 1; absent means 1
int KOVAColor::_setColor(lua_State* L) {
	KOVA_LUA_SETUP(KOVAColor, "UNNN")
	USColorVec v = state.GetColorVecFromArgs(2, 0.0f, 0.0f, 0.0f, 1.0f);
	self->SetColor(v.mR, v.mG, v.mB, v.mA);
	return 0;
}

/// Lua: color:setParent([parent: KOVANode]) -> nil
/// Multiplies this colour by parent's resulting colour (links INHERIT_COLOR to its COLOR_TRAIT); nil or a node without a colour drops the link.
/// Param: parent: the node whose colour multiplies this one; nil drops the link
int KOVAColor::_setParent(lua_State* L) {
	KOVA_LUA_SETUP(KOVAColor, "U")
	self->SetParent(state.GetLuaObject<KOVANode>(2, true));
	return 0;
}
