// KOVAPathGraph.h: what the A* path finder searches: a graph that, asked to expand a node,
// offers each neighbour and the cost of the step to the finder.
#pragma once
#include <core/lua/KOVALuaFactoryClass.h>
#include <cstdint>

class KOVAPathFinder;

class KOVAPathGraph : public virtual KOVALuaObject {
public:
	KOVAPathGraph();
	~KOVAPathGraph() override;

	/// Offers every neighbour of the node to the finder (KOVAPathFinder::PushOpen and
	/// ImproveOpen), skipping closed and impassable ones.
	virtual void ExpandNode(KOVAPathFinder& finder, uint32_t node) = 0;

	/// Path graphs publish no constants or methods of their own.
	void FillClassTable(KOVALuaState& state) override {}
	void FillMethodTable(KOVALuaState& state) override {}
};
