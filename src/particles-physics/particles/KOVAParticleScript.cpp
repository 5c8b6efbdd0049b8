// KOVAParticleScript.cpp: the assembler (operands read from Lua and packed), the compiler
// that writes the bytecode, the script values and the script's Lua methods.
#include <particles-physics/particles/KOVAParticleScript.h>
#include <core/lua/KOVABinding.h>
#include <cstring>

namespace {

// Operand formats by opcode.
const char* const kFormats[KOVAParticleScript::TOTAL_OPS] = {
	"",      // end
	"RVV",   // add
	"RRV",   // angleVec
	"RV",    // cos
	"RVVV",  // cycle
	"RVV",   // div
	"RVVI",  // ease
	"RVVI",  // easeDelta
	"RKI",   // easeKeys
	"RVV",   // mul
	"RRVV",  // norm
	"RVV",   // rand
	"RRVV",  // randVec
	"RV",    // set
	"RV",    // sin
	"",      // sprite
	"RVV",   // sub
	"RV",    // tan
	"R",     // time
	"RVV",   // vecAngle
	"R",     // count
	"RVV",   // mod
	"RVVV",  // wrap
};

// Register kinds carry a bit of 0xE.
bool IsRegisterKind(uint32_t kind) {
	return (kind & 0x0E) != 0;
}

void WriteU32(uint8_t* out, uint32_t value) {
	out[0] = (uint8_t)value;
	out[1] = (uint8_t)(value >> 8);
	out[2] = (uint8_t)(value >> 16);
	out[3] = (uint8_t)(value >> 24);
}

} // namespace

KOVAParticleScript::KOVAParticleScript() {
	RTTI_BEGIN(KOVAParticleScript)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
	for (float& value : mValues) value = 0.0f;
}

KOVAParticleScript::~KOVAParticleScript() {}

const char* KOVAParticleScript::FormatOf(uint8_t opcode) {
	return opcode < TOTAL_OPS ? kFormats[opcode] : "";
}

//----------------------------------------------------------------//
// Assembling and compiling

void KOVAParticleScript::Instruction::Parse(KOVALuaState& state, int idx) {
	mSize = 1;
	for (uint32_t i = 0; mFormat[i] && i < MAX_OPERANDS; ++i, ++idx) {
		switch (mFormat[i]) {
			case 'I':
				mKinds[i] = KIND_INT;
				mValues[i] = state.GetUInt(idx, 0);
				mSize += 4;
				break;
			case 'R': {
				uint64_t packed = state.GetUInt64(idx, 0);
				uint32_t kind = (uint32_t)(packed >> 32) & 0x0F;
				if (IsRegisterKind(kind)) {
					mKinds[i] = (uint8_t)kind;
					mValues[i] = (uint32_t)packed & 0xFF;
				} else {
					mKinds[i] = KIND_CONST;  // no destination
					mValues[i] = 0;
				}
				mSize += 2;
				break;
			}
			case 'V': {
				uint64_t packed = state.GetUInt64(idx, 0);
				uint32_t kind = (uint32_t)(packed >> 32) & 0x0F;
				if (IsRegisterKind(kind)) {
					mKinds[i] = (uint8_t)kind;
					mValues[i] = (uint32_t)packed & 0xFF;
					mSize += 2;
				} else {
					// A plain number (kind 0) is not a constant: it assembles as 0.0.
					mKinds[i] = KIND_CONST;
					mValues[i] = kind == KIND_CONST ? (uint32_t)packed : 0;
					mSize += 5;
				}
				break;
			}
			case 'K': {
				// The count is the string's first byte read as a signed number; it is held
				// to the bytes that follow it (and so to the key buffer).
				size_t len = 0;
				const char* keys = state.GetLString(idx, &len);
				const size_t available = (keys && len > 0) ? len - 1 : 0;
				int32_t count = available ? (int8_t)keys[0] : 0;
				if (count < 0) count = 0;
				if ((size_t)count > available) count = (int32_t)available;
				if ((uint32_t)count > MAX_KEY_BYTES) count = MAX_KEY_BYTES;
				if (count > 0) memcpy(mKeys, keys + 1, (size_t)count);
				mKinds[i] = KIND_CONST;
				mValues[i] = (uint32_t)count;
				mSize += 1 + (uint32_t)count;
				break;
			}
			default:
				break;
		}
	}
}

