// DeviceStateBench.cpp: the device's state cache on the GPU-less backend: a fixed scene of
// state changes per frame (many repeats, a few real changes), reporting the GL calls and
// draw calls it costs per frame beside its time.
#include <aku/AKU.h>
#include <core/registry/KOVAGlobals.h>
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/device/KOVAGLNullBackend.h>
#include <gfx/device/KOVAGLRecorder.h>
#include <gfx/vertex/KOVAVertexFormat.h>
#include <benchmark/benchmark.h>

namespace {

// 200 "sprites" in runs of 50 that share a blend mode, scissor box and pen width; every
// sprite sets all of them (as a prop's draw does) and writes one triangle in its own colour.
void DrawScene(KOVAGfxDevice& device, KOVAVertexFormat& format) {
	device.ResetState();
	device.SetViewport(0.0f, 320.0f, 0.0f, 480.0f);
	device.SetVertexFormat(&format, (void*)device.GetBatchBuffer());
	for (int i = 0; i < 200; ++i) {
		int run = i / 50;
		device.SetBlendMode(run % 2 ? GL_SRC_ALPHA : GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
		device.SetScissorRect(0.0f, run < 2 ? 320.0f : 160.0f, 0.0f, 480.0f);
		device.SetPenWidth(1.0f);
		device.SetCullFunc(0);
		device.SetDepthFunc(0);
		device.SetPenColor((float)(i % 7) / 7.0f, 1.0f, 1.0f, 1.0f);
		device.BeginPrimitive(GL_TRIANGLES);
		for (int v = 0; v < 3; ++v) {
			device.WriteVertex((float)v, (float)i);
			device.WritePenColor();
		}
		device.EndPrimitive();
	}
	device.Flush();
}

} // namespace

static void BM_DeviceStateScene(benchmark::State& state) {
	KOVAGLNullBackend null;
	KOVAGLRecorder gl(&null);
	gl.SetKeepCalls(false);
	AKUNewContext();
	AKUResizeView(320, 480);
	AKUProbeGfxContext();
	KOVAGfxDevice& device = *KOVAGlobals::GetGlobal<KOVAGfxDevice>();
	KOVAVertexFormat format;
	format.DeclareAttribute(0, GL_FLOAT, 4, KOVAVertexFormat::ARRAY_VERTEX, false);
	format.DeclareAttribute(1, GL_UNSIGNED_BYTE, 4, KOVAVertexFormat::ARRAY_COLOR, true);

	uint64_t frames = 0;
	gl.Clear();
	device.ResetDrawCount();
	for (auto _ : state) {
		DrawScene(device, format);
		++frames;
	}
	state.counters["gl_calls_per_frame"] = (double)gl.Total() / (double)frames;
	state.counters["draw_calls_per_frame"] = (double)device.GetDrawCount() / (double)frames;
	AKUShutdown();
}
BENCHMARK(BM_DeviceStateScene);
