// KovaOverlay.h: what the host draws over the game's frame (alerts, the keyboard's text
// field): filled rectangles and single lines of text in the system font, in points from the
// frame's top-left corner. Drawing happens after the engine rendered the frame and before it
// is shown; GL's state is put back as the engine left it afterwards. Text is measured
// with FreeType alone, so layout works without GL. Main thread only.
#pragma once
#include <cstdint>
#include <list>
#include <string>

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

	/// Width of a line of text in points; 0 without a font.
	float MeasureText(const std::string& utf8, float size);
	/// Line height of text of this size in points.
	static float LineHeight(float size) { return size * 1.25f; }

	/// Starts drawing over a GL frame buffer of width x height pixels, scale pixels a point.
	/// False when GL cannot draw (the calls until End then do nothing).
	bool Begin(uint32_t pixelWidth, uint32_t pixelHeight, float scale, uint32_t frameBuffer);
	void FillRect(float x, float y, float width, float height, Color color);
	/// A line of text whose line box starts at x, y.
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
	// GL: made at the first Begin with a context.
	uint32_t mProgram = 0;
	int mSizeLocation = -1, mColorLocation = -1, mTexturedLocation = -1, mSamplerLocation = -1;
	bool mDrawing = false;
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
	/// Advance of the line in pixels at a pixel size; with rgba non-null also rasterises it.
	uint32_t Layout(const std::string& utf8, uint32_t pixelSize, uint8_t* alpha, uint32_t width, uint32_t height);
	void Quad(float x, float y, float width, float height, Color color, bool textured);
};