void KOVAParticleScript::Instruction::Write(uint8_t* out) const {
	*out++ = mOpcode;
	for (uint32_t i = 0; mFormat[i] && i < MAX_OPERANDS; ++i) {
		switch (mFormat[i]) {
			case 'I':
				WriteU32(out, mValues[i]);
				out += 4;
				break;
			case 'K':
				*out++ = (uint8_t)mValues[i];
				memcpy(out, mKeys, mValues[i]);
				out += mValues[i];
				break;
			case 'R':
				*out++ = mKinds[i];
				*out++ = (uint8_t)mValues[i];
				break;
			case 'V':
				*out++ = mKinds[i];
				if (mKinds[i] == KIND_CONST) {
					WriteU32(out, mValues[i]);
					out += 4;
				} else {
					*out++ = (uint8_t)mValues[i];
				}
				break;
			default:
				break;
		}
	}
}

void KOVAParticleScript::Assemble(uint8_t opcode, KOVALuaState& state, int idx) {
	Instruction instruction;
	instruction.mOpcode = opcode;
	instruction.mFormat = FormatOf(opcode);
	instruction.Parse(state, idx);
	mInstructions.push_back(instruction);
}

const USLeanArray<uint8_t>& KOVAParticleScript::Compile() {
	if (mCompiled) return mBytecode;
	uint64_t total = 1;
	for (const Instruction& instruction : mInstructions) total += instruction.mSize;
	// Every instruction is at most 1 + 8 x (1 + 127) bytes: a program past 4 GB would need
	// tens of millions of Lua calls. Such a program compiles to nothing rather than wrap.
	if (total > 0xFFFFFFFFull) total = 1;
	mBytecode.Init((uint32_t)total);
	if (mBytecode.Size() == total) {
		uint8_t* out = mBytecode.Data();
		if (total > 1) {
			for (const Instruction& instruction : mInstructions) {
				instruction.Write(out);
				out += instruction.mSize;
			}
		}
		*out = OP_END;
	}
	mInstructions.clear();
	mInstructions.shrink_to_fit();
	mCompiled = true;
	mDecodesWhole = DecodesWhole(mBytecode.Data(), mBytecode.Size());
	return mBytecode;
}

void KOVAParticleScript::SetBytecode(const uint8_t* bytes, uint32_t size) {
	mBytecode.Init(size);
	if (size && mBytecode.Size() == size) memcpy(mBytecode.Data(), bytes, size);
	mInstructions.clear();
	mCompiled = true;
	mDecodesWhole = DecodesWhole(mBytecode.Data(), mBytecode.Size());
}

