// SceneCompare.h: what the scene comparisons share: a headless engine on fixed simulation
// steps, a scene script's frame stepped and drawn, the values the engine keeps for each prop of a Lua table as bits, and the first line
// where two such dumps differ.
#pragma once
#include <gfx/support/GfxFixtures.h>
#include <scene/props/KOVAProp.h>
#include <sim/loop/KOVASim.h>
#include <sim/nodes/KOVANodeMgr.h>
#include <support/FakeTimeSource.h>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

/// Opens the engine at width x height with the simulation on fixed steps and no collector
/// steps, its first frame (which only resets the clock) run; false when it could not open.
inline bool OpenFixedStepEngine(HeadlessEngine& engine, uint32_t width, uint32_t height) {
	if (!engine.Open(width, height)) return false;
	KOVASim* sim = KOVASim::GetPtr();
	sim->SetGCStepsPerFrame(0);
	sim->RunFrame();
	sim->ClearLoopFlags(0xFFFFFFFF);
	sim->SetLoopFlags(KOVASim::LOOP_FLAGS_FIXED);
	return true;
}

/// Frame f of a scene script on fixed steps: its `step(f)`, the simulation's step (the clock
/// moved by one step) and the node queue.
inline void StepSceneFrame(FakeTimeSource& clock, int f) {
	EXPECT_EQ(RunLua("step(" + std::to_string(f) + ")"), 0);
	KOVASim* sim = KOVASim::GetPtr();
	clock.Advance(sim->GetStep());
	sim->RunFrame();
	KOVANodeMgr::Get().RunQueue();
}

/// Renders a frame and gives the draw calls it made.
inline uint32_t RenderCountingDraws() {
	KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	device->ResetDrawCount();
	AKURender();
	return device->GetDrawCount();
}

/// Expects a frame drawn through the short cuts to hold the general path's pixels, and the
/// general path's frame to have drawn something.
inline void ExpectSamePixels(const std::vector<uint32_t>& fast, const std::vector<uint32_t>& general) {
	ASSERT_EQ(fast.size(), general.size());
	uint32_t differ = 0, drawn = 0;
	for (size_t i = 0; i < fast.size(); ++i) {
		differ += fast[i] != general[i];
		drawn += general[i] != 0;
	}
	EXPECT_EQ(differ, 0u);
	EXPECT_GT(drawn, 0u);
}

/// A line for each prop of the Lua table global `table`: its world matrix, world bounds,
/// resulting and own colours and visibility as the last update stored them, in hex words,
/// read without updating anything.
inline std::string StoredPropBits(const char* table) {
	std::string out;
	KOVALuaStateGuard state(AKUGetMainLuaState());
	lua_getglobal(state, table);
	for (int i = 1; i <= (int)lua_objlen(state, -1); ++i) {
		lua_rawgeti(state, -1, i);
		KOVAProp* prop = state.GetLuaObject<KOVAProp>(-1, false);
		lua_pop(state, 1);
		if (!prop) continue;
		uint32_t bits[12 + 6 + 8 + 1];
		memcpy(bits, prop->ModelToWorldMatrix().m, 12 * sizeof(float));
		memcpy(bits + 12, &prop->GetWorldBounds(), 6 * sizeof(float));
		memcpy(bits + 18, &prop->GetResultingColor(), 4 * sizeof(float));
		memcpy(bits + 22, &prop->GetColor(), 4 * sizeof(float));
		bits[26] = prop->IsVisible();
		out += "prop " + std::to_string(i) + ":";
		char word[16];
		for (uint32_t b : bits) {
			snprintf(word, sizeof(word), " %08x", b);
			out += word;
		}
		out += "\n";
	}
	lua_pop(state, 1);
	return out;
}

/// The first line where two dumps differ, with both sides under their names; empty when
/// they are the same.
inline std::string FirstDifference(const std::string& a, const std::string& b, const char* nameA, const char* nameB) {
	std::istringstream streamA(a), streamB(b);
	std::string lineA, lineB;
	for (int line = 1;; ++line) {
		const bool moreA = (bool)std::getline(streamA, lineA), moreB = (bool)std::getline(streamB, lineB);
		if (!moreA && !moreB) return "";
		if (moreA != moreB || lineA != lineB) {
			return "line " + std::to_string(line) + ":\n  " + nameA + ": " + lineA + "\n  " + nameB + ": " + lineB;
		}
	}
}
