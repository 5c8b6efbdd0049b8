// KOVAGfxDevice.h: the graphics device, the one object through which the engine draws. It
// knows the current GL context (version, programmable pipeline, texture units), caches every
// piece of GL state it sets (a setter returns at once for an unchanged value and otherwise
// flushes the vertex batch before calling GL), owns the vertex batch and the matrices, the
// list of GPU resources, the queue of GL names to delete, and the default frame buffer.
#pragma once
#include <gfx/device/KOVABlendMode.h>
#include <gfx/device/KOVAGuardBand.h>
#include <gfx/resources/KOVAGfxDeleter.h>
#include <gfx/resources/KOVAGfxResource.h>
#include <core/containers/USLeanArray.h>
#include <core/containers/USLeanList.h>
#include <core/containers/USLeanStack.h>
#include <core/lua/KOVALuaSingletonClass.h>
#include <core/math/USColorVec.h>
#include <core/math/USMetaMatrix4x4.h>
#include <core/math/USMetaRect.h>
#include <core/math/USSameBits.h>
#include <core/math/USViewVolume.h>
#include <core/registry/KOVAGlobalClass.h>
#include <core/registry/KOVAShortCuts.h>
#include <core/strings/STLString.h>
#include <sim/nodes/KOVAGlobalEventSource.h>
#include <cstdint>
#include <cstring>

class KOVAFrameBuffer;
class KOVAGfxResource;
class KOVAGfxState;
class KOVAMultiTexture;
class KOVAQuadRecord;
class KOVATextureList;
class KOVAShader;
class KOVATextureBase;
class KOVAVertexFormat;

class KOVAGfxDevice : public KOVAGlobalClass<KOVAGfxDevice, KOVAGlobalEventSource> {
public:
	KOVA_DECL_LUA_SINGLETON(KOVAGfxDevice)

	enum : uint32_t {
		EVENT_RESIZE = 0,
	};

	/// Bytes of the vertex batch.
	static constexpr uint32_t BATCH_SIZE = 32768;

	/// The three vertex transforms.
	enum : uint32_t {
		VTX_WORLD_TRANSFORM = 0,
		VTX_VIEW_TRANSFORM = 1,
		VTX_PROJ_TRANSFORM = 2,
		VTX_TOTAL_TRANSFORMS = 3,
	};

	/// Vertex stages: the space before transform k is applied.
	enum : uint32_t {
		VTX_STAGE_MODEL = 0,
		VTX_STAGE_WORLD = 1,
		VTX_STAGE_VIEW = 2,
		VTX_STAGE_PROJ = 3,
	};

	/// UV stages.
	enum : uint32_t {
		UV_STAGE_MODEL = 0,
		UV_STAGE_TEXTURE = 1,
	};

private:
	// State cache.
	uint32_t mCullFunc = 0;
	uint32_t mDepthFunc = 0;
	bool mDepthMask = true;
	KOVABlendMode mBlendMode;
	bool mBlendEnabled = false;
	/// GL's blending is off while mBlendEnabled: the draws since were opaque quads under a
	/// blend that leaves an opaque source as it is (HoldsOpaqueBlend). Never set while
	/// blending is off.
	bool mBlendHeld = false;

	// Vertex batch (see KOVAGfxDeviceBatch.cpp).
	uint8_t* mBuffer = nullptr;
	// The processor's vertex transform, in up to two steps: in a mode from model space past
	// world space, the world matrix on its own first, then the product of the later stages;
	// in any other mode the product of the mode's stages alone. A vertex's world position is
	// rounded once on its own, as a program projecting world positions does: a corner on the
	// window's edge in pixels lands on the clip volume's edge, not a rounding step past it.
	bool mCpuVertexTransform = false;  ///< either step below is needed
	bool mCpuWorldStep = false;        ///< the world matrix first (not the identity)
	bool mCpuRestStep = false;         ///< then mCpuVertexTransformMtx (not the identity)
	USMetaMatrix4x4<float> mCpuVertexTransformMtx;
	bool mVertexTransformCacheValid[VTX_TOTAL_TRANSFORMS];
	USMetaMatrix4x4<float> mVertexTransformCache[VTX_TOTAL_TRANSFORMS];
	bool mCpuUVTransform = false;
	uint32_t mDrawCount = 0;

	// Context.
	bool mHasContext = false;
	bool mIsFramebufferSupported = false;
	bool mIsOpenGLES = false;
	bool mIsProgrammable = false;
	int32_t mMajorVersion = 0;
	uint32_t mMaxPrims = 0;
	uint32_t mPrimBytes = 0;  ///< bytes of one fixed-size primitive in the bound layout; 0 for none
	int32_t mMinorVersion = 0;

	// Colours.
	USColorVec mAmbientColor;
	USColorVec mPenColor;
	USColorVec mFinalColor;
	uint32_t mFinalColor32 = 0xffffffff;
	float mPenWidth = 1.0f;
	float mPointSize = 1.0f;

	// Primitives (see KOVAGfxDeviceBatch.cpp).
	uint32_t mPrimCount = 0;
	uint32_t mPrimSize = 0;
	uint32_t mPrimTop = 0;
	uint32_t mPrimType = 0xffffffff;

