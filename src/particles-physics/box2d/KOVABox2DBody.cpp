// KOVABox2DBody.cpp: body shapes, forces, pose and mass in script units, the node update that
// follows the physics body, and the body's Lua methods. Every value a script hands in is
// checked before the physics library sees it: the library aborts on what it cannot take.
#include <particles-physics/box2d/KOVABox2DBody.h>
#include <particles-physics/box2d/KOVABox2DFixture.h>
#include <particles-physics/box2d/KOVABox2DJoint.h>
#include <particles-physics/box2d/KOVABox2DShapeCheck.h>
#include <particles-physics/box2d/KOVABox2DWorld.h>
#include <sim/animation/KOVATransform.h>
#include <core/lua/KOVABinding.h>
#include <core/log/KOVAMessageCatalog.h>
#include <algorithm>
#include <cmath>

using Shapes = KOVABox2DShapeCheck;

KOVABox2DBody::KOVABox2DBody() {
	RTTI_BEGIN(KOVABox2DBody)
		RTTI_EXTEND(KOVATransformBase)
	RTTI_END
}

KOVABox2DBody::~KOVABox2DBody() {
	// The world holds every body it has, so a physics body is normally gone by now.
	if (!mBody) return;
	b2Body* body = mBody;
	mBody = nullptr;
	body->GetUserData().pointer = 0;
	if (mWorld && !mWorld->GetB2World()->IsLocked()) {
		mWorld->DestroyGearsCoupling(body, nullptr);
		mWorld->GetB2World()->DestroyBody(body);
	}
}

KOVABox2DBody* KOVABox2DBody::FromBody(const b2Body* body) {
	return body ? reinterpret_cast<KOVABox2DBody*>(const_cast<b2Body*>(body)->GetUserData().pointer) : nullptr;
}

void KOVABox2DBody::ReleaseLibraryObject() {
	if (!mBody || !mWorld) return;
	b2Body* body = mBody;
	mWorld->DestroyGearsCoupling(body, nullptr);
	// The body stays readable while its contacts end (END handlers may ask about it).
	mWorld->GetB2World()->DestroyBody(body);
	mBody = nullptr;
}

void KOVABox2DBody::KeepPositiveMass(b2Body* body) {
	if (!body || body->GetType() != b2_dynamicBody || body->GetMass() > 0.0f) return;
	if (body->GetWorld()->IsLocked()) return;
	b2MassData data;
	data.mass = 1.0f;
	data.center.SetZero();
	data.I = 0.0f;
	body->SetMassData(&data);
}

b2Body* KOVABox2DBody::Require(lua_State* L) const {
	if (!mBody) LogByMessageID(L, KOVABox2DBody_MissingInstance);
	return mBody;
}

b2Body* KOVABox2DBody::RequireForShape(lua_State* L) const {
	if (!Require(L)) return nullptr;
	if (mWorld && mWorld->RefuseWhenLocked(L)) return nullptr;
	return mBody;
}

bool KOVABox2DBody::AcceptsMassOf(const b2Shape& shape, lua_State* L) const {
	if (mBody->GetType() != b2_dynamicBody || Shapes::IsMassSafe(shape)) return true;
	KOVABox2DRefuse(L, "the shape is too small for its distance from the body's origin to give a dynamic body a "
	                   "usable mass; no shape made");
	return false;
}

KOVABox2DFixture* KOVABox2DBody::MakeFixture(const b2Shape& shape, const b2Shape* twin) {
	b2FixtureDef def;  // the library's defaults are the engine's but for friction
	def.friction = DEFAULT_FRICTION;
	def.shape = &shape;
	KOVABox2DFixture* fixture = new KOVABox2DFixture();
	fixture->mFixture = mBody->CreateFixture(&def);
	fixture->mFixture->GetUserData().pointer = reinterpret_cast<uintptr_t>(fixture);
	if (twin) {
		def.shape = twin;
		fixture->mTwin = mBody->CreateFixture(&def);
		fixture->mTwin->GetUserData().pointer = reinterpret_cast<uintptr_t>(fixture);
	}
	mWorld->AdoptBinding(fixture);
	KeepPositiveMass(mBody);
	return fixture;
}

//----------------------------------------------------------------//
// Shapes

KOVABox2DFixture* KOVABox2DBody::AddCircle(float x, float y, float radius, lua_State* L) {
	if (!RequireForShape(L)) return nullptr;
	float u = WorldUnitScale();
	b2CircleShape shape;
	shape.m_p.Set(x * u, y * u);
	shape.m_radius = radius * u;
	if (!Shapes::Finite(shape.m_p) || !Shapes::Finite({shape.m_radius}) || !(shape.m_radius > 0.0f)) {
		KOVABox2DRefuse(L, "radius %g at (%g, %g): numbers must be finite, the radius above 0; no shape made", (double)radius,
		                (double)x, (double)y);
		return nullptr;
	}
	if (!AcceptsMassOf(shape, L)) return nullptr;
	return MakeFixture(shape);
}

