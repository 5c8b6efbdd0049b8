// ParticleScriptTest.cpp: the assembler's bytecode byte for byte (from Lua calls), the operand
// packers and script values, and every opcode over hand-assembled bytecode run on one
// particle, with seeded random draws; then the interpreter's refusals: registers outside
// their files, degenerate wrap/cycle/mod, unknown ease types, odd key lists, truncated code;
// and its short cut for programs that decode whole against its checked path.
#include "ParticleRig.h"
#include <core/math/USEaseCurve.h>
#include <core/registry/KOVAShortCuts.h>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

namespace {

// Writes two digits per byte, high half first, with a space before each byte but the first, so n
// bytes (n above 0) give 3n - 1 characters. The size check on the longest key list counts on that.
std::string Hex(const USLeanArray<uint8_t>& bytes) {
	static const char* digits = "0123456789ABCDEF";
	std::string out;
	for (uint32_t i = 0; i < bytes.Size(); ++i) {
		if (i) out += ' ';
		out += digits[bytes[i] >> 4];
		out += digits[bytes[i] & 15];
	}
	return out;
}

/// rand () x 2^-31, as the particle classes draw.
double Draw() {
	// Each call moves the one global rand() sequence on, so the order of the calls is part of
	// every expectation built from them. The division is done in double, which holds a 31-bit draw
	// exactly.
	return (double)rand() / 2147483648.0;
}

// The block of ten registers is x, y, dx and dy (0 to 3), base scale x and y (4, 5), base rotation
// (6), then the three user registers (7 to 9). The particle is already live when the constructor
// ends, so a test can run a script on it at once.
struct ScriptRig : ParticleRig {
	KOVAParticleState* mState;

	ScriptRig() {
		mState = NewState();
		Setup(1, 3, 8, mState);  // registers 0 .. 9
		mSystem->PushParticle(0.0f, 0.0f, 0.0f, 0.0f);
	}
	/// Compiles the Lua global `s` and returns its bytecode as hex.
	std::string Compiled(const std::string& chunk) {
		// The new global `s` replaces that of the last call, so one rig can compile many chunks
		// without instructions carrying over.
		Exec("s = KOVAParticleScript.new()\n" + chunk);
		KOVAParticleScript* script = Global<KOVAParticleScript>("s");
		// The text returned for a missing script matches no hex string, so the case fails on the
		// comparison instead of crashing on a null pointer.
		return script ? Hex(script->Compile()) : "no script";
	}
	// The pointer goes straight into the live particle, so what is written before a run is its
	// input and what is read afterwards is its result.
	float* Registers() { return Live().mRegisters; }
};

} // namespace