	USLeanList<KOVAGfxResource*> mResources;
	USMetaRect<float> mScissorRect;
	/// The scissor box last set for mScissorRect (x, y, width, height, as GL takes it).
	int32_t mScissorDevice[4] = {0, 0, 0, 0};
	/// Whether GL_SCISSOR_TEST is enabled. Process-wide, like the one GL context in use.
	static bool sScissorEnabled;
	/// GL's scissor state holds the guard band's cut (CutDrawToView), not the one set through
	/// SetScissorRect and DisableScissor (sScissorEnabled, mScissorDevice), and the test is on.
	bool mGuardCut = false;
	int32_t mGuardCutBox[4] = {0, 0, 0, 0};  ///< the box of the cut while mGuardCut
	KOVAShader* mShader = nullptr;
	/// mShader did not bind (no program: it failed to compile or link, or has no sources).
	/// GL still uses the program bound before it, so what is drawn meanwhile is dropped.
	bool mShaderFailed = false;
	uint32_t mSize = BATCH_SIZE;
	USLeanArray<KOVATextureBase*> mTextureUnits;
	uint32_t mActiveTextures = 0;
	static constexpr uint32_t NO_UNIT = ~0u;
	/// The unit GL's glActiveTexture selects, as the device last set it; NO_UNIT while not
	/// known (a new context, or one probed while in use) and from each reset of the state.
	/// Only the device selects units (the host's overlay puts back the one it found).
	uint32_t mSelectedUnit = NO_UNIT;
	uint32_t mTextureMemoryUsage = 0;
	int32_t mMaxTextureSize = 0;
	uint32_t mTop = 0;  ///< write cursor into the batch
	uint32_t mUVMtxInput = UV_STAGE_MODEL;
	uint32_t mUVMtxOutput = UV_STAGE_MODEL;
	USMetaMatrix4x4<float> mUVTransform;
	bool mUVTransformIsIdent = true;  ///< mUVTransform is the identity
	KOVAVertexFormat* mVertexFormat = nullptr;
	void* mVertexFormatBuffer = nullptr;
	static constexpr uint32_t NO_PRESET = 0xffffffff;
	/// The preset SetVertexPreset bound last over the batch, while that binding stands (no
	/// other format, no clearing, the batch's buffer kept; NO_PRESET otherwise), and its format
	/// (the vertex format manager's; only compared, never followed).
	uint32_t mVertexPresetID = NO_PRESET;
	KOVAVertexFormat* mVertexPresetFormat = nullptr;
	uint32_t mVertexMtxInput = VTX_STAGE_MODEL;
	uint32_t mVertexMtxOutput = VTX_STAGE_MODEL;
	USMetaMatrix4x4<float> mVertexTransforms[VTX_TOTAL_TRANSFORMS];
	USMetaMatrix4x4<float> mBillboardMtx;
	USMetaRect<float> mViewRect;
	int32_t mViewDevice[4] = {0, 0, 0, 0};  ///< the viewport as GL takes it: x, y, width, height
	KOVAGuardBand mGuardBand;  ///< widens mViewDevice for the draws it serves (KOVAGuardBand.h)
	USViewVolume mViewVolume;
	USLeanStack<KOVAGfxDeleter, 32> mDeleterStack;
	KOVATextureBase* mDefaultTexture = nullptr;  ///< held
	KOVATextureList* mTextureList = nullptr;     ///< held while it is the applied texture state
	KOVAFrameBuffer* mDefaultFrameBuffer = nullptr;  ///< held
	/// The frame buffer bound in GL; null when unknown (after a detection, or when the
	/// bound buffer died), so that the next SetFrameBuffer binds whatever it is given.
	KOVAFrameBuffer* mFrameBuffer = nullptr;

	/// The batch holds quads (mPrimCount / 2 of them), four vertices each, drawn by index
	/// (QuadIndices); else it holds whole primitives drawn in order.
	bool mQuadBatch = false;
	/// The batch's quads are in the flat layout (preset XY_UV_COLOR): each vertex written had
	/// z 0 and w 1, bit for bit. Else in the wide one (XYZW_UV_COLOR).
	bool mQuadsFlat = false;
	/// The colours of the quad batch's quads ANDed together, the pen colour in use among them
	/// (set at the batch's start and with each new pen colour): alpha 255 in the top byte
	/// while every quad's is.
	uint32_t mQuadColors = 0;
	/// Every corner of the quad batch has w 1 (the flat layout's always do).
	bool mQuadWOnes = false;
	/// The attribute arrays are bound in the flat layout over the batch (for a flat quad
	/// batch's draw); any binding of a format clears it.
	bool mFlatBound = false;
	/// Writes of the open primitive are dropped: it was refused (no vertex format) or ran
	/// past the end of the batch.
	bool mPrimDropping = false;
	bool mPrimOverflowed = false;
	bool mOverflowLogged = false;
	uint32_t mFlushCount = 0;  ///< instrumentation: Flush calls
	uint32_t mProductsComputed = 0;  ///< instrumentation: matrix products of the processor transform

	// World to window (view, projection, viewport) for scissor rects: made again only after
	// the view or projection matrix or the viewport changed.
	mutable USMetaMatrix4x4<float> mWorldToWnd;
	mutable bool mWorldToWndValid = false;
	/// A change stamp taken each time mWorldToWnd is made again (0 before the first).
	mutable uint64_t mWorldToWndStamp = 0;
	/// Counts changes of the bound shader, the texture units, the texture list and the default
	/// texture (each bumps it), for the kept shader and texture below.
	uint64_t mBindChanges = 1;
	/// The shader and texture states a drawing state applied last, with mBindChanges and the
	/// resources' state count just after; mKeptBinds 0 when nothing is kept. Only compared.
	uint64_t mKeptBinds = 0;
	uint64_t mKeptResourceChanges = 0;
	const KOVAGfxState* mKeptShader = nullptr;
	const KOVAGfxState* mKeptTexture = nullptr;
	// The shader that last received the final colour: an unchanged colour for the same
	// shader is not sent again.
	KOVAShader* mPenColorShader = nullptr;

