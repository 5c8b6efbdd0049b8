// KOVAParticleScript.h: a small register-machine program run once per particle: states run
// their init script when a particle enters them and their render script on every step.
// Scripts assemble one instruction per Lua call, compile once into bytecode (opcode byte,
// operands inline, a final 0) and from then on only run (KOVAParticleScriptRun.cpp).
#pragma once
#include <core/containers/USLeanArray.h>
#include <core/lua/KOVALuaFactoryClass.h>
#include <cstdint>
#include <vector>

class KOVAParticleSystem;
struct KOVAParticle;

class KOVAParticleScript : public virtual KOVALuaObject {
public:
	/// Opcodes; 0 ends a program.
	enum : uint8_t {
		OP_END = 0,
		OP_ADD,
		OP_ANGLE_VEC,
		OP_COS,
		OP_CYCLE,
		OP_DIV,
		OP_EASE,
		OP_EASE_DELTA,
		OP_EASE_KEYS,
		OP_MUL,
		OP_NORM,
		OP_RAND,
		OP_RAND_VEC,
		OP_SET,
		OP_SIN,
		OP_SPRITE,
		OP_SUB,
		OP_TAN,
		OP_TIME,
		OP_VEC_ANGLE,
		OP_COUNT,
		OP_MOD,
		OP_WRAP,
		TOTAL_OPS,
	};

	/// Operand kinds: bits 32-35 of a packed Lua operand and the kind byte of the bytecode.
	/// The interpreter reads 4 as a sprite register, 8 as a script value and any other kind
	/// with a bit of 0xE set as a particle register.
	enum : uint8_t {
		KIND_INT = 0,
		KIND_CONST = 1,
		KIND_PARTICLE_REG = 2,
		KIND_SPRITE_REG = 4,
		KIND_SCRIPT_VALUE = 8,
	};

	/// Sprite registers.
	enum : uint8_t {
		SPRITE_X_LOC = 0,
		SPRITE_Y_LOC,
		SPRITE_ROT,
		SPRITE_X_SCL,
		SPRITE_Y_SCL,
		SPRITE_RED,
		SPRITE_GREEN,
		SPRITE_BLUE,
		SPRITE_OPACITY,
		SPRITE_GLOW,
		SPRITE_IDX,
		TOTAL_SPRITE_REGS,
	};

	static constexpr uint32_t TOTAL_SCRIPT_VALUES = 64;
	static constexpr uint32_t MAX_OPERANDS = 8;
	/// Key bytes of one key-list operand: its count is a signed byte, so at most 127.
	static constexpr uint32_t MAX_KEY_BYTES = 127;

	/// One assembled instruction, kept until the script is compiled.
	struct Instruction {
		uint8_t mOpcode = OP_END;
		uint32_t mValues[MAX_OPERANDS] = {};  ///< index, constant bits, integer or key byte count
		uint8_t mKinds[MAX_OPERANDS] = {};    ///< KIND_*
		uint8_t mKeys[MAX_KEY_BYTES + 1] = {};
		const char* mFormat = "";             ///< one character per operand: R, V, I or K
		uint32_t mSize = 1;                   ///< bytecode length, opcode byte included

		/// Reads the operands of the format from Lua arguments idx, idx + 1, ... leniently:
		/// absent or non-number operands become constant 0.0, absent integers 0, a
		/// non-register destination becomes no destination, and a key list's count is
		/// clamped to what the string holds.
		void Parse(KOVALuaState& state, int idx);
		/// Writes mSize bytes at out.
		void Write(uint8_t* out) const;
	};

private:
	std::vector<Instruction> mInstructions;  ///< assembled, not yet compiled, in call order
	USLeanArray<uint8_t> mBytecode;
	bool mCompiled = false;
	/// The bytecode decodes whole (DecodesWhole), set with it.
	bool mDecodesWhole = false;
	uint32_t mRunCount = 0;                  ///< runs so far, over all particles
	float mValues[TOTAL_SCRIPT_VALUES];      ///< shared by every particle that runs the script

