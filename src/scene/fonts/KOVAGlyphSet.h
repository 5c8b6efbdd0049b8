// KOVAGlyphSet.h: the glyphs of one font at one size: line metrics, the glyph map, and the
// pending and rendered lists through which glyphs are requested and rasterised lazily.
#pragma once
#include <scene/fonts/KOVAGlyph.h>
#include <map>

/// Kept by value in its font's map (so glyph addresses stay put); not copyable, since the
/// lists link glyphs of this set's own map. A glyph made by a request or a BMFont line is on
/// exactly one list; one made by FetchGlyph is on none.
class KOVAGlyphSet {
	friend class KOVAFont;

	float mSize = 0.0f;    ///< point size (points x dpi / 72)
	float mHeight = 0.0f;  ///< distance between lines
	float mAscent = 0.0f;  ///< top of a line to its baseline
	std::map<uint32_t, KOVAGlyph> mGlyphMap;
	KOVAGlyph* mPending = nullptr;   ///< requested, not yet rendered; newest first
	KOVAGlyph* mRendered = nullptr;  ///< have metrics (and pixels on growing caches); newest first
	/// The glyphs of the codes below LATIN as they were first found or made (the map's own:
	/// no glyph is ever removed, so the addresses stay put); null for one not asked for yet.
	static constexpr uint32_t LATIN = 128;
	KOVAGlyph* mLatin[LATIN] = {};

	/// The glyph of the code, made (code set, on no list) when new; made reports which.
	KOVAGlyph& AffirmGlyph(uint32_t code, bool* made);

public:
	KOVAGlyphSet() = default;
	KOVAGlyphSet(const KOVAGlyphSet&) = delete;
	KOVAGlyphSet& operator=(const KOVAGlyphSet&) = delete;

	float GetSize() const { return mSize; }
	float GetHeight() const { return mHeight; }
	float GetAscent() const { return mAscent; }
	void SetSize(float size) { mSize = size; }
	void SetHeight(float height) { mHeight = height; }
	void SetAscent(float ascent) { mAscent = ascent; }
	const std::map<uint32_t, KOVAGlyph>& GetGlyphMap() const { return mGlyphMap; }
	KOVAGlyph* GetPendingGlyphs() const { return mPending; }
	KOVAGlyph* GetRenderedGlyphs() const { return mRendered; }

	/// The glyph of the code; a new one is queued at the front of the pending list. An
	/// existing glyph is returned as it is (never queued twice).
	KOVAGlyph& RequestGlyph(uint32_t code);
	/// As RequestGlyph, but a new glyph goes on the front of the rendered list.
	KOVAGlyph& AddReadyGlyph(uint32_t code);
	/// The glyph of the code, made empty (on no page, on no list) when new. Never null.
	KOVAGlyph& FetchGlyph(uint32_t code);
	/// The glyph of the code when the set has it, else null (nothing is made).
	const KOVAGlyph* FindGlyph(uint32_t code) const;
	KOVAGlyph* FindGlyph(uint32_t code);

	/// Detaches the pending list and returns its front (the list becomes empty).
	KOVAGlyph* DetachPending();
	/// Puts one glyph of this set on the front of the rendered list.
	void PushRendered(KOVAGlyph& glyph);
	/// Rebuilds both lists from the whole map in ascending code order: each glyph goes on
	/// the front of the pending list when it is on no page, else of the rendered list.
	void RebuildLists();
};