bool KOVAParticleScript::SetValue(uint32_t index, float value) {
	if (index >= TOTAL_SCRIPT_VALUES) return false;
	mValues[index] = value;
	return true;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAParticleScript
/// Area: Particles
/// A small program a particle state runs on each particle: once when it enters the state (init
/// script) or at every step (render script), with sprite() writing a sprite. Each method adds
/// one instruction. Operands are packed numbers: registers (the PARTICLE_ and SPRITE_ constants,
/// packReg), constants (packConst) and script values (packScriptValue); a plain number is read
/// as the constant 0.
/// Made by: KOVAParticleScript.new()
/// Constants: PARTICLE_X, PARTICLE_Y, PARTICLE_DX, PARTICLE_DY: packed registers of the particle's position and velocity
/// Constants: SPRITE_X_LOC, SPRITE_Y_LOC, SPRITE_ROT, SPRITE_X_SCL, SPRITE_Y_SCL: packed registers of the sprite's position, rotation (degrees) and scale
/// Constants: SPRITE_RED, SPRITE_GREEN, SPRITE_BLUE, SPRITE_OPACITY, SPRITE_GLOW: packed registers of the sprite's colour, opacity and glow (0–1)
/// Constant: SPRITE_IDX: packed register of the sprite's deck index
/// Example:
///     local reg, const = KOVAParticleScript.packReg, KOVAParticleScript.packConst
///     local render = KOVAParticleScript.new()
///     render:sprite()
///     render:ease(KOVAParticleScript.SPRITE_OPACITY, const(1), const(0), KOVAEaseType.LINEAR)
///     render:rand(reg(1), const(0.5), const(1.5))

void KOVAParticleScript::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "PARTICLE_X", (unsigned long long)Pack(KIND_PARTICLE_REG, 0));
	state.SetField(-1, "PARTICLE_Y", (unsigned long long)Pack(KIND_PARTICLE_REG, 1));
	state.SetField(-1, "PARTICLE_DX", (unsigned long long)Pack(KIND_PARTICLE_REG, 2));
	state.SetField(-1, "PARTICLE_DY", (unsigned long long)Pack(KIND_PARTICLE_REG, 3));
	state.SetField(-1, "SPRITE_X_LOC", (unsigned long long)Pack(KIND_SPRITE_REG, SPRITE_X_LOC));
	state.SetField(-1, "SPRITE_Y_LOC", (unsigned long long)Pack(KIND_SPRITE_REG, SPRITE_Y_LOC));
	state.SetField(-1, "SPRITE_ROT", (unsigned long long)Pack(KIND_SPRITE_REG, SPRITE_ROT));
	state.SetField(-1, "SPRITE_X_SCL", (unsigned long long)Pack(KIND_SPRITE_REG, SPRITE_X_SCL));
	state.SetField(-1, "SPRITE_Y_SCL", (unsigned long long)Pack(KIND_SPRITE_REG, SPRITE_Y_SCL));
	state.SetField(-1, "SPRITE_RED", (unsigned long long)Pack(KIND_SPRITE_REG, SPRITE_RED));
	state.SetField(-1, "SPRITE_GREEN", (unsigned long long)Pack(KIND_SPRITE_REG, SPRITE_GREEN));
	state.SetField(-1, "SPRITE_BLUE", (unsigned long long)Pack(KIND_SPRITE_REG, SPRITE_BLUE));
	state.SetField(-1, "SPRITE_OPACITY", (unsigned long long)Pack(KIND_SPRITE_REG, SPRITE_OPACITY));
	state.SetField(-1, "SPRITE_GLOW", (unsigned long long)Pack(KIND_SPRITE_REG, SPRITE_GLOW));
	state.SetField(-1, "SPRITE_IDX", (unsigned long long)Pack(KIND_SPRITE_REG, SPRITE_IDX));

	luaL_Reg regTable[] = {
		{"packConst", _packConst},
		{"packReg", _packReg},
		{"packScriptValue", _packScriptValue},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

void KOVAParticleScript::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"add", _add},
		{"angleVec", _angleVec},
		{"cos", _cos},
		{"cycle", _cycle},
		{"div", _div},
		{"ease", _ease},
		{"easeDelta", _easeDelta},
		{"easeKeys", _easeKeys},
		{"mul", _mul},
		{"norm", _norm},
		{"rand", _rand},
		{"randVec", _randVec},
		{"set", _set},
		{"sin", _sin},
		{"sprite", _sprite},
		{"sub", _sub},
		{"tan", _tan},
		{"time", _time},
		{"vecAngle", _vecAngle},
		{"wrap", _wrap},
		{"count", _count},
		{"mod", _mod},
		{"setScriptValue", _setScriptValue},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

int KOVAParticleScript::AssembleFromLua(lua_State* L, uint8_t opcode) {
	KOVA_LUA_SETUP(KOVAParticleScript, "U")
	self->Assemble(opcode, state, 2);
	return 0;
}

// Operands are packed numbers (packConst, packReg, packScriptValue or the class constants);
// a plain number assembles as the constant 0.0.

