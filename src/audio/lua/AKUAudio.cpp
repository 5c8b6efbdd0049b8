// AKUAudio.cpp: publication of the audio classes. The audio engine itself is per process and
// starts only when a script calls KOVAOrvoSystem.initialize.
#include <audio/lua/AKUAudio.h>
#include <audio/capture/KOVAAudioSampler.h>
#include <audio/lua/KOVAOrvoSampleBuffer.h>
#include <audio/lua/KOVAOrvoSound.h>
#include <audio/lua/KOVAOrvoSystem.h>
#include <core/lua/KOVALuaSingletonClass.h>

void AKUInitOrvo() {
	KOVAGlobals::AffirmGlobal<KOVAOrvoSystem>();
	KOVAGlobals::AffirmGlobal<KOVALuaFactoryClass<KOVAOrvoSampleBuffer>>()->Publish();
	KOVAGlobals::AffirmGlobal<KOVALuaFactoryClass<KOVAOrvoSound>>()->Publish();
	KOVAGlobals::AffirmGlobal<KOVALuaSingletonClass<KOVAOrvoSystem>>()->Publish();
}

void AKUInitAudioSampler() {
	KOVAGlobals::AffirmGlobal<KOVALuaFactoryClass<KOVAAudioSampler>>()->Publish();
}