KOVABox2DFixture* KOVABox2DBody::AddRect(float x0, float y0, float x1, float y1, float angle, lua_State* L) {
	if (!RequireForShape(L)) return nullptr;
	if (x0 > x1) std::swap(x0, x1);
	if (y0 > y1) std::swap(y0, y1);
	float u = WorldUnitScale();
	float hw = u * (x1 - x0) * 0.5f;
	float hh = u * (y1 - y0) * 0.5f;
	b2Vec2 center(x0 * u + hw, y0 * u + hh);
	if (!Shapes::Finite({hw, hh, center.x, center.y, angle})) {
		KOVABox2DRefuse(L, "rectangle (%g, %g)-(%g, %g) at angle %g is not finite; no shape made", (double)x0, (double)y0,
		                (double)x1, (double)y1, (double)angle);
		return nullptr;
	}
	// The corners as the box builder places them, tested like any polygon.
	b2Transform xf(center, b2Rot(angle));
	b2Vec2 corners[4] = {b2Mul(xf, b2Vec2(-hw, -hh)), b2Mul(xf, b2Vec2(hw, -hh)), b2Mul(xf, b2Vec2(hw, hh)),
	                     b2Mul(xf, b2Vec2(-hw, hh))};
	int hull = 0;
	if (!Shapes::IsValidPolygon(corners, 4, hull)) {
		LogByMessageID(L, KOVABox2DBody_InvalidVertexCount_D, hull);
		return nullptr;
	}
	b2PolygonShape shape;
	shape.SetAsBox(hw, hh, center, angle);
	if (!AcceptsMassOf(shape, L)) return nullptr;
	return MakeFixture(shape);
}

KOVABox2DFixture* KOVABox2DBody::AddPolygon(const std::vector<b2Vec2>& vertices, lua_State* L) {
	if (!RequireForShape(L)) return nullptr;
	int count = (int)vertices.size();
	if (count < 3 || count > b2_maxPolygonVertices) {
		LogByMessageID(L, KOVABox2DBody_InvalidVertexCount_D, count);
		return nullptr;
	}
	for (const b2Vec2& v : vertices) {
		if (!Shapes::Finite(v)) {
			KOVABox2DRefuse(L, "vertex (%g, %g) is not finite; no shape made", (double)v.x, (double)v.y);
			return nullptr;
		}
	}
	int hull = 0;
	if (!Shapes::IsValidPolygon(vertices.data(), count, hull)) {
		LogByMessageID(L, KOVABox2DBody_InvalidVertexCount_D, hull);
		return nullptr;
	}
	b2PolygonShape shape;
	shape.Set(vertices.data(), count);
	if (!AcceptsMassOf(shape, L)) return nullptr;
	return MakeFixture(shape);
}

// The library's chains collide on one side only. A chain here is two chains over the same
// vertices in opposite orders, so bodies meet it from both sides; an open chain's ends get
// ghost vertices that continue its end segments straight on.
KOVABox2DFixture* KOVABox2DBody::AddChain(const std::vector<b2Vec2>& vertices, bool close, lua_State* L) {
	if (!RequireForShape(L)) return nullptr;
	int count = (int)vertices.size();
	for (const b2Vec2& v : vertices) {
		if (!Shapes::Finite(v)) {
			KOVABox2DRefuse(L, "vertex (%g, %g) is not finite; no shape made", (double)v.x, (double)v.y);
			return nullptr;
		}
	}
	if (!Shapes::IsValidChain(vertices.data(), count, close)) {
		LogByMessageID(L, KOVABox2DBody_InvalidVertexCount_D, count);
		return nullptr;
	}
	std::vector<b2Vec2> reversed(vertices.rbegin(), vertices.rend());
	b2ChainShape front, back;
	if (close) {
		front.CreateLoop(vertices.data(), count);
		back.CreateLoop(reversed.data(), count);
	} else {
		b2Vec2 before = 2.0f * vertices[0] - vertices[1];
		b2Vec2 after = 2.0f * vertices[count - 1] - vertices[count - 2];
		front.CreateChain(vertices.data(), count, before, after);
		back.CreateChain(reversed.data(), count, after, before);
	}
	return MakeFixture(front, &back);
}

std::vector<KOVABox2DFixture*> KOVABox2DBody::AddEdges(const std::vector<b2Vec2>& vertices, lua_State* L) {
	std::vector<KOVABox2DFixture*> fixtures;
	if (!RequireForShape(L)) return fixtures;
	size_t count = vertices.size();
	if (count < 2) {
		LogByMessageID(L, KOVABox2DBody_InvalidVertexCount_D, (int)count);
		return fixtures;
	}
	for (size_t i = 0; i + 1 < count; i += 2) {
		if (!Shapes::Finite(vertices[i]) || !Shapes::Finite(vertices[i + 1])) {
			KOVABox2DRefuse(L, "edge %d has a vertex that is not finite; no shape made", (int)(i / 2 + 1));
			return fixtures;
		}
		if (!Shapes::IsValidEdge(vertices[i], vertices[i + 1])) {
			LogByMessageID(L, KOVABox2DBody_InvalidVertexCount_D, 2);
			return fixtures;
		}
	}
	for (size_t i = 0; i + 1 < count; i += 2) {
		b2EdgeShape shape;
		shape.SetTwoSided(vertices[i], vertices[i + 1]);
		fixtures.push_back(MakeFixture(shape));
	}
	return fixtures;
}

