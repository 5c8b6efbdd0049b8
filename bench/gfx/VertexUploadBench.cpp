// VertexUploadBench.cpp: where the driver takes the engine's vertices from. The device draws
// its batch (and a mesh its vertex buffer) from client-side arrays; here each scene is also
// drawn with every such draw's vertices handed to a buffer object first, as a device that
// streams through buffer objects would: "orphan" gives each draw's vertices to one buffer
// with glBufferData (new storage each draw), "ring" writes them with glBufferSubData at rising
// offsets of a 4 MB buffer that is orphaned when full; both draw quads by a static index
// buffer. The three take turns in one process, frame runs of each in every round, on a
// headless OpenGL ES 2 frame buffer of 1280 x 720 (each frame finished with glFinish), for
// the cases the engine draws: rotating and scaling sprites in eight textures, static
// paragraphs and changing labels of text, a 20,000-vertex mesh changed every frame, and
// 20,000 particles. Counters: each mode's median frame (ms) and its ratio to client arrays
// (the median of the rounds' own ratios). By default one short round (the suite's smoke
// run); KOVA_UPLOAD_ROUNDS=R and KOVA_UPLOAD_FRAMES=F time R rounds of F frames a mode.
#include <aku/AKU.h>
#include <benchmark/benchmark.h>
#include <core/log/KOVALogMgr.h>
#include <core/registry/KOVAGlobals.h>
#include <gfx/device/KOVAEGLHeadlessContext.h>
#include <gfx/device/KOVAGLBackend.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <GLES2/gl2.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

enum Mode { CLIENT = 0, ORPHAN = 1, RING = 2, MODES = 3 };
const char* const kModeNames[MODES] = {"client", "orphan", "ring"};

/// Every GL call passed on to the real backend.
class Forwarder : public KOVAGLBackend {
protected:
	KOVAGLBackend& mReal = KOVAGLBackend::GetRealBackend();

public:
#define KOVA_UPLOAD_FORWARD(RET, NAME, PARAMS, ARGS) RET NAME PARAMS override { return mReal.NAME ARGS; }
	KOVA_GL_CALLS(KOVA_UPLOAD_FORWARD)
#undef KOVA_UPLOAD_FORWARD
};

/// The real backend, with client-array draws turned into buffer-object draws in the modes
/// that stream (CLIENT passes every call on as it is).
class StreamingBackend : public Forwarder {
	KOVAGLBackend* mPrevious;
	struct Attribute {
		GLint mSize = 0;
		GLenum mType = 0;
		GLboolean mNormalized = GL_FALSE;
		GLsizei mStride = 0;
		const uint8_t* mPointer = nullptr;
		bool mEnabled = false;
		bool mClient = false;  ///< given as a client-side pointer
	};
	Attribute mAttributes[16];
	GLuint mArrayBinding = 0;    ///< the engine's
	GLuint mElementBinding = 0;  ///< the engine's
	std::map<GLuint, std::vector<uint8_t>> mElementData;  ///< what the engine gave its element buffers
	GLuint mVertexBuffer = 0;
	GLuint mQuadIndexBuffer = 0;
	GLuint mIndexBuffer = 0;
	static constexpr uint32_t kRing = 4u << 20;
	uint32_t mRingTop = kRing;  ///< the ring's next free byte (kRing: its storage is to be made)

public:
	Mode mMode = CLIENT;
	/// Every draw through a 1 x 1 scissor box, so that what is timed is the engine and the
	/// driver taking the vertices, hardly the rasteriser.
	bool mClip = false;

	void Scissor(GLint x, GLint y, GLsizei width, GLsizei height) override {
		if (mClip) {
			mReal.Scissor(0, 0, 1, 1);
		} else {
			mReal.Scissor(x, y, width, height);
		}
	}
	void Disable(GLenum cap) override {
		if (!mClip || cap != GL_SCISSOR_TEST) mReal.Disable(cap);
	}
	void Clip() {
		mClip = true;
		mReal.Enable(GL_SCISSOR_TEST);
		mReal.Scissor(0, 0, 1, 1);
	}

	StreamingBackend() : mPrevious(KOVAGLBackend::Install(this)) {}
	~StreamingBackend() override { KOVAGLBackend::Install(mPrevious); }

