// AKUAudio.h: the host-API functions that publish the audio classes in the current context.
// The host calls them after opening the Lua extension modules, the engine first.
#pragma once

/// Affirms the audio system singleton, then publishes KOVAOrvoSampleBuffer, KOVAOrvoSound and
/// KOVAOrvoSystem, in that order.
void AKUInitOrvo();
/// Publishes the microphone sampler class, KOVAAudioSampler.
void AKUInitAudioSampler();
