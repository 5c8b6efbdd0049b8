// KOVASCFontReader.h: the system-font reader: each glyph is drawn on its own at the selected
// size, with an installed face found by name (fontconfig) and drawn through FreeType; DejaVu
// Sans stands in for the system font when no face has the name.
#pragma once
#include <scene/fonts/KOVAFontReader.h>
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/strings/STLString.h>
#include <string>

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

	/// The open FreeType face for a face name (resolved and opened when the name changes);
	/// null when neither the named face nor the system font can be opened. A name that no
	/// installed face has is logged with the font drawn instead, a file that fails to open
	/// with its path.
	FT_FaceRec_* AffirmFace(const char* faceName);
	void CloseFace();

	struct DrawnText;
	/// Draws the UTF-8 text in white with the face at the selected size (lines split at "\n",
	/// each centred, one face's line apart), as FreeType draws that face: the advance is the
	/// widest line's, the box spans the advance by the face's lines (ascender to descender)
	/// and grows wherever ink reaches beyond them, so nothing drawn is cut. False, with
	/// nothing drawn, when no face opens at that size or the text has neither ink nor advance.
	bool DrawSystemText(const char* text, const char* faceName, DrawnText& drawn);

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
	/// The character drawn by DrawSystemText: the glyph's box is the drawing's, its bearing y
	/// the face's ascender (or the height of ink above it), so every character of a size sits
	/// on the pen's baseline; its advance is the face's. The drawing goes into the glyph's
	/// place when the cache grows. Without a face the glyph is a square of the size with no
	/// advance.
	void RasterizeGlyph(KOVAFont& font, KOVAGlyph& glyph) override;
	void SelectFaceSize(float size) override { mSize = size; }

	void FillMethodTable(KOVALuaState& state) override;
};