// An instruction is an opcode byte and its operands. A destination is two bytes, kind and index; a
// source is either that or kind 1 with a four-byte float, low byte first. So x = x + 1 is 01, 02
// 00, 02 00, 01 00 00 80 3F, and the closing 00 ends the program. Ease types are four bytes
// without a kind, and a key list is a count byte followed by its data.
TEST(ParticleScriptTest, AssemblesGoldenBytecode) {
	ScriptRig rig;
	struct Case {
		const char* mName;
		const char* mLua;
		const char* mHex;
	};
	// The pairs to compare are a destination and a source that are both absent: in the `set` case
	// the destination shrinks to 01 00, while the source becomes a full constant 0, 01 00 00 00
	// 00. User register 1 is written as index 7, because the seven built-in registers come first,
	// and script value 2 as index 1.
	const Case cases[] = {
		{"empty", "", "00"},
		{"add x + 1",
		 "s:add(KOVAParticleScript.PARTICLE_X, KOVAParticleScript.PARTICLE_X, KOVAParticleScript.packConst(1))",
		 "01 02 00 02 00 01 00 00 80 3F 00"},
		{"a plain number is the constant 0",
		 "s:add(KOVAParticleScript.PARTICLE_X, KOVAParticleScript.PARTICLE_X, 1)", "01 02 00 02 00 01 00 00 00 00 00"},
		{"sprite", "s:sprite()", "0F 00"},
		{"no destination, absent operands",
		 "s:set(KOVAParticleScript.packConst(2))", "0D 01 00 01 00 00 00 00 00"},
		{"sprite register, script value, user register",
		 "s:mul(KOVAParticleScript.SPRITE_IDX, KOVAParticleScript.packScriptValue(2), KOVAParticleScript.packReg(1))",
		 "09 04 0A 08 01 02 07 00"},
		{"ease with an integer", "s:ease(KOVAParticleScript.SPRITE_RED, KOVAParticleScript.packConst(0), "
		                         "KOVAParticleScript.packConst(1), 3)",
		 "06 04 05 01 00 00 00 00 01 00 00 80 3F 03 00 00 00 00"},
		{"ease with a negative integer wraps", "s:ease(KOVAParticleScript.SPRITE_RED, nil, nil, -1)",
		 "06 04 05 01 00 00 00 00 01 00 00 00 00 FF FF FF FF 00"},
		{"register index keeps its low 8 bits", "s:time(KOVAParticleScript.packReg(250))", "12 02 00 00"},
		{"kind bits above 0xF are ignored", "s:time(0x3200000005)", "12 02 05 00"},
		{"key list", "s:easeKeys(KOVAParticleScript.packReg(1), string.char(8, 0,0,0,0, 0,0,32,65), 0)",
		 "08 02 07 08 00 00 00 00 00 00 20 41 00 00 00 00 00"},
		{"key count held to the string",
		 "s:easeKeys(KOVAParticleScript.packReg(1), string.char(100, 1, 2, 3))", "08 02 07 03 01 02 03 00 00 00 00 00"},
		{"negative key count", "s:easeKeys(KOVAParticleScript.packReg(1), string.char(200, 1, 2, 3))",
		 "08 02 07 00 00 00 00 00 00"},
		{"key list not a string", "s:easeKeys(KOVAParticleScript.packReg(1), 12)", "08 02 07 00 00 00 00 00 00"},
		{"two instructions in call order", "s:time(KOVAParticleScript.PARTICLE_DY) s:count(KOVAParticleScript.SPRITE_ROT)",
		 "12 02 03 14 04 02 00"},
	};
	// One rig serves the whole table, and the case name in the message tells which row failed.
	for (const Case& c : cases) EXPECT_EQ(rig.Compiled(c.mLua), c.mHex) << c.mName;

	// A key list holds at most 127 bytes (the count is a signed byte).
	std::string big = rig.Compiled("s:easeKeys(KOVAParticleScript.packReg(1), string.char(127) .. string.rep('A', 300))");
	// Three bytes of opcode and destination, 1 of count, 127 of data, 4 of ease type and the final
	// 0 make 136 bytes, or 407 characters. The 174 surplus bytes of the 301-byte string must leave
	// no trace.
	EXPECT_EQ(big.size(), (3 + 1 + 127 + 4 + 1) * 3 - 1u);
}

// A packed operand is one Lua number with the kind above the low 32 bits and the index or the
// float's bits in them. A double holds such a number exactly, so the comparisons can be exact too.
TEST(ParticleScriptTest, PackersConstantsAndScriptValues) {
	ScriptRig rig;
	// This is 2^32, the weight of the kind: kind 2 with index 7 is 2 * 4294967296 + 7.
	const double kind = 4294967296.0;
	EXPECT_EQ(rig.Number("KOVAParticleScript.packReg(1)"), 2 * kind + 7);
	// Lua counts user registers from 1, and they start at index 7, so 250 becomes 256, whose low 8
	// bits are 0. The number then names the x register.
	EXPECT_EQ(rig.Number("KOVAParticleScript.packReg(250)"), 2 * kind + 0);
	EXPECT_EQ(rig.Number("KOVAParticleScript.packScriptValue(1)"), 8 * kind + 0);
	// Script values also count from 1 in Lua, so 0 becomes -1 and its low 8 bits read 255, which
	// is past the last value.
	EXPECT_EQ(rig.Number("KOVAParticleScript.packScriptValue(0)"), 8 * kind + 255);
	// The low word is the bit pattern of 1.0f, not the number 1.
	EXPECT_EQ(rig.Number("KOVAParticleScript.packConst(1)"), 1 * kind + 0x3F800000);
	EXPECT_EQ(rig.Number("KOVAParticleScript.PARTICLE_DY"), 2 * kind + 3);
	EXPECT_EQ(rig.Number("KOVAParticleScript.SPRITE_IDX"), 4 * kind + 10);

	// A packed script value and a plain number name different slots: packScriptValue(64) is index
	// 63, while a plain 64 is taken as index 64, one past the end. Had the plain number counted
	// from 1 as well, the 6 would have replaced the 5 that is checked below.
	rig.Exec("s = KOVAParticleScript.new()\n"
	         "s:setScriptValue(KOVAParticleScript.packScriptValue(64), 5)\n"
	         "s:setScriptValue(64, 6)\n"
	         "s:setScriptValue(0, 7)");
	KOVAParticleScript* script = SceneRig::Global<KOVAParticleScript>("s");
	ASSERT_NE(script, nullptr);
	EXPECT_EQ(script->GetValue(63), 5.0f);
	EXPECT_EQ(script->GetValue(0), 7.0f);
	// Valid indexes are 0 to 63, and a refused write is reported by the return value.
	EXPECT_FALSE(script->SetValue(64, 1.0f));

	// Compiled once: instructions added afterwards never reach the bytecode, and a second
	// setRenderScript does not compile again.
	rig.Exec("st = KOVAParticleState.new()\n"
	         "s:sprite()\n"
	         "st:setRenderScript(s)\n"
	         "s:sprite()\n"
	         "st:setRenderScript(s)");
	// Compiling a second time would have given 0F 0F 00.
	EXPECT_EQ(Hex(script->GetBytecode()), "0F 00");
	EXPECT_EQ(script->GetInstructionCount(), 1u);
}