//----------------------------------------------------------------//
// Pose and mass

bool KOVABox2DBody::SetTransform(float x, float y, float degrees, lua_State* L) {
	if (!Require(L)) return false;
	if (mWorld && mWorld->RefuseWhenLocked(L)) return false;
	float u = WorldUnitScale();
	b2Vec2 position(x * u, y * u);
	float angle = degrees * DEG_TO_RAD;
	if (!Shapes::Finite({position.x, position.y, angle})) {
		KOVABox2DRefuse(L, "position (%g, %g) and angle %g must be finite; transform unchanged", (double)x, (double)y,
		                (double)degrees);
		return false;
	}
	mBody->SetTransform(position, angle);
	RequestUpdate();
	return true;
}

bool KOVABox2DBody::SetMassData(float mass, float inertia, float cx, float cy, lua_State* L) {
	if (!Require(L)) return false;
	if (mWorld && mWorld->RefuseWhenLocked(L)) return false;
	float u = WorldUnitScale();
	b2MassData data;
	data.mass = mass;
	data.I = inertia * u * u;
	data.center.Set(cx * u, cy * u);
	if (!Shapes::IsValidMassData(data, mBody->IsFixedRotation())) {
		KOVABox2DRefuse(L, "mass %g with inertia %g about the origin and centre (%g, %g) leaves no positive inertia about "
		                   "the centre (finite numbers; inertia above mass times the centre's squared distance); mass unchanged",
		                (double)mass, (double)inertia, (double)cx, (double)cy);
		return false;
	}
	mBody->SetMassData(&data);
	return true;
}

//----------------------------------------------------------------//
// Node graph

void KOVABox2DBody::OnGraphUpdate() {
	if (!mBody) return;
	const b2Transform& xf = mBody->GetTransform();
	float u = WorldUnitScale();
	float c = xf.q.c, s = xf.q.s;
	float x = xf.p.x / u, y = xf.p.y / u;
	float* m = mLocalToWorld.m;
	m[0] = c;  m[1] = s;  m[2] = 0.0f;
	m[3] = -s; m[4] = c;  m[5] = 0.0f;
	m[6] = 0.0f; m[7] = 0.0f; m[8] = 1.0f;
	m[9] = x;  m[10] = y; m[11] = 0.0f;
	// A rotation and a translation: the inverse turns back and moves the other way.
	float* w = WorldToLocalForWrite().m;
	w[0] = c;  w[1] = -s; w[2] = 0.0f;
	w[3] = s;  w[4] = c;  w[5] = 0.0f;
	w[6] = 0.0f; w[7] = 0.0f; w[8] = 1.0f;
	w[9] = -(c * x + s * y);
	w[10] = -(-s * x + c * y);
	w[11] = 0.0f;
}

