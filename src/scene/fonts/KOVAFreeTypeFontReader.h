// KOVAFreeTypeFontReader.h: the font reader for outline fonts (TrueType, OpenType...)
// through FreeType, from the font's data buffer or its file (read through the file layer).
#pragma once
#include <scene/fonts/KOVAFontReader.h>
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/strings/STLString.h>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

/// The FreeType library and face are opened by the first LoadFace and kept for the reader's
/// life: a font file is read and parsed once, not on every rendering pass (a 20 MB font cost
/// hundreds of milliseconds a pass). A face of another file, or of a data buffer whose bytes
/// changed, replaces it. The face reads from the reader's own copy of the font bytes, which
/// lives exactly as long as the face, so a script that changes or frees the data buffer
/// cannot pull the bytes from under FreeType.
class KOVAFreeTypeFontReader : public KOVAFontReader {
	FT_LibraryRec_* mLibrary = nullptr;
	FT_FaceRec_* mFace = nullptr;
	float mLineHeight = 0.0f;            ///< face bounding-box height at the selected size
	bool mSizeSelected = false;          ///< the last SelectFaceSize took effect
	std::vector<uint8_t> mFaceBytes;     ///< what the open face reads
	bool mFaceFromBuffer = false;        ///< the open face came from a data buffer (else from mFacePath)
	STLString mFacePath;                 ///< the file the open face came from

	/// Opens a memory face on mFaceBytes; on failure everything is released and cleared.
	bool OpenMemoryFace();
	/// Done-face, then done-library; both handles and the bytes cleared. Safe to repeat.
	void CloseFace();

public:
	KOVA_DECL_LUA_FACTORY(KOVAFreeTypeFontReader)

	KOVAFreeTypeFontReader();
	~KOVAFreeTypeFontReader() override;

	bool HasFace() const { return mFace != nullptr; }
	float GetLineHeight() const { return mLineHeight; }

	/// Ends a pass: the face stays open for the next one (the destructor closes it).
	void ReleaseFace() override;
	/// Ascent and line height from the size metrics (26.6, shifted down).
	void ReadFaceMetrics(KOVAGlyphSet& glyphSet) override;
	/// FreeType kerning (default mode) between the glyph indices of the two codes.
	bool ReadKerning(const KOVAGlyph& glyph, const KOVAGlyph& following, KOVAKernVec& kern) override;
	/// The open face's kerning flag.
	bool SupportsKerning() override;
	/// Opens the face from the font's data buffer, else from its file, unless the open face
	/// already has that source; failures are written to the standard error stream and leave
	/// no face open.
	void LoadFace(KOVAFont& font) override;
	/// Metrics from the outline; pixels rendered with anti-aliasing into the glyph's place
	/// when the font's cache grows on demand.
	void RasterizeGlyph(KOVAFont& font, KOVAGlyph& glyph) override;
	/// Character size at 72 dpi; the line height follows the face's bounding box. Sizes
	/// that are not positive (or absurdly large) select nothing.
	void SelectFaceSize(float size) override;
	/// The pairs the face's kern table names among the codes; false when the face has no
	/// table of the usual form (every pair is then asked).
	bool ListKernedPairs(const std::vector<uint32_t>& codes,
	                     std::vector<std::pair<uint32_t, uint32_t>>& pairs) override;

	void FillMethodTable(KOVALuaState& state) override;
};
