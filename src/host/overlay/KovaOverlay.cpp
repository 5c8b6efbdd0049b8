// KovaOverlay.cpp: three small shaders, for flat, text and picture quads; FreeType lines and
// blocks of lines uploaded as alpha textures and kept, found by their text, while they are
// drawn frame after frame; one picture texture, uploaded when its picture changes.
#include <host/overlay/KovaOverlay.h>
#include <core/strings/utf8.h>
#include <scene/fonts/KOVASCFontReader.h>
#include <GLES2/gl2.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Positions arrive in frame pixels with y growing downwards, and uSize is the frame in pixels. In
// an 800 x 600 frame, (0, 0) becomes (-1, 1), the top-left of clip space, and (800, 600) becomes
// (1, -1).
const char* kVertexShader =
	"attribute vec2 aPosition;\n"
	"attribute vec2 aUV;\n"
	"uniform vec2 uSize;\n"
	"varying vec2 vUV;\n"
	"void main() {\n"
	"  vUV = aUV;\n"
	"  gl_Position = vec4(aPosition.x / uSize.x * 2.0 - 1.0, 1.0 - aPosition.y / uSize.y * 2.0, 0.0, 1.0);\n"
	"}\n";

// Text: the texture's alpha is the coverage. Fills have a program of their own: sampling a
// texture over the whole frame for a flat colour is most of what a software driver spends on
// the shade and the box.
const char* kTextFragmentShader =
	"precision mediump float;\n"
	"uniform sampler2D uTexture;\n"
	"uniform vec4 uColor;\n"
	"varying vec2 vUV;\n"
	"void main() {\n"
	"  gl_FragColor = vec4(uColor.rgb, uColor.a * texture2D(uTexture, vUV).a);\n"
	"}\n";

// Pictures: the texture's colours as they are.
const char* kPictureFragmentShader =
	"precision mediump float;\n"
	"uniform sampler2D uTexture;\n"
	"varying vec2 vUV;\n"
	"void main() {\n"
	"  gl_FragColor = texture2D(uTexture, vUV);\n"
	"}\n";

// Has no uTexture, so this program's mSamplerLocation stays -1 and Begin sets no sampler for it.
const char* kFlatFragmentShader =
	"precision mediump float;\n"
	"uniform vec4 uColor;\n"
	"varying vec2 vUV;\n"
	"void main() {\n"
	"  gl_FragColor = uColor;\n"
	"}\n";

// Returns 0 when the source does not compile, with the shader object already deleted, so
// LinkProgram has only the other stage to clean up.
GLuint Compile(GLenum type, const char* source) {
	GLuint shader = glCreateShader(type);
	glShaderSource(shader, 1, &source, nullptr);
	glCompileShader(shader);
	// Starts at 0 so that a query that writes nothing counts as a failure.
	GLint compiled = 0;
	glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
	if (!compiled) {
		glDeleteShader(shader);
		return 0;
	}
	return shader;
}

// Glyph advances kept before the table starts again (a few code points a glyph-rich
// script shows, at the overlay's few sizes).
constexpr size_t kMaxAdvances = 16384;
// Code points a line texture takes at most for each of its pixels: a run of marks that take
// no room (combining accents) never makes a line walk its whole text.
constexpr size_t kCodesPerPixel = 4;

} // namespace

// Closes FreeType only. The textures and programs are deleted by ReleaseGL, which needs the
// context current. The face goes before the library, since closing the library discards the faces
// it owns.
KovaOverlay::~KovaOverlay() {
	if (mFace) FT_Done_Face(mFace);
	if (mLibrary) FT_Done_FreeType(mLibrary);
}

// Opens the system font once. A non-null mFace means success; mFontTried makes a failure final, so
// later measures do not search for the file again.
bool KovaOverlay::AffirmFont() {
	if (mFace) return true;
	if (mFontTried) return false;
	mFontTried = true;
	std::string file = KOVASCFontReader::SystemFontFile();
	// An empty path is tested first, so the library is not initialised when there is no font to
	// open. On each failing path both pointers end null, which leaves the destructor nothing to
	// close.
	if (file.empty() || FT_Init_FreeType(&mLibrary) != 0) {
		mLibrary = nullptr;
		return false;
	}
	if (FT_New_Face(mLibrary, file.c_str(), 0, &mFace) != 0) {
		mFace = nullptr;
		FT_Done_FreeType(mLibrary);
		mLibrary = nullptr;
		return false;
	}
	return true;
}

