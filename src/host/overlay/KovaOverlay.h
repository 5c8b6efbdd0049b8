// KovaOverlay.h: what the host draws over the game's frame (alerts, the keyboard's text
// field, a movie): filled rectangles, pictures, lines and blocks of lines of text in the system font, in points
// from the frame's top-left corner. A line's texture holds at most what the frame's width shows
// (and what GL takes), so callers lay text out to the room first (KovaTextLayout). Drawing happens after the engine rendered the frame and before it
// is shown; GL's state is put back as the engine left it afterwards. Text is measured
// with FreeType alone, so layout works without GL. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

class KovaOverlay {
public:
	struct Color {
		float mR, mG, mB, mA;
	};

	KovaOverlay() = default;
	~KovaOverlay();
	KovaOverlay(const KovaOverlay&) = delete;
	KovaOverlay& operator=(const KovaOverlay&) = delete;

	/// Advance of one code point in points at a text size (0 without a font or glyph).
	float Advance(uint32_t code, float size);
	/// Pixels a point in the frame being drawn (1 before the first Begin).
	float GetScale() const { return mScale; }
	/// Text textures made so far (each line or block drawn is rasterised once while it stays
	/// shown).
	uint64_t GetTexturesMade() const { return mTexturesMade; }
	/// Code points measured by drawing so far: only text drawn for the first time is measured.
	uint64_t GetCodesMeasured() const { return mCodesMeasured; }
	/// Line height of text of this size in points.
	static float LineHeight(float size) { return size * 1.25f; }

	/// Starts drawing over a GL frame buffer of width x height pixels, scale pixels a point.
	/// False when GL cannot draw (the calls until End then do nothing).
	bool Begin(uint32_t pixelWidth, uint32_t pixelHeight, float scale, uint32_t frameBuffer);
	void FillRect(float x, float y, float width, float height, Color color);
	/// A line of text whose line box starts at x, y; of a line wider than the frame, the
	/// start the frame's width holds.
	void Text(float x, float y, const std::string& utf8, float size, Color color);
	/// A line of a text block: its line box starts at x, y (points, in the frame).
	struct BlockLine {
		std::string mText;  ///< UTF-8
		float mX = 0, mY = 0;
	};
	/// Lines of one size and colour drawn as one texture: rasterised together the first frame
	/// they are drawn, then found by their text and places and drawn as one quad, unmeasured.
	/// The texture holds at most the frame's width and height (and what GL takes) from the
	/// block's top-left line box.
	void TextBlock(const std::vector<BlockLine>& lines, float size, Color color);
	/// Picture slots: each keeps its own texture, so pictures drawn in one frame (a movie's and
	/// web pages') do not take each other's place.
	static constexpr uint32_t PICTURE_SLOT_MOVIE = 0;
	static constexpr uint32_t PICTURE_SLOT_WEB = 1;  ///< and up, a slot for each page drawn
	/// A picture of width x height RGBA8 pixels (top row first) stretched over the rectangle at
	/// x, y of drawWidth x drawHeight points. The overlay keeps one picture texture a slot and
	/// uploads the pixels only when serial differs from the picture the slot drew before (give
	/// each new picture a new serial, never 0); a picture larger than GL takes is not drawn. A
	/// slot's texture goes when a frame draws no picture in it.
	void Picture(const uint8_t* rgba, uint32_t width, uint32_t height, uint64_t serial, float x, float y,
	             float drawWidth, float drawHeight, uint32_t slot = PICTURE_SLOT_MOVIE);
	/// Pictures uploaded so far.
	uint64_t GetPicturesUploaded() const { return mPicturesUploaded; }
	/// Ends drawing and puts GL's state back as Begin found it.
	void End();
	/// Deletes the GL objects (while the context is current).
	void ReleaseGL();

private:
	/// A kept text texture, found by its key: the pixel size, then each line's pixel place
	/// and text.
	struct Line {
		uint32_t mTexture;   ///< GL alpha texture of the line or block
		int32_t mLeft, mTop; ///< its top-left corner in frame pixels
		uint32_t mWidth, mHeight;
		bool mUsed;          ///< drawn in the current frame
	};

	// FreeType: opened at the first measure or draw; closed with the overlay.
	FT_LibraryRec_* mLibrary = nullptr;
	FT_FaceRec_* mFace = nullptr;
	bool mFontTried = false;
	uint32_t mFacePixelSize = 0;  ///< the size last set on the face
	std::unordered_map<uint64_t, long> mAdvances;  ///< 26.6 advance by pixel size << 32 | code point
	// GL: made at the first Begin with a context.
	struct Program {
		uint32_t mName = 0;
		int mSizeLocation = -1, mColorLocation = -1, mSamplerLocation = -1;
	};
	Program mTextProgram, mFlatProgram, mPictureProgram;
	// A slot's picture texture (0: none), the size and serial of what it holds, and whether
	// the frame being drawn drew it.
	struct PictureSlot {
		uint32_t mTexture = 0;
		uint32_t mWidth = 0, mHeight = 0;
		uint64_t mSerial = 0;
		bool mUsed = false;
	};
	std::vector<PictureSlot> mPictures;  ///< by slot, grown as slots are drawn
	uint64_t mPicturesUploaded = 0;
	const Program* mCurrentProgram = nullptr;  ///< in use while drawing
	bool mDrawing = false;
	uint32_t mMaxTextureSize = 64;  ///< GL's limit, read with the program
	uint64_t mTexturesMade = 0;
	uint64_t mCodesMeasured = 0;
	std::string mKey;  ///< the key being looked up (kept to reuse its memory)
	// GL's state as the engine left it, put back by End so the engine's record of it holds.
	struct SavedGL {
		int mProgram, mArrayBuffer, mActiveTexture, mTexture, mFrameBuffer, mUnpackAlignment;
		int mViewport[4];
		unsigned char mColorMask[4];
		bool mBlend, mDepthTest, mScissorTest, mCullFace, mStencilTest;
		int mBlendSrcRGB, mBlendDstRGB, mBlendSrcAlpha, mBlendDstAlpha, mBlendEquationRGB, mBlendEquationAlpha;
		struct Attribute {
			int mEnabled, mSize, mType, mNormalized, mStride, mBuffer;
			void* mPointer;
		} mAttributes[2];
	} mSaved;
	void SaveGL();
	void RestoreGL();
	float mScale = 1.0f;
	uint32_t mPixelWidth = 0, mPixelHeight = 0;
	std::unordered_map<std::string, Line> mLines;  ///< text drawn last frame and this one, by key

	bool AffirmFont();
	bool AffirmProgram();
	bool LinkProgram(const char* fragmentSource, Program& program);
	uint32_t PixelSize(float size) const;
	void SetPixelSize(uint32_t pixelSize);
	/// A code point's advance in 26.6 pixels at a pixel size, kept once asked for.
	long GlyphAdvance(uint32_t code, uint32_t pixelSize);
	/// The pixels of a line's start that fit limit pixels (its code points walked are capped too).
	uint32_t MeasureLine(const std::string& utf8, uint32_t pixelSize, uint32_t limit);
	/// Draws the line with its line box at left, top into an alpha bitmap of width x height
	/// pixels, up to the column right (glyphs past either are left out).
	void Rasterise(const std::string& utf8, uint32_t pixelSize, uint8_t* alpha, uint32_t width, uint32_t height,
	               int left, int top, int right);
	void Quad(float x, float y, float width, float height, Color color, const Program& program);
	void ReleasePicture(PictureSlot& slot);
};
