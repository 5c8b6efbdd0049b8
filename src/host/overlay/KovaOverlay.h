// KovaOverlay.h: what the host draws over the game's frame (alerts, the keyboard's text
// field): filled rectangles and single lines of text in the system font, in points from the
// frame's top-left corner. A line's texture holds at most what the frame's width shows
// (and what GL takes), so callers lay text out to the room first (KovaTextLayout). Drawing happens after the engine rendered the frame and before it
// is shown; GL's state is put back as the engine left it afterwards. Text is measured
// with FreeType alone, so layout works without GL. Main thread only.
#pragma once
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>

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
	/// Line textures made so far (each line drawn is rasterised once while it stays shown).
	uint64_t GetTexturesMade() const { return mTexturesMade; }
	/// Line height of text of this size in points.
	static float LineHeight(float size) { return size * 1.25f; }

	/// Starts drawing over a GL frame buffer of width x height pixels, scale pixels a point.
	/// False when GL cannot draw (the calls until End then do nothing).
	bool Begin(uint32_t pixelWidth, uint32_t pixelHeight, float scale, uint32_t frameBuffer);
	void FillRect(float x, float y, float width, float height, Color color);
	/// A line of text whose line box starts at x, y; of a line wider than the frame, the
	/// start the frame's width holds.
	void Text(float x, float y, const std::string& utf8, float size, Color color);
	/// Ends drawing and puts GL's state back as Begin found it.
	void End();
	/// Deletes the GL objects (while the context is current).
	void ReleaseGL();

private:
	struct Line {
		std::string mText;
		uint32_t mPixelSize;
		uint32_t mTexture;   ///< GL alpha texture of the line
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
	uint32_t mProgram = 0;
	int mSizeLocation = -1, mColorLocation = -1, mTexturedLocation = -1, mSamplerLocation = -1;
	bool mDrawing = false;
	uint32_t mMaxTextureSize = 64;  ///< GL's limit, read with the program
	uint64_t mTexturesMade = 0;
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
	std::list<Line> mLines;  ///< text lines drawn last frame and this one

	bool AffirmFont();
	bool AffirmProgram();
	uint32_t PixelSize(float size) const;
	void SetPixelSize(uint32_t pixelSize);
	/// A code point's advance in 26.6 pixels at a pixel size, kept once asked for.
	long GlyphAdvance(uint32_t code, uint32_t pixelSize);
	/// Draws the line into an alpha bitmap of width x height pixels (glyphs past it are left out).
	void Rasterise(const std::string& utf8, uint32_t pixelSize, uint8_t* alpha, uint32_t width, uint32_t height);
	void Quad(float x, float y, float width, float height, Color color, bool textured);
};
