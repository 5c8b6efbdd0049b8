// KOVAFont.cpp: the font's source, reader and cache, glyph requests, the rendering pass,
// kerning, serialisation and its Lua methods (BMFont loading is in KOVAFontBMFont.cpp).
#include <scene/fonts/KOVAFont.h>
#include <core/registry/KOVAShortCuts.h>
#include <scene/fonts/KOVAFontReader.h>
#include <scene/fonts/KOVAGlyphCacheBase.h>
#include <scene/fonts/KOVAStaticGlyphCache.h>
#include <core/data/KOVADataBuffer.h>
#include <core/files/USFileUtil.h>
#include <core/log/KOVAMessageCatalog.h>
#include <core/lua/KOVABinding.h>
#include <core/math/USSaturate.h>
#include <core/strings/utf8.h>
#include <gfx/images/KOVAImage.h>
#include <gfx/textures/KOVATextureBase.h>
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

KOVAFont::KOVAFont() {
	RTTI_BEGIN(KOVAFont)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAFont::~KOVAFont() {
	SetReader(nullptr);
	SetCache(nullptr);
	SetDataBuffer(nullptr);
}

bool KOVAFont::Load(const char* path, lua_State* L) {
	if (!path || !*path) return false;
	STLString absolute = USFileUtil::GetAbsoluteFilePath(path);
	if (!USFileUtil::CheckFileExists(path)) {
		// The font keeps what it had; the log names the file that was asked for.
		LogByMessageID(L, KOVA_FileNotFound_S, absolute.c_str());
		return false;
	}
	mFilename = absolute;
	return true;
}

void KOVAFont::SetDataBuffer(KOVADataBuffer* data) {
	if (data == mData) return;
	RetainHeldObject(data);
	KOVADataBuffer* old = mData;
	mData = data;
	ReleaseHeldObject(old);
}

void KOVAFont::SetReader(KOVAFontReader* reader) {
	if (reader == mReader) return;
	RetainHeldObject(reader);
	KOVAFontReader* old = mReader;
	mReader = reader;
	ReleaseHeldObject(old);
}

void KOVAFont::SetCache(KOVAGlyphCacheBase* cache) {
	if (cache == mCache) return;
	RetainHeldObject(cache);
	KOVAGlyphCacheBase* old = mCache;
	mCache = cache;
	mPagesStamp = KOVAChangeStamp::Next();
	ReleaseHeldObject(old);
	// The glyphs' pages were the old cache's. A cache that grows on demand gets every glyph
	// again: each goes back to its set's pending list and the next layout renders it there.
	if (mReader && CacheGrowsOnDemand()) {
		for (auto& entry : mGlyphSets) {
			KOVAGlyphSet& glyphSet = entry.second;
			for (const auto& glyphEntry : glyphSet.GetGlyphMap()) {
				glyphSet.FetchGlyph(glyphEntry.first).SetPageID(KOVAGlyph::NO_PAGE);
			}
			glyphSet.RebuildLists();
		}
	}
}

bool KOVAFont::CacheGrowsOnDemand() const {
	return mCache && mCache->GrowsOnDemand();
}

//----------------------------------------------------------------//
// Glyph sets

KOVAGlyphSet* KOVAFont::FindGlyphSet(float size) {
	auto found = mGlyphSets.find(size);
	return found == mGlyphSets.end() ? nullptr : &found->second;
}

KOVAGlyphSet& KOVAFont::AffirmSetAndDefault(float size) {
	size = CleanSize(size);
	auto found = mGlyphSets.find(size);
	if (found != mGlyphSets.end()) return found->second;
	KOVAGlyphSet& glyphSet = mGlyphSets[size];
	glyphSet.SetSize(size);
	if (!(mDefaultSize > 0.0f)) mDefaultSize = size;
	return glyphSet;
}

KOVAGlyphSet& KOVAFont::AffirmGlyphSet(float size) {
	return AffirmSetAndDefault(size);
}

KOVAGlyphSet* KOVAFont::NearestGlyphSet(float size) {
	if (size > 0.0f) {
		if (KOVAGlyphSet* exact = FindGlyphSet(size)) return exact;
	}
	if (size != 0.0f) {
		KOVAGlyphSet* best = nullptr;
		float bestDistance = 0.0f;
		for (auto& entry : mGlyphSets) {
			float distance = std::fabs(entry.first - size);
			if (!best || distance < bestDistance) {
				best = &entry.second;
				bestDistance = distance;
			}
		}
		return best;
	}
	if (mDefaultSize > 0.0f) {
		auto found = mGlyphSets.find(mDefaultSize);
		if (found != mGlyphSets.end()) return &found->second;
		KOVAGlyphSet& glyphSet = mGlyphSets[mDefaultSize];
		glyphSet.SetSize(mDefaultSize);
		return &glyphSet;
	}
	return nullptr;
}

void KOVAFont::RequestGlyph(float size, uint32_t code) {
	if (!CacheGrowsOnDemand()) return;
	if (KOVAShortCuts::On() && mRequestSet && size == mRequestSize) {
		mRequestSet->RequestGlyph(code);
		return;
	}
	KOVAGlyphSet& glyphSet = AffirmSetAndDefault(size);
	mRequestSet = &glyphSet;
	mRequestSize = size;
	glyphSet.RequestGlyph(code);
}

void KOVAFont::RequestGlyphs(float size, const char* text) {
	if (!text || !CacheGrowsOnDemand()) return;
	int position = 0;
	for (uint32_t code = utf8_decode_next(text, &position); code; code = utf8_decode_next(text, &position)) {
		RequestGlyph(size, code);
	}
}

void KOVAFont::RenderPendingGlyphs() {
	if (!mReader) return;
	KOVAFontReader* reader = mReader;
	bool faceOpen = false;
	for (auto& entry : mGlyphSets) {
		KOVAGlyphSet& glyphSet = entry.second;
		if (!glyphSet.GetPendingGlyphs()) continue;
		KOVAGlyph* newGlyphs = glyphSet.DetachPending();
		if (!faceOpen) {
			reader->LoadFace(*this);
			faceOpen = true;
		}
		reader->SelectFaceSize(glyphSet.GetSize());
		reader->ReadFaceMetrics(glyphSet);
		if ((mFlags & FONT_AUTOLOAD_KERNING) && reader->SupportsKerning()) {
			AddKerningForNewGlyphs(glyphSet, newGlyphs);
		}
		for (KOVAGlyph* glyph = newGlyphs; glyph;) {
			KOVAGlyph* next = glyph->GetNext();
			glyphSet.PushRendered(*glyph);
			reader->RasterizeGlyph(*this, *glyph);
			glyph = next;
		}
	}
	if (faceOpen) reader->ReleaseFace();
}

KOVATextureBase* KOVAFont::GetGlyphTexture(const KOVAGlyph& glyph) {
	return mCache ? mCache->PageTextureFor(glyph) : nullptr;
}

//----------------------------------------------------------------//
// Kerning
//
// The gather buffer grows as needed (a glyph may kern with any number of others). When the
// reader can list the pairs its face kerns, only those are asked, so the work follows the
// number of kerned pairs rather than the square of the glyph count; otherwise every pair is
// asked once and the "already in the table" test is a hash lookup.

namespace {

using PairList = std::vector<std::pair<uint32_t, uint32_t>>;

/// The candidate right-hand codes per left-hand code, or none (ask everything).
struct KernCandidates {
	bool mKnown = false;
	std::unordered_map<uint32_t, std::unordered_set<uint32_t>> mRights;

	void Load(KOVAFontReader& reader, const std::vector<KOVAGlyph*>& a, const std::vector<KOVAGlyph*>& b) {
		std::vector<uint32_t> codes;
		codes.reserve(a.size() + b.size());
		for (KOVAGlyph* glyph : a) codes.push_back(glyph->GetCode());
		for (KOVAGlyph* glyph : b) codes.push_back(glyph->GetCode());
		PairList pairs;
		mKnown = reader.ListKernedPairs(codes, pairs);
		if (!mKnown) return;
		for (const auto& pair : pairs) mRights[pair.first].insert(pair.second);
	}
	/// The rights worth asking for left, in the order given.
	void Filter(uint32_t left, const std::vector<KOVAGlyph*>& all, std::vector<KOVAGlyph*>& out) const {
		out.clear();
		if (!mKnown) {
			out = all;
			return;
		}
		auto found = mRights.find(left);
		if (found == mRights.end()) return;
		for (KOVAGlyph* glyph : all) {
			if (found->second.count(glyph->GetCode())) out.push_back(glyph);
		}
	}
};

std::vector<KOVAGlyph*> ListGlyphs(KOVAGlyph* front) {
	std::vector<KOVAGlyph*> glyphs;
	for (KOVAGlyph* glyph = front; glyph; glyph = glyph->GetNext()) glyphs.push_back(glyph);
	return glyphs;
}

} // namespace

uint32_t KOVAFont::GatherKerning(KOVAGlyph& left, const std::vector<KOVAGlyph*>& rights,
                                 std::vector<KOVAKernVec>& out) {
	out.clear();
	if (!mReader) return 0;
	for (KOVAGlyph* right : rights) {
		KOVAKernVec kern;
		if (mReader->ReadKerning(left, *right, kern)) out.push_back(kern);
	}
	return (uint32_t)out.size();
}

void KOVAFont::AddKerningForNewGlyphs(KOVAGlyphSet& glyphSet, KOVAGlyph* newGlyphs) {
	(void)glyphSet;
	if (!mReader || !mReader->SupportsKerning()) return;
	std::vector<KOVAGlyph*> rendered = ListGlyphs(glyphSet.GetRenderedGlyphs());
	std::vector<KOVAGlyph*> fresh = ListGlyphs(newGlyphs);
	KernCandidates candidates;
	candidates.Load(*mReader, rendered, fresh);

	std::vector<KOVAGlyph*> rights;
	std::vector<KOVAKernVec> found;
	// Rendered glyphs against the new ones, appended to their tables.
	for (KOVAGlyph* left : rendered) {
		candidates.Filter(left->GetCode(), fresh, rights);
		if (rights.empty()) continue;
		std::unordered_set<uint32_t> known;
		const USLeanArray<KOVAKernVec>& table = left->GetKernTable();
		for (uint32_t i = 0; i < table.Size(); ++i) known.insert(table[i].mName);
		rights.erase(std::remove_if(rights.begin(), rights.end(),
		                            [&](KOVAGlyph* right) { return known.count(right->GetCode()) != 0; }),
		             rights.end());
		if (GatherKerning(*left, rights, found)) left->AppendKerning(found.data(), (uint32_t)found.size());
	}
	// New glyphs against the rendered ones, then against the new ones (themselves included).
	std::vector<KOVAGlyph*> all = rendered;
	all.insert(all.end(), fresh.begin(), fresh.end());
	for (KOVAGlyph* left : fresh) {
		candidates.Filter(left->GetCode(), all, rights);
		if (GatherKerning(*left, rights, found)) left->ReplaceKerning(found.data(), (uint32_t)found.size());
	}
}

void KOVAFont::RebuildKerningForSet(KOVAGlyphSet& glyphSet) {
	if (!mReader) return;
	mReader->SelectFaceSize(glyphSet.GetSize());
	std::vector<KOVAGlyph*> rendered = ListGlyphs(glyphSet.GetRenderedGlyphs());
	KernCandidates candidates;
	candidates.Load(*mReader, rendered, {});
	std::vector<KOVAGlyph*> rights;
	std::vector<KOVAKernVec> found;
	for (KOVAGlyph* left : rendered) {
		candidates.Filter(left->GetCode(), rendered, rights);
		GatherKerning(*left, rights, found);
		left->ReplaceKerning(found.data(), (uint32_t)found.size());
	}
}

void KOVAFont::RebuildKerningForSize(float size) {
	if (!mReader) return;
	KOVAFontReader* reader = mReader;
	reader->LoadFace(*this);
	if (reader->SupportsKerning()) {
		if (KOVAGlyphSet* glyphSet = FindGlyphSet(size)) RebuildKerningForSet(*glyphSet);
	}
	reader->ReleaseFace();
}

void KOVAFont::RebuildKerningAll() {
	if (!mReader || mGlyphSets.empty()) return;
	KOVAFontReader* reader = mReader;
	reader->LoadFace(*this);
	if (reader->SupportsKerning()) {
		for (auto& entry : mGlyphSets) RebuildKerningForSet(entry.second);
	}
	reader->ReleaseFace();
}

//----------------------------------------------------------------//
// Images

KOVAImage* KOVAFont::ComposeImage() {
	return mCache ? mCache->ComposeImage() : nullptr;
}

void KOVAFont::SetImage(const KOVAImage* image) {
	if (!mCache) SetCache(new KOVAStaticGlyphCache());
	if (image && mCache) {
		mCache->AdoptImage(*this, *image);
		mPagesStamp = KOVAChangeStamp::Next();
	}
}

//================================================================//
// Serialisation
//================================================================//

namespace {

float ReadFloatField(lua_State* L, int idx, const char* key, float value) {
	lua_getfield(L, idx, key);
	if (lua_type(L, -1) == LUA_TNUMBER) value = (float)lua_tonumber(L, -1);
	lua_pop(L, 1);
	return value;
}

uint32_t ReadUIntField(lua_State* L, int idx, const char* key, uint32_t value) {
	lua_getfield(L, idx, key);
	if (lua_type(L, -1) == LUA_TNUMBER) value = USSaturate<uint32_t>(lua_tonumber(L, -1), value);
	lua_pop(L, 1);
	return value;
}

void ReadGlyph(lua_State* L, int idx, KOVAGlyph& glyph) {
	glyph.SetCode(ReadUIntField(L, idx, "mCode", glyph.GetCode()));
	glyph.SetPageID(ReadUIntField(L, idx, "mPageID", glyph.GetPageID()));
	glyph.SetMetrics(ReadFloatField(L, idx, "mWidth", glyph.GetWidth()),
	                 ReadFloatField(L, idx, "mHeight", glyph.GetHeight()),
	                 ReadFloatField(L, idx, "mAdvanceX", glyph.GetAdvanceX()),
	                 ReadFloatField(L, idx, "mBearingX", glyph.GetBearingX()),
	                 ReadFloatField(L, idx, "mBearingY", glyph.GetBearingY()));
	glyph.SetSourcePosition(ReadUIntField(L, idx, "mSrcX", glyph.GetSrcX()),
	                        ReadUIntField(L, idx, "mSrcY", glyph.GetSrcY()));
	lua_getfield(L, idx, "mKernTable");
	if (lua_istable(L, -1)) {
		int table = lua_gettop(L);
		uint32_t count = (uint32_t)lua_objlen(L, table);
		std::vector<KOVAKernVec> kerns(count);
		for (uint32_t i = 0; i < count; ++i) {
			lua_rawgeti(L, table, (int)i + 1);
			// An entry that is not a table stays a zero entry at its position.
			if (lua_istable(L, -1)) {
				int entry = lua_gettop(L);
				kerns[i].mName = ReadUIntField(L, entry, "mName", 0);
				kerns[i].mX = ReadFloatField(L, entry, "mX", 0.0f);
				kerns[i].mY = ReadFloatField(L, entry, "mY", 0.0f);
			}
			lua_pop(L, 1);
		}
		glyph.ReplaceKerning(kerns.data(), count);
	}
	lua_pop(L, 1);
}

} // namespace

void KOVAFont::LoadSerialized(KOVALuaState& state, KOVADeserializer& deserializer) {
	lua_State* L = state;
	int top = lua_gettop(L);
	int idx = top;
	mFilename = state.GetStringFieldOr(idx, "mFilename", mFilename);
	mFlags = ReadUIntField(L, idx, "mFlags", mFlags);
	mDefaultSize = ReadFloatField(L, idx, "mDefaultSize", mDefaultSize);
	lua_getfield(L, idx, "mGlyphSets");
	if (lua_istable(L, -1)) {
		int sets = lua_gettop(L);
		lua_pushnil(L);
		while (lua_next(L, sets)) {
			if (lua_type(L, -2) == LUA_TNUMBER && lua_istable(L, -1)) {
				int setIdx = lua_gettop(L);
				float size = CleanSize((float)lua_tonumber(L, -2));
				KOVAGlyphSet* glyphSet = FindGlyphSet(size);
				if (!glyphSet) {
					glyphSet = &mGlyphSets[size];
					glyphSet->SetSize(size);
				}
				glyphSet->SetSize(ReadFloatField(L, setIdx, "mSize", glyphSet->GetSize()));
				glyphSet->SetHeight(ReadFloatField(L, setIdx, "mHeight", glyphSet->GetHeight()));
				glyphSet->SetAscent(ReadFloatField(L, setIdx, "mAscent", glyphSet->GetAscent()));
				lua_getfield(L, setIdx, "mGlyphMap");
				if (lua_istable(L, -1)) {
					int glyphs = lua_gettop(L);
					lua_pushnil(L);
					while (lua_next(L, glyphs)) {
						if (lua_type(L, -2) == LUA_TNUMBER && lua_istable(L, -1)) {
							uint32_t code = USSaturate<uint32_t>(lua_tonumber(L, -2), 0);
							ReadGlyph(L, lua_gettop(L), glyphSet->FetchGlyph(code));
						}
						lua_pop(L, 1);
					}
					glyphSet->RebuildLists();
				}
				lua_pop(L, 1);
			}
			lua_pop(L, 1);
		}
	}
	lua_settop(L, top);
	(void)deserializer;
}

void KOVAFont::SaveSerialized(KOVALuaState& state, KOVASerializer& serializer) {
	(void)serializer;
	lua_State* L = state;
	state.SetField(-1, "mFilename", mFilename);
	state.SetField(-1, "mFlags", mFlags);
	state.SetField(-1, "mDefaultSize", mDefaultSize);
	lua_newtable(L);
	for (auto& entry : mGlyphSets) {
		const KOVAGlyphSet& glyphSet = entry.second;
		lua_pushnumber(L, entry.first);
		lua_newtable(L);
		state.SetField(-1, "mSize", glyphSet.GetSize());
		state.SetField(-1, "mHeight", glyphSet.GetHeight());
		state.SetField(-1, "mAscent", glyphSet.GetAscent());
		lua_newtable(L);
		for (const auto& glyphEntry : glyphSet.GetGlyphMap()) {
			const KOVAGlyph& glyph = glyphEntry.second;
			lua_pushnumber(L, glyphEntry.first);
			lua_newtable(L);
			state.SetField(-1, "mCode", glyph.GetCode());
			state.SetField(-1, "mPageID", glyph.GetPageID());
			state.SetField(-1, "mWidth", glyph.GetWidth());
			state.SetField(-1, "mHeight", glyph.GetHeight());
			state.SetField(-1, "mAdvanceX", glyph.GetAdvanceX());
			state.SetField(-1, "mBearingX", glyph.GetBearingX());
			state.SetField(-1, "mBearingY", glyph.GetBearingY());
			state.SetField(-1, "mSrcX", glyph.GetSrcX());
			state.SetField(-1, "mSrcY", glyph.GetSrcY());
			const USLeanArray<KOVAKernVec>& table = glyph.GetKernTable();
			if (table.Size()) {
				lua_newtable(L);
				for (uint32_t i = 0; i < table.Size(); ++i) {
					lua_newtable(L);
					state.SetField(-1, "mName", table[i].mName);
					state.SetField(-1, "mX", table[i].mX);
					state.SetField(-1, "mY", table[i].mY);
					lua_rawseti(L, -2, (int)i + 1);
				}
				lua_setfield(L, -2, "mKernTable");
			}
			lua_settable(L, -3);
		}
		lua_setfield(L, -2, "mGlyphMap");
		lua_settable(L, -3);
	}
	lua_setfield(L, -2, "mGlyphSets");
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAFont
/// Area: Text
/// A font for text boxes: a file (or data buffer) read by a font reader into glyphs, kept by size in a glyph cache whose pages are textures. A TrueType font needs a reader and a dynamic cache set by the script; a BMFont description or an image of glyphs makes a static cache itself. Sizes are points at a dpi (72 by default), so points equal pixels at 72 dpi.
/// Made by: KOVAFont.new()
/// Constant: FONT_AUTOLOAD_KERNING: flag: read the kerning pairs of glyphs as they are rendered
/// Constant: DEFAULT_FLAGS: the flags a font starts with (FONT_AUTOLOAD_KERNING)
/// Example:
///     local font = KOVAFont.new()
///     font:load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
///     font:setReader(KOVAFreeTypeFontReader.new())
///     font:setCache(KOVAGlyphCache.new())
///     font:preloadGlyphs("0123456789", 24)
void KOVAFont::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "DEFAULT_FLAGS", DEFAULT_FLAGS);
	state.SetField(-1, "FONT_AUTOLOAD_KERNING", FONT_AUTOLOAD_KERNING);
}

