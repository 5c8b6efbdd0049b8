// BunnyBench.cpp: the engine's sprite benchmark. N 32 x 32 alpha-blended sprites, props of
// one quad deck in a layer, drawn into a 320 x 240 OpenGL ES 2 target and moved three ways:
// a Lua loop calling setLoc on each (the bouncing rule of the reference programs), one ease
// driver each (towards a point inside the window), not at all, or a Lua loop scrolling each at
// its own speed and wrapping it around: across the window's edges (as sprites of a game scroll
// in and out: about a third of them cross an edge in any frame), or, for comparison, the same
// loop wrapping them inside the window. One iteration is one frame (simulation step and render).
// Clip modes cut the rasteriser's work so that what remains is the engine's own: 1 draws the
// layer through a 1 x 1 pixel viewport (the whole scene still queried, sorted and sent), 2
// gives every prop a 1 x 1 scissor rectangle (the per-sprite scissor path).
// Counters: the median frame (ms and ns per sprite), the mean update and render split, the
// heap allocations per frame in steady state (the whole process, GL driver included), the
// heap and Lua bytes each prop costs, and the draw calls per frame.
// Every frame drawn by GL ends in a present (the window's swap) or a finish (glFinish), as the
// reference programs' frames do, so its time includes the rasteriser's work. After the timed
// frames one more is drawn and read back: sprite_pixels counts the pixels that differ from the
// clear colour (the reference programs' blue-grey), to hold against the raw program's frame.
// KOVA_BUNNY_TARGET=sdl draws into an SDL window (run under xvfb-run) and swaps each frame,
// as the reference programs' windowed runs do; KOVA_BUNNY_ARGS="n,motion,w,h,clip;..."
// replaces the default set of runs (bench/scene/bunny_compare.sh uses both);
// KOVA_BUNNY_DUMP=path writes the read-back frame there (RGBA8, top row first);
// KOVA_BUNNY_FRAMES=N times exactly N frames a run instead of as many as the minimum time takes.
// KOVA_BUNNY_DROP=1 leaves out every other frame's draw calls (a GL backend in front of the
// real one drops them; everything else is sent): drawn_ms and dropped_ms are the two kinds'
// median frames, so the driver's share of a frame (drawn - dropped) is measured within one
// process, the two kinds taking turns, whatever the machine's load does meanwhile.
// KOVA_BUNNY_TURNS=M adds a second scene of the same N sprites in a layer of its own, moved
// by motion M (a Lua loop: 0, 3 or 4), and frames take turns between the two (each moves and
// draws its own scene only): median_ms is the run's own motion's frames, turns_ms the second
// scene's, so that two motions are compared inside one process, frame by frame.
#include "../support/AllocationCounter.h"
#include <benchmark/benchmark.h>
#include <aku/AKU.h>
#include <core/log/KOVALogMgr.h>
#include <core/registry/KOVAGlobals.h>
#include <core/registry/KOVASlotPool.h>
#include <core/tasks/USTimeSource.h>
#include <gfx/device/KOVAEGLHeadlessContext.h>
#include <gfx/device/KOVAGLBackend.h>
#include <gfx/device/KOVAGLNullBackend.h>
#include <gfx/device/KOVAGLRecorder.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/render/KOVAFrameBuffer.h>
#include <gfx/textures/KOVATextureBase.h>

#include <SDL.h>
#include <lua.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// A clock that moves one 60 Hz frame per call, so each frame runs one simulation step.
class FrameClock : public USTimeSource {
	double mNow = 0.0;

public:
	double GetSeconds() override { return mNow; }
	void Sleep(double) override {}
	void NextFrame() { mNow += 1.0 / 60.0; }
};