/// Lua: script:add(r: integer, a: integer, b: integer) -> nil
/// r = a + b.
/// Param: r: the packed register the result goes to (a value that is no register discards it)
/// Param: a: the first addend, a packed operand (register, constant or script value)
/// Param: b: the second addend, a packed operand (register, constant or script value)
int KOVAParticleScript::_add(lua_State* L) { return AssembleFromLua(L, OP_ADD); }
/// Lua: script:angleVec(rx: integer, ry: integer, degrees: integer) -> nil
/// Writes the unit vector of an angle in degrees into rx, ry.
/// Param: rx: the packed register the x goes to (a value that is no register discards it)
/// Param: ry: the packed register the y goes to (a value that is no register discards it)
/// Param: degrees: the angle in degrees, a packed operand (register, constant or script value)
int KOVAParticleScript::_angleVec(lua_State* L) { return AssembleFromLua(L, OP_ANGLE_VEC); }
/// Lua: script:cos(r: integer, radians: integer) -> nil
/// r = cos(radians).
/// Param: r: the packed register the result goes to (a value that is no register discards it)
/// Param: radians: the angle in radians, a packed operand (register, constant or script value)
int KOVAParticleScript::_cos(lua_State* L) { return AssembleFromLua(L, OP_COS); }
/// Lua: script:cycle(r: integer, v: integer, min: integer, max: integer) -> nil
/// r = v ping-ponged between min and max.
/// Param: r: the packed register the result goes to (a value that is no register discards it)
/// Param: v: the position to fold, a packed operand (register, constant or script value)
/// Param: min: the low end of the range, a packed operand (register, constant or script value)
/// Param: max: the high end of the range, a packed operand (register, constant or script value)
int KOVAParticleScript::_cycle(lua_State* L) { return AssembleFromLua(L, OP_CYCLE); }
/// Lua: script:div(r: integer, a: integer, b: integer) -> nil
/// r = a ÷ b.
/// Param: r: the packed register the result goes to (a value that is no register discards it)
/// Param: a: the dividend, a packed operand (register, constant or script value)
/// Param: b: the divisor, a packed operand (register, constant or script value)
int KOVAParticleScript::_div(lua_State* L) { return AssembleFromLua(L, OP_DIV); }
/// Lua: script:ease(r: integer, from: integer, to: integer, easeType: integer) -> nil
/// r = the value eased from from to to over the particle's term, at the step's end
/// (easeType a KOVAEaseType constant, not packed).
/// Param: r: the packed register the result goes to (a value that is no register discards it)
/// Param: from: the value at the start of the term, a packed operand (register, constant or
///     script value)
/// Param: to: the value at the end of the term, a packed operand (register, constant or script
///     value)
/// Param: easeType: a KOVAEaseType constant, given as a plain integer (not packed)
int KOVAParticleScript::_ease(lua_State* L) { return AssembleFromLua(L, OP_EASE); }
/// Lua: script:easeDelta(r: integer, from: integer, to: integer, easeType: integer) -> nil
/// Adds to r the change of the eased value over this step.
/// Param: r: the packed register the result goes to (a value that is no register discards it)
/// Param: from: the value at the start of the term, a packed operand (register, constant or
///     script value)
/// Param: to: the value at the end of the term, a packed operand (register, constant or script
///     value)
/// Param: easeType: a KOVAEaseType constant, given as a plain integer (not packed)
int KOVAParticleScript::_easeDelta(lua_State* L) { return AssembleFromLua(L, OP_EASE_DELTA); }
/// Lua: script:easeKeys(r: integer, keys: string, easeType: integer) -> nil
/// r = the value eased linearly through keys over the particle's term, at the step's end; -1
/// before the first key's time, the last value after the last key's.
/// Param: r: the packed register the result goes to (a value that is no register discards it)
/// Param: keys: a byte string: a count byte (the number of key bytes after it, at most 127),
///     then (time, value) pairs of little-endian 32-bit floats, times from 0 to 1 in rising order
/// Param: easeType: an integer kept in the instruction but not used (keys are always eased
///     linearly)
int KOVAParticleScript::_easeKeys(lua_State* L) { return AssembleFromLua(L, OP_EASE_KEYS); }
/// Lua: script:mul(r: integer, a: integer, b: integer) -> nil
/// r = a × b.
/// Param: r: the packed register the result goes to (a value that is no register discards it)
/// Param: a: the first factor, a packed operand (register, constant or script value)
/// Param: b: the second factor, a packed operand (register, constant or script value)
int KOVAParticleScript::_mul(lua_State* L) { return AssembleFromLua(L, OP_MUL); }
/// Lua: script:norm(rx: integer, ry: integer, x: integer, y: integer) -> nil
/// Writes the normalised vector (x, y) into rx, ry; 0, 0 for a zero vector.
/// Param: rx: the packed register the x goes to (a value that is no register discards it)
/// Param: ry: the packed register the y goes to (a value that is no register discards it)
/// Param: x: the vector's x, a packed operand (register, constant or script value)
/// Param: y: the vector's y, a packed operand (register, constant or script value)
int KOVAParticleScript::_norm(lua_State* L) { return AssembleFromLua(L, OP_NORM); }
/// Lua: script:rand(r: integer, min: integer, max: integer) -> nil
/// r = a random number between min and max.
/// Param: r: the packed register the result goes to (a value that is no register discards it)
/// Param: min: the low end of the range, a packed operand (register, constant or script value)
/// Param: max: the high end of the range, a packed operand (register, constant or script value)
int KOVAParticleScript::_rand(lua_State* L) { return AssembleFromLua(L, OP_RAND); }
/// Lua: script:randVec(rx: integer, ry: integer, minLength: integer, maxLength: integer) -> nil
/// Writes a vector of random direction and a length between the bounds into rx, ry.
/// Param: rx: the packed register the x goes to (a value that is no register discards it)
/// Param: ry: the packed register the y goes to (a value that is no register discards it)
/// Param: minLength: the shortest length, a packed operand (register, constant or script value)
/// Param: maxLength: the longest length, a packed operand (register, constant or script value)
int KOVAParticleScript::_randVec(lua_State* L) { return AssembleFromLua(L, OP_RAND_VEC); }
/// Lua: script:set(r: integer, v: integer) -> nil
/// r = v.
/// Param: r: the packed register the result goes to (a value that is no register discards it)
/// Param: v: the value to copy, a packed operand (register, constant or script value)
int KOVAParticleScript::_set(lua_State* L) { return AssembleFromLua(L, OP_SET); }
/// Lua: script:sin(r: integer, radians: integer) -> nil
/// r = sin(radians).
/// Param: r: the packed register the result goes to (a value that is no register discards it)
/// Param: radians: the angle in radians, a packed operand (register, constant or script value)
int KOVAParticleScript::_sin(lua_State* L) { return AssembleFromLua(L, OP_SIN); }
/// Lua: script:sprite() -> nil
/// Starts a new sprite for the particle (the previous one is pushed); the SPRITE_ registers
/// then write it.
int KOVAParticleScript::_sprite(lua_State* L) { return AssembleFromLua(L, OP_SPRITE); }
/// Lua: script:sub(r: integer, a: integer, b: integer) -> nil
/// r = a − b.
/// Param: r: the packed register the result goes to (a value that is no register discards it)
/// Param: a: the value subtracted from, a packed operand (register, constant or script value)
/// Param: b: the value subtracted, a packed operand (register, constant or script value)
int KOVAParticleScript::_sub(lua_State* L) { return AssembleFromLua(L, OP_SUB); }
/// Lua: script:tan(r: integer, radians: integer) -> nil
/// r = tan(radians).
/// Param: r: the packed register the result goes to (a value that is no register discards it)
/// Param: radians: the angle in radians, a packed operand (register, constant or script value)
int KOVAParticleScript::_tan(lua_State* L) { return AssembleFromLua(L, OP_TAN); }
/// Lua: script:time(r: integer) -> nil
/// r = the particle's age in its state at the step's end, from 0 to 1 over its term.
/// Param: r: the packed register the result goes to (a value that is no register discards it)
int KOVAParticleScript::_time(lua_State* L) { return AssembleFromLua(L, OP_TIME); }
/// Lua: script:vecAngle(r: integer, y: integer, x: integer) -> nil
/// r = the angle of the vector (x, y) in degrees.
/// Param: r: the packed register the result goes to (a value that is no register discards it)
/// Param: y: the vector's y, a packed operand (register, constant or script value)
/// Param: x: the vector's x, a packed operand (register, constant or script value)
int KOVAParticleScript::_vecAngle(lua_State* L) { return AssembleFromLua(L, OP_VEC_ANGLE); }
/// Lua: script:wrap(r: integer, v: integer, min: integer, max: integer) -> nil
/// r = v brought into [min, max) by wrapping.
/// Param: r: the packed register the result goes to (a value that is no register discards it)
/// Param: v: the value to wrap, a packed operand (register, constant or script value)
/// Param: min: the low end of the range, included, a packed operand (register, constant or
///     script value)
/// Param: max: the high end of the range, excluded, a packed operand (register, constant or
///     script value)
int KOVAParticleScript::_wrap(lua_State* L) { return AssembleFromLua(L, OP_WRAP); }
/// Lua: script:count(r: integer) -> nil
/// r = how many times the script ran before this run.
/// Param: r: the packed register the result goes to (a value that is no register discards it)
int KOVAParticleScript::_count(lua_State* L) { return AssembleFromLua(L, OP_COUNT); }
/// Lua: script:mod(r: integer, a: integer, b: integer) -> nil
/// r = the integer remainder of a ÷ b (both truncated).
/// Param: r: the packed register the result goes to (a value that is no register discards it)
/// Param: a: the dividend, truncated to an integer, a packed operand (register, constant or
///     script value)
/// Param: b: the divisor, truncated to an integer (0 gives 0), a packed operand (register,
///     constant or script value)
int KOVAParticleScript::_mod(lua_State* L) { return AssembleFromLua(L, OP_MOD); }