	void BindBuffer(GLenum target, GLuint buffer) override {
		if (target == GL_ARRAY_BUFFER) mArrayBinding = buffer;
		if (target == GL_ELEMENT_ARRAY_BUFFER) mElementBinding = buffer;
		mReal.BindBuffer(target, buffer);
	}
	void BufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) override {
		if (target == GL_ELEMENT_ARRAY_BUFFER && data) {
			const uint8_t* bytes = (const uint8_t*)data;
			mElementData[mElementBinding].assign(bytes, bytes + size);
		}
		mReal.BufferData(target, size, data, usage);
	}
	void VertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
	                         const void* pointer) override {
		if (index < 16) {
			Attribute& a = mAttributes[index];
			a.mSize = size;
			a.mType = type;
			a.mNormalized = normalized;
			a.mStride = stride;
			a.mPointer = (const uint8_t*)pointer;
			a.mClient = mArrayBinding == 0;
		}
		mReal.VertexAttribPointer(index, size, type, normalized, stride, pointer);
	}
	void EnableVertexAttribArray(GLuint index) override {
		if (index < 16) mAttributes[index].mEnabled = true;
		mReal.EnableVertexAttribArray(index);
	}
	void DisableVertexAttribArray(GLuint index) override {
		if (index < 16) mAttributes[index].mEnabled = false;
		mReal.DisableVertexAttribArray(index);
	}
	void DrawArrays(GLenum mode, GLint first, GLsizei count) override {
		if (mMode == CLIENT || count <= 0 || !Streams()) {
			mReal.DrawArrays(mode, first, count);
			return;
		}
		Upload((uint32_t)(first + count - 1));
		mReal.DrawArrays(mode, first, count);
		Restore();
	}
	void DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) override {
		if (mMode == CLIENT || count <= 0 || !Streams()) {
			mReal.DrawElements(mode, count, type, indices);
			return;
		}
		const size_t indexBytes = type == GL_UNSIGNED_INT ? 4 : type == GL_UNSIGNED_BYTE ? 1 : 2;
		const void* drawn = indices;
		uint32_t maxIndex = 0;
		if (mElementBinding == 0 && indices == KOVAGfxDevice::QuadIndices()) {
			// The batch's quads: a static index buffer holds the indices once.
			maxIndex = (uint32_t)count / 6 * 4 - 1;
			mReal.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, mQuadIndexBuffer);
			drawn = nullptr;
		} else {
			const uint8_t* data = (const uint8_t*)indices;
			if (mElementBinding) data = mElementData[mElementBinding].data() + (size_t)indices;
			for (GLsizei i = 0; i < count; ++i) {
				uint32_t index = indexBytes == 4   ? ((const uint32_t*)data)[i]
				                 : indexBytes == 2 ? ((const uint16_t*)data)[i]
				                                   : data[i];
				maxIndex = std::max(maxIndex, index);
			}
			if (mElementBinding == 0) {
				mReal.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIndexBuffer);
				mReal.BufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(count * indexBytes), data, GL_STREAM_DRAW);
				drawn = nullptr;
			}
		}
		Upload(maxIndex);
		mReal.DrawElements(mode, count, type, drawn);
		mReal.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, mElementBinding);
		Restore();
	}

	/// Makes the buffers (a context is current).
	void Create() {
		mReal.GenBuffers(1, &mVertexBuffer);
		mReal.GenBuffers(1, &mQuadIndexBuffer);
		mReal.GenBuffers(1, &mIndexBuffer);
		mReal.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, mQuadIndexBuffer);
		const uint32_t quads = KOVAGfxDevice::BATCH_SIZE / (4 * 20);
		mReal.BufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(quads * 6 * sizeof(uint16_t)),
		                 KOVAGfxDevice::QuadIndices(), GL_STATIC_DRAW);
		mReal.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	}