// Each case runs on its own rig, from zeroed registers plus its initial values, and then only the
// registers it lists are compared. The expectations are built before any case runs, so each case
// must start the random sequence again from the same seed.
TEST(ParticleScriptTest, EveryOpcodeOnOneParticle) {
	using P = KOVAParticleScript;
	const float PI = 3.14159265358979f;
	struct Case {
		const char* mName;
		Code mCode;
		// Keys are register indexes; -1 stands for script value 0, which lives in the script and
		// not in the particle.
		std::map<int, float> mInitial;  // particle registers (script value 0 at -1)
		// The normalised times at the start and end of the step. Plain ease and time use only mT1,
		// while easeDelta needs both.
		float mT0, mT1;
		std::map<int, float> mExpected;
	};
	// Random draws use seed 7; expectations draw from the same seed.
	srand(7);
	// The first two draws after the seed. A case that draws once uses q1 alone, which also shows
	// whether an instruction before it consumed a draw.
	double q1 = Draw();
	double q2 = Draw();
	// randVec takes its angle from the first draw and its length from the second, so the length
	// between 1 and 3 uses q2. Swapping the two draws would change both components.
	const float randVecLength = (float)(1.0 + (3.0 - 1.0) * q2);
	// The product is formed in double and narrowed once, to keep the expectation close to the
	// interpreter's own rounding.
	const float randVecAngle = (float)(q1 * 360.0 * 0.017453292);

	// Cycle runs up and back: between 0 and 1, 1.5 gives 0.5 and 2 gives 0. EaseDelta adds 10 *
	// (0.5 - 0.2) = 3 to the 100 already there. Mod cuts both operands to integers first, so 7.9
	// by 3.2 is 7 % 3 = 1, and 0.5 becomes a divisor of 0, which must give 0. The pair -2147483648
	// and -1 has a case of its own because that integer remainder overflows in C++. The result 1
	// for 1e30 fits a value held at 2147483647, since 2147483647 % 7 is 1.
	const Case cases[] = {
		{"add", Code().Op(P::OP_ADD).P(7).C(2).P(8).End(), {{8, 3}}, 0, 0, {{7, 5}}},
		{"sub", Code().Op(P::OP_SUB).P(7).P(8).C(0.5f).End(), {{8, 3}}, 0, 0, {{7, 2.5f}}},
		{"mul", Code().Op(P::OP_MUL).P(7).P(8).P(8).End(), {{8, 3}}, 0, 0, {{7, 9}}},
		{"div", Code().Op(P::OP_DIV).P(7).C(1).C(4).End(), {}, 0, 0, {{7, 0.25f}}},
		{"set from a script value", Code().Op(P::OP_SET).P(7).SV(0).End(), {{-1, 42}}, 0, 0, {{7, 42}}},
		{"set a script value", Code().Op(P::OP_SET).SV(0).C(9).Op(P::OP_SET).P(7).SV(0).End(), {}, 0, 0, {{7, 9}}},
		{"angleVec 90", Code().Op(P::OP_ANGLE_VEC).P(7).P(8).C(90).End(), {}, 0, 0, {{7, 0}, {8, 1}}},
		{"angleVec needs both destinations", Code().Op(P::OP_ANGLE_VEC).P(7).None().C(90).End(), {{7, 5}}, 0, 0,
		 {{7, 5}}},
		{"cos", Code().Op(P::OP_COS).P(7).C(PI).End(), {}, 0, 0, {{7, -1}}},
		{"sin", Code().Op(P::OP_SIN).P(7).C(PI / 2).End(), {}, 0, 0, {{7, 1}}},
		{"tan", Code().Op(P::OP_TAN).P(7).C(PI / 4).End(), {}, 0, 0, {{7, 1}}},
		{"cycle 0, 0.5, 1, 1.5, 2, 3",
		 Code()
		     .Op(P::OP_CYCLE).P(7).C(0.5f).C(0).C(1)
		     .Op(P::OP_CYCLE).P(8).C(1).C(0).C(1)
		     .Op(P::OP_CYCLE).P(9).C(1.5f).C(0).C(1)
		     .Op(P::OP_CYCLE).P(4).C(2).C(0).C(1)
		     .Op(P::OP_CYCLE).P(5).C(3).C(0).C(1)
		     .Op(P::OP_CYCLE).P(6).C(0).C(0).C(1)
		     .End(),
		 {}, 0, 0, {{7, 0.5f}, {8, 1}, {9, 0.5f}, {4, 0}, {5, 1}, {6, 0}}},
		{"cycle with reversed bounds", Code().Op(P::OP_CYCLE).P(7).C(3.5f).C(2).C(1).End(), {}, 0, 0, {{7, 2.5f}}},
		{"ease linear at t1", Code().Op(P::OP_EASE).P(7).C(0).C(10).I(3).End(), {}, 0.2f, 0.5f, {{7, 5}}},
		{"ease flat before the end", Code().Op(P::OP_EASE).P(7).C(1).C(10).I(2).End(), {}, 0.2f, 0.5f, {{7, 1}}},
		{"easeDelta adds the step's change", Code().Op(P::OP_EASE_DELTA).P(7).C(0).C(10).I(3).End(), {{7, 100}}, 0.2f,
		 0.5f, {{7, 103}}},
		{"ease type out of the table", Code().Op(P::OP_EASE).P(7).C(0).C(10).I(15).Op(P::OP_SET).P(8).C(1).End(),
		 {{7, 4}}, 0, 0.5f, {{7, 4}, {8, 1}}},
		{"easeKeys between keys", Code().Op(P::OP_EASE_KEYS).P(7).K({0, 0, 1, 10}).I(0).End(), {}, 0, 0.25f,
		 {{7, 2.5f}}},
		{"easeKeys past the last key", Code().Op(P::OP_EASE_KEYS).P(7).K({0, 0, 0.5f, 10}).I(0).End(), {}, 0, 0.75f,
		 {{7, 10}}},
		{"easeKeys without keys", Code().Op(P::OP_EASE_KEYS).P(7).K({}).I(0).End(), {}, 0, 0.5f, {{7, -1}}},
		{"easeKeys before the first key", Code().Op(P::OP_EASE_KEYS).P(7).K({0.5f, 3}).I(0).End(), {}, 0, 0.25f,
		 {{7, -1}}},
		{"easeKeys stops at the last whole pair",
		 // Three floats: the partial pair (1, ...) is not read, so 0.75 is past the last key.
		 Code().Op(P::OP_EASE_KEYS).P(7).Byte(12).I(0).I(0x40A00000).I(0x3F800000).I(0).End(), {}, 0, 0.75f,
		 {{7, 5}}},
		{"norm", Code().Op(P::OP_NORM).P(7).P(8).C(3).C(4).End(), {}, 0, 0, {{7, 0.6f}, {8, 0.8f}}},
		{"norm of zero", Code().Op(P::OP_NORM).P(7).P(8).C(0).C(0).End(), {{7, 5}, {8, 5}}, 0, 0, {{7, 0}, {8, 0}}},
		{"rand", Code().Op(P::OP_RAND).P(7).C(2).C(4).Op(P::OP_RAND).P(8).C(2).C(4).End(), {}, 0, 0,
		 {{7, (float)(2 + 2 * q1)}, {8, (float)(2 + 2 * q2)}}},
		{"rand without a destination draws nothing",
		 Code().Op(P::OP_RAND).None().C(2).C(4).Op(P::OP_RAND).P(7).C(2).C(4).End(), {}, 0, 0,
		 {{7, (float)(2 + 2 * q1)}}},
		{"rand of an empty range draws nothing",
		 Code().Op(P::OP_RAND).P(8).C(3).C(3).Op(P::OP_RAND).P(7).C(2).C(4).End(), {}, 0, 0,
		 {{8, 3}, {7, (float)(2 + 2 * q1)}}},
		{"randVec", Code().Op(P::OP_RAND_VEC).P(7).P(8).C(1).C(3).End(), {}, 0, 0,
		 {{7, randVecLength * std::cos(randVecAngle)}, {8, -randVecLength * std::sin(randVecAngle)}}},
		{"randVec of length 2: y is the negated sine", Code().Op(P::OP_RAND_VEC).P(7).P(8).C(2).C(2).End(), {}, 0, 0,
		 {{7, 2 * std::cos((float)(q1 * 360.0 * 0.017453292))}, {8, -2 * std::sin((float)(q1 * 360.0 * 0.017453292))}}},
		{"time", Code().Op(P::OP_TIME).P(7).End(), {}, 0.25f, 0.75f, {{7, 0.75f}}},
		{"vecAngle", Code().Op(P::OP_VEC_ANGLE).P(7).C(1).C(0).End(), {}, 0, 0, {{7, 90}}},
		{"mod", Code().Op(P::OP_MOD).P(7).C(7.9f).C(3.2f).Op(P::OP_MOD).P(8).C(-7).C(3).End(), {}, 0, 0,
		 {{7, 1}, {8, -1}}},
		{"mod by 0 and by -1, of huge values",
		 Code().Op(P::OP_MOD).P(7).C(7).C(0.5f).Op(P::OP_MOD).P(8).C(-2147483648.0f).C(-1).Op(P::OP_MOD).P(9).C(1e30f).C(7)
		     .Op(P::OP_MOD).P(4).C(NAN).C(3).End(),
		 {}, 0, 0, {{7, 0}, {8, 0}, {9, 1}, {4, 0}}},
		{"wrap", Code().Op(P::OP_WRAP).P(7).C(370).C(0).C(360).Op(P::OP_WRAP).P(8).C(-10).C(0).C(360).End(), {}, 0, 0,
		 {{7, 10}, {8, 350}}},
		{"wrap of huge values and empty ranges",
		 Code().Op(P::OP_WRAP).P(7).C(1e30f).C(0).C(360).Op(P::OP_WRAP).P(8).C(INFINITY).C(5).C(360)
		     .Op(P::OP_WRAP).P(9).C(50).C(5).C(5).Op(P::OP_WRAP).P(4).C(50).C(5).C(-5).End(),
		 {}, 0, 0, {{7, std::fmod(1e30f, 360.0f)}, {8, 5}, {9, 5}, {4, 5}}},
		{"unknown opcodes are one byte", Code().Op(99).Op(200).Op(P::OP_SET).P(7).C(1).End(), {}, 0, 0, {{7, 1}}},
		{"no destination skips the operands", Code().Op(P::OP_ADD).None().C(1).C(2).Op(P::OP_SET).P(7).C(3).End(), {},
		 0, 0, {{7, 3}}},
		{"any kind with a bit of 0xE is a particle register", Code().Op(P::OP_SET).Reg(0x0E, 7).C(6).End(), {}, 0, 0,
		 {{7, 6}}},
		{"a value of another kind reads 0", Code().Op(P::OP_SET).P(7).Reg(0x10, 1).End(), {{7, 5}}, 0, 0, {{7, 0}}},
		{"registers past the block are scratch registers of the run, from 0",
		 Code().Op(P::OP_SET).P(200).C(5).Op(P::OP_ADD).P(7).P(200).P(255).Op(P::OP_EASE_DELTA).P(254).C(0).C(8).I(3)
		     .Op(P::OP_SET).P(8).P(254).End(),
		 {}, 0, 0.5f, {{7, 5}, {8, 4}}},
		{"sprite and script value indexes past their files",
		 Code().Op(P::OP_SET).S(50).C(5).Op(P::OP_SET).SV(100).C(5).Op(P::OP_ADD).P(7).S(50).SV(100).End(), {}, 0, 0,
		 {{7, 0}}},
		{"a truncated operand ends the program", Code().Op(P::OP_SET).P(7).C(2).Op(P::OP_SET).P(8).Reg(1, 0), {}, 0, 0,
		 {{7, 2}, {8, 0}}},
		{"no final 0", Code().Op(P::OP_SET).P(7).C(2), {}, 0, 0, {{7, 2}}},
	};

	// A new rig per case keeps script values, run counts and sprites from leaking into the next
	// one.
	for (const Case& c : cases) {
		ScriptRig rig;
		KOVAParticleScript* script = rig.NewScript(c.mCode);
		float* registers = rig.Registers();
		// Pushing the particle fills in some built-in registers, such as the base scale, so all
		// ten are cleared; the cycle case writes and checks 4 to 6 as well.
		for (int i = 0; i < 10; ++i) registers[i] = 0.0f;
		for (auto& [index, value] : c.mInitial) {
			// The negative key must not reach the array, as it would write before the register
			// block.
			if (index < 0) script->SetValue(0, value); else registers[index] = value;
		}
		// Seeding comes right before the run, so that nothing drawn while the rig was built can
		// shift the sequence away from q1 and q2.
		srand(7);
		script->Run(*rig.mSystem, rig.Live(), c.mT0, c.mT1);
		for (auto& [index, value] : c.mExpected) {
			// The tolerance grows with the value: about 1e-4 for an expected 9, and 1e-5 for an
			// expected 0, where a purely relative one would allow nothing.
			EXPECT_NEAR(registers[index], value, 1e-5f * (1.0f + std::fabs(value))) << c.mName << ", register " << index;
		}
		// Truncated programs and those with unknown opcodes count as a run too; stopping early
		// does not cancel it.
		EXPECT_EQ(script->GetRunCount(), 1u) << c.mName;
	}
}