bool KOVABox2DBody::AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) {
	uint32_t index = UnpackAttrID<KOVATransform>(attrID);
	if (index != KOVATransform::ATTR_X_LOC && index != KOVATransform::ATTR_Y_LOC && index != KOVATransform::ATTR_Z_ROT) {
		return KOVATransformBase::AccessAttribute(attrID, attr, op);
	}
	float u = WorldUnitScale();
	float current = 0.0f;
	if (mBody) {
		const b2Transform& xf = mBody->GetTransform();
		if (index == KOVATransform::ATTR_X_LOC) current = xf.p.x / u;
		else if (index == KOVATransform::ATTR_Y_LOC) current = xf.p.y / u;
		else current = (float)(std::atan2(xf.q.s, xf.q.c) * (180.0 / M_PI));
	}
	float next = attr.ApplyFloat(current, op, KOVAAttrRecord::ATTR_READ_WRITE);
	bool moves = (op == KOVAAttrRecord::ATTR_SET || op == KOVAAttrRecord::ATTR_ADD) && attr.Holds<float>();
	if (!moves || !mBody) return true;
	if (IsWorldLocked()) {
		LogByMessageID(nullptr, KOVABox2DWorld_IsLocked);
		return true;
	}
	b2Vec2 position = mBody->GetPosition();
	float angle = mBody->GetAngle();
	if (index == KOVATransform::ATTR_X_LOC) position.x = next * u;
	else if (index == KOVATransform::ATTR_Y_LOC) position.y = next * u;
	else angle = next * (float)(M_PI / 180.0);
	if (Shapes::Finite({position.x, position.y, angle})) mBody->SetTransform(position, angle);
	return true;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVABox2DBody : KOVATransformBase
/// Area: Physics (Box2D)
/// A rigid body of a KOVABox2DWorld, shaped by its fixtures; as a transform it carries the
/// body's position and angle, so props can follow it. Its methods, once the body is destroyed,
/// log the missing-instance message and return nothing; numbers that are not finite are
/// refused with a log line. KOVABox2DBody.new() makes a blank body of no world: its methods
/// log the missing-instance message and return nothing, as a destroyed body's do; only
/// world:addBody makes a body that works.
/// Made by: world:addBody(type, x, y)
/// Constants: STATIC, KINEMATIC, DYNAMIC: body types of world:addBody: does not move; moves by its velocity only; moved by forces and collisions

void KOVABox2DBody::FillClassTable(KOVALuaState& state) {
	KOVATransformBase::FillClassTable(state);
	state.SetField(-1, "DYNAMIC", (uint32_t)DYNAMIC);
	state.SetField(-1, "KINEMATIC", (uint32_t)KINEMATIC);
	state.SetField(-1, "STATIC", (uint32_t)STATIC);
}

void KOVABox2DBody::FillMethodTable(KOVALuaState& state) {
	KOVATransformBase::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"addChain", _addChain},
		{"addCircle", _addCircle},
		{"addEdges", _addEdges},
		{"addPolygon", _addPolygon},
		{"addRect", _addRect},
		{"applyAngularImpulse", _applyAngularImpulse},
		{"applyForce", _applyForce},
		{"applyLinearImpulse", _applyLinearImpulse},
		{"applyTorque", _applyTorque},
		{"destroy", _destroy},
		{"getAngle", _getAngle},
		{"getAngularVelocity", _getAngularVelocity},
		{"getInertia", _getInertia},
		{"getLinearVelocity", _getLinearVelocity},
		{"getLocalCenter", _getLocalCenter},
		{"getMass", _getMass},
		{"getPosition", _getPosition},
		{"getWorldCenter", _getWorldCenter},
		{"isActive", _isActive},
		{"isAwake", _isAwake},
		{"isBullet", _isBullet},
		{"isFixedRotation", _isFixedRotation},
		{"resetMassData", _resetMassData},
		{"setActive", _setActive},
		{"setAngularDamping", _setAngularDamping},
		{"setAngularVelocity", _setAngularVelocity},
		{"setAwake", _setAwake},
		{"setBullet", _setBullet},
		{"setFixedRotation", _setFixedRotation},
		{"setLinearDamping", _setLinearDamping},
		{"setLinearVelocity", _setLinearVelocity},
		{"setMassData", _setMassData},
		{"setTransform", _setTransform},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

namespace {

int PushVec(KOVALuaState& state, const b2Vec2& v, float u) {
	state.PushFloat(v.x / u);
	state.PushFloat(v.y / u);
	return 2;
}

// Logs which argument is not finite unless every value is.
bool FiniteOrReport(lua_State* L, std::initializer_list<float> values) {
	return KOVABox2DFiniteOrReport(L, values);
}

} // namespace

// Prologue of a body method that needs the physics body: declares `body` (and `u`).
#define KOVA_BOX2D_BODY(TYPES)                      \
	KOVA_LUA_SETUP(KOVABox2DBody, TYPES)            \
	b2Body* body = self->Require(L);                \
	if (!body) return 0;                            \
	float u = self->WorldUnitScale();               \
	(void)u;

/// Lua: body:addChain(vertices: number[], [close: boolean = false]) -> fixture: KOVABox2DFixture?
/// Adds a chain of edges through the vertices {x1, y1, x2, y2, ...} in body coordinates (at
/// least two vertices), closed into a loop when close is true. Fewer vertices log the
/// vertex-count message and add nothing.
/// Param: vertices: the flat list {x1, y1, x2, y2, ...} of at least two vertices, in world
///     units in body coordinates; numbers only, an odd last number is left out
/// Param: close: true joins the last vertex to the first in a loop; false or absent leaves the
///     chain open
/// Return: fixture: the new fixture (it collides on both sides); nothing when the vertices are
///     refused, the world is locked, or the body is destroyed or blank (KOVABox2DBody.new())
int KOVABox2DBody::_addChain(lua_State* L) {
	KOVA_BOX2D_BODY("U")
	int numbers = lua_istable(L, 2) ? (int)lua_objlen(L, 2) : 0;
	if (numbers < 4 || numbers % 2) {
		LogByMessageID(L, KOVABox2DBody_InvalidVertexCount_D, numbers / 2);
		return 0;
	}
	std::vector<b2Vec2> vertices;
	if (!KOVABox2DFixture::ReadVertices(state, 2, u, numbers / 2, vertices) || vertices.empty()) return 0;
	KOVABox2DFixture* fixture = self->AddChain(vertices, state.GetBool(3, false), L);
	if (!fixture) return 0;
	KOVALuaObject::PushNewObject(state, fixture);  // the body holds it
	return 1;
}

/// Lua: body:addCircle(x: number, y: number, radius: number) -> fixture: KOVABox2DFixture?
/// Adds a circle with its centre in body coordinates; a shape that cannot be made is refused
/// with a log line.
/// Param: x: the x of the circle's centre, in world units in body coordinates
/// Param: y: the y of the circle's centre, in world units in body coordinates
/// Param: radius: the circle's radius, in world units; it must be above 0
/// Return: fixture: the new fixture; nothing when the circle is refused, the world is locked, or
///     the body is destroyed or blank (KOVABox2DBody.new())
int KOVABox2DBody::_addCircle(lua_State* L) {
	KOVA_BOX2D_BODY("UNNN")
	KOVABox2DFixture* fixture =
		self->AddCircle(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 1.0f), L);
	if (!fixture) return 0;
	KOVALuaObject::PushNewObject(state, fixture);  // the body holds it
	return 1;
}

