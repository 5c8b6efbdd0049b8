// KOVAShortCuts.h: one switch that turns the engine's render and update short cuts off, so
// tests and benchmarks can draw and update the same scene through the general paths and
// compare: every short cut must give the general path's pixels and values to the bit.
#pragma once

/// The switch over every short cut in the render and update paths. A short cut is written
/// as `if (KOVAShortCuts::On() && ...)`, its general path beside it; with the switch off only
/// the general paths run. On by default; the environment variable "KOVA_SHORT_CUTS" read at
/// start-up ("0" or "off") turns it off for a whole process, so that any scene or game can be
/// run through the general paths and compared.
///
/// What it gates, every one of them (file: short cut):
/// - core/lua/KOVABinding.h: the method prologue's class memo (the last class a method's
///   class was found in, and at which distance).
/// - core/math/USBox.cpp: a 2D transform of a box skips the products with its zero terms.
/// - sim/nodes/KOVANode.cpp, KOVANode.h: a scheduled node asked again returns at once; a held
///   node goes straight to the queue's tail; a node without pull links copies no inputs and
///   reads no linked value.
/// - sim/nodes/KOVANodeMgr.cpp: a held node takes no reference of the queue's; the run's end
///   moves every node back to idle by a new queue serial instead of one by one.
/// - sim/actions/KOVAAction.cpp: the action walk takes no reference per child.
/// - sim/animation/KOVATransform.cpp: a zero angle's cosine and sine without the call; the
///   kept linear parts (only the translation rebuilt); the setters' absent arguments take
///   their defaults without a type query.
/// - sim/animation/KOVAEaseDriver.cpp: a link's curve evaluated once per mode and step; the
///   direct add to a plain float; one update request per destination a step.
/// - sim/animation/KOVATimer.h: a timer with nothing linked to it schedules no update.
/// - scene/props/KOVAProp.cpp: visibility without pull links inherits nothing; the moved-only
///   box (a prop that only moved keeps its world box's planar parts); the kept item bounds
///   (a deck item's bounds reused while its deck's stamp and the index are unchanged).
/// - scene/props/KOVAPropRender.cpp: the shader and texture the prop before left bound are
///   kept; a bound shader with no uniform to upload is not applied again; a prop whose items
///   bind their own textures (a text box) binds no default texture first.
/// - scene/text/KOVATextBoxRender.cpp, KOVATextDrawRecord.cpp: a text box drawn again with
///   its layout, colours, place and glyph pages unchanged writes the quads it kept.
/// - scene/color/KOVAColor.cpp: a colour without pull links inherits nothing.
/// - scene/profiler/KOVAProfilerReportBox.cpp: no stripe begun two frame-buffer heights below
///   the window's top (with the switch off, a box reaching to 1e30 never ends its frame).
/// - scene/decks/KOVADeck.h: a deck keeps its shader and texture pick.
/// - scene/decks/KOVAGfxQuad2D.cpp: a quad's bounds kept while its corners are unchanged.
/// - gfx/viewport/KOVAScissorRect.cpp, .h: the device rectangle kept for the same inputs.
/// - gfx/device/KOVAGfxDevice.h: a scissor rectangle equal to the last returns at once; the
///   pen and ambient colours, the vertex preset and the identity UV transform unchanged.
/// - gfx/device/KOVAGfxDeviceTransforms.cpp: a new world matrix on the kept product of the
///   later stages only sets the world step; a world matrix given as an affine transform is
///   made, compared, kept and tested for the identity four lanes at a time; shaders without
///   matrix uniforms are not handed matrices; the kept world-to-window product.
/// - gfx/device/KOVAGfxDeviceBatch.cpp: the whole-quad batch writes (the 2D quad and the
///   scaled sprite quad through the world step and the processor matrix four lanes at a time).
/// - core/lua/KOVABinding.h: SetupWithRow reads self from the stack's argument row
///   (KOVALuaArgs) instead of asking the C API.
/// - core/lua/KOVALuaCompiledCalls.h: a compiled call's native entry does the method's work
///   (with the switch off every entry leaves the call to the method's C API version).
/// - gfx/vertex/KOVAVertexBuffer.cpp: a script's write with room for all its values claims
///   the room once and puts the values straight into the bytes; writeFloat and writeColor32
///   read their numbers from the stack's argument row.
/// - particles-physics/particles/KOVAParticleScriptRun.cpp: a program whose operands all lie
///   inside its bytecode runs without the per-operand checks.
/// - particles-physics/particles/KOVAParticleSystem.cpp: a sprite's deck item extents kept
///   from the last sprite while the deck's item bounds stamp and the index are unchanged.
/// - scene/fonts/KOVAFont.cpp, KOVAGlyphSet.cpp: a glyph request goes to the set the last one
///   went to; a set's Latin glyphs are found by code without a search of its map.
///
/// For tests, benchmarks and comparisons only: there is no Lua API, and a game never turns it
/// off. Set it on the main thread, between frames (no update or draw running). Process-wide.
class KOVAShortCuts {
public:
	static bool On() { return sOn; }
	static void SetOn(bool on) { sOn = on; }

	/// The variable's name.
	static constexpr const char* VARIABLE = "KOVA_SHORT_CUTS";
	/// Sets the switch from the variable: "0" or "off" turns the short cuts off, "1" or "on"
	/// on; without the variable nothing changes. Any other value turns them on and returns
	/// false, for the caller to report.
	static bool SetFromEnvironment();

	/// Turns the short cuts on or off for a scope and puts back what was there before.
	class Scope {
	public:
		explicit Scope(bool on) : mWas(sOn) { sOn = on; }
		~Scope() { sOn = mWas; }
		Scope(const Scope&) = delete;
		Scope& operator=(const Scope&) = delete;

	private:
		bool mWas;
	};

private:
	static inline bool sOn = true;
};
