// KOVAGlyph.h: one glyph of a font at one size: its box metrics, its place on a glyph-cache
// page, its kerning against following characters, and drawing it as one textured quad.
#pragma once
#include <core/containers/USLeanArray.h>
#include <core/math/USMetaRect.h>
#include <cstdint>

class KOVAGfxDevice;
template <typename TYPE>
class USMetaVec2D;
class KOVATextureBase;

/// Kerning of the pair (owning glyph, mName): the pen moves by (mX, mY) between them.
struct KOVAKernVec {
	float mX = 0.0f;
	float mY = 0.0f;
	uint32_t mName = 0;  ///< code of the following character
};

/// Plain value kept in a glyph set's map (so its address is stable while the set lives).
/// Layout space has y growing downward; the pen sits on the baseline.
class KOVAGlyph {
public:
	static constexpr uint32_t NO_CODE = 0xFFFFFFFF;
	static constexpr uint32_t NO_PAGE = 0xFFFFFFFF;  ///< page id of a glyph on no page
	static constexpr int32_t NO_INK = INT32_MIN;      ///< ink rows not known

private:
	friend class KOVAGlyphSet;

	uint32_t mCode = NO_CODE;     ///< Unicode code point
	uint32_t mPageID = NO_PAGE;   ///< index of the cache page holding the pixels
	float mWidth = 0.0f;          ///< pixel box width
	float mHeight = 0.0f;         ///< pixel box height
	float mAdvanceX = 0.0f;       ///< pen advance after the glyph
	float mBearingX = 0.0f;       ///< box left edge relative to the pen
	float mBearingY = 0.0f;       ///< box top edge above the baseline
	uint32_t mSrcX = 0;           ///< texel column of the box's left edge in its page
	uint32_t mSrcY = 0;           ///< texel row of the box's top edge in its page
	uint32_t mOutlineColor = 0;   ///< packed RGBA8 (red low); 0 = no outline; not saved
	/// The rows of the box its reader drew coverage into, from its top: [mInkTop, mInkEnd);
	/// mInkEnd NO_INK when unknown (every row may hold some). Not saved: new metrics or a
	/// new place forget it.
	int32_t mInkTop = 0;
	int32_t mInkEnd = NO_INK;
	USLeanArray<KOVAKernVec> mKernTable;
	KOVAGlyph* mNext = nullptr;   ///< next glyph in its set's pending or rendered list

	/// The one-unit outline: the quad (corners and UVs) four times at offsets (1,0), (0,1),
	/// (-1,0), (0,-1) in the outline colour; the pen colour is restored afterwards.
	void RenderOutline(KOVAGfxDevice& device, const USMetaVec2D<float>* corners, const USMetaVec2D<float>* uvs) const;

public:
	KOVAGlyph() = default;

	uint32_t GetCode() const { return mCode; }
	uint32_t GetPageID() const { return mPageID; }
	bool IsPlaced() const { return mPageID != NO_PAGE; }
	float GetWidth() const { return mWidth; }
	float GetHeight() const { return mHeight; }
	float GetAdvanceX() const { return mAdvanceX; }
	float GetBearingX() const { return mBearingX; }
	float GetBearingY() const { return mBearingY; }
	uint32_t GetSrcX() const { return mSrcX; }
	uint32_t GetSrcY() const { return mSrcY; }
	uint32_t GetOutlineColor() const { return mOutlineColor; }
	KOVAGlyph* GetNext() const { return mNext; }

	void SetCode(uint32_t code) { mCode = code; }
	void SetPageID(uint32_t pageID) { mPageID = pageID; }
	void SetWidth(float width) { mWidth = width; }
	void SetHeight(float height) { mHeight = height; }
	void SetAdvanceX(float advanceX) { mAdvanceX = advanceX; }
	void SetBearingX(float bearingX) { mBearingX = bearingX; }
	void SetBearingY(float bearingY) { mBearingY = bearingY; }
	/// Width, height, advance and bearings at once (what a reader's rasterising sets).
	void SetMetrics(float width, float height, float advanceX, float bearingX, float bearingY);
	void SetSourcePosition(uint32_t x, uint32_t y) {
		mSrcX = x;
		mSrcY = y;
		mInkEnd = NO_INK;
	}
	/// The rows [top, end) from the box's top that hold all the coverage the reader drew
	/// (top == end: none); set after the glyph is drawn into its place.
	void SetInkRows(int32_t top, int32_t end) {
		mInkTop = top;
		mInkEnd = end;
	}
	void SetOutlineColor(uint32_t color) { mOutlineColor = color; }

	//----------------------------------------------------------------//
	// Kerning
	const USLeanArray<KOVAKernVec>& GetKernTable() const { return mKernTable; }
	USLeanArray<KOVAKernVec>& GetKernTable() { return mKernTable; }
	/// The first entry for the following code (linear search); (0, 0) with code NO_CODE
	/// when the pair has none.
	KOVAKernVec KerningWith(uint32_t following) const;
	/// True when the table holds an entry for the following code.
	bool HasKerningWith(uint32_t following) const;
	/// Appends count entries at the end of the table.
	void AppendKerning(const KOVAKernVec* entries, uint32_t count);
	/// The table becomes exactly these count entries (0 empties it).
	void ReplaceKerning(const KOVAKernVec* entries, uint32_t count);

	//----------------------------------------------------------------//
	// Drawing
	/// The box at scale 1 for a pen at (x, y): x from x + bearing x over the width, y from
	/// y - bearing y over the height (y down).
	USMetaRect<float> GetRect(float x, float y) const;
	/// Binds the page texture and writes the glyph's quad (its outline first, when the
	/// outline colour is set) into the device's batch in the pen colour, for a pen at
	/// (x, y) and a scale. A null texture, one of size 0, or a glyph on no page draws
	/// nothing. The caller sets the vertex format (KOVAQuadBrush::BindVertexFormat).
	void RenderAt(KOVATextureBase* texture, float x, float y, float scale) const;
	/// The same on the device the caller draws with. With inkOnly the quad (and the outline's)
	/// covers only the rows that hold ink, and one transparent row above and below them
	/// (all a linear filter reaches from outside), where the ink rows are known: for a
	/// caller whose blending leaves the target as it was wherever the texels are
	/// transparent, the same pixels at less cost.
	void RenderAt(KOVAGfxDevice& device, KOVATextureBase* texture, float x, float y, float scale,
	              bool inkOnly = false) const;
};