/// The reference programs' sprite: a soft white disc with an eye, 32 x 32 RGBA8, the same
/// picture on screen as theirs.
class BunnyTexture : public KOVATextureBase {
public:
	BunnyTexture() {
		RTTI_BEGIN(BunnyTexture)
			RTTI_EXTEND(KOVATextureBase)
		RTTI_END
		Reload();
	}
	~BunnyTexture() override { Destroy(); }
	const char* GetClassName() const override { return "BunnyTexture"; }
	void LoadData() override {}
	void CreateGpuObject() override {
		const int size = 32;
		std::vector<uint32_t> pixels(size * size);
		for (int y = 0; y < size; ++y) {
			for (int x = 0; x < size; ++x) {
				float cx = x + 0.5f - size / 2, cy = y + 0.5f - size / 2;
				float a = std::max(0.0f, std::min(1.0f, size / 2 - std::sqrt(cx * cx + cy * cy)));
				uint32_t alpha = (uint32_t)(a * 255.0f + 0.5f);
				bool eye = (x - 20) * (x - 20) + (y - 12) * (y - 12) < 9;
				float g = 0.8f + 0.2f * y / size;
				float rgb[3] = {eye ? 0.1f : 1.0f, eye ? 0.1f : g, eye ? 0.1f : 0.9f};
				// Premultiplied, as the engine's normal blend takes its colours; the first row
				// uploaded is the bottom of the sprite as the decks map it.
				uint32_t texel = alpha << 24;
				for (int c = 0; c < 3; ++c) texel |= (uint32_t)(rgb[c] * a * 255.0f + 0.5f) << (8 * c);
				pixels[(size - 1 - y) * size + x] = texel;
			}
		}
		KOVAGLBackend& gl = KOVAGLBackend::Get();
		GLuint name = 0;
		gl.GenTextures(1, &name);
		gl.BindTexture(GL_TEXTURE_2D, name);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
		SetGLTexture(name, size, size, size * size * 4);
	}
};

/// Where the frames go: an EGL surfaceless frame buffer (finished with glFinish each frame),
/// an SDL window with a GLES 2 context (swapped each frame), or no GL at all (the GPU-less
/// backend: what is left is the engine alone, e.g. to count its own allocations).
class BunnyTarget {
	KOVAEGLHeadlessContext mEGL;
	std::unique_ptr<KOVAGLNullBackend> mNull;
	std::unique_ptr<KOVAGLRecorder> mRecorder;
	SDL_Window* mWindow = nullptr;
	SDL_GLContext mContext = nullptr;
	std::string mError;

public:
	~BunnyTarget() {
		if (mContext) SDL_GL_DeleteContext(mContext);
		if (mWindow) {
			SDL_DestroyWindow(mWindow);
			SDL_QuitSubSystem(SDL_INIT_VIDEO);
		}
		mRecorder.reset();
		mEGL.Destroy();
	}
	bool Create(int width, int height) {
		const char* target = getenv("KOVA_BUNNY_TARGET");
		if (target && strcmp(target, "null") == 0) {
			mNull.reset(new KOVAGLNullBackend());
			mRecorder.reset(new KOVAGLRecorder(mNull.get()));
			mRecorder->SetKeepCalls(false);
			return true;
		}
		if (!target || strcmp(target, "sdl") != 0) {
			if (mEGL.Create((uint32_t)width, (uint32_t)height)) return true;
			mError = mEGL.GetError();
			return false;
		}
		if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
			mError = SDL_GetError();
			return false;
		}
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
		SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
		SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
		SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
		mWindow = SDL_CreateWindow("bunnymark", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
		                           SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
		mContext = mWindow ? SDL_GL_CreateContext(mWindow) : nullptr;
		if (!mContext) {
			mError = SDL_GetError();
			return false;
		}
		SDL_GL_MakeCurrent(mWindow, mContext);
		SDL_GL_SetSwapInterval(0);
		return true;
	}
	const std::string& GetError() const { return mError; }
	bool HasPixels() const { return !mNull; }
	GLuint GetFrameBuffer() const { return mWindow || mNull ? 0 : mEGL.GetFrameBuffer(); }
	void EndFrame() {
		if (mNull) return;
		if (mWindow) {
			SDL_Event event;
			while (SDL_PollEvent(&event)) {}
			SDL_GL_SwapWindow(mWindow);
		} else {
			glFinish();
		}
	}
};

