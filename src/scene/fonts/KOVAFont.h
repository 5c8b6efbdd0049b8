// KOVAFont.h: the Lua-visible font: one source of glyph shapes (font file, font bytes,
// bitmap font images or a BMFont description), one reader, one glyph cache and one glyph
// set per size, with lazy glyph requests, the rendering pass and kerning.
#pragma once
#include <scene/fonts/KOVAGlyphSet.h>
#include <core/lua/KOVALuaFactoryClass.h>
#include <core/registry/KOVAChangeStamp.h>
#include <core/strings/STLString.h>
#include <cmath>
#include <map>
#include <vector>

class KOVADataBuffer;
class KOVAFontReader;
class KOVAGlyphCacheBase;
class KOVAImage;
class KOVATextureBase;

class KOVAFont : public virtual KOVALuaObject {
public:
	static constexpr uint32_t FONT_AUTOLOAD_KERNING = 1;
	static constexpr uint32_t DEFAULT_FLAGS = FONT_AUTOLOAD_KERNING;
	using GlyphSetMap = std::map<float, KOVAGlyphSet>;

private:
	STLString mFilename;                      ///< absolute font path, or a system face name
	KOVADataBuffer* mData = nullptr;          ///< held: font bytes for memory faces
	uint32_t mFlags = DEFAULT_FLAGS;
	KOVAFontReader* mReader = nullptr;        ///< held
	KOVAGlyphCacheBase* mCache = nullptr;     ///< held
	GlyphSetMap mGlyphSets;                   ///< ascending size
	float mDefaultSize = 0.0f;                ///< used when a caller asks for size 0
	/// Taken (KOVAChangeStamp) when the font is made and again at every change that frees
	/// glyph pages (another cache, an adopted image): whoever kept a glyph or a page of this
	/// font lays out again when it moved. No other font, not even one made later at this
	/// font's address, ever shows the same stamp.
	uint64_t mPagesStamp = KOVAChangeStamp::Next();
	/// The set the last glyph request went to, and the size asked: a string's characters
	/// mostly go to one set (sets are never removed, so the address stays put).
	KOVAGlyphSet* mRequestSet = nullptr;
	float mRequestSize = 0.0f;

	/// The set of exactly that size, made (size set; the default size taken when none is
	/// positive yet) when new.
	KOVAGlyphSet& AffirmSetAndDefault(float size);
	/// Asks the reader for the pairs (left, each right in order) and returns how many it
	/// kerned into out (cleared first).
	uint32_t GatherKerning(KOVAGlyph& left, const std::vector<KOVAGlyph*>& rights, std::vector<KOVAKernVec>& out);

	//----------------------------------------------------------------//
	static int _getDefaultSize(lua_State* L);
	static int _getFilename(lua_State* L);
	static int _getFlags(lua_State* L);
	static int _getImage(lua_State* L);
	static int _load(lua_State* L);
	static int _loadFromBMFont(lua_State* L);
	static int _loadFromBuffer(lua_State* L);
	static int _preloadGlyphs(lua_State* L);
	static int _rebuildKerningTables(lua_State* L);
	static int _setCache(lua_State* L);
	static int _setDefaultSize(lua_State* L);
	static int _setFlags(lua_State* L);
	static int _setImage(lua_State* L);
	static int _setReader(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAFont)

	/// Sizes given to Lua methods: points at a dpi (72 when absent). A result that is not a
	/// finite number becomes 0 (sizes key ordered maps).
	static float PointsToSize(float points, float dpi) { return CleanSize(points * dpi / 72.0f); }
	/// The size itself, or 0 when it is not finite.
	static float CleanSize(float size) { return std::isfinite(size) ? size : 0.0f; }
	/// 0, 9 (tab), 10 and 13.
	static bool IsControlCode(uint32_t code) { return code == 0 || code == 9 || code == 10 || code == 13; }
	/// 32.
	static bool IsSpace(uint32_t code) { return code == 32; }

	KOVAFont();
	/// Releases the reader, the cache and the data buffer.
	~KOVAFont() override;

