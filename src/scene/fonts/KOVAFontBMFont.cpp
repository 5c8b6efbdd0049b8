// KOVAFontBMFont.cpp: the font's loader of BMFont text descriptions (info, common, page,
// char and kerning lines) into glyph sets and a static glyph cache.
#include <scene/fonts/KOVAFont.h>
#include <scene/fonts/KOVAStaticGlyphCache.h>
#include <core/files/USFileUtil.h>
#include <core/files/vfs.h>
#include <gfx/textures/KOVATexture.h>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

/// One token of a description line: a word, and its value when "=" followed it.
struct BMFontToken {
	std::string mKey;
	std::string mValue;
	bool mHasValue = false;
	bool mLineEnded = false;  ///< the line ended with this token
};

/// Reads tokens from a private copy of the text (the reader never writes into the caller's
/// bytes). Characters other than letters and digits are skipped between tokens, except a
/// line break, which ends the line at once (with an empty token when nothing came before).
class BMFontTokenizer {
	const std::string& mText;
	size_t mPos = 0;

	bool AtEnd() const { return mPos >= mText.size(); }
	char Peek() const { return mText[mPos]; }
	static bool IsWordChar(char c) { return isalnum((unsigned char)c) != 0; }
	static bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

	/// Skips blanks that are not line breaks; true when the line (or the text) ends next.
	bool LineEndsAhead() {
		while (!AtEnd() && (Peek() == ' ' || Peek() == '\t')) ++mPos;
		if (AtEnd()) return true;
		if (IsLineBreak(Peek())) {
			ConsumeLineBreak();
			return true;
		}
		return false;
	}
	void ConsumeLineBreak() {
		if (Peek() == '\r' && mPos + 1 < mText.size() && mText[mPos + 1] == '\n') ++mPos;
		++mPos;
	}

public:
	explicit BMFontTokenizer(const std::string& text) : mText(text) {}
	bool Done() const { return AtEnd(); }

	BMFontToken Next() {
		BMFontToken token;
		while (!AtEnd() && !IsWordChar(Peek())) {
			if (IsLineBreak(Peek())) {
				ConsumeLineBreak();
				token.mLineEnded = true;
				return token;
			}
			++mPos;
		}
		if (AtEnd()) {
			token.mLineEnded = true;
			return token;
		}
		size_t start = mPos;
		while (!AtEnd() && IsWordChar(Peek())) ++mPos;
		token.mKey = mText.substr(start, mPos - start);
		if (!AtEnd() && Peek() == '=') {
			++mPos;
			token.mHasValue = true;
			if (!AtEnd() && Peek() == '"') {
				++mPos;
				start = mPos;
				while (!AtEnd() && Peek() != '"' && !IsLineBreak(Peek())) {
					if (Peek() == '\\' && mPos + 1 < mText.size() && mText[mPos + 1] == '"') ++mPos;
					++mPos;
				}
				token.mValue = mText.substr(start, mPos - start);
				if (!AtEnd() && Peek() == '"') ++mPos;
			} else {
				start = mPos;
				while (!AtEnd() && !isspace((unsigned char)Peek())) ++mPos;
				token.mValue = mText.substr(start, mPos - start);
			}
		}
		token.mLineEnded = LineEndsAhead();
		return token;
	}
};

/// The key=value pairs of the rest of a line.
struct BMFontLine {
	std::vector<BMFontToken> mPairs;

	void Read(BMFontTokenizer& tokens, bool lineEnded) {
		while (!lineEnded && !tokens.Done()) {
			BMFontToken token = tokens.Next();
			lineEnded = token.mLineEnded;
			if (!token.mKey.empty()) mPairs.push_back(token);
		}
	}
	const BMFontToken* Find(const char* key, bool exactCase) const {
		for (const BMFontToken& pair : mPairs) {
			if (exactCase ? pair.mKey == key : strcasecmp(pair.mKey.c_str(), key) == 0) return &pair;
		}
		return nullptr;
	}
	double Real(const char* key) const {
		const BMFontToken* pair = Find(key, false);
		return pair ? strtod(pair->mValue.c_str(), nullptr) : 0.0;
	}
	int64_t Integer(const char* key, bool exactCase = false) const {
		const BMFontToken* pair = Find(key, exactCase);
		return pair ? strtoll(pair->mValue.c_str(), nullptr, 10) : 0;
	}
};