private:
	bool Streams() const {
		if (mArrayBinding != 0) return false;
		for (const Attribute& a : mAttributes) {
			if (a.mEnabled && a.mClient) return true;
		}
		return false;
	}
	/// The client vertices 0 to maxIndex of the enabled attributes into the buffer, and the
	/// attributes pointed at them there.
	void Upload(uint32_t maxIndex) {
		const uint8_t* base = nullptr;
		const uint8_t* end = nullptr;
		for (const Attribute& a : mAttributes) {
			if (!a.mEnabled || !a.mClient) continue;
			const size_t bytes = (size_t)a.mSize * (a.mType == GL_FLOAT ? 4 : a.mType == GL_SHORT || a.mType == GL_UNSIGNED_SHORT ? 2 : 1);
			const uint8_t* last = a.mPointer + (size_t)maxIndex * (size_t)a.mStride + bytes;
			if (!base || a.mPointer < base) base = a.mPointer;
			if (!end || last > end) end = last;
		}
		const uint32_t bytes = (uint32_t)(end - base);
		mReal.BindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
		uint32_t offset = 0;
		if (mMode == ORPHAN || bytes > kRing) {
			mReal.BufferData(GL_ARRAY_BUFFER, bytes, base, GL_STREAM_DRAW);
			mRingTop = kRing;  // the ring's storage is gone: made again at its next use
		} else {
			if (mRingTop + bytes > kRing) {
				mReal.BufferData(GL_ARRAY_BUFFER, kRing, nullptr, GL_STREAM_DRAW);
				mRingTop = 0;
			}
			offset = mRingTop;
			glBufferSubData(GL_ARRAY_BUFFER, offset, bytes, base);
			mRingTop += (bytes + 63) & ~63u;
		}
		for (GLuint i = 0; i < 16; ++i) {
			const Attribute& a = mAttributes[i];
			if (!a.mEnabled || !a.mClient) continue;
			mReal.VertexAttribPointer(i, a.mSize, a.mType, a.mNormalized, a.mStride,
			                          (const void*)(uintptr_t)(offset + (a.mPointer - base)));
		}
	}
	/// The engine's view again: no array buffer, its attributes on their client pointers.
	void Restore() {
		mReal.BindBuffer(GL_ARRAY_BUFFER, 0);
		for (GLuint i = 0; i < 16; ++i) {
			const Attribute& a = mAttributes[i];
			if (!a.mEnabled || !a.mClient) continue;
			mReal.VertexAttribPointer(i, a.mSize, a.mType, a.mNormalized, a.mStride, a.mPointer);
		}
	}
};

const char* const kCommon =
	"KOVALogMgr.setLogLevel(KOVALogMgr.LOG_ERROR)\n"
	"KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)\n"
	"local viewport = KOVAViewport.new() viewport:setSize(1280, 720) viewport:setScale(1280, -720)\n"
	"viewport:setOffset(-1, 1)\n"
	"layer = KOVALayer.new() layer:setViewport(viewport) layer:setClearColor(0.1, 0.1, 0.15, 1)\n"
	"KOVAGfxDevice.getFrameBuffer():setRenderTable({layer})\n"
	"local seed = 12345\n"
	"function random() seed = (seed * 1103515245 + 12345) % 2147483648 return seed / 2147483648 end\n"
	"function everyFrame(f) KOVACoroutine.new():run(function() local n = 0\n"
	"  while true do n = n + 1 f(n) coroutine.yield() end end) end\n"
	"function font() local f = KOVAFont.new() f:load('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')\n"
	"  f:setReader(KOVAFreeTypeFontReader.new()) f:setCache(KOVAGlyphCache.new())\n"
	"  local s = KOVATextStyle.new() s:setFont(f) s:setSize(11) return s end\n";

/// 5,000 sprites of 32 x 32 in eight textures taken in turn, each turning and scaling.
const char* const kSprites =
	"local decks = {}\n"
	"for k = 1, 8 do local image = KOVAImage.new() image:init(32, 32)\n"
	"  image:fillCircle(16, 16, 15, k / 8, 1 - k / 8, 0.5, 1)\n"
	"  local deck = KOVAGfxQuad2D.new() deck:setTexture(image) deck:setRect(-16, -16, 16, 16) decks[k] = deck end\n"
	"for i = 1, 5000 do local p = KOVAProp.new() p:setDeck(decks[(i - 1) % 8 + 1])\n"
	"  p:setLoc(random() * 1280, random() * 720) p:setRot(0, 0, random() * 360)\n"
	"  p:moveRot(0, 0, (random() * 4 - 2) * 60 * 1000, 1000, KOVAEaseType.LINEAR)\n"
	"  p:moveScl(-0.5, -0.5, 0, 1000, KOVAEaseType.LINEAR) layer:insertProp(p) end\n";

/// 200 static paragraphs of 40 words, 128 wide, DejaVu Sans at 11.
const char* const kParagraphs =
	"local WORDS = {'the', 'quick', 'brown', 'fox', 'jumps', 'over', 'lazy', 'dog', 'while', 'seven',\n"
	"  'wizards', 'quietly', 'hex', 'bold', 'jackdaws', 'level', 'score', 'engine', 'frame', 'sprite'}\n"
	"local style = font()\n"
	"for p = 0, 199 do local words = {}\n"
	"  for w = 1, 40 do words[w] = WORDS[(p * 7 + w * 3) % #WORDS + 1] end\n"
	"  local box = KOVATextBox.new() box:setStyle(style) box:setRect(0, 0, 128, 400)\n"
	"  box:setLoc((p % 10) * 128, math.floor(p / 10) * 36) box:setString(table.concat(words, ' '))\n"
	"  layer:insertProp(box) end\n";