	/// Scratch corners of the quad emitters (main thread; the device is not re-entered).
	USMetaVec4D<float> mQuadPositions[4];
	USMetaVec2D<float> mQuadUVs[4];
	/// The record the quads written through WriteQuad are kept in as well (RecordQuads);
	/// the caller's, attached for the length of its draw.
	KOVAQuadRecord* mQuadRecord = nullptr;

	/// Room for bytes more at the cursor; false (and the open primitive drops its writes)
	/// when there is none.
	bool CanWrite(uint32_t bytes);
	/// Primitive size in bytes and how many fit, for the bound layout and primitive kind.
	void UpdatePrimLimits();
	// The changes behind the inline setters of the same names (which return at once for the
	// value in place: every prop or quad asks for them once each).
	void ChangePrimitiveType(uint32_t primType);
	void ChangeCullFunc(uint32_t cullFunc);
	void ChangeDepthFunc(uint32_t depthFunc);
	void ChangeDepthMask(bool depthMask);
	void ChangeBlendMode(const KOVABlendMode& blendMode);
	/// Turns GL's blending off (hold) or back on under the blend mode set; no flush (called
	/// with the batch about to be drawn).
	void HoldBlend(bool hold);
	/// Whether the quad batch about to be drawn may be drawn without blending, pixel for
	/// pixel the same: a blend of source factor one or source alpha and destination factor
	/// one minus source alpha, a program of mKeepsOpaque, one opaque texture, and quads of
	/// alpha 255 and w 1 (the fragments' alpha is then 1 exactly: the blend gives the source).
	bool HoldsOpaqueBlend() const;
	void ChangeActiveTextureUnits(uint32_t count);
	/// Makes GL's active texture unit the one given, calling GL only when it is another.
	void SelectTextureUnit(uint32_t unit);
	void ChangePenColor(const USColorVec& color);
	void BindVertexPreset(uint32_t presetID);
	void ChangeVertexTransformMode(uint32_t input, uint32_t output);
	void ChangeUVTransformMode(uint32_t input, uint32_t output);
	/// SetUVTransformIdentity past its unchanged case.
	void ChangeUVTransformToIdentity();
	/// The bound shader's matrix uniforms from the three transforms (a shader is bound). Kept
	/// out of SetVertexTransform, which every sprite calls with a shader that takes none.
	[[gnu::noinline]] void PassMatricesToShader();
	/// After a vertex transform changed: the kept products and the processor's steps.
	/// worldIsIdent: the new world matrix is the identity (read only for the world matrix).
	void VertexTransformChanged(uint32_t id, bool worldIsIdent);
	/// SetVertexTransformAffine for the world matrix with the short cuts on.
	void SetWorldTransformAffine(const USMetaAffine3D<float>& transform);
	/// Writes a quad (positions already transformed): its four corners into the quad batch
	/// where QuadsIndexable says so, else its two triangles' six vertices in order.
	void WriteQuad(const float (*positions)[4], const USMetaVec2D<float>* uvs);
	/// WriteQuad's note of a quad in the attached record, before the quad is written.
	[[gnu::noinline]] void RecordQuad(const float (*positions)[4], const USMetaVec2D<float>* uvs);
	/// Writes count quads kept in the flat layout into the batch, as WriteIndexedQuad would
	/// write each of them (whole runs at once while the batch holds flat quads).
	void AppendFlatQuads(const uint8_t* quads, uint32_t count);
	/// Whether a quad goes to the quad batch: preset XYZW_UV_COLOR bound over the batch
	/// (mVertexPresetID), triangles, no refused primitive open. (This and WriteIndexedQuad
	/// are the batch file's own, inline there.)
	bool QuadsIndexable() const;
	/// The quad's four corners into the quad batch, in the flat layout while every corner
	/// of the batch has z 0 and w 1; draws the batch first when it holds primitives or is full.
	/// False when it went through MakeRoomForQuad (the batch was drawn, started or widened).
	bool WriteIndexedQuad(const float (*positions)[4], const USMetaVec2D<float>* uvs, uint32_t color);
	/// WriteIndexedQuad's less common cases: the batch holds no quads yet, a quad that is not
	/// flat joins flat ones, or the batch is full. Returns the stride the quad is written in.
	[[gnu::noinline]] uint32_t MakeRoomForQuad(bool flat);
	/// Makes the batch a quad batch (drawing what it held first), flat or not.
	void StartQuadBatch(bool flat);
	/// The flat quad batch in the wide layout, in place (drawn first when it would not fit).
	void WidenQuadBatch();
	/// Binds the attribute arrays over the batch in the layout the pending draw needs.
	void BindBatchLayout(bool flat);
	/// Applies the guard band where it serves (see mGuardBand), drawing the batch first and
	/// setting the viewport and processor matrix again when that changes.
	void UpdateGuard();
	/// The guard band's factors where it serves (1 otherwise) in use, with the viewport and
	/// the processor matrix that go with them; the batch is empty.
	void SelectGuard(bool serves);
	/// glViewport with the current guard factors.
	void IssueViewport();
	/// Fits the guard band to the viewport and the bound frame buffer.
	void FitGuard();
	/// The box CutDrawToView cuts to (the viewport within the scissor box, or within the frame
	/// buffer while the test is off); false where the guard band needs no cut.
	bool GuardCutBox(int32_t box[4]) const;
	/// SetScissorRect past its unchanged case (the edges in any order, as it takes them).
	void ChangeScissorRect(USMetaRect<float> rect);
	/// Whether the rectangle, its edges ordered as ChangeScissorRect orders them (x0 < x1 ?
	/// x0 : x1, and so on), compares equal to the one in place; four lanes at once.
	bool IsScissorRect(const USMetaRect<float>& rect) const {
		typedef float Lanes __attribute__((vector_size(16)));
		typedef int32_t Mask __attribute__((vector_size(16)));
		static_assert(sizeof(USMetaRect<float>) == sizeof(Lanes), "four edges");
		Lanes a, kept;
		memcpy(&a, &rect, sizeof(a));  // x0, x1, y0, y1
		memcpy(&kept, &mScissorRect, sizeof(kept));
		Lanes b = {a[1], a[0], a[3], a[2]};  // x1, x0, y1, y0
		// Lanes 0 and 2 hold a < b ? a : b (the minimum), lanes 1 and 3 a > b ? a : b.
		Lanes low = a < b ? a : b, high = a > b ? a : b;
		Mask same = ((low == kept) & Mask{-1, 0, -1, 0}) | ((high == kept) & Mask{0, -1, 0, -1});
		uint64_t halves[2];
		memcpy(halves, &same, sizeof(halves));
		return (halves[0] & halves[1]) == ~(uint64_t)0;
	}
	/// SetAmbientColorVec past its unchanged case.
	void ChangeAmbientColor(const USColorVec& color);
	/// Empties the batch after a draw: cursor, primitive end and count, and the open
	/// primitive's drop flags.
	void EmptyBatch() {
		mTop = mPrimTop = mPrimCount = 0;
		mPrimDropping = mPrimOverflowed = false;
		mQuadBatch = false;
	}