// Size 12 at scale 2 gives 24 pixels. Sizes that round to zero or below give 0, for which
// GlyphAdvance answers 0.
uint32_t KovaOverlay::PixelSize(float size) const {
	long pixels = std::lround(size * mScale);
	return pixels > 0 ? (uint32_t)pixels : 0;
}

// Pixel size and code point share one key: 24 pixels and 'A' (0x41) give 0x1800000041. A kept
// advance is returned without touching the face. A glyph that fails to load is kept as 0, while a
// missing font or a pixel size of 0 is not kept at all.
long KovaOverlay::GlyphAdvance(uint32_t code, uint32_t pixelSize) {
	uint64_t key = ((uint64_t)pixelSize << 32) | code;
	auto kept = mAdvances.find(key);
	if (kept != mAdvances.end()) return kept->second;
	if (!AffirmFont() || pixelSize == 0) return 0;
	if (mAdvances.size() >= kMaxAdvances) mAdvances.clear();
	SetPixelSize(pixelSize);
	// Loads with the same hinting as the FT_LOAD_RENDER in Rasterise, so the pen moves by the same
	// steps when measuring and when drawing.
	long advance = FT_Load_Char(mFace, code, FT_LOAD_DEFAULT) == 0 ? (long)mFace->glyph->advance.x : 0;
	mAdvances.emplace(key, advance);
	return advance;
}

// The face must be open. It holds one size at a time, shared by measuring and rasterising, so both
// call this before loading a glyph. The width of 0 tells FreeType to use the height for both.
void KovaOverlay::SetPixelSize(uint32_t pixelSize) {
	if (mFacePixelSize == pixelSize) return;
	FT_Set_Pixel_Sizes(mFace, 0, pixelSize);
	mFacePixelSize = pixelSize;
}

// Rounds up to whole pixels, both when testing the limit and in the result. With glyphs of 650
// units (10.16 pixels) and a limit of 20, one glyph takes (650 + 63) >> 6 = 11 and fits; two would
// take 21, so the answer is 11.
uint32_t KovaOverlay::MeasureLine(const std::string& utf8, uint32_t pixelSize, uint32_t limit) {
	long pen = 0;  // 26.6
	// The decoder moves at forward. A limit of 100 pixels walks at most 400 code points, even if
	// none of them advances the pen.
	for (size_t at = 0, codes = 0; at < utf8.size() && codes < (size_t)limit * kCodesPerPixel; ++codes) {
		long step = GlyphAdvance(utf8_decode_strict(utf8.data(), utf8.size(), &at), pixelSize);
		++mCodesMeasured;
		if (((pen + step + 63) >> 6) > (long)limit) break;
		pen += step;
	}
	return (uint32_t)((pen + 63) >> 6);
}