bool ReadWholeFile(const char* path, std::string& out) {
	VfsFile* file = vfs_fopen(path, "rb");
	if (!file) return false;
	char buffer[4096];
	size_t got = 0;
	while ((got = vfs_fread(buffer, 1, sizeof(buffer), file)) > 0) out.append(buffer, got);
	vfs_fclose(file);
	return true;
}

} // namespace

bool KOVAFont::LoadFromBMFont(const char* path, const char* text, const std::vector<KOVATextureBase*>* pageTextures) {
	if (!path) path = "";
	std::string source;
	if (text) {
		source = text;
	} else if (!ReadWholeFile(path, source)) {
		return false;
	}
	STLString folder = USFileUtil::GetDirectoryPart(USFileUtil::GetAbsoluteFilePath(path).c_str());

	KOVAStaticGlyphCache* cache = new KOVAStaticGlyphCache();
	SetCache(cache);
	SetReader(nullptr);

	BMFontTokenizer tokens(source);
	KOVAGlyphSet* glyphSet = nullptr;
	uint32_t reservedPages = 0;
	while (!tokens.Done()) {
		BMFontToken tag = tokens.Next();
		BMFontLine line;
		line.Read(tokens, tag.mLineEnded);
		if (tag.mKey == "info") {
			// "Match char height" makes generators write the size negated (size=-16).
			float size = std::fabs((float)line.Real("size"));
			if (size > 0.0f && std::isfinite(size)) glyphSet = &AffirmGlyphSet(size);
		} else if (!glyphSet) {
			continue;  // lines below need a current set
		} else if (tag.mKey == "common") {
			glyphSet->SetHeight((float)line.Real("lineHeight"));
			glyphSet->SetAscent((float)line.Real("base"));
			int64_t pages = line.Integer("pages");
			// A hostile page count must not reserve an absurd array.
			reservedPages = pages < 0 ? 0 : (pages > 4096 ? 4096 : (uint32_t)pages);
			cache->ReservePages(reservedPages);
		} else if (tag.mKey == "page") {
			int64_t id = line.Integer("id", true);
			if (id < 0 || (uint64_t)id >= reservedPages) continue;
			KOVATextureBase* texture = nullptr;
			if (pageTextures && (size_t)id < pageTextures->size()) texture = (*pageTextures)[(size_t)id];
			if (!texture) {
				const BMFontToken* file = line.Find("file", true);
				STLString pagePath = folder;
				if (file) pagePath.append(file->mValue.c_str());
				KOVATexture* fileTexture = new KOVATexture();
				fileTexture->InitFromFile(pagePath.c_str(), KOVATexture::DEFAULT_TRANSFORM);
				fileTexture->SetFilterBoth(GL_LINEAR);
				texture = fileTexture;
			}
			cache->SetPage((uint32_t)id, texture);
		} else if (tag.mKey == "char") {
			KOVAGlyph& glyph = glyphSet->AddReadyGlyph((uint32_t)line.Integer("id"));
			glyph.SetSourcePosition((uint32_t)line.Integer("x"), (uint32_t)line.Integer("y"));
			glyph.SetPageID((uint32_t)line.Integer("page"));
			glyph.SetMetrics((float)line.Real("width"), (float)line.Real("height"), (float)line.Real("xadvance"),
			                 (float)line.Real("xoffset"), glyphSet->GetAscent() - (float)line.Real("yoffset"));
		} else if (tag.mKey == "kerning") {
			uint32_t first = (uint32_t)line.Integer("first");
			uint32_t second = (uint32_t)line.Integer("second");
			float amount = (float)line.Real("amount");
			if (first && second && amount != 0.0f) {
				KOVAKernVec kern;
				kern.mX = amount;
				kern.mName = second;
				glyphSet->AddReadyGlyph(first).AppendKerning(&kern, 1);
			}
		}
	}
	return true;
}