	static int _getFrameBuffer(lua_State* L);
	static int _getMaxTextureUnits(lua_State* L);
	static int _getViewSize(lua_State* L);
	static int _isFramebufferSupported(lua_State* L);
	static int _isProgrammable(lua_State* L);
	static int _setDefaultTexture(lua_State* L);
	static int _setPenColor(lua_State* L);
	static int _setPenWidth(lua_State* L);
	static int _setPointSize(lua_State* L);

	/// Puts every cached value and GL's own state back to the defaults.
	void ResetStateCache();
	void ReleaseDeviceObjects();
	/// Holds list as the applied texture list (null lets the held one go).
	void KeepTextureList(KOVATextureList* list);
	/// Binds the multi-texture's leading non-empty slots on units 0, 1, ...
	void BindMultiTexture(KOVAMultiTexture* multi);
	KOVAFrameBuffer* GetBoundFrameBuffer() const;
	bool ShaderHasDirtyUniforms() const;

public:
	/// Does not touch GL: the context comes later (DetectContext).
	KOVAGfxDevice();
	/// Deletes the queued GL names; resources still alive are unlinked and will skip their
	/// GL deletes (their names die with the context).
	~KOVAGfxDevice() override;

	/// EVENT_RESIZE and the device's class functions.
	void FillClassTable(KOVALuaState& state) override;

	//----------------------------------------------------------------//
	// Context
	/// Reads the version, limits and programmable-pipeline support of the context that
	/// is current on this thread, resets every state cache and renews every resource.
	void DetectContext();
	bool HasContext() const { return mHasContext; }
	bool IsOpenGLES() const { return mIsOpenGLES; }
	bool IsProgrammable() const { return mIsProgrammable; }
	bool IsFramebufferSupported() const { return mIsFramebufferSupported; }
	int32_t GetMajorVersion() const { return mMajorVersion; }
	int32_t GetMinorVersion() const { return mMinorVersion; }
	int32_t GetMaxTextureSize() const { return mMaxTextureSize; }
	uint32_t GetTextureUnitCount() const { return mTextureUnits.Size(); }
	/// Every resource: forget its GL object and reload its data.
	void RenewResources();
	/// Logs message 15 for each queued GL error; returns how many (0 without a context).
	uint32_t LogErrors();
	void ClearErrors();

