// KOVASceneSubsystem.cpp: the scene's singletons and Lua classes, and the release of
// fontconfig's configuration at process end.
#include <scene/KOVASceneSubsystem.h>
#include <core/lua/KOVAPublish.h>
#include <scene/partitions/KOVAPartitionResultMgr.h>
#include <scene/bundles/KOVATextBundle.h>
#include <scene/camera/KOVACamera.h>
#include <scene/camera/KOVACameraAnchor2D.h>
#include <scene/camera/KOVACameraFitter2D.h>
#include <scene/color/KOVAColor.h>
#include <scene/decks/KOVABoundsDeck.h>
#include <scene/decks/KOVADeckRemapper.h>
#include <scene/decks/KOVAGfxQuad2D.h>
#include <scene/fonts/KOVABitmapFontReader.h>
#include <scene/fonts/KOVAFont.h>
#include <scene/fonts/KOVAFreeTypeFontReader.h>
#include <scene/fonts/KOVAGlyphCache.h>
#include <scene/fonts/KOVASCFontReader.h>
#include <scene/fonts/KOVAStaticGlyphCache.h>
#include <scene/decks/KOVAGfxQuadDeck2D.h>
#include <scene/decks/KOVAGfxQuadListDeck2D.h>
#include <scene/decks/KOVAGfxQuadListExDeck2D.h>
#include <scene/decks/KOVAGridDeck2D.h>
#include <scene/decks/KOVAMesh.h>
#include <scene/decks/KOVAScriptDeck.h>
#include <scene/decks/KOVAStretchPatch2D.h>
#include <scene/decks/KOVASurfaceDeck2D.h>
#include <scene/decks/KOVATileDeck2D.h>
#include <scene/grids/KOVAGrid.h>
#include <scene/grids/KOVAGridSpace.h>
#include <scene/layers/KOVALayer.h>
#include <scene/layers/KOVALayerBridge.h>
#include <scene/partitions/KOVAPartition.h>
#include <scene/profiler/KOVAProfilerReportBox.h>
#include <scene/props/KOVAProp.h>
#include <scene/systemtext/KOVASCTextTexture.h>
#include <scene/text/KOVAFontTextDrawer.h>
#include <scene/text/KOVATextBox.h>
#include <scene/text/KOVATextStyle.h>
#include <gfx/draw/KOVADraw.h>

namespace {

// Describes the scene as one KOVASubsystem record holding its singleton, its Lua classes and three
// hooks. KOVASceneSubsystem builds the record on its first call and only stores functions in it,
// so building it runs none of the hooks. InitSceneContext and FinalizeSceneContext are a pair
// around a context: the first hands the shared text drawer to KOVADraw, the second clears the
// default text styles and takes the drawer away again. StopLibraries stands apart from them and
// shuts down font lookup.
void InitSceneContext() {
	// The drawing functions reach fonts through the scene's drawer.
	KOVADraw::SetTextDrawer(&KOVAFontTextDrawer::Get());
}

// Has to run while the context still exists, because the style set is shared: left filled, it
// would carry Lua objects of an ended context into the next one.
void FinalizeSceneContext() {
	// The shared default styles are Lua objects of this context.
	KOVATextBox::ClearDefaultStyleSet();
	// From here KOVADraw has no text drawer until InitSceneContext sets it for another context.
	KOVADraw::SetTextDrawer(nullptr);
}

} // namespace

namespace {

// Font lookup lasts for the process and not for one context, so its shutdown has a hook of its own
// and is not part of FinalizeSceneContext.
void StopLibraries() {
	KOVASCFontReader::ShutdownFontLookup();
}

} // namespace