// A sprite instruction starts a new sprite from the particle's registers, and later writes to
// sprite registers act on that one only. The second sprite can therefore be changed without
// touching the first.
TEST(ParticleScriptTest, SpritesFromTheRegisters) {
	using P = KOVAParticleScript;
	ScriptRig rig;
	float* registers = rig.Registers();
	registers[0] = 3.0f;
	registers[1] = 4.0f;
	registers[4] = 2.0f;   // base scale x
	registers[5] = 0.5f;   // base scale y
	registers[6] = 30.0f;  // base rotation

	// Two sprite instructions push two sprites; the first keeps the defaults, the second
	// is coloured, half opaque, half glowing, with a truncated index.
	KOVAParticleScript* script = rig.NewScript(Code()
	                                               .Op(P::OP_SPRITE)
	                                               .Op(P::OP_SPRITE)
	                                               .Op(P::OP_SET).S(P::SPRITE_RED).C(0.5f)
	                                               .Op(P::OP_SET).S(P::SPRITE_OPACITY).C(0.5f)
	                                               .Op(P::OP_SET).S(P::SPRITE_GLOW).C(0.5f)
	                                               .Op(P::OP_SET).S(P::SPRITE_IDX).C(-2.7f)
	                                               .Op(P::OP_SET).S(P::SPRITE_X_SCL).C(3)
	                                               .Op(P::OP_ADD).S(P::SPRITE_X_LOC).S(P::SPRITE_X_LOC).C(1)
	                                               .End());
	script->Run(*rig.mSystem, rig.Live(), 0.0f, 0.0f);
	// The run must have pushed both sprites before indexes 0 and 1 are read, hence an ASSERT that
	// leaves the test.
	ASSERT_EQ(rig.mSystem->GetSpriteCount(), 2u);
	const AKUParticleSprite& first = rig.mSystem->GetDrawnSprite(0);
	EXPECT_EQ(first.mX, 3.0f);
	EXPECT_EQ(first.mY, 4.0f);
	EXPECT_EQ(first.mRotation, 30.0f);
	// The sprite's own scale starts at 1, and the particle's base scale travels beside it in
	// separate fields; the two are not multiplied together here.
	EXPECT_EQ(first.mScaleX, 1.0f);
	EXPECT_EQ(first.mAlpha, 1.0f);
	EXPECT_EQ(first.mDeckIndex, 1);
	EXPECT_EQ(first.mBaseScaleX, 2.0f);
	EXPECT_EQ(first.mBaseScaleY, 0.5f);
	const AKUParticleSprite& second = rig.mSystem->GetDrawnSprite(1);
	// The particle's x of 3 plus the 1 that the script added.
	EXPECT_EQ(second.mX, 4.0f);
	EXPECT_EQ(second.mScaleX, 3.0f);
	// Colour is multiplied by opacity: red is 0.5 * 0.5 = 0.25, and green, left at 1, is 0.5. Glow
	// leaves these alone and halves only the alpha, from 0.5 to 0.25.
	EXPECT_FLOAT_EQ(second.mRed, 0.25f);
	EXPECT_FLOAT_EQ(second.mGreen, 0.5f);
	EXPECT_FLOAT_EQ(second.mAlpha, 0.25f);
	// The fraction is cut towards zero: -2.7 gives -2, where rounding down would give -3.
	EXPECT_EQ(second.mDeckIndex, -2);

	// Without a sprite instruction nothing is pushed; a never-compiled script does nothing.
	rig.mSystem->ClearSprites();
	// Sprite registers can be written without a sprite instruction; the value just goes nowhere.
	KOVAParticleScript* plain = rig.NewScript(Code().Op(P::OP_SET).S(P::SPRITE_X_LOC).C(1).End());
	plain->Run(*rig.mSystem, rig.Live(), 0.0f, 0.0f);
	EXPECT_EQ(rig.mSystem->GetSpriteCount(), 0u);
	KOVAParticleScript* empty = rig.Hold(new KOVAParticleScript());
	empty->Run(*rig.mSystem, rig.Live(), 0.0f, 0.0f);
	// Unlike a truncated program, a script without bytecode returns before it counts a run.
	EXPECT_EQ(empty->GetRunCount(), 0u);
}