	//----------------------------------------------------------------//
	// State cache
	// Each prop sets these once: the inline checks return at once for the value in place.
	void SetCullFunc(uint32_t cullFunc) {
		if (cullFunc != mCullFunc) ChangeCullFunc(cullFunc);
	}
	void SetDepthFunc(uint32_t depthFunc) {
		if (depthFunc != mDepthFunc) ChangeDepthFunc(depthFunc);
	}
	void SetDepthMask(bool depthMask) {
		if (depthMask != mDepthMask) ChangeDepthMask(depthMask);
	}
	/// The depth function last set (0: no depth test) and whether depth is written.
	uint32_t GetDepthFunc() const { return mDepthFunc; }
	bool GetDepthMask() const { return mDepthMask; }
	void SetBlendModeRecord(const KOVABlendMode& blendMode) {
		if (!mBlendEnabled || !mBlendMode.IsSame(blendMode)) ChangeBlendMode(blendMode);
	}
	void SetBlendMode(uint32_t srcFactor, uint32_t dstFactor);
	void DisableBlend();
	/// The blend factors last set and whether blending is on (the device's cached state).
	const KOVABlendMode& GetBlendModeRecord() const { return mBlendMode; }
	bool IsBlendEnabled() const { return mBlendEnabled; }
	void SetPenWidth(float penWidth);
	/// Accepts a size and does nothing (point sizes come from the shader).
	void SetPointSize(float pointSize) {}
	bool ApplyGfxState(KOVAGfxState* gfxState);
	/// Whether applying this shader and this texture state (either may be null) would change
	/// nothing: the same pair was applied last and left every unit bound and ready, and neither
	/// the device's bindings, any resource's state nor the bound shader's uniforms changed since.
	bool IsShaderAndTextureKept(const KOVAGfxState* shader, const KOVAGfxState* texture) const {
		return mKeptBinds == mBindChanges && mKeptShader == shader && mKeptTexture == texture &&
		       mKeptResourceChanges == KOVAGfxResource::StateChanges() && (!mShader || !ShaderHasDirtyUniforms());
	}
	/// After applying a shader and a texture state: keeps the pair for IsShaderAndTextureKept
	/// when what they left needs no bind again (no texture list, every active unit ready).
	void KeepShaderAndTexture(const KOVAGfxState* shader, const KOVAGfxState* texture);
	/// Binds the shader (uploading its dirty uniforms) unless it is bound already and
	/// clean; null forgets the bound shader. Nothing without a programmable context. A
	/// shader that does not bind (no program) makes the draws drop until another is set.
	void SetShader(KOVAShader* shader);
	/// Whether the bound shader has no program, so that nothing is drawn.
	bool IsShaderFailed() const { return mShaderFailed; }
	/// One of the shader manager's built-in programs (0-4).
	void SetShaderPreset(uint32_t shaderID);
	KOVAShader* GetShader() const { return mShader; }
	void SetActiveTextureUnits(uint32_t count) {
		if (count != mActiveTextures) ChangeActiveTextureUnits(count);
	}
	bool ClearTextures();
	bool SetTexture(KOVATextureBase* texture);
	/// Null: no units. Otherwise the leading non-empty slots, up to the unit count, are bound
	/// on units 0, 1, ... and become the active units. True.
	bool SetMultiTexture(KOVAMultiTexture* multi);
	/// Null: no units. Otherwise keeps the list (held while it stays applied), clears the
	/// units above 0 and binds the list's first multi-texture; an empty list binds nothing. True.
	bool SetTextureList(KOVATextureList* list);
	/// The applied texture list (null once another texture state was applied).
	KOVATextureList* GetTextureList() const { return mTextureList; }
	/// Entry index (0-based) of the applied texture list; null without a list, past its
	/// end, or for an empty slot.
	KOVAMultiTexture* GetTextureListEntry(uint32_t index) const;
	/// Binds texture on unit. An empty texture, or one whose data cannot be made, binds the
	/// default texture; when that cannot bind either, the unit binds no texture (GL name 0) and
	/// the result is false.
	bool BindTextureUnit(uint32_t unit, KOVATextureBase* texture);
	/// The texture the device last bound on unit (null when none or out of range).
	KOVATextureBase* GetTextureUnit(uint32_t unit) const;
	uint32_t GetActiveTextureUnits() const { return mActiveTextures; }
	/// The default texture stands in for empty textures; held by the device (null clears).
	void SetDefaultTexture(KOVATextureBase* texture);
	KOVATextureBase* GetDefaultTexture() const { return mDefaultTexture; }
	/// Binds a frame buffer (null: the default one) unless it is bound already.
	void SetFrameBuffer(KOVAFrameBuffer* frameBuffer);
	/// Binds the frame buffer the device has bound again: code that binds a GL frame buffer
	/// of its own mid-frame (making one, say) calls it afterwards, so drawing goes on into
	/// the buffer being rendered and the device's record stays true.
	void RestoreFrameBufferBinding();
	KOVAFrameBuffer* GetDefaultFrameBuffer() const { return mDefaultFrameBuffer; }
	KOVAFrameBuffer* GetFrameBuffer() const { return GetBoundFrameBuffer(); }
	/// Clips to a window rectangle (y down) of the bound frame buffer.
	void SetScissorRect(float x0, float x1, float y0, float y1) {
		USMetaRect<float> rect;
		rect.mXMin = x0;
		rect.mXMax = x1;
		rect.mYMin = y0;
		rect.mYMax = y1;
		SetScissorRect(rect);
	}
	/// The same with the edges as a rectangle's (x0 = mXMin, x1 = mXMax, ...), in any order.
	void SetScissorRect(const USMetaRect<float>& rect) {
		// Most props clip as the one before: the same rectangle with the test on changes
		// nothing, and needs no call.
		if (sScissorEnabled && KOVAShortCuts::On() && IsScissorRect(rect)) return;
		ChangeScissorRect(rect);
	}
	const USMetaRect<float>& GetScissorRect() const { return mScissorRect; }
	void DisableScissor();
	/// Right before a GL draw: while the guard band widens a viewport that leaves part of the
	/// frame buffer on an axis, GL's scissor test cuts the draw to the viewport (within the
	/// scissor rectangle when it is on), where the driver's clipping would have cut it;
	/// otherwise GL has the scissor state set through SetScissorRect and DisableScissor.
	void CutDrawToView();
	/// Gives GL the scissor state set through SetScissorRect and DisableScissor again where
	/// the guard band's cut stands in for it, drawing what was batched under the cut first
	/// (before a clear, which the cut must not narrow).
	void RestoreScissor();
	/// Right before a GL draw made outside the batch: GL blends again as the blend mode set
	/// says, where an opaque batch drew without blending (mBlendHeld).
	void ReleaseHeldBlend() {
		if (mBlendHeld) HoldBlend(false);
	}
	/// The viewport as a window rectangle of the bound frame buffer; no comparison, no flush.
	void SetViewport(float x0, float x1, float y0, float y1);
	const USMetaRect<float>& GetViewRect() const { return mViewRect; }
	/// The guard band's factors in use now, x and y (1: none; see mGuardBand).
	uint32_t GetGuardFactor(uint32_t axis) const { return mGuardBand.GetFactor(axis); }
	/// Size of the host's view (the default frame buffer).
	void SetBufferSize(uint32_t width, uint32_t height);
	/// Size of the bound frame buffer.
	uint32_t GetWidth() const;
	uint32_t GetHeight() const;