void KOVAFont::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"getDefaultSize", _getDefaultSize},
		{"getFilename", _getFilename},
		{"getFlags", _getFlags},
		{"getImage", _getImage},
		{"load", _load},
		{"loadFromBMFont", _loadFromBMFont},
		{"loadFromBuffer", _loadFromBuffer},
		{"preloadGlyphs", _preloadGlyphs},
		{"rebuildKerningTables", _rebuildKerningTables},
		{"setCache", _setCache},
		{"setDefaultSize", _setDefaultSize},
		{"setFlags", _setFlags},
		{"setImage", _setImage},
		{"setReader", _setReader},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: font:getDefaultSize() -> size: number
/// Returns the size used when a style asks for size 0 (0 while none is set).
/// Return: size: the default size, points x dpi / 72; 0 while none is set
int KOVAFont::_getDefaultSize(lua_State* L) {
	KOVA_LUA_SETUP(KOVAFont, "U")
	state.PushFloat(self->mDefaultSize);
	return 1;
}

/// Lua: font:getFilename() -> path: string
/// Returns the absolute path of the file loaded ("" before load).
/// Return: path: the absolute path of the font file; "" before load
int KOVAFont::_getFilename(lua_State* L) {
	KOVA_LUA_SETUP(KOVAFont, "U")
	state.PushString(self->mFilename);
	return 1;
}

