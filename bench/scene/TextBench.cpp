// TextBench.cpp: text boxes. Layout: 1,000 characters of words with colour and named-style
// markup, parsed and laid out again each iteration (and laid out alone, the spans kept).
// Drawing: 5,000 glyph sprites of one text box per frame into a headless OpenGL ES 2 frame
// buffer, one iteration a frame (the layout is done once; the frame is update and render).
#include <benchmark/benchmark.h>
#include <aku/AKU.h>
#include <core/log/KOVALogMgr.h>
#include <core/registry/KOVAGlobals.h>
#include <core/lua/KOVALuaState.h>
#include <gfx/device/KOVAEGLHeadlessContext.h>
#include <scene/text/KOVATextBox.h>

#include <string>

namespace {

// A bitmap font of fixed metrics over one blank 64 x 64 page: letters A-Z 8 x 10, advance 9.
std::string FontScript() {
	std::string fnt = "info face=\"Fixed\" size=10\ncommon lineHeight=12 base=10 scaleW=64 scaleH=64 pages=1\n"
	                  "page id=0 file=\"none.png\"\nchar id=32 width=0 height=0 xadvance=4 page=0\n";
	for (int c = 'A'; c <= 'Z'; ++c) {
		fnt += "char id=" + std::to_string(c) + " x=" + std::to_string((c - 'A') % 6 * 10) + " y=" +
		       std::to_string((c - 'A') / 6 * 12) + " width=8 height=10 xoffset=0 yoffset=0 xadvance=9 page=0\n";
	}
	return "KOVASim.setLoopFlags(KOVASim.LOOP_FLAGS_FIXED)\n"
	       "local image = KOVAImage.new() image:init(64, 64)\n"
	       "page = KOVATexture.new() page:load(image)\n"
	       "font = KOVAFont.new() font:loadFromBMFont('fixed.fnt', [[" + fnt + "]], {page})\n"
	       "style = KOVATextStyle.new() style:setFont(font) style:setSize(10)\n"
	       "bold = KOVATextStyle.new() bold:setFont(font) bold:setSize(10) bold:setScale(1.25)\n";
}

KOVATextBox* GlobalBox() {
	lua_State* L = AKUGetMainLuaState();
	lua_getglobal(L, "box");
	KOVALuaState state(L);
	KOVATextBox* box = state.GetLuaObject<KOVATextBox>(-1, false);
	lua_pop(L, 1);
	return box;
}

/// 1,000 shown characters: words of five letters, every third one in a colour tag and every
/// seventh in the named style.
std::string MarkedUpText() {
	std::string text;
	int shown = 0;
	for (int word = 0; shown < 1000; ++word) {
		std::string letters;
		for (int i = 0; i < 5; ++i) letters += (char)('A' + (word * 7 + i) % 26);
		if (word % 3 == 0) letters = "<c:f80>" + letters + "</>";
		if (word % 7 == 0) letters = "<bold>" + letters + "</>";
		text += letters + " ";
		shown += 6;
	}
	return text;
}

void BM_TextLayout1000(benchmark::State& state) {
	const bool reparse = state.range(0) != 0;
	AKUNewContext();
	KOVAGlobals::GetGlobal<KOVALogMgr>()->SetLogLevel(KOVALogMgr::LOG_ERROR);
	std::string script = FontScript() + "box = KOVATextBox.new() box:setStyle(style) box:setStyle('bold', bold)\n"
	                                    "box:setRect(0, 0, 400, 2000) box:setString([[" + MarkedUpText() + "]])\n";
	if (AKURunMemoryChunk(script.data(), (int)script.size()) != 0) {
		state.SkipWithError("scene script failed");
		AKUShutdown();
		return;
	}
	KOVATextBox* box = GlobalBox();
	std::string text = box->GetText();
	box->Layout();
	for (auto _ : state) {
		if (reparse) {
			box->SetText(text.c_str(), (uint32_t)text.size());  // the markup is parsed again
		}
		box->NextPage(true);  // the whole text fits one page: back to it, layout pending
		box->Layout();
		benchmark::DoNotOptimize(box->GetSpriteCount());
	}
	state.counters["sprites"] = box->GetSpriteCount();
	state.SetItemsProcessed(state.iterations() * 1000);
	state.SetLabel(reparse ? "parse and layout" : "layout");
	AKUShutdown();
}

void BM_TextSprites5000(benchmark::State& state) {
	const int width = 320, height = 240;
	KOVAEGLHeadlessContext gl;
	if (!gl.Create(width, height)) {
		state.SkipWithError(gl.GetError().c_str());
		return;
	}
	AKUNewContext();
	KOVAGlobals::GetGlobal<KOVALogMgr>()->SetLogLevel(KOVALogMgr::LOG_ERROR);
	AKUResizeView(width, height);
	AKUSetFrameBuffer(gl.GetFrameBuffer());
	AKUProbeGfxContext();
	// 100 columns of 9 units and 50 lines of 12: 5,000 glyphs, the whole box in view.
	std::string text;
	for (int line = 0; line < 50; ++line) {
		for (int i = 0; i < 100; ++i) text += (char)('A' + (line + i) % 26);
		text += "\n";
	}
	std::string script = FontScript() +
	                     "local viewport = KOVAViewport.new() viewport:setSize(320, 240) viewport:setScale(1000, 700)\n"
	                     "local layer = KOVALayer.new() layer:setViewport(viewport)\n"
	                     "KOVAGfxDevice.getFrameBuffer():setRenderTable({layer})\n"
	                     "box = KOVATextBox.new() box:setStyle(style) box:setRect(-460, -320, 460, 320)\n"
	                     "box:setString([[" + text + "]]) layer:insertProp(box)\n";
	if (AKURunMemoryChunk(script.data(), (int)script.size()) != 0) {
		state.SkipWithError("scene script failed");
	} else {
		AKUUpdate();
		AKURender();
		KOVATextBox* box = GlobalBox();
		for (auto _ : state) {
			AKUUpdate();
			AKURender();
		}
		glFinish();
		state.counters["sprites"] = box ? box->GetSpriteCount() : 0;
		state.SetItemsProcessed(state.iterations() * (box ? box->GetSpriteCount() : 0));
	}
	AKUShutdown();
	gl.Destroy();
}

} // namespace

BENCHMARK(BM_TextLayout1000)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextSprites5000)->Unit(benchmark::kMillisecond)->UseRealTime();