// Needs the font open and alpha zeroed, with width * height bytes. The pen is kept in 26.6 units
// so fractions of a pixel add up along the line, and is cut to whole pixels only when a glyph is
// placed.
void KovaOverlay::Rasterise(const std::string& utf8, uint32_t pixelSize, uint8_t* alpha, uint32_t width,
                            uint32_t height, int left, int top, int right) {
	SetPixelSize(pixelSize);
	int ascender = (int)(mFace->size->metrics.ascender >> 6);
	right = std::min(right, (int)width);
	long pen = 0;  // 26.6
	for (size_t at = 0; at < utf8.size() && left + (pen >> 6) < (long)right;) {
		uint32_t code = utf8_decode_strict(utf8.data(), utf8.size(), &at);
		// The decoder has already moved past this code point, so skipping cannot loop. The pen
		// stays put, which agrees with the advance of 0 measured for it.
		if (FT_Load_Char(mFace, code, FT_LOAD_RENDER) != 0) continue;
		FT_GlyphSlot glyph = mFace->glyph;
		const FT_Bitmap& bitmap = glyph->bitmap;
		int glyphLeft = left + (int)(pen >> 6) + glyph->bitmap_left;
		// The baseline lies an ascender below the top of the line box, and bitmap_top counts
		// upwards from the baseline. With top 0, ascender 15 and bitmap_top 11, the glyph's first
		// row is 4.
		int glyphTop = top + ascender - glyph->bitmap_top;
		for (unsigned row = 0; row < bitmap.rows; ++row) {
			int y = glyphTop + (int)row;
			if (y < 0 || y >= (int)height) continue;
			for (unsigned column = 0; column < bitmap.width; ++column) {
				int x = glyphLeft + (int)column;
				// A glyph may reach left of its pen position or past its advance, so each pixel is
				// tested; without this the index would leave the row or the bitmap.
				if (x < 0 || x >= right) continue;
				uint8_t value = bitmap.buffer[row * bitmap.pitch + column];
				uint8_t& cell = alpha[(size_t)y * width + x];
				// Neighbouring glyph boxes can overlap. Keeping the larger coverage stops the
				// empty corner of one glyph from erasing the edge of another.
				cell = std::max(cell, value);
			}
		}
		pen += glyph->advance.x;
	}
}

// Measures at the rounded pixel size that drawing uses, then converts back to points: 832 units
// are 13 pixels, or 6.5 points at scale 2.
float KovaOverlay::Advance(uint32_t code, float size) {
	return (float)GlyphAdvance(code, PixelSize(size)) / 64.0f / mScale;
}

// Writes program only after a successful link, so on failure the caller's value is unchanged and
// no GL object is left behind.
bool KovaOverlay::LinkProgram(const char* fragmentSource, Program& program) {
	GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
	GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource);
	if (!vertex || !fragment) {
		if (vertex) glDeleteShader(vertex);
		if (fragment) glDeleteShader(fragment);
		return false;
	}
	GLuint name = glCreateProgram();
	glAttachShader(name, vertex);
	glAttachShader(name, fragment);
	// Locations take effect at the next link, so they are bound before it. All three programs
	// share 0 and 1, which lets Quad set the arrays without asking which program is in use, and
	// lets SaveGL record just these two attributes.
	glBindAttribLocation(name, 0, "aPosition");
	glBindAttribLocation(name, 1, "aUV");
	glLinkProgram(name);
	// Attached shaders are only marked for deletion here; GL frees them when the program goes.
	glDeleteShader(vertex);
	glDeleteShader(fragment);
	GLint linked = 0;
	glGetProgramiv(name, GL_LINK_STATUS, &linked);
	if (!linked) {
		glDeleteProgram(name);
		return false;
	}
	program.mName = name;
	// A uniform the program lacks gives -1, which Begin and Quad test before setting the sampler
	// or the colour.
	program.mSizeLocation = glGetUniformLocation(name, "uSize");
	program.mColorLocation = glGetUniformLocation(name, "uColor");
	program.mSamplerLocation = glGetUniformLocation(name, "uTexture");
	return true;
}

// The text program's name stands for the whole set, so it may be non-zero only when all three
// programs are linked.
bool KovaOverlay::AffirmProgram() {
	if (mTextProgram.mName) return true;
	if (!LinkProgram(kFlatFragmentShader, mFlatProgram)) return false;
	if (!LinkProgram(kTextFragmentShader, mTextProgram) || !LinkProgram(kPictureFragmentShader, mPictureProgram)) {
		// The picture program links last, so on this path its name is still 0 and only the other
		// two need undoing.
		for (Program* program : {&mFlatProgram, &mTextProgram}) {
			if (program->mName) glDeleteProgram(program->mName);
			*program = Program();
		}
		return false;
	}
	GLint maxTextureSize = 0;
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
	mMaxTextureSize = maxTextureSize > 0 ? (uint32_t)maxTextureSize : 64;
	return true;
}

