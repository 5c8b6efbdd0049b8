// KOVABox2DBinding.h: the common base of the body, fixture and joint bindings: the world that
// made the binding and its place on that world's destroy queue. Each derived class keeps its
// own pointer to the physics object, whose user data points back at the binding.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <cstdint>

class KOVABox2DWorld;

class KOVABox2DBinding : public virtual KOVALuaObject {
	friend class KOVABox2DWorld;

	/// 1 once the binding was put on a destroy queue, so it is queued at most once.
	uint32_t mDestroyScheduled = 0;
	/// The following binding on the same destroy queue.
	KOVABox2DBinding* mDestroyNext = nullptr;

protected:
	/// The world that made the binding; null once its physics object is gone (the world
	/// clears it when it destroys or forgets the object).
	KOVABox2DWorld* mWorld = nullptr;

public:
	/// Angles cross to scripts in degrees.
	static constexpr float DEG_TO_RAD = 0.017453292f;
	static constexpr float RAD_TO_DEG = 57.29578f;

	// The binding has no type record of its own: each derived class links its record to
	// its other bases directly.
	KOVABox2DBinding() = default;
	~KOVABox2DBinding() override;

	/// Destroys the physics object through the physics world and clears the binding's
	/// pointer to it. Nothing when there is none.
	virtual void ReleaseLibraryObject() = 0;

	KOVABox2DWorld* GetWorld() const { return mWorld; }
	bool IsDestroyScheduled() const { return mDestroyScheduled != 0; }
	/// The owning world's units-to-meters factor, or 1 without a world.
	float WorldUnitScale() const;
	/// True while the owning world refuses changes (inside its step, its callbacks or its
	/// destroy flush); false without a world.
	bool IsWorldLocked() const;
	/// Asks the owning world to destroy the physics object (deferred while the world is
	/// busy); nothing without a world.
	void Destroy();
};

/// Logs why a call was refused: "BOX2D ERROR: <method> refused: <reason>", the method being
/// the Lua call running on L (when there is one). Every refusal of the Box2D bindings says
/// which argument broke which rule through this.
void KOVABox2DRefuse(lua_State* L, const char* format, ...) __attribute__((format(printf, 2, 3)));
