// KOVATextDrawRecord.h: what a text box drew last, and everything that drawing was made
// from, so that a box whose layout, colours, place and glyph pages are unchanged since hands
// the batch the quads it kept instead of emitting its glyphs again (a short cut: with the
// switch off a box always draws through its general path). Owned by its text box. A kept draw
// references every style, font and page texture it points at (a glyph lives as long as its
// font): whatever frees them elsewhere, its pointers stay good until it records again or ends.
#pragma once
#include <gfx/device/KOVAGfxDevice.h>
#include <gfx/device/KOVAQuadRecord.h>
#include <core/math/USColorVec.h>
#include <cstdint>
#include <vector>

class KOVAGlyph;
class KOVAObjectBase;
class KOVATextStyle;
class KOVATextureBase;
struct KOVATextSprite;

class KOVATextDrawRecord {
public:
	/// The draw's inputs beside the styles' colours and the glyph pages: the box's layout
	/// (its serial: every new layout or highlight changes it), the sprites drawn, the pen and
	/// ambient colours the box drew under, what the device does to a quad's corners, and whether
	/// the quads were cut to the glyphs' ink.
	struct Inputs {
		uint64_t mLayout = 0;
		uint32_t mCount = 0;
		USColorVec mBase;
		USColorVec mAmbient;
		KOVAGfxDevice::QuadState mQuadState;
		bool mInkOnly = false;  ///< glyph quads cut to their ink rows (KOVAGlyph::RenderAt)
		bool operator==(const Inputs& other) const;
	};

private:
	KOVAQuadRecord mQuads;
	Inputs mInputs;
	/// The colours of every style a drawn sprite has (each style in mHeld).
	struct StyleColors {
		const KOVATextStyle* mStyle;
		uint32_t mColor;
		uint32_t mOutline;
	};
	std::vector<StyleColors> mStyles;
	/// The size of every glyph page drawn from (each ready when recorded; each in mHeld).
	struct PageSize {
		KOVATextureBase* mTexture;
		uint32_t mWidth;
		uint32_t mHeight;
	};
	std::vector<PageSize> mPages;
	/// The outline colour the draw left in each glyph (glyphs are shared by every box of
	/// their font, and the drawing helpers read what a box left), in the order set.
	struct Outline {
		KOVAGlyph* mGlyph;  ///< its font's (the font in mHeld): lives while the font does
		uint32_t mColor;
	};
	std::vector<Outline> mOutlines;
	/// A strong reference (AddRef) on every object a valid record points at, each once: the
	/// drawn sprites' styles and their fonts, the pages, the quad runs' textures. Taken when a
	/// recording ends valid; dropped when the next recording ends (the box's sprites may point
	/// at them until its draw is over), when the record is dropped or destroyed.
	std::vector<KOVAObjectBase*> mHeld;
	std::vector<KOVAObjectBase*> mPrevious;  ///< mHeld of the recording before, while recording
	void Hold(KOVAObjectBase* object);
	/// Drops the references of the list (emptied; its storage kept).
	static void DropAll(std::vector<KOVAObjectBase*>& list);
	bool mPenSet = false;  ///< the draw set the pen colour last to mPen (packed)
	uint32_t mPen = 0;
	bool mValid = false;

public:
	KOVATextDrawRecord() = default;
	KOVATextDrawRecord(const KOVATextDrawRecord&) = delete;
	KOVATextDrawRecord& operator=(const KOVATextDrawRecord&) = delete;
	/// Drops the references.
	~KOVATextDrawRecord();

	/// Whether the device's bound shader lets a draw be kept: one that takes the pen colour
	/// as a uniform draws the batch at every colour change of a box, which no kept quads say.
	static bool CanRecord(const KOVAGfxDevice& device);

	/// Starts recording the box's draw with its inputs: the device keeps its quads here.
	void Begin(KOVAGfxDevice& device, const Inputs& inputs);
	/// The box's draw set the pen colour (packed).
	void NotePen(uint32_t rgba) {
		mPenSet = true;
		mPen = rgba;
	}
	/// The box's draw set a glyph's outline colour.
	void NoteOutline(KOVAGlyph* glyph, uint32_t color) { mOutlines.push_back({glyph, color}); }
	/// Ends the recording: notes the drawn sprites' styles and pages; the record is kept
	/// (valid) when every quad was kept and every page was ready.
	void End(KOVAGfxDevice& device, const KOVATextSprite* sprites, uint32_t count);
	/// When the record is valid and a draw with these inputs would write what it kept (the
	/// styles' colours and the pages' sizes unchanged, every page ready, the device taking
	/// quads and no shader taking the pen colour), draws it as that draw would: the kept
	/// quads, the glyphs' outline colours and the pen colour left. False, and nothing drawn,
	/// otherwise.
	bool Replay(KOVAGfxDevice& device, const Inputs& inputs);
	/// Invalid, and every reference dropped (objects the kept draw alone kept may go): after
	/// the box's draw, which may read them.
	void Drop();
	bool IsValid() const { return mValid; }
	/// Objects referenced (tests).
	size_t GetHeldCount() const { return mHeld.size(); }
	uint32_t GetQuadCount() const { return mQuads.GetQuadCount(); }
};