// Records the state the overlay changes, for RestoreGL. Anything new that Begin or a draw call
// alters has to be added to both.
void KovaOverlay::SaveGL() {
	SavedGL& s = mSaved;
	glGetIntegerv(GL_CURRENT_PROGRAM, &s.mProgram);
	glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.mArrayBuffer);
	glGetIntegerv(GL_ACTIVE_TEXTURE, &s.mActiveTexture);
	// The active unit is read before this switch, or the engine's own choice would be lost. The
	// overlay binds textures on unit 0 only, so that is the one binding to keep.
	glActiveTexture(GL_TEXTURE0);
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.mTexture);
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &s.mFrameBuffer);
	glGetIntegerv(GL_UNPACK_ALIGNMENT, &s.mUnpackAlignment);
	glGetIntegerv(GL_VIEWPORT, s.mViewport);
	GLboolean mask[4];
	glGetBooleanv(GL_COLOR_WRITEMASK, mask);
	for (int i = 0; i < 4; ++i) s.mColorMask[i] = mask[i];
	s.mBlend = glIsEnabled(GL_BLEND);
	s.mDepthTest = glIsEnabled(GL_DEPTH_TEST);
	s.mScissorTest = glIsEnabled(GL_SCISSOR_TEST);
	s.mCullFace = glIsEnabled(GL_CULL_FACE);
	s.mStencilTest = glIsEnabled(GL_STENCIL_TEST);
	glGetIntegerv(GL_BLEND_SRC_RGB, &s.mBlendSrcRGB);
	glGetIntegerv(GL_BLEND_DST_RGB, &s.mBlendDstRGB);
	glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.mBlendSrcAlpha);
	glGetIntegerv(GL_BLEND_DST_ALPHA, &s.mBlendDstAlpha);
	glGetIntegerv(GL_BLEND_EQUATION_RGB, &s.mBlendEquationRGB);
	glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &s.mBlendEquationAlpha);
	for (GLuint i = 0; i < 2; ++i) {
		SavedGL::Attribute& a = s.mAttributes[i];
		glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &a.mEnabled);
		glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_SIZE, &a.mSize);
		glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_TYPE, &a.mType);
		glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &a.mNormalized);
		glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &a.mStride);
		glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &a.mBuffer);
		glGetVertexAttribPointerv(i, GL_VERTEX_ATTRIB_ARRAY_POINTER, &a.mPointer);
	}
}

void KovaOverlay::RestoreGL() {
	const SavedGL& s = mSaved;
	for (GLuint i = 0; i < 2; ++i) {
		const SavedGL::Attribute& a = s.mAttributes[i];
		// glVertexAttribPointer takes the buffer bound at the time of the call, so each
		// attribute's own buffer is bound first. The engine's general binding can only come back
		// after the loop.
		glBindBuffer(GL_ARRAY_BUFFER, (GLuint)a.mBuffer);
		glVertexAttribPointer(i, a.mSize, (GLenum)a.mType, a.mNormalized ? GL_TRUE : GL_FALSE, a.mStride, a.mPointer);
		if (a.mEnabled) {
			glEnableVertexAttribArray(i);
		} else {
			glDisableVertexAttribArray(i);
		}
	}
	glBindBuffer(GL_ARRAY_BUFFER, (GLuint)s.mArrayBuffer);
	glUseProgram((GLuint)s.mProgram);
	// The saved texture belongs to unit 0, so it is bound there before the engine's active unit is
	// selected again.
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, (GLuint)s.mTexture);
	glActiveTexture((GLenum)s.mActiveTexture);
	glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)s.mFrameBuffer);
	glPixelStorei(GL_UNPACK_ALIGNMENT, s.mUnpackAlignment);
	glViewport(s.mViewport[0], s.mViewport[1], s.mViewport[2], s.mViewport[3]);
	glColorMask(s.mColorMask[0], s.mColorMask[1], s.mColorMask[2], s.mColorMask[3]);
	auto set = [](GLenum cap, bool on) {
		if (on) {
			glEnable(cap);
		} else {
			glDisable(cap);
		}
	};
	set(GL_BLEND, s.mBlend);
	set(GL_DEPTH_TEST, s.mDepthTest);
	set(GL_SCISSOR_TEST, s.mScissorTest);
	set(GL_CULL_FACE, s.mCullFace);
	set(GL_STENCIL_TEST, s.mStencilTest);
	glBlendFuncSeparate((GLenum)s.mBlendSrcRGB, (GLenum)s.mBlendDstRGB, (GLenum)s.mBlendSrcAlpha, (GLenum)s.mBlendDstAlpha);
	glBlendEquationSeparate((GLenum)s.mBlendEquationRGB, (GLenum)s.mBlendEquationAlpha);
}