	/// Run's interpreter; CHECKED: every operand checked against the end of the bytecode.
	template <bool CHECKED>
	void RunProgram(KOVAParticleSystem& system, KOVAParticle& particle, float t0, float t1);

	/// Assembles one instruction of opcode from the Lua arguments from position 2 on.
	static int AssembleFromLua(lua_State* L, uint8_t opcode);

	static int _add(lua_State* L);
	static int _angleVec(lua_State* L);
	static int _cos(lua_State* L);
	static int _cycle(lua_State* L);
	static int _div(lua_State* L);
	static int _ease(lua_State* L);
	static int _easeDelta(lua_State* L);
	static int _easeKeys(lua_State* L);
	static int _mul(lua_State* L);
	static int _norm(lua_State* L);
	static int _rand(lua_State* L);
	static int _randVec(lua_State* L);
	static int _set(lua_State* L);
	static int _sin(lua_State* L);
	static int _sprite(lua_State* L);
	static int _sub(lua_State* L);
	static int _tan(lua_State* L);
	static int _time(lua_State* L);
	static int _vecAngle(lua_State* L);
	static int _wrap(lua_State* L);
	static int _count(lua_State* L);
	static int _mod(lua_State* L);
	static int _setScriptValue(lua_State* L);
	static int _packConst(lua_State* L);
	static int _packReg(lua_State* L);
	static int _packScriptValue(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAParticleScript)

	KOVAParticleScript();
	~KOVAParticleScript() override;

	/// The operand format of an opcode ("" for opcodes without operands or out of range).
	static const char* FormatOf(uint8_t opcode);
	/// A packed Lua operand: kind x 2^32 + index.
	static uint64_t Pack(uint8_t kind, uint32_t index) { return ((uint64_t)kind << 32) | index; }

	/// Appends an instruction; its operands come from Lua (Instruction::Parse).
	void Assemble(uint8_t opcode, KOVALuaState& state, int idx);
	/// The bytecode; the first call writes it from the assembled instructions, frees them
	/// and marks the script compiled. Later calls return it unchanged.
	const USLeanArray<uint8_t>& Compile();
	bool IsCompiled() const { return mCompiled; }
	uint32_t GetInstructionCount() const { return (uint32_t)mInstructions.size(); }
	/// Replaces the program by hand-written bytecode and marks the script compiled.
	/// Nothing is assumed of the bytes: the interpreter stops at their end.
	void SetBytecode(const uint8_t* bytes, uint32_t size);
	const USLeanArray<uint8_t>& GetBytecode() const { return mBytecode; }

	/// Whether every operand of the program lies inside the bytes, up to its first OP_END or
	/// its last byte: then no operand the interpreter decodes runs past the end.
	static bool DecodesWhole(const uint8_t* bytes, uint32_t size);

	/// Script value index (from 0); false (nothing changes) from TOTAL_SCRIPT_VALUES on.
	bool SetValue(uint32_t index, float value);
	float GetValue(uint32_t index) const { return index < TOTAL_SCRIPT_VALUES ? mValues[index] : 0.0f; }
	uint32_t GetRunCount() const { return mRunCount; }

	/// Runs the program for one particle of system with the particle's normalised ages at
	/// the start (t0) and the end (t1) of the step; an init script runs with 0 and 0.
	/// Nothing happens while the script has no bytecode. Defined in KOVAParticleScriptRun.cpp.
	void Run(KOVAParticleSystem& system, KOVAParticle& particle, float t0, float t1);
	/// The value of a key list (count bytes of (time, value) float pairs, little-endian) at
	/// t: linear between the last key at or before t and the one after it; -1 before the
	/// first key or without keys. A trailing partial pair is ignored.
	static float EaseKeys(const uint8_t* keys, uint32_t count, float t);

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
};