enum Motion { SET_LOC = 0, EASE = 1, STATIC = 2, CROSS = 3, INSIDE = 4 };

/// Every GL call passed on to the real backend.
class Forwarder : public KOVAGLBackend {
protected:
	KOVAGLBackend& mReal = KOVAGLBackend::GetRealBackend();

public:
#define KOVA_BUNNY_FORWARD(RET, NAME, PARAMS, ARGS) RET NAME PARAMS override { return mReal.NAME ARGS; }
	KOVA_GL_CALLS(KOVA_BUNNY_FORWARD)
#undef KOVA_BUNNY_FORWARD
};

/// The real GL backend with draw calls that can be left out (KOVA_BUNNY_DROP).
class DrawDropper : public Forwarder {
	KOVAGLBackend* mPrevious;

public:
	bool mDrop = false;
	DrawDropper() : mPrevious(KOVAGLBackend::Install(this)) {}
	~DrawDropper() override { KOVAGLBackend::Install(mPrevious); }
	void DrawArrays(GLenum mode, GLint first, GLsizei count) override {
		if (!mDrop) mReal.DrawArrays(mode, first, count);
	}
	void DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) override {
		if (!mDrop) mReal.DrawElements(mode, count, type, indices);
	}
};

// Part one: the props alone (measured for the bytes each costs).
const char* kProps = R"(
local n, w, h, clip = ...
KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)
local viewport = KOVAViewport.new()
if clip == 1 then viewport:setSize(1, 1) else viewport:setSize(w, h) end
viewport:setScale(w, -h)       -- window pixels, y down
viewport:setOffset(-1, 1)      -- the origin at the top left
local layer = KOVALayer.new()
layer:setViewport(viewport)
layer:setSortMode(KOVALayer.SORT_NONE)
BUNNY_LAYERS = BUNNY_LAYERS or {}
BUNNY_LAYERS[#BUNNY_LAYERS + 1] = layer
KOVAGfxDevice.getFrameBuffer():setRenderTable({ layer })
KOVAGfxDevice.getFrameBuffer():setClearColor(0.2, 0.3, 0.4, 1)   -- the reference programs' clear
local deck = KOVAGfxQuad2D.new()
deck:setRect(0, 0, 32, 32)
local props = {}
for i = 1, n do
	local prop = KOVAProp.new()
	prop:setDeck(deck)
	layer:insertProp(prop)
	props[i] = prop
end
BUNNY_PROPS = props
)";

// Part two: places and motion, the rule of the reference programs. With two scenes taking
// turns (BUNNY_TURN names the one of this frame), each Lua loop moves its own scene only.
const char* kMotion = R"(
local n, w, h, motion, clip = ...
local props = BUNNY_PROPS
local scene = #BUNNY_LAYERS
local scissor
if clip == 2 then
	scissor = KOVAScissorRect.new()
	scissor:setRect(0, 0, 1, 1)
end
math.randomseed(42)
local maxX, maxY = w - 32, h - 32
local X, Y, VX, VY = {}, {}, {}, {}
for i = 1, n do
	local prop = props[i]
	if scissor then prop:setScissorRect(scissor) end
	X[i], Y[i] = math.random() * maxX, math.random() * maxY
	VX[i], VY[i] = math.random() * 10, math.random() * 10 - 5
	prop:setLoc(X[i], Y[i])
	if motion == 1 then
		-- Towards a point inside the window, slowly: the sprites stay on screen however long
		-- the run, as the bouncing ones of the reference programs do (a sprite that leaves the
		-- view costs the driver clipping work the references never pay).
		prop:seekLoc(math.random() * maxX, math.random() * maxY, 0, 600, KOVAEaseType.LINEAR)
	end