/// Lua: body:addEdges(vertices: number[]) -> fixtures: KOVABox2DFixture[]?
/// Adds one edge for each pair of vertices in {x1, y1, x2, y2, ...} (an odd last vertex is left
/// out) and returns them in a table; nothing when no edge was made.
/// Param: vertices: the flat list {x1, y1, x2, y2, ...} in world units in body coordinates,
///     read as pairs of vertices, one edge a pair
/// Return: fixtures: the new fixtures in the order of their pairs, indexed from 1; nothing when
///     no edge was made (none is on a destroyed or blank body)
int KOVABox2DBody::_addEdges(lua_State* L) {
	KOVA_BOX2D_BODY("U")
	int numbers = lua_istable(L, 2) ? (int)lua_objlen(L, 2) : 0;
	if (numbers < 2) return 0;
	std::vector<b2Vec2> vertices;
	if (!KOVABox2DFixture::ReadVertices(state, 2, u, numbers / 2, vertices)) return 0;
	std::vector<KOVABox2DFixture*> fixtures = self->AddEdges(vertices, L);
	if (fixtures.empty()) return 0;
	lua_createtable(L, (int)fixtures.size(), 0);
	for (size_t i = 0; i < fixtures.size(); ++i) {
		KOVALuaObject::PushNewObject(state, fixtures[i]);  // the body holds them
		lua_rawseti(L, -2, (int)i + 1);
	}
	return 1;
}

/// Lua: body:addPolygon(vertices: number[]) -> fixture: KOVABox2DFixture?
/// Adds a convex polygon of the first 3 to 8 vertices of {x1, y1, x2, y2, ...}, in body
/// coordinates; a polygon that cannot be made is refused with a log line.
/// Param: vertices: the flat list {x1, y1, x2, y2, ...} of a convex polygon in world units in
///     body coordinates; only the first 8 vertices are read, and fewer than 3 are refused
/// Return: fixture: the new fixture; nothing when the polygon is refused, the world is locked, or
///     the body is destroyed or blank (KOVABox2DBody.new())
int KOVABox2DBody::_addPolygon(lua_State* L) {
	KOVA_BOX2D_BODY("U")
	std::vector<b2Vec2> vertices;
	if (!KOVABox2DFixture::ReadVertices(state, 2, u, KOVABox2DFixture::MAX_POLYGON_VERTICES, vertices)) return 0;
	KOVABox2DFixture* fixture = self->AddPolygon(vertices, L);
	if (!fixture) return 0;
	KOVALuaObject::PushNewObject(state, fixture);  // the body holds it
	return 1;
}

/// Lua: body:addRect(x0: number, y0: number, x1: number, y1: number, [angle: number = 0]) -> fixture: KOVABox2DFixture?
/// Adds a box between two corners in body coordinates, turned about its centre by angle in
/// radians (unlike the body's other angles).
/// Param: x0: the x of one corner, in world units in body coordinates
/// Param: y0: the y of one corner, in world units in body coordinates
/// Param: x1: the x of the opposite corner, in world units in body coordinates
/// Param: y1: the y of the opposite corner, in world units in body coordinates
/// Param: angle: the box's turn about its centre, in radians; absent means 0
/// Return: fixture: the new fixture; nothing when the box is refused, the world is locked, or the
///     body is destroyed or blank (KOVABox2DBody.new())
int KOVABox2DBody::_addRect(lua_State* L) {
	KOVA_BOX2D_BODY("UNNNN")
	KOVABox2DFixture* fixture = self->AddRect(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f),
	                                          state.GetFloat(5, 0.0f), state.GetFloat(6, 0.0f), L);
	if (!fixture) return 0;
	KOVALuaObject::PushNewObject(state, fixture);  // the body holds it
	return 1;
}

/// Lua: body:applyAngularImpulse(impulse: number) -> nil
/// Applies an angular impulse and wakes the body (dynamic bodies only).
/// Param: impulse: the angular impulse, multiplied once by the units-to-meters factor (the
///     torque is multiplied by its square)
int KOVABox2DBody::_applyAngularImpulse(lua_State* L) {
	KOVA_BOX2D_BODY("UN")
	float impulse = state.GetFloat(2, 0.0f) * u;
	if (FiniteOrReport(L, {impulse})) body->ApplyAngularImpulse(impulse, true);
	return 0;
}