/// Lua: script:setScriptValue(value: integer, number: number) -> nil
/// Sets a script value, chosen by a packScriptValue result or a number counted from 0; values
/// from 64 on change nothing. Takes effect at once, also for compiled scripts.
/// Param: value: which value: a packScriptValue result, or an index counted from 0 (below 64)
/// Param: number: the number the value holds from now on
int KOVAParticleScript::_setScriptValue(lua_State* L) {
	KOVA_LUA_SETUP(KOVAParticleScript, "UNN")
	uint32_t index = (uint32_t)state.GetUInt64(2, 0);
	self->SetValue(index, state.GetFloat(3, 0.0f));
	return 0;
}

/// Lua: KOVAParticleScript.packConst([value: number = 0]) -> packed: integer
/// A constant operand.
/// Param: value: the constant's value, kept as a 32-bit float; absent means 0
/// Return: packed: the operand that reads the constant
int KOVAParticleScript::_packConst(lua_State* L) {
	KOVALuaState state(L);
	float value = state.GetFloat(1, 0.0f);
	uint32_t bits;
	memcpy(&bits, &value, sizeof(bits));
	state.PushUInt64(Pack(KIND_CONST, bits));
	return 1;
}

/// Lua: KOVAParticleScript.packReg([n: integer = 0]) -> packed: integer
/// An operand for the particle's user register n (from 1; see system:reserveParticles).
/// Param: n: the user register's number, counted from 1 (0 gives the base-rotation register);
///     absent means 0
/// Return: packed: the operand that reads or writes the register
int KOVAParticleScript::_packReg(lua_State* L) {
	KOVALuaState state(L);
	uint32_t n = state.GetUInt(1, 0);
	state.PushUInt64(Pack(KIND_PARTICLE_REG, (n + 6) & 0xFF));
	return 1;
}

/// Lua: KOVAParticleScript.packScriptValue([n: integer = 0]) -> packed: integer
/// An operand for the script's value n (from 1), set with setScriptValue.
/// Param: n: the script value's number, counted from 1 up to 64 (0 reads as 0); absent means 0
/// Return: packed: the operand that reads the script value
int KOVAParticleScript::_packScriptValue(lua_State* L) {
	KOVALuaState state(L);
	uint32_t n = state.GetUInt(1, 0);
	state.PushUInt64(Pack(KIND_SCRIPT_VALUE, (n - 1) & 0xFF));
	return 1;
}
