// KOVAGlobalClass.h: base template of the context singletons. SUPER is KOVALuaObject for
// Lua singletons, KOVAGlobalEventSource for singletons with listeners, or KOVAObjectBase
// for singletons without a Lua class. Adds no field; offers typed access to the instance.
#pragma once
#include <core/registry/KOVAGlobals.h>

template <typename TYPE, typename SUPER>
class KOVAGlobalClass : public virtual SUPER {
public:
	/// The current context's instance, made on first use. Not for destructors or teardown
	/// paths: there use KOVAGlobals::GetGlobal<TYPE>() and test for null.
	static TYPE& Get() { return *KOVAGlobals::AffirmGlobal<TYPE>(); }
	/// The current context's instance or null.
	static TYPE* GetPtr() { return KOVAGlobals::GetGlobal<TYPE>(); }
	static bool IsValid() { return KOVAGlobals::IsValid<TYPE>(); }

	~KOVAGlobalClass() override {}
};
