// KOVASCFontReader.h: the system-font reader: each glyph is drawn on its own as a square
// cell of the selected size, with an installed face found by name (fontconfig) and drawn
// through FreeType; DejaVu Sans stands in for the system font when no face has the name.
#pragma once
#include <scene/fonts/KOVAFontReader.h>
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/strings/STLString.h>
#include <map>
#include <string>
#include <utility>

struct FT_LibraryRec_;
struct FT_FaceRec_;

class KOVASCFontReader : public KOVAFontReader {
	float mSize = 0.0f;       ///< the selected size
	STLString mFaceName;      ///< the font's file name text, taken by LoadFace

	// The face opened for the last face name, kept across passes (closed by the destructor,
	// or when another name is drawn).
	FT_LibraryRec_* mLibrary = nullptr;
	FT_FaceRec_* mFace = nullptr;
	std::string mFaceKey;     ///< face name the open face was resolved from
	/// Per cell size of the open face: the drawing size (26.6 pixels) and baseline row at
	/// which its common characters fit the cell.
	std::map<int32_t, std::pair<long, int32_t>> mLineFits;

	/// The open FreeType face for a face name (resolved and opened when the name changes);
	/// null when neither the named face nor the system font can be opened. A name that no
	/// installed face has is logged with the font drawn instead, a file that fails to open
	/// with its path.
	FT_FaceRec_* AffirmFace(const char* faceName);
	void CloseFace();

public:
	KOVA_DECL_LUA_FACTORY(KOVASCFontReader)

	/// The installed file of a face name (its last path component without extension, e.g.
	/// "DejaVuSansMono" or "/fonts/DejaVu Serif.ttf"), matched through fontconfig by family
	/// (its regular face), then PostScript name, then full name, ignoring case, spaces,
	/// hyphens and underscores; empty when no installed face has it.
	static std::string ResolveFaceFile(const char* faceName);
	/// The installed file of the system font (DejaVu Sans); empty when it is missing.
	static std::string SystemFontFile();
	/// Process end (the scene's library shutdown): frees fontconfig's configuration, which
	/// the first face lookup loaded. Lookups after it load it again.
	static void ShutdownFontLookup();

	KOVASCFontReader();
	~KOVASCFontReader() override;

	float GetSelectedSize() const { return mSize; }
	const STLString& GetFaceName() const { return mFaceName; }

	void ReleaseFace() override;
	/// Line height = ascent = size + 1.
	void ReadFaceMetrics(KOVAGlyphSet& glyphSet) override;
	/// Never kerned by the font (SupportsKerning is false): a zero vector with the code.
	bool ReadKerning(const KOVAGlyph& glyph, const KOVAGlyph& following, KOVAKernVec& kern) override;
	bool SupportsKerning() override { return false; }
	/// The face name becomes the font's file name.
	void LoadFace(KOVAFont& font) override;
	/// A square of the selected size; drawn into the glyph's place when the cache grows.
	void RasterizeGlyph(KOVAFont& font, KOVAGlyph& glyph) override;
	void SelectFaceSize(float size) override { mSize = size; }

	/// Draws the UTF-8 text in white into the glyph's cell of the image: s rows (the glyph's
	/// height) by its advance, which becomes min(s, the text's width at size s), as does its
	/// width; its bearing y becomes s. A character is drawn at the size at which the face's
	/// tallest and deepest common characters (accented capitals, descenders) fit the s rows,
	/// so every character of a size has its baseline in the same row; lines of text at the
	/// size whose lines fit, centred. Ink beyond that moves the drawing just enough to stay in
	/// the cell, and ink larger than the cell draws smaller: nothing drawn is cut. Nothing is
	/// drawn when no face opens or nothing would show.
	void DrawSystemText(KOVAImage& image, const char* text, const char* faceName, KOVAGlyph& glyph);

	void FillMethodTable(KOVALuaState& state) override;
};
