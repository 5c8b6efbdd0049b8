// KOVAPublish.h: the functions a subsystem's start-up table points at to affirm a singleton
// or publish a Lua class.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/lua/KOVALuaSingletonClass.h>
#include <core/registry/KOVAGlobals.h>
#include <core/startup/KOVAStartup.h>

template <typename TYPE>
void KOVAAffirmSingleton() {
	KOVAGlobals::AffirmGlobal<TYPE>();
}

template <typename TYPE>
void KOVAPublishFactory() {
	KOVAGlobals::AffirmGlobal<KOVALuaFactoryClass<TYPE>>()->Publish();
	KOVAStartup::RecordPublished(TYPE::StaticClassName(), false);
}

template <typename TYPE>
void KOVAPublishSingleton() {
	KOVAGlobals::AffirmGlobal<KOVALuaSingletonClass<TYPE>>()->Publish();
	KOVAStartup::RecordPublished(TYPE::StaticClassName(), true);
}