end
if motion == 3 or motion == 4 then
	-- Scrolling at a speed of its own, wrapped around: across the edges (from wholly past
	-- one edge to wholly past the other), or within the window; the same loop either way.
	local lo, hiX, hiY = -32, w, h
	if motion == 4 then lo, hiX, hiY = 0, maxX, maxY end
	local spanX, spanY = hiX - lo, hiY - lo
	for i = 1, n do
		X[i], Y[i] = lo + math.random() * spanX, lo + math.random() * spanY
		VX[i], VY[i] = math.random() * 8 - 4, math.random() * 8 - 4
		props[i]:setLoc(X[i], Y[i])
	end
	local thread = KOVACoroutine.new()
	thread:run(function()
		while true do
			if not BUNNY_TURN or BUNNY_TURN == scene then
				for i = 1, n do
					local x, y = X[i] + VX[i], Y[i] + VY[i]
					if x > hiX then x = x - spanX elseif x < lo then x = x + spanX end
					if y > hiY then y = y - spanY elseif y < lo then y = y + spanY end
					X[i], Y[i] = x, y
					props[i]:setLoc(x, y)
				end
			end
			coroutine.yield()
		end
	end)
end
if motion == 0 then
	local random = math.random
	local thread = KOVACoroutine.new()
	thread:run(function()
		while true do
			for i = 1, (not BUNNY_TURN or BUNNY_TURN == scene) and n or 0 do
				local vx, vy = VX[i], VY[i]
				local x, y = X[i] + vx, Y[i] + vy
				vy = vy + 0.5
				if x > maxX then vx = -vx; x = maxX elseif x < 0 then vx = -vx; x = 0 end
				if y > maxY then
					vy = vy * -0.85; y = maxY
					if random() > 0.5 then vy = vy - random() * 6 end
				elseif y < 0 then vy = 0; y = 0 end
				X[i], Y[i], VX[i], VY[i] = x, y, vx, vy
				props[i]:setLoc(x, y)
			end
			coroutine.yield()
		end
	end)
end
)";

// Which scene moves and draws this frame, when two take turns.
const char* kTurn = R"(
function BUNNY_SET_TURN(scene)
	BUNNY_TURN = scene
	KOVAGfxDevice.getFrameBuffer():setRenderTable({ BUNNY_LAYERS[scene] })
end
)";

/// The median of a kind of frame (0 for none).
double Median(std::vector<double>& values) {
	if (values.empty()) return 0.0;
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

/// Pixels of the frame just rendered (not yet presented) that differ from the clear colour
/// (0.2, 0.3, 0.4) by more than the rounding of one step; -1 when it cannot be read.
double CountSpritePixels(GLuint frameBuffer, int width, int height) {
	glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
	USLeanArray<uint8_t> pixels;
	if (!KOVAFrameBuffer::ReadPixelsTopDown((uint32_t)width, (uint32_t)height, pixels)) return -1.0;
	if (const char* dump = getenv("KOVA_BUNNY_DUMP")) {
		FILE* f = fopen(dump, "wb");
		if (f) { fwrite(pixels.Data(), 1, pixels.Size(), f); fclose(f); }
	}
	const int clear[3] = {51, 77, 102};
	double count = 0.0;
	for (uint32_t i = 0; i + 3 < pixels.Size(); i += 4) {
		for (int c = 0; c < 3; ++c) {
			if (std::abs((int)pixels[i + c] - clear[c]) > 1) {
				count += 1.0;
				break;
			}
		}
	}
	return count;
}

bool RunChunk(const char* body, const std::string& args) {
	std::string chunk = std::string("local f = loadstring([==[") + body + "]==]) f(" + args + ")";
	return AKURunMemoryChunk(chunk.data(), (int)chunk.size()) == 0;
}

int64_t LuaBytes() {
	lua_State* L = AKUGetMainLuaState();
	return L ? (int64_t)lua_gc(L, LUA_GCCOUNT, 0) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0) : 0;
}

void FullCollect() {
	if (lua_State* L = AKUGetMainLuaState()) lua_gc(L, LUA_GCCOLLECT, 0);
}

