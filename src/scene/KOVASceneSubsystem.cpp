// KOVASceneSubsystem.cpp: the scene's singletons and Lua classes, and the release of
// fontconfig's configuration at process end.
#include <scene/KOVASceneSubsystem.h>
#include <core/lua/KOVAPublish.h>
#include <scene/partitions/KOVAPartitionResultMgr.h>
#include <scene/camera/KOVACamera.h>
#include <scene/color/KOVAColor.h>
#include <scene/decks/KOVADeckRemapper.h>
#include <scene/decks/KOVAGfxQuad2D.h>
#include <scene/fonts/KOVABitmapFontReader.h>
#include <scene/fonts/KOVAFont.h>
#include <scene/fonts/KOVAFreeTypeFontReader.h>
#include <scene/fonts/KOVAGlyphCache.h>
#include <scene/fonts/KOVASCFontReader.h>
#include <scene/fonts/KOVAStaticGlyphCache.h>
#include <scene/grids/KOVAGrid.h>
#include <scene/grids/KOVAGridSpace.h>
#include <scene/layers/KOVALayer.h>
#include <scene/partitions/KOVAPartition.h>
#include <scene/props/KOVAProp.h>
#include <scene/text/KOVAFontTextDrawer.h>
#include <scene/text/KOVATextBox.h>
#include <scene/text/KOVATextStyle.h>
#include <gfx/draw/KOVADraw.h>

namespace {

void InitSceneContext() {
	// The drawing functions reach fonts through the scene's drawer.
	KOVADraw::SetTextDrawer(&KOVAFontTextDrawer::Get());
}

void FinalizeSceneContext() {
	// The shared default styles are Lua objects of this context.
	KOVATextBox::ClearDefaultStyleSet();
	KOVADraw::SetTextDrawer(nullptr);
}

} // namespace

namespace {

void StopLibraries() {
	KOVASCFontReader::ShutdownFontLookup();
}

} // namespace

const KOVASubsystem& KOVASceneSubsystem() {
	static const KOVASubsystem scene = [] {
		KOVASubsystem sub;
		sub.mName = "scene";
		sub.mStopLibraries = StopLibraries;
		sub.mSingletons = {
			{15, "KOVAPartitionResultMgr", KOVAAffirmSingleton<KOVAPartitionResultMgr>},
		};
		sub.mClasses = {
			{2, "KOVASCFontReader", KOVAPublishFactory<KOVASCFontReader>},
			{9, "KOVABitmapFontReader", KOVAPublishFactory<KOVABitmapFontReader>},
			{12, "KOVACamera", KOVAPublishFactory<KOVACamera>},
			{15, "KOVAColor", KOVAPublishFactory<KOVAColor>},
			{22, "KOVADeckRemapper", KOVAPublishFactory<KOVADeckRemapper>},
			{25, "KOVAGlyphCache", KOVAPublishFactory<KOVAGlyphCache>},
			{33, "KOVAFont", KOVAPublishFactory<KOVAFont>},
			{37, "KOVAGfxQuad2D", KOVAPublishFactory<KOVAGfxQuad2D>},
			{41, "KOVAGrid", KOVAPublishFactory<KOVAGrid>},
			{43, "KOVAGridSpace", KOVAPublishFactory<KOVAGridSpace>},
			{54, "KOVALayer", KOVAPublishFactory<KOVALayer>},
			{74, "KOVAPartition", KOVAPublishFactory<KOVAPartition>},
			{79, "KOVAProp", KOVAPublishFactory<KOVAProp>},
			{88, "KOVAStaticGlyphCache", KOVAPublishFactory<KOVAStaticGlyphCache>},
			{97, "KOVATextBox", KOVAPublishFactory<KOVATextBox>},
			{98, "KOVATextStyle", KOVAPublishFactory<KOVATextStyle>},
			{129, "KOVAFreeTypeFontReader", KOVAPublishFactory<KOVAFreeTypeFontReader>},
		};
		sub.mInitContext = InitSceneContext;
		sub.mFinalizeContext = FinalizeSceneContext;
		return sub;
	}();
	return scene;
}