/// Lua: font:getFlags() -> flags: integer
/// Returns the font's flags (FONT_AUTOLOAD_KERNING or 0).
/// Return: flags: the font's flags, FONT_AUTOLOAD_KERNING or 0
int KOVAFont::_getFlags(lua_State* L) {
	KOVA_LUA_SETUP(KOVAFont, "U")
	state.PushUInt(self->mFlags);
	return 1;
}

/// Lua: font:getImage() -> image: KOVAImage?
/// Returns a new image holding every page of the glyph cache, or nothing without cached glyphs.
/// Return: image: a new image of the cache's pages; nil without cached glyphs
int KOVAFont::_getImage(lua_State* L) {
	KOVA_LUA_SETUP(KOVAFont, "U")
	KOVAImage* image = self->ComposeImage();
	if (!image) return 0;
	KOVALuaObject::PushNewObject(state, image);  // nil while the state closes
	return 1;
}

/// Lua: font:load(path: string) -> nil
/// Records the absolute path of the font file for the reader to open at the next rendering; a missing file logs "File not found" with its absolute path and changes nothing. The line is the only sign of a wrong path, whose text would otherwise just not show; nothing else a script sees changes.
/// Param: path: the font file's path, relative to the working folder or absolute
int KOVAFont::_load(lua_State* L) {
	KOVA_LUA_SETUP(KOVAFont, "US")
	self->Load(state.GetString(2, ""), L);
	return 0;
}