/// Args: sprites, motion, window width, window height, clip (0 none, 1 viewport, 2 scissor).
void BM_Bunnymark(benchmark::State& state) {
	const int n = (int)state.range(0);
	const int motion = (int)state.range(1);
	const int width = (int)state.range(2);
	const int height = (int)state.range(3);
	const int clip = (int)state.range(4);

	BunnyTarget target;
	if (!target.Create(width, height)) {
		state.SkipWithError(target.GetError().c_str());
		return;
	}
	FrameClock clock;
	USTimeSource::Install(&clock);
	AKUNewContext();
	KOVAGlobals::GetGlobal<KOVALogMgr>()->SetLogLevel(KOVALogMgr::LOG_ERROR);
	AKUResizeView(width, height);
	AKUSetFrameBuffer(target.GetFrameBuffer());
	AKUProbeGfxContext();
	{
		// Reference counted: the device retains its default texture.
		BunnyTexture* texture = new BunnyTexture();
		texture->AddRef();
		texture->SetFilterBoth(GL_NEAREST);  // as the reference programs draw it
		texture->Affirm();
		KOVAGfxDevice* device = KOVAGlobals::GetGlobal<KOVAGfxDevice>();
		device->SetDefaultTexture(texture);

		std::ostringstream args;
		args << n << ", " << width << ", " << height << ", " << clip;
		std::ostringstream motionArgs;
		motionArgs << n << ", " << width << ", " << height << ", " << motion << ", " << clip;

		FullCollect();
		int64_t luaBefore = LuaBytes();
		// Plain props live in slot blocks mapped from the system, which the heap counter does
		// not see: their bytes are added.
		const int64_t mappedBefore = (int64_t)KOVASlotPool::MappedBytes();
		AllocationCounter::Start();
		bool made = RunChunk(kProps, args.str());
		FullCollect();
		AllocationCounter::Stop();
		int64_t heapBytes = AllocationCounter::NetBytes() + ((int64_t)KOVASlotPool::MappedBytes() - mappedBefore);
		int64_t luaBytes = LuaBytes() - luaBefore;

		// A second scene taking turns with the first (KOVA_BUNNY_TURNS).
		int turnsMotion = -1;
		if (const char* turns = getenv("KOVA_BUNNY_TURNS"); turns && *turns) turnsMotion = (int)std::strtol(turns, nullptr, 10);
		if (made && turnsMotion >= 0) {
			std::ostringstream turnArgs;
			turnArgs << n << ", " << width << ", " << height << ", " << turnsMotion << ", " << clip;
			made = RunChunk(kMotion, motionArgs.str()) && RunChunk(kProps, args.str()) &&
			       RunChunk(kMotion, turnArgs.str()) && RunChunk(kTurn, "");
		}
		if (!made || (turnsMotion < 0 && !RunChunk(kMotion, motionArgs.str()))) {
			state.SkipWithError("scene script failed");
		} else {
			using Clock = std::chrono::steady_clock;
			for (int i = 0; i < 5; ++i) {  // warm-up: the first frames file every prop
				clock.NextFrame();
				AKUUpdate();
				AKURender();
				target.EndFrame();
			}
			const char* dropping = getenv("KOVA_BUNNY_DROP");
			std::unique_ptr<DrawDropper> dropper;
			if (dropping && strcmp(dropping, "1") == 0 && target.HasPixels()) dropper.reset(new DrawDropper());
			std::vector<double> frames, dropped, turned;
			for (std::vector<double>* kind : {&frames, &dropped, &turned}) kind->reserve(1 << 16);
			lua_State* L = AKUGetMainLuaState();
			bool secondTurn = false;
			double update = 0.0, render = 0.0;
			uint64_t allocations = 0;
			uint32_t draws = 0;
			for (auto _ : state) {
				if (dropper) dropper->mDrop = !dropper->mDrop && !frames.empty();
				if (turnsMotion >= 0) {
					secondTurn = !secondTurn && !frames.empty();
					lua_getglobal(L, "BUNNY_SET_TURN");
					lua_pushinteger(L, secondTurn ? 2 : 1);
					if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
				}
				clock.NextFrame();
				device->ResetDrawCount();
				Clock::time_point t0 = Clock::now();
				AllocationCounter::Start();
				AKUUpdate();
				Clock::time_point t1 = Clock::now();
				AKURender();
				target.EndFrame();
				allocations += AllocationCounter::Stop();
				Clock::time_point t2 = Clock::now();
				draws = device->GetDrawCount();
				update += std::chrono::duration<double, std::milli>(t1 - t0).count();
				render += std::chrono::duration<double, std::milli>(t2 - t1).count();
				std::vector<double>& kind = dropper && dropper->mDrop ? dropped : secondTurn ? turned : frames;
				if (kind.size() < kind.capacity()) kind.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
			}
			dropper.reset();
			double spritePixels = -1.0;
			if (target.HasPixels()) {
				clock.NextFrame();
				AKUUpdate();
				AKURender();
				spritePixels = CountSpritePixels(target.GetFrameBuffer(), width, height);
				target.EndFrame();
			}
			state.counters["sprite_pixels"] = spritePixels;
			std::sort(frames.begin(), frames.end());
			double count = (double)state.iterations();
			double median = frames.empty() ? 0.0 : frames[frames.size() / 2];
			state.counters["median_ms"] = median;
			if (!turned.empty()) state.counters["turns_ms"] = Median(turned);
			if (!dropped.empty()) {
				// Without drops every frame is a drawn one (median_ms); with them both kinds.
				std::sort(dropped.begin(), dropped.end());
				state.counters["drawn_ms"] = median;
				state.counters["dropped_ms"] = dropped[dropped.size() / 2];
			}
			state.counters["ns_per_sprite"] = n ? median * 1e6 / n : 0.0;
			state.counters["update_ms"] = count ? update / count : 0.0;
			state.counters["render_ms"] = count ? render / count : 0.0;
			state.counters["allocs_per_frame"] = count ? (double)allocations / count : 0.0;
			state.counters["draws"] = draws;
			state.counters["heap_bytes_per_prop"] = n ? (double)heapBytes / n : 0.0;
			state.counters["lua_bytes_per_prop"] = n ? (double)luaBytes / n : 0.0;
		}
		device->SetDefaultTexture(nullptr);
		texture->DropRef();
		AKUShutdown();
	}
	USTimeSource::Install(nullptr);
	static const char* kMotionName[] = {"setLoc", "ease", "static", "cross", "inside"};
	static const char* kClipName[] = {"", " clip-viewport", " clip-scissor"};
	state.SetLabel(std::string(kMotionName[motion]) + kClipName[clip]);
}

