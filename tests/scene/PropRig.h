// PropRig.h: the scene rig plus native props and partitions held for the test's length,
// props sized by a bounds override, and a step of the node update queue.
#pragma once
#include "SceneRig.h"
#include <scene/partitions/KOVAPartition.h>
#include <scene/props/KOVAProp.h>

struct PropRig : SceneRig {
	/// The object, retained until the rig ends.
	template <typename TYPE>
	TYPE* Hold(TYPE* object) {
		object->AddRef();
		mHeld.push_back(object);
		return object;
	}
	static USBox MakeBox(float x0, float y0, float x1, float y1, float z0 = 0.0f, float z1 = 0.0f) {
		USBox box;
		box.mMin.Init(x0, y0, z0);
		box.mMax.Init(x1, y1, z1);
		return box;
	}
	/// A prop whose model bounds are the box, in the partition when one is given.
	KOVAProp* MakeProp(const USBox& bounds, KOVAPartition* partition = nullptr) {
		KOVAProp* prop = Hold(new KOVAProp());
		prop->SetBoundsOverride(&bounds);
		if (partition) partition->AddProp(*prop);
		return prop;
	}
	/// A partition with levels of the given cell sizes, each columns x rows cells.
	KOVAPartition* MakePartition(std::initializer_list<float> cellSizes, uint32_t columns = 4, uint32_t rows = 4) {
		KOVAPartition* partition = Hold(new KOVAPartition());
		partition->ReserveLevels((uint32_t)cellSizes.size());
		uint32_t i = 0;
		for (float size : cellSizes) partition->SetLevel(i++, size, columns, rows);
		return partition;
	}
};