/// 2,000 labels whose numbers change every frame, 40 x 50 cells.
const char* const kLabels =
	"local style = font() local boxes = {}\n"
	"for row = 0, 49 do for col = 0, 39 do local box = KOVATextBox.new() box:setStyle(style)\n"
	"  box:setRect(0, 0, 64, 20) box:setLoc(col * 32, math.floor(row * 14.4)) layer:insertProp(box)\n"
	"  boxes[#boxes + 1] = box end end\n"
	"everyFrame(function(frame) for i = 1, #boxes do\n"
	"  boxes[i]:setString(tostring((frame * 7 + i * 13) % 10000)) end end)\n";

/// A 200 x 100 grid of 20,000 vertices over the window, triangles by index, whose positions
/// and colours change every frame.
const char* const kMesh =
	"local GX, GY = 200, 100\n"
	"local format = KOVAVertexFormat.new() format:declareCoord(1, KOVAVertexFormat.GL_FLOAT, 2)\n"
	"format:declareUV(2, KOVAVertexFormat.GL_FLOAT, 2) format:declareColor(3, KOVAVertexFormat.GL_UNSIGNED_BYTE)\n"
	"local vbo = KOVAVertexBuffer.new() vbo:setFormat(format) vbo:reserveVerts(GX * GY)\n"
	"local ibo = KOVAIndexBuffer.new() ibo:reserve((GX - 1) * (GY - 1) * 6) local n = 0\n"
	"for j = 0, GY - 2 do for i = 0, GX - 2 do local a = j * GX + i + 1\n"
	"  for _, k in ipairs({a, a + 1, a + GX, a + 1, a + GX + 1, a + GX}) do n = n + 1 ibo:setIndex(n, k) end end end\n"
	"local image = KOVAImage.new() image:init(64, 64) image:fillRect(0, 0, 32, 32, 1, 1, 1, 1)\n"
	"image:fillRect(32, 32, 64, 64, 1, 1, 1, 1)\n"
	"local mesh = KOVAMesh.new() mesh:setTexture(image) mesh:setVertexBuffer(vbo) mesh:setIndexBuffer(ibo)\n"
	"mesh:setPrimType(KOVAMesh.GL_TRIANGLES) mesh:setShader(KOVAShaderMgr.getShader(KOVAShaderMgr.MESH_SHADER))\n"
	"local prop = KOVAProp.new() prop:setDeck(mesh) layer:insertProp(prop)\n"
	"everyFrame(function(frame) vbo:reset() local t = frame / 60\n"
	"  for j = 0, GY - 1 do for i = 0, GX - 1 do local x, y = i * 1280 / (GX - 1), j * 720 / (GY - 1)\n"
	"    vbo:writeFloat(x + 3 * math.sin(t + j * 0.1), y + 3 * math.cos(t + i * 0.1), i / (GX - 1) * 8, j / (GY - 1) * 4.5)\n"
	"    vbo:writeColor32(1, 0.5 + 0.5 * math.sin(t + i * 0.05), 1, 1) end end vbo:bless() end)\n";

/// 20,000 live particles: four systems of 5,000 launched upwards under gravity.
const char* const kParticles =
	"local image = KOVAImage.new() image:init(16, 16) image:fillCircle(8, 8, 7, 1, 1, 1, 1)\n"
	"local deck = KOVAGfxQuad2D.new() deck:setTexture(image) deck:setRect(-4, -4, 4, 4)\n"
	"local state = KOVAParticleState.new() state:setTerm(2)\n"
	"local gravity = KOVAParticleForce.new() gravity:initLinear(0, 200) gravity:setType(KOVAParticleForce.GRAVITY)\n"
	"state:pushForce(gravity)\n"
	"local S = KOVAParticleScript local look = KOVAParticleScript.new() look:sprite()\n"
	"look:set(S.SPRITE_RED, S.packConst(1)) look:set(S.SPRITE_GREEN, S.packConst(0.6)) state:setRenderScript(look)\n"
	"local systems = {}\n"
	"for k = 0, 3 do local ps = KOVAParticleSystem.new() ps:reserveParticles(5000, 1) ps:reserveSprites(5000)\n"
	"  ps:reserveStates(1) ps:setState(1, state) ps:setDeck(deck) ps:setLoc(160 + k * 320, 600)\n"
	"  layer:insertProp(ps) ps:start() systems[k + 1] = ps end\n"
	"everyFrame(function(frame) for k = 1, 4 do for e = 1, 42 do local a = math.rad(-90 + (random() - 0.5) * 60)\n"
	"  local v = 150 + random() * 100 systems[k]:surge(1, 0, 0, math.cos(a) * v, math.sin(a) * v) end end end)\n";