	//----------------------------------------------------------------//
	// Source, reader and cache
	const STLString& GetFilename() const { return mFilename; }
	/// The name a reader opens as it is (no file check): a system face name, or a path.
	void SetFilename(const char* filename) { mFilename = filename ? filename : ""; }
	/// The file name becomes the path's absolute path when the file exists; otherwise nothing
	/// changes and message 1 ("File not found") names the absolute path, reported on L (null
	/// outside a Lua call). No face is opened. True when the file exists.
	bool Load(const char* path, lua_State* L = nullptr);
	KOVADataBuffer* GetDataBuffer() const { return mData; }
	/// Held; null drops it.
	void SetDataBuffer(KOVADataBuffer* data);
	uint32_t GetFlags() const { return mFlags; }
	void SetFlags(uint32_t flags) { mFlags = flags; }
	KOVAFontReader* GetReader() const { return mReader; }
	/// Held; null drops it.
	void SetReader(KOVAFontReader* reader);
	KOVAGlyphCacheBase* GetCache() const { return mCache; }
	/// Held; null drops it.
	void SetCache(KOVAGlyphCacheBase* cache);
	/// True when the font has a cache that grows on demand.
	bool CacheGrowsOnDemand() const;
	uint64_t GetPagesStamp() const { return mPagesStamp; }

	//----------------------------------------------------------------//
	// Glyph sets
	float GetDefaultSize() const { return mDefaultSize; }
	void SetDefaultSize(float size) { mDefaultSize = size; }
	const GlyphSetMap& GetGlyphSets() const { return mGlyphSets; }
	/// The set of exactly that size, or null.
	KOVAGlyphSet* FindGlyphSet(float size);
	/// The set of exactly that size, made when new (the default size becomes this size
	/// when it is not positive yet).
	KOVAGlyphSet& AffirmGlyphSet(float size);
	/// The set to draw a size with: the exact set for a positive size; else, for a
	/// non-zero size, the nearest (ties to the smaller size); for size 0, the default-size
	/// set (made when absent) when the default size is positive; else null.
	KOVAGlyphSet* NearestGlyphSet(float size);
	/// Queues the code at the size; nothing unless the cache grows on demand.
	void RequestGlyph(float size, uint32_t code);
	/// Requests every code point of the UTF-8 text at the size.
	void RequestGlyphs(float size, const char* text);
	/// The rendering pass: every queued glyph of every set gets metrics (and pixels), with
	/// kerning gathered when the flags ask for it; the face is opened once for the pass.
	void RenderPendingGlyphs();
	/// The page texture holding the glyph; null when the font has no cache or the glyph is
	/// on no page.
	KOVATextureBase* GetGlyphTexture(const KOVAGlyph& glyph);

	//----------------------------------------------------------------//
	// Kerning (face opened by the caller for the first two)
	/// Kerning between the set's rendered glyphs and the new ones, both ways.
	void AddKerningForNewGlyphs(KOVAGlyphSet& glyphSet, KOVAGlyph* newGlyphs);
	/// Every rendered glyph's table rebuilt against every rendered glyph of the set.
	void RebuildKerningForSet(KOVAGlyphSet& glyphSet);
	/// Opens the face and rebuilds the set of exactly that size.
	void RebuildKerningForSize(float size);
	/// Opens the face and rebuilds every set.
	void RebuildKerningAll();

	//----------------------------------------------------------------//
	// Images and BMFont descriptions
	/// A new image of every cache page (the caller owns it), or null.
	KOVAImage* ComposeImage();
	/// Gives the font a static cache when it has no cache, then has the cache adopt the image.
	void SetImage(const KOVAImage* image);
	/// Loads a BMFont text description (text, or else the file at path) into a new static
	/// cache; page textures come from pageTextures[page id] when given and non-null, else
	/// from the files the description names, relative to the path's folder. False, with
	/// nothing changed, when the file cannot be read.
	bool LoadFromBMFont(const char* path, const char* text, const std::vector<KOVATextureBase*>* pageTextures);

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
	void LoadSerialized(KOVALuaState& state, KOVADeserializer& deserializer) override;
	void SaveSerialized(KOVALuaState& state, KOVASerializer& serializer) override;
};