// The counter belongs to the script and not to the particle. In the first step the three particles
// read 0, 1 and 2, and in the second 3, 4 and 5.
TEST(ParticleScriptTest, CountIsSharedByEveryParticle) {
	using P = KOVAParticleScript;
	ParticleRig rig;
	KOVAParticleState* state = rig.NewState();
	// A term of 10 keeps all three particles alive through both steps of 0.1; one that left would
	// shift the numbers of those after it.
	state->SetTerm(10.0f, 10.0f);
	state->SetRenderScript(rig.NewScript(Code().Op(P::OP_COUNT).P(7).End()));
	rig.Setup(3, 1, 4, state);
	for (int i = 0; i < 3; ++i) rig.mSystem->PushParticle(0.0f, 0.0f, 0.0f, 0.0f);
	for (uint32_t step = 0; step < 2; ++step) {
		rig.mSystem->Tick(0.1f);
		// The expectation relies on Live(k) giving the particles in the order in which the step
		// processes them.
		for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(rig.Live(k).mRegisters[7], (float)(step * 3 + k)) << step << k;
	}
}

// The init script runs inside PushParticle, before any step, and so sees time 0. The render script
// runs once per step and sees the age at the end of that step divided by the term, held to 1.
TEST(ParticleScriptTest, TimeIsZeroAtInitAndOneInTheLastStep) {
	using P = KOVAParticleScript;
	ParticleRig rig;
	KOVAParticleState* state = rig.NewState();
	state->SetInitScript(rig.NewScript(Code().Op(P::OP_TIME).P(7).Op(P::OP_SET).P(8).C(5).End()));
	// The render script copies the time into register 9 when register 8 still holds 5.
	state->SetRenderScript(rig.NewScript(Code().Op(P::OP_TIME).P(9).Op(P::OP_SPRITE).End()));
	rig.Setup(1, 3, 4, state);
	ASSERT_TRUE(rig.mSystem->PushParticle(0.0f, 0.0f, 0.0f, 0.0f));
	// The reference is taken while the particle is live, because the last checks read its
	// registers after it has left.
	KOVAParticle& particle = rig.Live();
	EXPECT_EQ(particle.mRegisters[7], 0.0f);
	EXPECT_EQ(particle.mRegisters[8], 5.0f);
	rig.mSystem->Tick(0.75f);
	EXPECT_EQ(particle.mRegisters[9], 0.75f);
	rig.mSystem->Tick(0.75f);
	// The age would be 1.5 by now, but the time a script sees stops at 1, so an ease ends exactly
	// on its final value.
	EXPECT_EQ(particle.mRegisters[9], 1.0f);
	EXPECT_TRUE(rig.mSystem->IsIdle());
	EXPECT_EQ(rig.mSystem->GetSpriteCount(), 1u);  // processed in the step it died
}