/// Lua: body:applyForce(fx: number, fy: number, [px: number = 0, py: number = 0]) -> nil
/// Applies a force at a point in world coordinates for the next step, waking the body.
/// Param: fx: the force's x component, in mass × world units per second squared
/// Param: fy: the force's y component, in mass × world units per second squared
/// Param: px: x of the point it acts at, in world units; absent means world x 0, not the
///     centre of mass
/// Param: py: y of the point it acts at, in world units; absent means world y 0, not the
///     centre of mass
int KOVABox2DBody::_applyForce(lua_State* L) {
	KOVA_BOX2D_BODY("UNN")
	b2Vec2 force(state.GetFloat(2, 0.0f) * u, state.GetFloat(3, 0.0f) * u);
	b2Vec2 point(state.GetFloat(4, 0.0f) * u, state.GetFloat(5, 0.0f) * u);
	if (FiniteOrReport(L, {force.x, force.y, point.x, point.y})) body->ApplyForce(force, point, true);
	return 0;
}

/// Lua: body:applyLinearImpulse(ix: number, iy: number, [px: number = 0, py: number = 0]) -> nil
/// Applies an impulse at a point in world coordinates, changing the velocity at once, waking the body.
/// Param: ix: the impulse's x component, in mass × world units per second
/// Param: iy: the impulse's y component, in mass × world units per second
/// Param: px: x of the point it acts at, in world units; absent means world x 0, not the centre
///     of mass
/// Param: py: y of the point it acts at, in world units; absent means world y 0, not the centre
///     of mass
int KOVABox2DBody::_applyLinearImpulse(lua_State* L) {
	KOVA_BOX2D_BODY("UNN")
	b2Vec2 impulse(state.GetFloat(2, 0.0f) * u, state.GetFloat(3, 0.0f) * u);
	b2Vec2 point(state.GetFloat(4, 0.0f) * u, state.GetFloat(5, 0.0f) * u);
	if (FiniteOrReport(L, {impulse.x, impulse.y, point.x, point.y})) body->ApplyLinearImpulse(impulse, point, true);
	return 0;
}

/// Lua: body:applyTorque([torque: number = 0]) -> nil
/// Applies a torque for the next step, waking the body.
/// Param: torque: the torque, in mass × square world units per second squared; absent means 0
int KOVABox2DBody::_applyTorque(lua_State* L) {
	KOVA_BOX2D_BODY("U")
	float torque = state.GetFloat(2, 0.0f) * u * u;
	if (FiniteOrReport(L, {torque})) body->ApplyTorque(torque, true);
	return 0;
}

/// Lua: body:destroy() -> nil
/// Removes the body, its fixtures and its joints from the world; while the world steps, after the step.
int KOVABox2DBody::_destroy(lua_State* L) {
	KOVA_LUA_SETUP(KOVABox2DBody, "U")
	self->Destroy();
	return 0;
}

/// Lua: body:getAngle() -> degrees: number?
/// The body's angle in degrees.
/// Return: degrees: the body's angle, in degrees counter-clockwise; nothing once the body is
///     destroyed and for a blank body (KOVABox2DBody.new())
int KOVABox2DBody::_getAngle(lua_State* L) {
	KOVA_BOX2D_BODY("U")
	state.PushFloat(body->GetAngle() * RAD_TO_DEG);
	return 1;
}

/// Lua: body:getAngularVelocity() -> degreesPerSecond: number?
/// The body's angular velocity in degrees per second.
/// Return: degreesPerSecond: the rotation speed, in degrees per second counter-clockwise; nothing
///     once the body is destroyed and for a blank body (KOVABox2DBody.new())
int KOVABox2DBody::_getAngularVelocity(lua_State* L) {
	KOVA_BOX2D_BODY("U")
	state.PushFloat(body->GetAngularVelocity() * RAD_TO_DEG);
	return 1;
}

/// Lua: body:getInertia() -> inertia: number?
/// The rotational inertia about the body's origin, in script units (÷ u² of the meter factor u).
/// Return: inertia: the rotational inertia about the origin, in mass × square world units; nothing
///     once the body is destroyed and for a blank body (KOVABox2DBody.new())
int KOVABox2DBody::_getInertia(lua_State* L) {
	KOVA_BOX2D_BODY("U")
	state.PushFloat(body->GetInertia() / (u * u));
	return 1;
}

/// Lua: body:getLinearVelocity() -> vx: number?, vy: number?
/// The velocity of the body's origin in world units per second.
/// Return: vx: the velocity's x component, in world units per second; nothing once the body is
///     destroyed and for a blank body (KOVABox2DBody.new())
/// Return: vy: the velocity's y component, in world units per second; nothing once the body is
///     destroyed and for a blank body (KOVABox2DBody.new())
int KOVABox2DBody::_getLinearVelocity(lua_State* L) {
	KOVA_BOX2D_BODY("U")
	return PushVec(state, body->GetLinearVelocity(), u);
}

/// Lua: body:getLocalCenter() -> x: number?, y: number?
/// The centre of mass in body coordinates.
/// Return: x: the centre of mass's x, in world units in body coordinates; nothing once the body is
///     destroyed and for a blank body (KOVABox2DBody.new())
/// Return: y: the centre of mass's y, in world units in body coordinates; nothing once the body is
///     destroyed and for a blank body (KOVABox2DBody.new())
int KOVABox2DBody::_getLocalCenter(lua_State* L) {
	KOVA_BOX2D_BODY("U")
	return PushVec(state, body->GetLocalCenter(), u);
}

