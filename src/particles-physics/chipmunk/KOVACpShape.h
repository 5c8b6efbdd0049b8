// KOVACpShape.h: one Chipmunk collision shape (circle, segment with a radius, or convex
// polygon), made by a body and attached to it: material, filtering by collision type,
// group and layers, point tests; its class table offers the area and moment formulas.
#pragma once
#include <particles-physics/chipmunk/KOVACpPrim.h>
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/containers/USLeanList.h>
#include <cstdint>
#include <vector>

struct cpShape;
class KOVACpBody;

class KOVACpShape : public KOVACpPrim {
	friend class KOVACpBody;

	cpShape* mShape = nullptr;  ///< user data points back here
	/// The link in the owning body's shape list (data: this shape).
	USLeanLink<KOVACpShape*> mLinkInBody;
	/// The body binding this shape holds while it is inserted in a space (the library
	/// shape needs its body for as long as it is in the space).
	KOVACpBody* mHeldBody = nullptr;

	//----------------------------------------------------------------//
	static int _areaForCircle(lua_State* L);
	static int _areaForPolygon(lua_State* L);
	static int _areaForRect(lua_State* L);
	static int _areaForSegment(lua_State* L);
	static int _momentForCircle(lua_State* L);
	static int _momentForPolygon(lua_State* L);
	static int _momentForRect(lua_State* L);
	static int _momentForSegment(lua_State* L);
	static int _getBody(lua_State* L);
	static int _getElasticity(lua_State* L);
	static int _getFriction(lua_State* L);
	static int _getGroup(lua_State* L);
	static int _getLayers(lua_State* L);
	static int _getSurfaceVel(lua_State* L);
	static int _getType(lua_State* L);
	static int _inside(lua_State* L);
	static int _isSensor(lua_State* L);
	static int _setElasticity(lua_State* L);
	static int _setFriction(lua_State* L);
	static int _setGroup(lua_State* L);
	static int _setIsSensor(lua_State* L);
	static int _setLayers(lua_State* L);
	static int _setSurfaceVel(lua_State* L);
	static int _setType(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVACpShape)

	KOVACpShape();
	/// Frees the library shape and leaves the body's list.
	~KOVACpShape() override;

	cpShape* GetShape() const { return mShape; }
	/// The binding of the shape's library body, or null (no body, or detached).
	KOVACpBody* GetBodyBinding() const;
	/// The library shape no longer refers to a body (the body is going away).
	void DetachFromBody();

	//----------------------------------------------------------------//
	// Geometry shared with the body's "add" methods and the class functions
	/// True for at least one vertex, convex and clockwise (every turn to the right or straight).
	static bool IsClockwiseConvex(const std::vector<float>& xy);
	/// What a library polygon also needs: three or more vertices, no zero-length edge and
	/// a non-zero area. Returns why not, or null.
	static const char* CheckPolygon(const std::vector<float>& xy);
	/// |sum of v[i] x v[i+1]| / 2 over the closed outline.
	static double PolygonArea(const std::vector<float>& xy);
	static double PolygonMoment(double mass, const std::vector<float>& xy);
	static double CircleArea(double r1, double r2) ;
	static double SegmentArea(double ax, double ay, double bx, double by, double radius);
	static double CircleMoment(double mass, double r1, double r2, double ox, double oy);
	static double BoxMoment(double mass, double x1, double y1, double x2, double y2);
	static double SegmentMoment(double mass, double ax, double ay, double bx, double by);

	//----------------------------------------------------------------//
	// Material and filtering (setters refuse, log and keep the value where the library
	// would abort: negative or non-finite elasticity and friction, non-finite velocity)
	bool SetElasticity(float e);
	bool SetFriction(float u);
	bool SetSurfaceVel(float x, float y);
	uint32_t GetGroup() const;
	uint32_t GetLayers() const;
	void SetGroup(uint32_t group);
	void SetLayers(uint32_t layers);
	/// The library's point test against the shape where its body is now.
	bool Inside(float x, float y);

	//----------------------------------------------------------------//
	// KOVACpPrim
	void AddToSpace(cpSpace* space) override;
	void RemoveFromSpace(cpSpace* space) override;
	const char* CheckAddTo(KOVACpSpace& space) override;
	bool IsAttachedTo(const cpBody* body) const override;
	bool IsEmpty() const override { return mShape == nullptr; }

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