/// Lua: font:loadFromBMFont(path: string, [text: string], [textures: KOVATextureBase[]]) -> nil
/// Loads a BMFont text description (text itself when given, else the file at path) into a new static cache; its page images come from textures (textures[1] is page 0) or from the files it names, beside path. A file that cannot be read changes nothing.
/// Param: path: the description file's path; its folder is where page files are looked for
/// Param: text: the description itself; absent means it is read from path
/// Param: textures: the page textures, textures[1] for page 0; absent means the files the description names
int KOVAFont::_loadFromBMFont(lua_State* L) {
	KOVA_LUA_SETUP(KOVAFont, "US")
	const char* path = state.GetString(2, "");
	const char* text = state.GetString(3, nullptr);
	std::vector<KOVATextureBase*> textures;
	bool haveTextures = false;
	if (state.HasType(4, LUA_TTABLE)) {
		haveTextures = true;
		uint32_t count = (uint32_t)lua_objlen(L, 4);
		for (uint32_t i = 0; i < count; ++i) {
			lua_rawgeti(L, 4, (int)i + 1);
			textures.push_back(state.GetLuaObject<KOVATextureBase>(-1, false));
			lua_pop(L, 1);
		}
	}
	self->LoadFromBMFont(path, text, haveTextures ? &textures : nullptr);
	return 0;
}