	//----------------------------------------------------------------//
	// Colours (no flush: vertices carry their colour)
	void SetPenColor(float r, float g, float b, float a);
	void SetPenColorVec(const USColorVec& color) {
		// Props set their colour once each: most are the colour already in place.
		if (!KOVAShortCuts::On() || !USSameBits(color, mPenColor) || mPenColorShader != mShader) ChangePenColor(color);
	}
	/// RGBA8, red in the low byte.
	void SetPenColorPacked(uint32_t rgba);
	void SetAmbientColor(float r, float g, float b, float a);
	void SetAmbientColorVec(const USColorVec& color) {
		// A layer sets its colour before each prop: most often it is in place already.
		if (USSameBits(color, mAmbientColor) && mPenColorShader == mShader && KOVAShortCuts::On()) return;
		ChangeAmbientColor(color);
	}
	/// Pen times ambient, packed RGBA8 with each channel clamped to [0, 1].
	void UpdateFinalColor();
	/// After a change to the bound shader's uniforms: draws the vertices already in the
	/// batch with the old values, then uploads the new ones.
	void CommitShaderUniforms();
	const USColorVec& GetPenColor() const { return mPenColor; }
	const USColorVec& GetAmbientColor() const { return mAmbientColor; }
	const USColorVec& GetFinalColor() const { return mFinalColor; }
	uint32_t GetFinalColor32() const { return mFinalColor32; }
	float GetPenWidth() const { return mPenWidth; }

	//----------------------------------------------------------------//
	// Resources and deletion
	void InsertResource(KOVAGfxResource& resource);
	/// Unlinks the resource and forgets every pointer the device keeps to it.
	void RemoveResource(KOVAGfxResource& resource);
	uint32_t GetResourceCount() const { return mResources.Count(); }
	void PushDeleter(uint32_t type, uint32_t glName);
	/// Deletes every queued name in push order (with a context), then empties the queue.
	void ProcessDeleters();
	uint32_t GetDeleterCount() const { return mDeleterStack.GetTop(); }
	uint32_t GetDeleterCapacity() const { return mDeleterStack.Capacity(); }
	void ReportTextureAlloc(const STLString& name, uint32_t bytes);
	void ReportTextureFree(const STLString& name, uint32_t bytes);
	uint32_t GetTextureMemoryUsage() const { return mTextureMemoryUsage; }
	/// The frame buffer's destructor: forgets it when it is the bound one.
	void OnFrameBufferDestroyed(KOVAFrameBuffer& frameBuffer);
	/// The vertex format's destructor: forgets it (and the batch written for it) when bound.
	void OnVertexFormatDestroyed(KOVAVertexFormat& format);
	/// Vertex memory is about to be freed: when the attribute arrays point into it, they
	/// are unbound (a later format bound over new memory at the same address binds again).
	void OnVertexDataReleased(const void* data);

	//----------------------------------------------------------------//
	// Frame
	void ResetDrawCount() { mDrawCount = 0; }
	uint32_t GetDrawCount() const { return mDrawCount; }
	/// At the start of every layer draw: identity matrices, empty batch, no blending,
	/// culling or depth test, no vertex format or shader, line width 1, full scissor box.
	void ResetState();

	//----------------------------------------------------------------//
	// Vertex batch (KOVAGfxDeviceBatch.cpp)
	/// Draws what is pending and empties the batch.
	void Flush();
	/// Draws the closed primitives of the batch; the batch counters stay as they are.
	void DrawPending();
	/// A new primitive kind draws what is pending first (GL_TRIANGLES 4, GL_LINES 1, ...).
	void SetPrimitiveType(uint32_t primType) {
		if (primType != mPrimType) ChangePrimitiveType(primType);
	}
	uint32_t GetPrimitiveType() const { return mPrimType; }
	/// Reserves room for one fixed-size primitive (triangle or line) at the cursor.
	void ReservePrimitive();
	/// SetPrimitiveType, then ReservePrimitive.
	void BeginPrimitive(uint32_t primType);
	/// Closes the primitive; a full batch, or any strip, fan, loop or point run, is drawn.
	void EndPrimitive();
	/// (x, y, z, w) through the processor vertex matrix when it is needed; 16 bytes.
	void WriteVertex(float x, float y, float z = 0.0f, float w = 1.0f);
	/// (u, v) through the UV matrix when it is needed; 8 bytes.
	void WriteUV(float u, float v);
	/// The packed final colour; 4 bytes.
	void WritePenColor();
	uint32_t GetPrimitiveCount() const { return mPrimCount; }
	/// Flushes, unbinds the bound format's attribute arrays; no format, no data.
	void ClearVertexFormat();
	/// Binds format's attribute arrays over data (flushing first when either changes).
	void SetVertexFormat(KOVAVertexFormat* format, void* data);
	/// One of the vertex format manager's presets over the batch buffer.
	void SetVertexPreset(uint32_t presetID) {
		// Every quad asks for its preset: most often that preset is still bound over the batch.
		if (!KOVAShortCuts::On() || presetID != mVertexPresetID || !mVertexFormat || mVertexFormat != mVertexPresetFormat ||
		    mVertexFormatBuffer != mBuffer) {
			BindVertexPreset(presetID);
		}
	}
	KOVAVertexFormat* GetVertexFormat() const { return mVertexFormat; }
	const void* GetVertexData() const { return mVertexFormatBuffer; }