/// The scene's frames in turn through client arrays, orphaned buffers and a ring buffer.
void RunCase(benchmark::State& state, const char* scene) {
	const bool clip = state.range(0) != 0;
	KOVAEGLHeadlessContext gl;
	if (!gl.Create(kWidth, kHeight)) {
		state.SkipWithError(gl.GetError().c_str());
		return;
	}
	StreamingBackend backend;
	backend.Create();
	AKUNewContext();
	AKUResizeView(kWidth, kHeight);
	AKUSetFrameBuffer(gl.GetFrameBuffer());
	AKUProbeGfxContext();
	if (clip) backend.Clip();
	std::string script = std::string(kCommon) + scene;
	if (AKURunMemoryChunk(script.data(), (int)script.size()) != 0) {
		state.SkipWithError("scene script failed");
		AKUShutdown();
		return;
	}
	const char* framesText = getenv("KOVA_UPLOAD_FRAMES");
	const int frames = framesText && atoi(framesText) > 0 ? atoi(framesText) : 4;
	const int warm = frames / 8 + 1;
	std::vector<double> medians[MODES];
	auto frame = [&] {
		AKUUpdate();
		AKURender();
		glFinish();
	};
	for (int i = 0; i < 10; ++i) frame();  // layouts, glyphs and pages made
	// Every mode draws the same pixels: the same scene (not updated in between) through each.
	std::vector<uint8_t> pixels[MODES];
	for (int m = 0; m < MODES; ++m) {
		backend.mMode = (Mode)m;
		AKURender();
		pixels[m].resize((size_t)kWidth * kHeight * 4);
		glBindFramebuffer(GL_FRAMEBUFFER, gl.GetFrameBuffer());
		glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels[m].data());
		if (pixels[m] != pixels[CLIENT]) {
			state.SkipWithError((std::string(kModeNames[m]) + " draws other pixels than client arrays").c_str());
			backend.mMode = CLIENT;
			AKUShutdown();
			return;
		}
	}
	for (auto _ : state) {
		for (int m = 0; m < MODES; ++m) {
			backend.mMode = (Mode)m;
			for (int i = 0; i < warm; ++i) frame();
			std::vector<double> times;
			for (int i = 0; i < frames; ++i) {
				auto start = std::chrono::steady_clock::now();
				frame();
				times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
			}
			std::nth_element(times.begin(), times.begin() + frames / 2, times.end());
			medians[m].push_back(times[frames / 2]);
		}
	}
	backend.mMode = CLIENT;
	AKUShutdown();
	gl.Destroy();
	auto median = [](std::vector<double> v) {
		std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
		return v[v.size() / 2];
	};
	std::vector<double> ratios[MODES];
	for (size_t r = 0; r < medians[CLIENT].size(); ++r) {
		for (int m = 0; m < MODES; ++m) ratios[m].push_back(medians[m][r] / medians[CLIENT][r]);
	}
	for (int m = 0; m < MODES; ++m) {
		state.counters[std::string(kModeNames[m]) + "_ms"] = median(medians[m]);
		if (m != CLIENT) state.counters[std::string(kModeNames[m]) + "_x"] = median(ratios[m]);
	}
	state.SetLabel(clip ? "1 x 1 scissor" : "full");
}

void BM_VertexUploadSprites(benchmark::State& state) { RunCase(state, kSprites); }
void BM_VertexUploadParagraphs(benchmark::State& state) { RunCase(state, kParagraphs); }
void BM_VertexUploadLabels(benchmark::State& state) { RunCase(state, kLabels); }
void BM_VertexUploadMesh(benchmark::State& state) { RunCase(state, kMesh); }
void BM_VertexUploadParticles(benchmark::State& state) { RunCase(state, kParticles); }

} // namespace

// Each iteration is a round: every mode's frames in turn. Argument 1: through a 1 x 1 scissor.
void Rounds(benchmark::internal::Benchmark* b) {
	const char* rounds = getenv("KOVA_UPLOAD_ROUNDS");
	b->Iterations(rounds && atoi(rounds) > 0 ? atoi(rounds) : 1);
}
BENCHMARK(BM_VertexUploadSprites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(Rounds);
BENCHMARK(BM_VertexUploadParagraphs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(Rounds);
BENCHMARK(BM_VertexUploadLabels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(Rounds);
BENCHMARK(BM_VertexUploadMesh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(Rounds);
BENCHMARK(BM_VertexUploadParticles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(Rounds);