/// Lua: font:loadFromBuffer(buffer: KOVADataBuffer) -> nil
/// Makes the bytes of a data buffer the font's source, read by the reader instead of a file.
/// Param: buffer: the data buffer holding the font file's bytes
int KOVAFont::_loadFromBuffer(lua_State* L) {
	KOVA_LUA_SETUP(KOVAFont, "UU")
	KOVADataBuffer* data = state.GetLuaObject<KOVADataBuffer>(2, true);
	if (data) self->SetDataBuffer(data);
	return 0;
}

/// Lua: font:preloadGlyphs(characters: string, points: number, [dpi: number = 72]) -> nil
/// Renders the glyphs of the characters (UTF-8) at a size now, so text using them needs no rendering later; nothing without a dynamic cache.
/// Param: characters: the characters to render, in UTF-8
/// Param: points: the glyph size, in points
/// Param: dpi: the dots per inch the points are taken at; absent means 72
int KOVAFont::_preloadGlyphs(lua_State* L) {
	KOVA_LUA_SETUP(KOVAFont, "USN")
	float size = PointsToSize(state.GetFloat(3, 0.0f), state.GetFloat(4, 72.0f));
	self->RequestGlyphs(size, state.GetString(2, ""));
	self->RenderPendingGlyphs();
	return 0;
}