/// Lua: body:getMass() -> mass: number?
/// The body's mass (kilograms; 0 for static and kinematic bodies).
/// Return: mass: the body's mass in kilograms, 0 for static and kinematic bodies; nothing once the
///     body is destroyed and for a blank body (KOVABox2DBody.new())
int KOVABox2DBody::_getMass(lua_State* L) {
	KOVA_BOX2D_BODY("U")
	state.PushFloat(body->GetMass());
	return 1;
}

/// Lua: body:getPosition() -> x: number?, y: number?
/// The body's origin in world coordinates.
/// Return: x: the origin's x, in world units; nothing once the body is destroyed and for a blank
///     body (KOVABox2DBody.new())
/// Return: y: the origin's y, in world units; nothing once the body is destroyed and for a blank
///     body (KOVABox2DBody.new())
int KOVABox2DBody::_getPosition(lua_State* L) {
	KOVA_BOX2D_BODY("U")
	return PushVec(state, body->GetPosition(), u);
}

/// Lua: body:getWorldCenter() -> x: number?, y: number?
/// The centre of mass in world coordinates.
/// Return: x: the centre of mass's x, in world units; nothing once the body is destroyed and for a
///     blank body (KOVABox2DBody.new())
/// Return: y: the centre of mass's y, in world units; nothing once the body is destroyed and for a
///     blank body (KOVABox2DBody.new())
int KOVABox2DBody::_getWorldCenter(lua_State* L) {
	KOVA_BOX2D_BODY("U")
	return PushVec(state, body->GetWorldCenter(), u);
}

/// Lua: body:isActive() -> active: boolean?
/// True while the body takes part in the simulation.
/// Return: active: true while the body takes part in the simulation; nothing once the body is
///     destroyed and for a blank body (KOVABox2DBody.new())
int KOVABox2DBody::_isActive(lua_State* L) {
	KOVA_BOX2D_BODY("U")
	state.PushBool(body->IsEnabled());
	return 1;
}

/// Lua: body:isAwake() -> awake: boolean?
/// True while the body is awake (not sleeping).
/// Return: awake: true while the body is awake, false while it sleeps; nothing once the body is
///     destroyed and for a blank body (KOVABox2DBody.new())
int KOVABox2DBody::_isAwake(lua_State* L) {
	KOVA_BOX2D_BODY("U")
	state.PushBool(body->IsAwake());
	return 1;
}

/// Lua: body:isBullet() -> bullet: boolean?
/// True when the body gets continuous collision against other moving bodies.
/// Return: bullet: true when the body gets continuous collision against moving bodies; nothing once
///     the body is destroyed and for a blank body (KOVABox2DBody.new())
int KOVABox2DBody::_isBullet(lua_State* L) {
	KOVA_BOX2D_BODY("U")
	state.PushBool(body->IsBullet());
	return 1;
}

/// Lua: body:isFixedRotation() -> fixed: boolean?
/// True when the body cannot rotate.
/// Return: fixed: true when the body's rotation is locked; nothing once the body is destroyed and
///     for a blank body (KOVABox2DBody.new())
int KOVABox2DBody::_isFixedRotation(lua_State* L) {
	KOVA_BOX2D_BODY("U")
	state.PushBool(body->IsFixedRotation());
	return 1;
}

/// Lua: body:resetMassData() -> nil
/// Computes mass, centre and inertia from the fixtures' densities. While the world steps it
/// logs the locked-world message.
int KOVABox2DBody::_resetMassData(lua_State* L) {
	KOVA_BOX2D_BODY("U")
	if (self->mWorld && self->mWorld->RefuseWhenLocked(L)) return 0;
	body->ResetMassData();
	KeepPositiveMass(body);
	return 0;
}

/// Lua: body:setActive([active: boolean = false]) -> nil
/// Takes the body out of the simulation or back in. Switching it off ends its contacts at once
/// (END handlers run). While the world steps it logs the locked-world message.
/// Param: active: true puts the body back in the simulation; false or absent takes it out
int KOVABox2DBody::_setActive(lua_State* L) {
	KOVA_BOX2D_BODY("U")
	KOVABox2DWorld* world = self->mWorld;
	if (!world || world->RefuseWhenLocked(L)) return 0;
	bool active = state.GetBool(2, false);
	world->AddRef();
	{
		KOVABox2DWorld::BusyScope busy(*world);
		body->SetEnabled(active);
	}
	world->DropRef();
	return 0;
}

/// Lua: body:setAngularDamping(damping: number) -> nil
/// Slows the body's rotation over time (0: none).
/// Param: damping: how fast the rotation dies away, per second (0: not at all)
int KOVABox2DBody::_setAngularDamping(lua_State* L) {
	KOVA_BOX2D_BODY("UN")
	float damping = state.GetFloat(2, 0.0f);
	if (FiniteOrReport(L, {damping})) body->SetAngularDamping(damping);
	return 0;
}