// The lambda runs once, on the first call, and C++ makes other threads wait until it is done.
// Later calls return the same record, which callers must not free.
const KOVASubsystem& KOVASceneSubsystem() {
	static const KOVASubsystem scene = [] {
		KOVASubsystem sub;
		sub.mName = "scene";
		sub.mStopLibraries = StopLibraries;
		// Numbers in this list and in the class list are separate: 15 stands here and again at
		// KOVAColor.
		sub.mSingletons = {
			{15, "KOVAPartitionResultMgr", KOVAAffirmSingleton<KOVAPartitionResultMgr>},
		};
		// Each row ties a number and a name to the publishing function made for that class, so the
		// name and the template argument must change together. The numbers are unique within the
		// list but have gaps and are not in order: 129 comes before 82.
		sub.mClasses = {
			{1, "KOVASCTextTexture", KOVAPublishFactory<KOVASCTextTexture>},
			{2, "KOVASCFontReader", KOVAPublishFactory<KOVASCFontReader>},
			{9, "KOVABitmapFontReader", KOVAPublishFactory<KOVABitmapFontReader>},
			{10, "KOVABoundsDeck", KOVAPublishFactory<KOVABoundsDeck>},
			{12, "KOVACamera", KOVAPublishFactory<KOVACamera>},
			{13, "KOVACameraAnchor2D", KOVAPublishFactory<KOVACameraAnchor2D>},
			{14, "KOVACameraFitter2D", KOVAPublishFactory<KOVACameraFitter2D>},
			{15, "KOVAColor", KOVAPublishFactory<KOVAColor>},
			{22, "KOVADeckRemapper", KOVAPublishFactory<KOVADeckRemapper>},
			{25, "KOVAGlyphCache", KOVAPublishFactory<KOVAGlyphCache>},
			{33, "KOVAFont", KOVAPublishFactory<KOVAFont>},
			{37, "KOVAGfxQuad2D", KOVAPublishFactory<KOVAGfxQuad2D>},
			{38, "KOVAGfxQuadDeck2D", KOVAPublishFactory<KOVAGfxQuadDeck2D>},
			{39, "KOVAGfxQuadListDeck2D", KOVAPublishFactory<KOVAGfxQuadListDeck2D>},
			{40, "KOVAGfxQuadListExDeck2D", KOVAPublishFactory<KOVAGfxQuadListExDeck2D>},
			{41, "KOVAGrid", KOVAPublishFactory<KOVAGrid>},
			{42, "KOVAGridDeck2D", KOVAPublishFactory<KOVAGridDeck2D>},
			{43, "KOVAGridSpace", KOVAPublishFactory<KOVAGridSpace>},
			{54, "KOVALayer", KOVAPublishFactory<KOVALayer>},
			{55, "KOVALayerBridge", KOVAPublishFactory<KOVALayerBridge>},
			{60, "KOVAMesh", KOVAPublishFactory<KOVAMesh>},
			{74, "KOVAPartition", KOVAPublishFactory<KOVAPartition>},
			{78, "KOVAProfilerReportBox", KOVAPublishFactory<KOVAProfilerReportBox>},
			{79, "KOVAProp", KOVAPublishFactory<KOVAProp>},
			{88, "KOVAStaticGlyphCache", KOVAPublishFactory<KOVAStaticGlyphCache>},
			{96, "KOVATextBundle", KOVAPublishFactory<KOVATextBundle>},
			{97, "KOVATextBox", KOVAPublishFactory<KOVATextBox>},
			{98, "KOVATextStyle", KOVAPublishFactory<KOVATextStyle>},
			{129, "KOVAFreeTypeFontReader", KOVAPublishFactory<KOVAFreeTypeFontReader>},
			{82, "KOVAScriptDeck", KOVAPublishFactory<KOVAScriptDeck>},
			{91, "KOVAStretchPatch2D", KOVAPublishFactory<KOVAStretchPatch2D>},
			{92, "KOVASurfaceDeck2D", KOVAPublishFactory<KOVASurfaceDeck2D>},
			{100, "KOVATileDeck2D", KOVAPublishFactory<KOVATileDeck2D>},
		};
		sub.mInitContext = InitSceneContext;
		sub.mFinalizeContext = FinalizeSceneContext;
		return sub;
	}();
	return scene;
}