// The interpreter's short cut (a program whose operands all lie inside it is decoded without
// the checks) against the checked path, over random programs of every opcode (unknown ones
// among them) with operands of every kind, indexes past their files, extreme constants, ease
// types in and out of the table and key lists, whole, without their final 0 and cut short
// anywhere: the same registers, script values, sprites and run count, to the bit.
TEST(ParticleScriptTest, RandomProgramsRunAsTheCheckedInterpreterRuns) {
	using P = KOVAParticleScript;
	// A fixed seed makes each round the same program on every run, so a round number in a failure
	// message is enough to get it back.
	std::mt19937 rng(11);
	// `n` must be above 0. The slight bias of the remainder does not matter here.
	auto pick = [&](uint32_t n) { return rng() % n; };
	// Infinities, NaN, both zeros, a denormal and the edges of the 32-bit integer range are the
	// values on which two decoding paths would most easily part in wrap, cycle or mod.
	const float constants[] = {0.0f, -0.0f, 1.0f, -2.5f, 0.5f, 360.0f, 1e30f, -1e30f, 3.4e38f, 1e-45f,
	                           INFINITY, -INFINITY, NAN, 2147483648.0f, -2147483648.0f, 7.0f};
	const uint8_t kinds[] = {P::KIND_CONST, P::KIND_PARTICLE_REG, P::KIND_SPRITE_REG, P::KIND_SCRIPT_VALUE,
	                         0x0E, 0x10, 0};
	for (int round = 0; round < 300; ++round) {
		Code code;
		const uint32_t ops = 1 + pick(12);
		for (uint32_t k = 0; k < ops; ++k) {
			// One opcode in eight comes from the five numbers starting at TOTAL_OPS, which are
			// unknown; the others run from 1 to TOTAL_OPS - 1. Zero is left out because it would
			// end the program early.
			const uint8_t opcode = pick(8) == 0 ? (uint8_t)(P::TOTAL_OPS + pick(5)) : (uint8_t)(1 + pick(P::TOTAL_OPS - 1));
			code.Op(opcode);
			for (const char* format = P::FormatOf(opcode); *format; ++format) {
				switch (*format) {
					case 'R':
					case 'V': {
						const uint8_t kind = kinds[pick(sizeof(kinds))];
						// Only a source carries a four-byte constant. A destination of the
						// constant kind is still two bytes, so writing a float there would shift
						// everything after it.
						if (kind == P::KIND_CONST && *format == 'V') {
							code.C(constants[pick(sizeof(constants) / sizeof(*constants))]);
						} else {
							// Two indexes in three lie in 0 to 11, mostly inside the ten registers
							// with 10 and 11 just past them; the rest may be any byte.
							code.Reg(kind, (uint8_t)(pick(3) == 0 ? pick(256) : pick(12)));
						}
						break;
					}
					// The bound of TOTAL_CURVES + 2 allows two types just past the table, and one
					// integer in four is any 32-bit value.
					case 'I': code.I(pick(4) == 0 ? rng() : pick(USEaseCurve::TOTAL_CURVES + 2)); break;
					case 'K': {
						std::vector<float> pairs;
						// Gives 0, 2, 4 or 6 floats, so pairs are whole, but their times are
						// random quarters and need not rise.
						for (uint32_t n = pick(4) * 2; n; --n) pairs.push_back((float)pick(5) * 0.25f);
						code.K(pairs);
						break;
					}
					default: break;
				}
			}
		}
		// Rounds rotate through three forms: whole, lacking only the final 0, and cut short.
		if (round % 3 == 0) code.End();
		// A third cut short anywhere (an operand may end inside its bytes).
		if (round % 3 == 1) code.mBytes.resize(1 + pick((uint32_t)code.mBytes.size()));
		const bool whole = round % 3 == 0;
		std::vector<uint8_t> results[2];
		// Both passes share this rig, so everything a run can change has to be put back at the
		// start of each pass.
		ScriptRig rig;
		for (int shortCuts = 0; shortCuts < 2; ++shortCuts) {
			// The scope sets the switch for the rest of the loop body, covering both the making of
			// the script and its runs. Pass 0 is the checked path and pass 1 the short cut.
			KOVAShortCuts::Scope scope(shortCuts == 1);
			rig.mSystem->ClearSprites();
			// A script made anew for each pass starts its run count from 0; reusing one would make
			// the counts differ.
			KOVAParticleScript* script = rig.NewScript(code);
			if (whole) {
				// Without this check, whole programs that failed to qualify would be run by the
				// checked path twice, and the comparison would pass while proving nothing.
				EXPECT_TRUE(P::DecodesWhole(code.mBytes.data(), (uint32_t)code.mBytes.size())) << round;
			}
			float* registers = rig.Registers();
			// Gives -4 to 9.5, a different value in each register, so a read from the wrong index
			// shows in the result.
			for (int i = 0; i < 10; ++i) registers[i] = (float)i * 1.5f - 4.0f;
			for (uint32_t i = 0; i < P::TOTAL_SCRIPT_VALUES; ++i) script->SetValue(i, (float)i * 0.25f);
			// The same seed in both passes, so a path that draws once more or once less than the
			// other ends with different values.
			srand(3 + round);
			const float steps[][2] = {{0.0f, 0.0f}, {0.25f, 0.5f}, {0.5f, 1.0f}};
			// Three runs in a row without a reset, so registers and script values left by one step
			// feed the next.
			for (const auto& step : steps) script->Run(*rig.mSystem, rig.Live(), step[0], step[1]);
			std::vector<uint8_t>& out = results[shortCuts];
			// Results are collected as raw bytes, since NaN compares unequal to itself as a float,
			// while 0 and -0 compare equal.
			auto put = [&out](const void* data, size_t size) {
				out.insert(out.end(), (const uint8_t*)data, (const uint8_t*)data + size);
			};
			put(registers, 10 * sizeof(float));
			for (uint32_t i = 0; i < P::TOTAL_SCRIPT_VALUES; ++i) {
				const float value = script->GetValue(i);
				put(&value, sizeof(value));
			}
			const uint32_t runs = script->GetRunCount();
			const uint32_t sprites = rig.mSystem->GetDrawnSpriteCount();
			put(&runs, sizeof(runs));
			put(&sprites, sizeof(sprites));
			for (uint32_t i = 0; i < sprites; ++i) put(&rig.mSystem->GetDrawnSprite(i), sizeof(AKUParticleSprite));
		}
		EXPECT_EQ(results[1], results[0]) << round;
	}
}