// The scale is taken even when the call then returns false, so Advance follows it. Zero or less
// becomes 1, because sizes are divided by it. After true, End must follow to restore GL.
bool KovaOverlay::Begin(uint32_t pixelWidth, uint32_t pixelHeight, float scale, uint32_t frameBuffer) {
	mScale = scale > 0.0f ? scale : 1.0f;
	if (pixelWidth == 0 || pixelHeight == 0) return false;
	SaveGL();
	mDrawing = AffirmProgram();
	if (!mDrawing) {
		// SaveGL has itself switched the active texture unit, so a failed start has to restore as
		// well.
		RestoreGL();
		return false;
	}
	glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
	mPixelWidth = pixelWidth;
	mPixelHeight = pixelHeight;
	// Drawing a line marks it again; End drops those left unmarked.
	for (auto& kept : mLines) kept.second.mUsed = false;
	glViewport(0, 0, (GLsizei)pixelWidth, (GLsizei)pixelHeight);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_SCISSOR_TEST);
	glDisable(GL_CULL_FACE);
	glDisable(GL_STENCIL_TEST);
	glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	glEnable(GL_BLEND);
	// Alpha has its own factors so that translucent drawing does not thin an opaque frame. Drawing
	// alpha 0.5 over 1 gives 0.5 + 1 * 0.5 = 1; with the colour factors it would be 0.25 + 0.5 =
	// 0.75.
	glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	glBlendEquation(GL_FUNC_ADD);
	for (PictureSlot& slot : mPictures) slot.mUsed = false;
	// The flat program last: it is the one in use when drawing starts.
	for (const Program* program : {&mTextProgram, &mPictureProgram, &mFlatProgram}) {
		// Uniforms are set on the program in use, so each program is made current in turn.
		glUseProgram(program->mName);
		glUniform2f(program->mSizeLocation, (float)pixelWidth, (float)pixelHeight);
		if (program->mSamplerLocation >= 0) glUniform1i(program->mSamplerLocation, 0);
	}
	mCurrentProgram = &mFlatProgram;
	glActiveTexture(GL_TEXTURE0);
	// Quad passes pointers to its own arrays. With a buffer bound, GL would read them as offsets
	// into that buffer.
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glEnableVertexAttribArray(0);
	glEnableVertexAttribArray(1);
	return true;
}

// Takes points and scales them to pixels. Corners run top-left, top-right, bottom-left,
// bottom-right, as a strip of two triangles needs, and v is 0 at the top because uploads start
// with the top row.
void KovaOverlay::Quad(float x, float y, float width, float height, Color color, const Program& program) {
	float x0 = x * mScale, y0 = y * mScale, x1 = (x + width) * mScale, y1 = (y + height) * mScale;
	// These arrays live on the stack: GL reads them during glDrawArrays, so the draw has to stay
	// in this function.
	const float positions[] = {x0, y0, x1, y0, x0, y1, x1, y1};
	const float uvs[] = {0, 0, 1, 0, 0, 1, 1, 1};
	glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
	glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, uvs);
	// Programs are compared by address, so callers pass the member itself, not a copy.
	if (&program != mCurrentProgram) {
		glUseProgram(program.mName);
		mCurrentProgram = &program;
	}
	if (program.mColorLocation >= 0) glUniform4f(program.mColorLocation, color.mR, color.mG, color.mB, color.mA);
	glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void KovaOverlay::FillRect(float x, float y, float width, float height, Color color) {
	if (mDrawing) Quad(x, y, width, height, color, mFlatProgram);
}

