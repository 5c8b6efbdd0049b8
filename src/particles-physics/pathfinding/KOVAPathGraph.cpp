// KOVAPathGraph.cpp: the path graph's type record.
#include <particles-physics/pathfinding/KOVAPathGraph.h>

KOVAPathGraph::KOVAPathGraph() {
	RTTI_BEGIN(KOVAPathGraph)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAPathGraph::~KOVAPathGraph() {}