	/// Whether the batch holds quads drawn by index, and whether in the flat layout; for
	/// tests and tools that read the batch.
	bool HoldsQuads() const { return mQuadBatch; }
	bool HoldsFlatQuads() const { return mQuadBatch && mQuadsFlat; }
	/// The indices a quad batch is drawn with: (0, 3, 2), (0, 2, 1) for each quad's corners
	/// 0 to 3, quad after quad, as many as the fullest batch needs (unsigned shorts).
	static const uint16_t* QuadIndices();

	/// From now on every quad written through EmitQuad and the 2D quad emitters (not
	/// EmitQuadScaled, the sprites' own) is kept in record as well, with the texture it was
	/// drawn with; null stops. The record is the caller's and must outlive its attachment.
	void RecordQuads(KOVAQuadRecord* record) { mQuadRecord = record; }
	/// Writes the record's quads into the batch as the writes it kept would have, binding
	/// each run's texture on unit 0 first (SetTexture). The caller has bound the position-UV-
	/// colour preset and triangles, and knows every run's texture lives.
	void ReplayQuads(const KOVAQuadRecord& record);
	/// Whether a quad written now goes to the quad batch (and a record keeps it).
	bool TakesQuads() const;

	/// What the quad emitters do to a quad's corners and UVs besides taking them: the
	/// processor's vertex steps and matrices and the UV step and matrix. The same state (bit
	/// for bit, GetQuadState) turns the same corners into the same vertices.
	struct QuadState {
		USMetaMatrix4x4<float> mWorld;
		USMetaMatrix4x4<float> mRest;
		USMetaMatrix4x4<float> mUV;
		uint8_t mSteps[4];  ///< world step, rest step, either, UV step (0 or 1)
		bool operator==(const QuadState& other) const { return memcmp(this, &other, sizeof(*this)) == 0; }
		bool operator!=(const QuadState& other) const { return !(*this == other); }
	};
	void GetQuadState(QuadState& state) const;

	//----------------------------------------------------------------//
	// Quads: two triangles (0, 3, 2) and (0, 2, 1) in the final colour, after the processor
	// vertex and UV transforms. The caller has set GL_TRIANGLES and vertex preset 1.
	void EmitQuad(USMetaVec4D<float>* positions, USMetaVec2D<float>* uvs);
	void EmitQuad2D(const USMetaVec2D<float>* corners, const USMetaVec2D<float>* uvs);
	void EmitQuadOffset(const USMetaVec2D<float>* corners, const USMetaVec2D<float>* uvs, float xOff, float yOff, float zOff);
	void EmitQuadScaled(const USMetaVec2D<float>* corners, const USMetaVec2D<float>* uvs, float xOff, float yOff,
	                    float zOff, float xScale, float yScale);
	void EmitQuadOffsetScale(const USMetaVec2D<float>* corners, const USMetaVec2D<float>* uvs, float xOff, float yOff,
	                         float zOff, float xScale, float yScale, float uOff, float vOff, float uScale, float vScale);

	//----------------------------------------------------------------//
	// Sprite runs: props drawn one after another with the same state, each its own world
	// matrix and the same quad (a layer's sprites, most often).
	/// A quad's corners as EmitQuadScaled makes them, (xOff + xScale x, yOff + yScale y, zOff,
	/// 1), and its UVs: made once for a run of sprites showing the same item.
	struct SpriteQuad {
		alignas(16) float mCorners[4][4];
		/// A rectangle's x, x', y, y', z and w (1), each in four lanes (see mRectangle).
		alignas(16) float mSplats[6][4];
		/// Each entry of the processor matrix (column by column) in four lanes, as it was when
		/// the run began (IsSpriteState fills it in).
		alignas(16) float mRest[16][4];
		USMetaVec2D<float> mUVs[4];
		/// The corners share their x two by two (0 and 3, 1 and 2), their y (0 and 1, 2 and
		/// 3) and their z, as a rectangle's do (USQuad::Init).
		bool mRectangle = false;
		/// No shader uniform takes the pen colour (IsSpriteState fills it in): a sprite of
		/// another colour changes nothing but its vertices' colour.
		bool mPenColorFree = false;
	};
	/// The corners and UVs EmitQuadScaled would take in for these arguments (the same sums).
	static void MakeSpriteQuad(const USMetaVec2D<float>* corners, const USMetaVec2D<float>* uvs, float xOff,
	                           float yOff, float zOff, float xScale, float yScale, SpriteQuad& quad);
	/// Whether a sprite that draws with these (its pen colour, scissor rectangle as
	/// SetScissorRect takes it or null for DisableScissor, shader and texture state, cull, depth and blend modes) and then
	/// sets the preset and primitive of a quad deck, the vertex mode from model to clip space,
	/// the UV mode from model to texture space and an identity UV transform, would change none
	/// of that state; and whether a new world matrix and EmitQuadScaled then take the sprite
	/// path (short cuts on, no quad record, the world step on the kept product of view and
	/// projection, no matrix uniforms, no UV step, quads indexable). While nothing but
	/// EmitSprite draws after it held, EmitSprite draws exactly what the sprite's own calls
	/// would.
	/// When it holds, quad's processor matrix and pen colour flag are filled in.
	bool IsSpriteState(const USColorVec& pen, const USMetaRect<float>* scissor, const KOVAGfxState* shader,
	                   const KOVAGfxState* texture, uint32_t cullFunc, uint32_t depthFunc, bool depthMask,
	                   const KOVABlendMode& blendMode, SpriteQuad& quad) const;
	/// SetVertexTransformAffine(VTX_WORLD_TRANSFORM, world), then the quad as EmitQuadScaled
	/// writes it, for a sprite of a run (IsSpriteState held when the run began). False when
	/// the quad did not go straight into the batch in place (the batch was drawn, started or
	/// widened first): the run ends there.
	bool EmitSprite(const USMetaAffine3D<float>& world, const SpriteQuad& quad);