void KovaOverlay::Picture(const uint8_t* rgba, uint32_t width, uint32_t height, uint64_t serial, float x, float y,
                          float drawWidth, float drawHeight, uint32_t slot) {
	if (!mDrawing || !rgba || width == 0 || height == 0 || width > mMaxTextureSize || height > mMaxTextureSize) return;
	if (slot >= mPictures.size()) mPictures.resize(slot + 1);
	// Taken after the resize, which may move the slots.
	PictureSlot& picture = mPictures[slot];
	bool resized = width != picture.mWidth || height != picture.mHeight;
	if (!picture.mTexture) {
		glGenTextures(1, &picture.mTexture);
		glBindTexture(GL_TEXTURE_2D, picture.mTexture);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		// OpenGL ES 2 samples textures whose sides are not powers of two only with clamped edges
		// and no mipmaps.
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		// A new texture has no storage yet, so it must take the glTexImage2D path.
		resized = true;
	} else {
		glBindTexture(GL_TEXTURE_2D, picture.mTexture);
	}
	// With the same size and serial the pixels are not read, so changed pixels under an old serial
	// would not show.
	if (resized || serial != picture.mSerial) {
		// RGBA rows are a multiple of 4 bytes long, so this alignment expects no padding.
		glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
		if (resized) {
			glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, (GLsizei)width, (GLsizei)height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
		} else {
			glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, (GLsizei)width, (GLsizei)height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
		}
		picture.mWidth = width;
		picture.mHeight = height;
		picture.mSerial = serial;
		++mPicturesUploaded;
	}
	picture.mUsed = true;
	Quad(x, y, drawWidth, drawHeight, Color{1, 1, 1, 1}, mPictureProgram);
}

// Goes through TextBlock, so single lines share the same kept textures and limits.
void KovaOverlay::Text(float x, float y, const std::string& utf8, float size, Color color) {
	if (!mDrawing || utf8.empty()) return;
	TextBlock({BlockLine{utf8, x, y}}, size, color);
}

