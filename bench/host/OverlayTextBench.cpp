// OverlayTextBench.cpp: headless frames of a running game with an alert or the text field
// over it, holding text from a short line to 8 MB: one word, many words, or a paste into the
// field. The first frame lays the text out; the frames timed after it only draw, and stay in
// the milliseconds at every size (the target).
#include <host/app/KovaAppDelegate.h>
#include <host/services/KovaOverlayDialogs.h>
#include <host/services/KovaTextFieldView.h>
#include <platform/ui/KOVAKeyboardIOS.h>
#include <aku/AKU.h>
#include <benchmark/benchmark.h>
#include "../support/BenchGameFolder.h"
#include <chrono>
#include <cstdlib>
#include <string>

namespace {

enum Kind : int64_t { ALERT_ONE_WORD, ALERT_WORDS, FIELD_PASTE };

std::string Text(Kind kind, size_t bytes) {
	if (kind != ALERT_WORDS) return std::string(bytes, 'W');
	std::string text;
	text.reserve(bytes + 8);
	while (text.size() < bytes) text += "word ";
	text.resize(bytes);
	return text;
}

void BM_OverlayFrame(benchmark::State& state) {
	Kind kind = (Kind)state.range(0);
	size_t bytes = (size_t)state.range(1);
	setenv("SDL_AUDIODRIVER", "dummy", 0);
	setenv("KOVA_NETWORK", "wifi", 0);
	BenchGameFolder folder;
	if (!folder.IsMade()) {
		state.SkipWithError("no temporary folder");
		return;
	}
	std::string text = Text(kind, bytes);
	{
		KovaOverlayDialogs dialogs;
		KovaTextFieldView field;
		KOVADialogBackend::Install(&dialogs);
		KOVAKeyboardBackend::Install(&field);
		KovaAppDelegate app;
		KovaLaunchOptions options;
		options.mGameFolder = folder.Path();
		options.mWantWindow = false;
		options.mCheckNetwork = false;
		if (app.DidFinishLaunching(options) != KovaAppDelegate::LAUNCHED || !app.GetGfx()->IsCreated()) {
			state.SkipWithError("the game did not launch with a GL context");
		} else {
			app.GetView()->AddOverlayLayer(&field);
			app.GetView()->AddOverlayLayer(&dialogs);
			app.DidBecomeActive();
			if (kind == FIELD_PASTE) {
				KOVAKeyboardIOS* keyboard = KOVAGlobals::GetGlobal<KOVAKeyboardIOS>();
				keyboard->ShowKeyboard("", 0, 0, false, 0, 0);
				keyboard->InsertText(text.c_str());
			} else {
				KOVADialogBackend::Dialog dialog;
				dialog.mTitle = "A long message";
				dialog.mMessage = text;
				dialog.mButtons = {"OK", "Cancel"};
				dialog.mCancelIndex = 1;
				dialogs.Show(dialog, nullptr);
			}
			auto start = std::chrono::steady_clock::now();
			app.GetView()->OnUpdateAnim();
			std::chrono::duration<double, std::milli> first = std::chrono::steady_clock::now() - start;
			for (auto _ : state) app.GetView()->OnUpdateAnim();
			state.counters["first_frame_ms"] = first.count();
			state.counters["target_ms"] = 16;
			app.WillTerminate();
		}
		KOVADialogBackend::Install(nullptr);
		KOVAKeyboardBackend::Install(nullptr);
	}
	AKUShutdown();
}

} // namespace

BENCHMARK(BM_OverlayFrame)
	->ArgNames({"kind", "bytes"})
	->ArgsProduct({{ALERT_ONE_WORD, ALERT_WORDS, FIELD_PASTE}, {24 << 10, 1 << 20, 8 << 20}})
	->Unit(benchmark::kMillisecond);
