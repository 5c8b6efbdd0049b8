// KOVASceneSubsystem.cpp: the scene's singletons and Lua classes.
#include <scene/KOVASceneSubsystem.h>
#include <core/lua/KOVAPublish.h>
#include <scene/KOVAPartitionResultMgr.h>

const KOVASubsystem& KOVASceneSubsystem() {
	static const KOVASubsystem scene = [] {
		KOVASubsystem sub;
		sub.mName = "scene";
		sub.mSingletons = {
			{15, "KOVAPartitionResultMgr", KOVAAffirmSingleton<KOVAPartitionResultMgr>},
		};
		return sub;
	}();
	return scene;
}
