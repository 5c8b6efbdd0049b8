// KOVACpPrim.h: common base of the Chipmunk bodies, shapes and constraints: what a space
// needs to hold one, add its library object, take it out again and finish a removal
// that a body asked for after a step.
#pragma once
#include <core/lua/KOVALuaObject.h>
#include <core/containers/USLeanList.h>

struct cpBody;
struct cpSpace;
class KOVACpSpace;

class KOVACpPrim : public virtual KOVALuaObject {
	friend class KOVACpSpace;

	/// Threads the prim into its space's prim list (data: this prim).
	USLeanLink<KOVACpPrim*> mLinkInSpace;
	/// The space the prim is inserted in, or null. Set and cleared by the space only.
	KOVACpSpace* mSpace = nullptr;

public:
	KOVACpPrim();
	/// A space holds every prim it contains, so a prim dies only outside any space.
	~KOVACpPrim() override;

	KOVACpSpace* GetSpace() const { return mSpace; }

	/// Adds the library object to the library space (the space checked CanAddTo first).
	virtual void AddToSpace(cpSpace* space) = 0;
	/// Removes the library object from the library space it was added to.
	virtual void RemoveFromSpace(cpSpace* space) = 0;
	/// The removal a body asked for with its removal flag; nothing for other prims.
	virtual void ProcessRemoval() {}
	/// Null when AddToSpace may be called for this space now; otherwise why not (the space
	/// logs it and leaves the prim out). Anything the library would abort on is caught here.
	virtual const char* CheckAddTo(KOVACpSpace& space) = 0;
	/// True for a prim that the library cannot keep in a space once the body leaves it (a
	/// shape on the body, a constraint to it).
	virtual bool IsAttachedTo(const cpBody* body) const { return false; }
	/// True when the prim has no library object: inserting it does nothing.
	virtual bool IsEmpty() const = 0;
};