/// The default runs (also the CI smoke run, kept short): each motion but the inside scroll
/// at 20,000 sprites with the 1 x 1 viewport, at 5,000 with full render, and the scissor path once.
void DefaultArgs(benchmark::internal::Benchmark* b) {
	for (int motion : {SET_LOC, EASE, STATIC, CROSS}) {
		b->Args({20000, motion, 320, 240, 1});
		b->Args({5000, motion, 320, 240, 0});
	}
	b->Args({20000, STATIC, 320, 240, 2});
}

int Register() {
	benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark("BM_Bunnymark", BM_Bunnymark);
	b->Unit(benchmark::kMillisecond)->UseRealTime();
	if (const char* frames = getenv("KOVA_BUNNY_FRAMES")) {
		if (long count = std::strtol(frames, nullptr, 10); count > 0) b->Iterations(count);
	}
	const char* runs = getenv("KOVA_BUNNY_ARGS");
	if (!runs || !*runs) {
		b->Apply(DefaultArgs);
		return 0;
	}
	std::stringstream list(runs);
	std::string run;
	while (std::getline(list, run, ';')) {
		std::vector<int64_t> values;
		std::stringstream fields(run);
		std::string field;
		while (std::getline(fields, field, ',')) values.push_back(std::strtoll(field.c_str(), nullptr, 10));
		if (values.size() == 5) b->Args(values);
	}
	return 0;
}

const int kRegistered = Register();

} // namespace