// Looks the block up by its key; on a miss it finds the corner, measures each line, rasterises
// them into one bitmap and uploads it. Colour is not part of the key, since it is applied when
// drawing, so recoloured text reuses its texture.
void KovaOverlay::TextBlock(const std::vector<BlockLine>& lines, float size, Color color) {
	if (!mDrawing || lines.empty() || !AffirmFont()) return;
	uint32_t pixelSize = PixelSize(size);
	// The key: what the texture shows, so text drawn again is found without measuring it.
	mKey.assign((const char*)&pixelSize, sizeof(pixelSize));
	for (const BlockLine& line : lines) {
		// Places are keyed in whole pixels: at scale 2, x of 10.1 and 10.2 both give 20 and find
		// the same texture.
		int32_t place[2] = {(int32_t)std::lround(line.mX * mScale), (int32_t)std::lround(line.mY * mScale)};
		// The length before each text marks where it ends, so different splits into lines cannot
		// run together into one key.
		uint64_t length = line.mText.size();
		mKey.append((const char*)place, sizeof(place));
		mKey.append((const char*)&length, sizeof(length));
		mKey += line.mText;
	}
	auto kept = mLines.find(mKey);
	if (kept == mLines.end()) {
		// A texture holds no more than the frame's width and height show from the block's
		// top-left line box, and never more than GL takes: the rest is left out.
		uint32_t widthLimit = std::min(mMaxTextureSize, mPixelWidth);
		uint32_t heightLimit = std::min(mMaxTextureSize, mPixelHeight);
		uint32_t lineHeight = (uint32_t)std::lround(LineHeight(size) * mScale);
		int32_t left = INT32_MAX, top = INT32_MAX;
		for (const BlockLine& line : lines) {
			if (line.mText.empty()) continue;
			left = std::min(left, (int32_t)std::lround(line.mX * mScale));
			top = std::min(top, (int32_t)std::lround(line.mY * mScale));
		}
		// Still the starting value: every line is empty, so there is nothing to draw or keep.
		if (left == INT32_MAX) return;
		std::vector<uint32_t> widths(lines.size(), 0);
		int64_t right = left, bottom = top;
		for (size_t i = 0; i < lines.size(); ++i) {
			const BlockLine& line = lines[i];
			int64_t x = std::lround(line.mX * mScale) - left, y = std::lround(line.mY * mScale) - top;
			// Empty lines did not count towards the corner, so their offsets may be negative; they
			// are skipped before x and y are used. For the others both are at least 0, and below
			// the limits the subtraction that follows cannot wrap.
			if (line.mText.empty() || x >= widthLimit || y >= heightLimit) continue;
			widths[i] = MeasureLine(line.mText, pixelSize, widthLimit - (uint32_t)x);
			right = std::max<int64_t>(right, left + x + widths[i]);
			bottom = std::max<int64_t>(bottom, top + y + lineHeight);
		}
		uint32_t width = (uint32_t)std::min<int64_t>(right - left, widthLimit);
		uint32_t height = (uint32_t)std::min<int64_t>(bottom - top, heightLimit);
		if (width == 0 || height == 0) return;
		std::vector<uint8_t> alpha((size_t)width * height, 0);
		for (size_t i = 0; i < lines.size(); ++i) {
			// Covers empty lines, lines outside the limits and lines with no measurable width.
			if (widths[i] == 0) continue;
			// Only the measured start: the texture ends where the line's room did.
			int x = (int)(std::lround(lines[i].mX * mScale) - left), y = (int)(std::lround(lines[i].mY * mScale) - top);
			Rasterise(lines[i].mText, pixelSize, alpha.data(), width, height, x, y, x + (int)widths[i]);
		}
		GLuint texture = 0;
		glGenTextures(1, &texture);
		glBindTexture(GL_TEXTURE_2D, texture);
		// Rows are packed one byte a pixel. At alignment 4, GL would read a row of 5 pixels as 8
		// bytes and slant the text.
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, (GLsizei)width, (GLsizei)height, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
		             alpha.data());
		glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
		// Drawn pixel for pixel (its corner is a whole pixel): the nearest texel is the one.
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		kept = mLines.emplace(mKey, Line{texture, left, top, width, height, true}).first;
		++mTexturesMade;
	}
	Line& line = kept->second;
	line.mUsed = true;
	// Needed on a hit too, where nothing has bound this texture yet.
	glBindTexture(GL_TEXTURE_2D, line.mTexture);
	// Divides by the scale because Quad multiplies by it, so the block lands on the pixels it was
	// rasterised for.
	Quad((float)line.mLeft / mScale, (float)line.mTop / mScale, (float)line.mWidth / mScale,
	     (float)line.mHeight / mScale, color, mTextProgram);
}

// Does nothing unless Begin succeeded, so GL's state is restored once for each save.
void KovaOverlay::End() {
	if (!mDrawing) return;
	mDrawing = false;
	// Lines not drawn this frame let their textures go.
	for (auto it = mLines.begin(); it != mLines.end();) {
		if (it->second.mUsed) {
			++it;
			continue;
		}
		GLuint texture = it->second.mTexture;
		glDeleteTextures(1, &texture);
		it = mLines.erase(it);
	}
	// So does a picture not drawn this frame.
	for (PictureSlot& slot : mPictures) {
		// Frees the texture but leaves the slot in the vector, so slot numbers keep their meaning.
		if (!slot.mUsed) ReleasePicture(slot);
	}
	// Comes last, since deleting a bound texture resets its binding to 0 and the engine's has to
	// be put back after that.
	RestoreGL();
}

// Clears each name along with its object, so a later Begin links the programs again and text and
// pictures are uploaded afresh. The font and the kept advances do not depend on GL and stay.
void KovaOverlay::ReleaseGL() {
	for (auto& kept : mLines) {
		GLuint texture = kept.second.mTexture;
		glDeleteTextures(1, &texture);
	}
	mLines.clear();
	for (PictureSlot& slot : mPictures) ReleasePicture(slot);
	for (Program* program : {&mTextProgram, &mFlatProgram, &mPictureProgram}) {
		if (program->mName) glDeleteProgram(program->mName);
		*program = Program();
	}
}

void KovaOverlay::ReleasePicture(PictureSlot& slot) {
	if (slot.mTexture) glDeleteTextures(1, &slot.mTexture);
	// Resetting size, serial and name together makes the next Picture in this slot upload, even
	// with the serial it had before.
	slot = PictureSlot();
}