/// Lua: font:rebuildKerningTables([points: number], [dpi: number = 72]) -> nil
/// Reads the kerning pairs again for the glyphs rendered at a size, or at every size when none is given; nothing without a reader.
/// Param: points: the size whose glyphs are read again, in points; absent means every size
/// Param: dpi: the dots per inch the points are taken at; absent means 72
int KOVAFont::_rebuildKerningTables(lua_State* L) {
	KOVA_LUA_SETUP(KOVAFont, "U")
	if (!self->mReader) return 0;
	if (state.HasType(2, LUA_TNUMBER)) {
		self->RebuildKerningForSize(PointsToSize(state.GetFloat(2, 0.0f), state.GetFloat(3, 72.0f)));
	} else {
		self->RebuildKerningAll();
	}
	return 0;
}

/// Lua: font:setCache([cache: KOVAGlyphCache|KOVAStaticGlyphCache]) -> nil
/// Sets the glyph cache (KOVAGlyphCache grows as text asks for glyphs); nil drops it. Another kind of value changes nothing.
/// Param: cache: the glyph cache; nil drops it
int KOVAFont::_setCache(lua_State* L) {
	KOVA_LUA_SETUP(KOVAFont, "U")
	KOVAGlyphCacheBase* cache = state.GetLuaObject<KOVAGlyphCacheBase>(2, true);
	if (cache || state.IsNil(2)) self->SetCache(cache);
	return 0;
}

