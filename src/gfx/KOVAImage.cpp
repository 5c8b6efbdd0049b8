// KOVAImage.cpp: the asynchronous loader's life cycle.
#include <gfx/KOVAImage.h>

namespace {
// Keeps one process-wide flag that start sets and stop clears; repeating either call changes
// nothing.
bool sLoaderRunning = false;
}

void KOVAImage::StartAsyncLoader() { sLoaderRunning = true; }

void KOVAImage::StopAsyncLoader() { sLoaderRunning = false; }

void KOVAImage::FinishAsyncLoads() {}

bool KOVAImage::IsAsyncLoaderRunning() { return sLoaderRunning; }