/// Lua: body:setAngularVelocity([degreesPerSecond: number = 0]) -> nil
/// Sets the angular velocity (not of static bodies); a value other than 0 wakes the body.
/// Param: degreesPerSecond: the rotation speed, in degrees per second counter-clockwise;
///     absent means 0
int KOVABox2DBody::_setAngularVelocity(lua_State* L) {
	KOVA_BOX2D_BODY("U")
	float omega = state.GetFloat(2, 0.0f) * DEG_TO_RAD;
	if (FiniteOrReport(L, {omega})) body->SetAngularVelocity(omega);
	return 0;
}

/// Lua: body:setAwake([awake: boolean = true]) -> nil
/// Wakes the body, or puts it to sleep (which also stops it).
/// Param: awake: true or absent wakes the body; false puts it to sleep and stops it
int KOVABox2DBody::_setAwake(lua_State* L) {
	KOVA_BOX2D_BODY("U")
	body->SetAwake(state.GetBool(2, true));
	return 0;
}

/// Lua: body:setBullet([bullet: boolean = true]) -> nil
/// Whether the body gets continuous collision against other moving bodies (for fast bodies).
/// Param: bullet: true or absent gives continuous collision against moving bodies; false takes
///     it away
int KOVABox2DBody::_setBullet(lua_State* L) {
	KOVA_BOX2D_BODY("U")
	body->SetBullet(state.GetBool(2, true));
	return 0;
}

/// Lua: body:setFixedRotation([fixed: boolean = true]) -> nil
/// Stops or allows rotation and recomputes the mass data. While the world steps it logs the
/// locked-world message.
/// Param: fixed: true or absent locks the rotation; false frees it
int KOVABox2DBody::_setFixedRotation(lua_State* L) {
	KOVA_BOX2D_BODY("U")
	if (self->mWorld && self->mWorld->RefuseWhenLocked(L)) return 0;
	body->SetFixedRotation(state.GetBool(2, true));
	KeepPositiveMass(body);
	return 0;
}

/// Lua: body:setLinearDamping(damping: number) -> nil
/// Slows the body's movement over time (0: none).
/// Param: damping: how fast the velocity dies away, per second (0: not at all)
int KOVABox2DBody::_setLinearDamping(lua_State* L) {
	KOVA_BOX2D_BODY("UN")
	float damping = state.GetFloat(2, 0.0f);
	if (FiniteOrReport(L, {damping})) body->SetLinearDamping(damping);
	return 0;
}

/// Lua: body:setLinearVelocity([vx: number = 0, vy: number = 0]) -> nil
/// Sets the velocity in world units per second (not of static bodies); a value other than 0
/// wakes the body.
/// Param: vx: the velocity's x component, in world units per second; absent means 0
/// Param: vy: the velocity's y component, in world units per second; absent means 0
int KOVABox2DBody::_setLinearVelocity(lua_State* L) {
	KOVA_BOX2D_BODY("U")
	b2Vec2 velocity(state.GetFloat(2, 0.0f) * u, state.GetFloat(3, 0.0f) * u);
	if (FiniteOrReport(L, {velocity.x, velocity.y})) body->SetLinearVelocity(velocity);
	return 0;
}

/// Lua: body:setMassData(mass: number, [inertia: number, centerX: number, centerY: number]) -> nil
/// Sets the mass, the inertia about the body's origin and the centre of mass in body
/// coordinates; a value left out keeps the current one. A mass of 0 or less becomes 1, as Box2D
/// makes it for a dynamic body. Numbers that are not finite, or that leave no positive inertia
/// about the centre of mass (inertia at most mass times the centre's squared distance from the
/// origin), are refused with a log line, mass unchanged, as Box2D asserts on them. While the
/// world steps it logs the locked-world message.
/// Param: mass: the mass in kilograms
/// Param: inertia: the rotational inertia about the body's origin, in mass × square world
///     units; absent keeps the current one
/// Param: centerX: the centre of mass's x, in world units in body coordinates; absent keeps
///     the current one
/// Param: centerY: the centre of mass's y, in world units in body coordinates; absent keeps
///     the current one
int KOVABox2DBody::_setMassData(lua_State* L) {
	KOVA_BOX2D_BODY("UN")
	const b2Vec2& center = body->GetLocalCenter();
	self->SetMassData(state.GetFloat(2, body->GetMass()), state.GetFloat(3, body->GetInertia() / (u * u)),
	                  state.GetFloat(4, center.x / u), state.GetFloat(5, center.y / u), L);
	return 0;
}

/// Lua: body:setTransform([x: number = 0, y: number = 0, angle: number = 0]) -> nil
/// Moves the body's origin to a position in world units and its angle to degrees. While the
/// world steps it logs the locked-world message.
/// Param: x: the x of the body's new origin, in world units; absent means 0
/// Param: y: the y of the body's new origin, in world units; absent means 0
/// Param: angle: the body's new angle, in degrees counter-clockwise; absent means 0
int KOVABox2DBody::_setTransform(lua_State* L) {
	KOVA_BOX2D_BODY("U")
	self->SetTransform(state.GetFloat(2, 0.0f), state.GetFloat(3, 0.0f), state.GetFloat(4, 0.0f), L);
	return 0;
}