/// Lua: font:setDefaultSize([points: number = 0], [dpi: number = 72]) -> nil
/// Sets the size used when a style asks for size 0.
/// Param: points: the default size, in points; absent means 0 (none)
/// Param: dpi: the dots per inch the points are taken at; absent means 72
int KOVAFont::_setDefaultSize(lua_State* L) {
	KOVA_LUA_SETUP(KOVAFont, "U")
	self->mDefaultSize = PointsToSize(state.GetFloat(2, 0.0f), state.GetFloat(3, 72.0f));
	return 0;
}

/// Lua: font:setFlags([flags: integer = KOVAFont.DEFAULT_FLAGS]) -> nil
/// Sets the font's flags (FONT_AUTOLOAD_KERNING or 0).
/// Param: flags: the font's flags, FONT_AUTOLOAD_KERNING or 0; absent means DEFAULT_FLAGS
int KOVAFont::_setFlags(lua_State* L) {
	KOVA_LUA_SETUP(KOVAFont, "U")
	self->mFlags = state.GetUInt(2, DEFAULT_FLAGS);
	return 0;
}

/// Lua: font:setImage(image: KOVAImage) -> nil
/// Uses an image of glyphs as the cache's pages, making a static cache when the font has none. An image still loading in the background is refused.
/// Param: image: the image holding the glyphs' pages
int KOVAFont::_setImage(lua_State* L) {
	KOVA_LUA_SETUP(KOVAFont, "UU")
	KOVAImage* image = state.GetLuaObject<KOVAImage>(2, true);
	if (image && KOVAImage::RefuseWhileLoading(image)) return 0;
	self->SetImage(image);
	return 0;
}

/// Lua: font:setReader([reader: KOVAFreeTypeFontReader|KOVABitmapFontReader|KOVASCFontReader]) -> nil
/// Sets the reader that opens the font and renders glyphs; nil drops it. Another kind of value changes nothing.
/// Param: reader: the reader that opens the font; nil drops it
int KOVAFont::_setReader(lua_State* L) {
	KOVA_LUA_SETUP(KOVAFont, "U")
	KOVAFontReader* reader = state.GetLuaObject<KOVAFontReader>(2, true);
	if (reader || state.IsNil(2)) self->SetReader(reader);
	return 0;
}