	//----------------------------------------------------------------//
	// Transforms (KOVAGfxDeviceTransforms.cpp)
	/// Replaces world (0), view (1) or projection (2); a change refreshes the processor matrix.
	void SetVertexTransform(uint32_t id, const USMetaMatrix4x4<float>& transform);
	void SetVertexTransformAffine(uint32_t id, const USMetaAffine3D<float>& transform);
	void SetVertexTransformIdentity(uint32_t id);
	const USMetaMatrix4x4<float>& GetVertexTransform(uint32_t id) const;
	/// Vertices written next go through M[input] then ... then M[output - 1] on the
	/// processor: (0, 3) model to clip space, (1, 3) world to clip, (0, 0) untouched.
	/// 0 <= input <= output <= 3; anything else is ignored.
	void SetVertexTransformMode(uint32_t input, uint32_t output) {
		if (input != mVertexMtxInput || output != mVertexMtxOutput) ChangeVertexTransformMode(input, output);
	}
	uint32_t GetVertexTransformInput() const { return mVertexMtxInput; }
	uint32_t GetVertexTransformOutput() const { return mVertexMtxOutput; }
	/// Recomputes the processor matrix from the cached products.
	void UpdateCpuVertexTransform();
	bool IsCpuVertexTransformNeeded() const { return mCpuVertexTransform; }
	/// Whether vertices go through the world matrix on its own before the processor matrix
	/// (a mode from model space past world space, the world matrix not the identity).
	bool IsCpuWorldStepNeeded() const { return mCpuWorldStep; }
	/// The processor matrix: the product of the mode's stages after the world stage when the
	/// mode starts in model space and ends past world space, else of all its stages.
	const USMetaMatrix4x4<float>& GetCpuVertexTransform() const { return mCpuVertexTransformMtx; }
	/// A point through the processor's steps, as every vertex writer applies them.
	void TransformVertex(USMetaVec4D<float>& p) const {
		if (mCpuWorldStep) mVertexTransforms[VTX_WORLD_TRANSFORM].Transform(p);
		if (mCpuRestStep) mCpuVertexTransformMtx.Transform(p);
	}
	/// UVs are transformed on the processor only when output is 1 and the matrix is not the identity.
	void SetUVTransformMode(uint32_t input, uint32_t output) {
		if (input != mUVMtxInput || output != mUVMtxOutput) ChangeUVTransformMode(input, output);
	}
	void SetUVTransform(const USMetaMatrix4x4<float>& transform);
	void SetUVTransformAffine(const USMetaAffine3D<float>& transform);
	void SetUVTransformIdentity() {
		// Every prop without a UV transform asks for this: most often it is in place already.
		if (mUVTransformIsIdent && KOVAShortCuts::On()) return;
		ChangeUVTransformToIdentity();
	}
	const USMetaMatrix4x4<float>& GetUVTransform() const { return mUVTransform; }
	bool IsCpuUVTransformNeeded() const { return mCpuUVTransform; }
	void SetBillboardMatrix(const USMetaMatrix4x4<float>& mtx) { mBillboardMtx = mtx; }
	const USMetaMatrix4x4<float>& GetBillboardMatrix() const { return mBillboardMtx; }
	/// View then projection.
	USMetaMatrix4x4<float> GetViewProjMatrix() const;
	/// Normalised device coordinates to window pixels of the viewport (y down).
	USMetaMatrix4x4<float> GetNormToWndMatrix() const { return GetNormToWndMatrix(mViewRect); }
	/// Normalised device coordinates to window pixels of a window rectangle (y down).
	static USMetaMatrix4x4<float> GetNormToWndMatrix(const USMetaRect<float>& rect);
	/// The device's current view, then projection, then normalised to window: where what is
	/// drawn now lands in window pixels.
	const USMetaMatrix4x4<float>& GetWorldToWndMatrix() const;
	/// The change stamp of GetWorldToWndMatrix's matrix: the same value for as long as the
	/// matrix is the same one (makes it first when it is not made yet).
	uint64_t GetWorldToWndStamp() const {
		if (!mWorldToWndValid) GetWorldToWndMatrix();
		return mWorldToWndStamp;
	}
	/// The view volume from the inverse of view then projection.
	void UpdateViewVolume();
	const USViewVolume& GetViewVolume() const { return mViewVolume; }
	/// Instrumentation: matrix products formed for the processor transform so far.
	uint32_t GetProductsComputed() const { return mProductsComputed; }
	uint32_t GetFlushCount() const { return mFlushCount; }
	uint32_t GetWriteCursor() const { return mTop; }
	const uint8_t* GetBatchBuffer() const { return mBuffer; }
};
