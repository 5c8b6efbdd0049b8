// KOVAKeyboardSensor.cpp: key events and the per-frame reset of the keys they touched.
#include <sim/input/KOVAKeyboardSensor.h>
#include <core/lua/KOVABinding.h>
#include <core/log/KOVALogMgr.h>
#include <core/log/KOVAMessageCatalog.h>

KOVAKeyboardSensor::KOVAKeyboardSensor() {
	RTTI_BEGIN(KOVAKeyboardSensor)
		RTTI_EXTEND(KOVASensor)
	RTTI_END
	for (uint32_t i = 0; i < TOTAL_KEYS; ++i) mKeys[i] = 0;
}

void KOVAKeyboardSensor::ReadEvent(USStreamBase& stream) {
	uint32_t key = ReadValue<uint32_t>(stream);
	bool down = ReadValue<uint8_t>(stream) != 0;
	// Codes past the table have no marks to keep: the event is read and dropped.
	if (key >= TOTAL_KEYS) return;

	uint32_t before = mKeys[key];
	if (down) {
		mKeys[key] |= IS_DOWN | WENT_DOWN;
	} else {
		mKeys[key] &= ~IS_DOWN;
		mKeys[key] |= WENT_UP;
	}

	{
		KOVALuaStateGuard state;
		if (PushCallback(state)) {
			state.PushUInt(key);
			state.PushBool(down);
			CallCallback(state, 2);
		}
	}

	// A key already marked this frame is already listed.
	if (!(before & (WENT_DOWN | WENT_UP))) mChanged[mChangedCount++] = key;
}

void KOVAKeyboardSensor::ClearFrameState() {
	for (uint32_t i = 0; i < mChangedCount; ++i) mKeys[mChanged[i]] &= ~(WENT_DOWN | WENT_UP);
	mChangedCount = 0;
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAKeyboardSensor : KOVASensor
/// Area: Input
/// The keyboard: keys by code (characters by their byte, 256 to 258 for the modifiers); its callback gets (key: integer, down: boolean) on each press and release.
/// Made by: KOVAInputMgr.device.keyboard (new() only logs the no-new message)
/// Constant: SHIFT: key code of either shift key (256)
/// Constant: CONTROL: key code of either control key (257)
/// Constant: ALT: key code of either alt key (258)
/// Example:
///     local kb = KOVAInputMgr.device.keyboard
///     if kb:keyIsDown("a") then print("a held") end
///     local left, right = kb:keyDown("jl")
void KOVAKeyboardSensor::FillClassTable(KOVALuaState& state) {
	KOVASensor::FillClassTable(state);
	state.SetField(-1, "SHIFT", SHIFT);
	state.SetField(-1, "CONTROL", CONTROL);
	state.SetField(-1, "ALT", ALT);
}

void KOVAKeyboardSensor::FillMethodTable(KOVALuaState& state) {
	luaL_Reg regTable[] = {
		{"keyDown", _keyDown},
		{"keyIsDown", _keyIsDown},
		{"keyIsUp", _keyIsUp},
		{"keyUp", _keyUp},
		{"setCallback", _setCallback},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: sensor:setCallback([callback: fun(key: integer, down: boolean)]) -> nil
/// Sets the function called with the key's code and true or false on each press and release; nil clears it. The function is held by the sensor.
/// Param: callback: the function called with the key's code and true or false on each press and release; nil clears it

int KOVAKeyboardSensor::PushKeyMarks(lua_State* L, uint32_t mask, bool invert) {
	KOVA_LUA_SETUP(KOVAKeyboardSensor, "U")
	if (state.HasType(2, LUA_TSTRING)) {
		size_t length = 0;
		const char* keys = state.GetLString(2, &length);
		// One result per byte: a string longer than the Lua stack can grow gets nothing.
		if (length > (size_t)INT32_MAX || !lua_checkstack(L, (int)length)) return 0;
		for (size_t i = 0; i < length; ++i) {
			uint32_t marks = self->GetKeyState((uint8_t)keys[i]);
			state.PushBool(((marks & mask) != 0) != invert);
		}
		return (int)length;
	}
	if (state.HasType(2, LUA_TNUMBER)) {
		// A code outside the key table has no marks: it is neither down nor up.
		uint32_t key = state.GetUInt(2, TOTAL_KEYS);
		bool known = key < TOTAL_KEYS;
		state.PushBool(known && (((self->mKeys[key] & mask) != 0) != invert));
		return 1;
	}
	// Neither form: the prologue's own report, naming both kinds this argument may take.
	KOVALogMgr* log = KOVAGlobals::GetGlobal<KOVALogMgr>();
	if (!log || log->IsTypeCheckOn()) {
		LogByMessageID(L, KOVA_ParamTypeMismatch_DSS, 2, "number or string",
		               KOVALuaState::GetLuaTypeName(lua_type(L, 2)));
	}
	return 0;
}

/// Lua: sensor:keyDown(key: integer) -> wentDown: boolean
/// Lua: sensor:keyDown(keys: string) -> ...: boolean
/// True for each key that went down during this step's input: one result for a key code, one per character for a string. A code outside the table gives false; no key, or a value of another type, logs the parameter-type message and gives nothing.
/// Param: key: the key code (a KOVAKeyboard constant or a character's byte)
/// Param: keys: characters whose keys are asked for, one byte each
/// Return: wentDown: true when the key went down this step; false for an unknown code
/// Return: ...: one result per byte of keys, true when that key went down
int KOVAKeyboardSensor::_keyDown(lua_State* L) { return PushKeyMarks(L, WENT_DOWN, false); }
/// Lua: sensor:keyIsDown(key: integer) -> down: boolean
/// Lua: sensor:keyIsDown(keys: string) -> ...: boolean
/// True for each key that is held: one result for a key code, one per character for a string. No key, or a value of another type, logs the parameter-type message and gives nothing.
/// Param: key: the key code (a KOVAKeyboard constant or a character's byte)
/// Param: keys: characters whose keys are asked for, one byte each
/// Return: down: true while the key is held; false for an unknown code
/// Return: ...: one result per byte of keys, true while that key is held
int KOVAKeyboardSensor::_keyIsDown(lua_State* L) { return PushKeyMarks(L, IS_DOWN, false); }
/// Lua: sensor:keyIsUp(key: integer) -> up: boolean
/// Lua: sensor:keyIsUp(keys: string) -> ...: boolean
/// True for each key that is not held: one result for a key code, one per character for a string (a code outside the table gives false). No key, or a value of another type, logs the parameter-type message and gives nothing.
/// Param: key: the key code (a KOVAKeyboard constant or a character's byte)
/// Param: keys: characters whose keys are asked for, one byte each
/// Return: up: true while the key is not held; false for an unknown code
/// Return: ...: one result per byte of keys, true while that key is not held
int KOVAKeyboardSensor::_keyIsUp(lua_State* L) { return PushKeyMarks(L, IS_DOWN, true); }
/// Lua: sensor:keyUp(key: integer) -> wentUp: boolean
/// Lua: sensor:keyUp(keys: string) -> ...: boolean
/// True for each key that went up during this step's input: one result for a key code, one per character for a string. No key, or a value of another type, logs the parameter-type message and gives nothing.
/// Param: key: the key code (a KOVAKeyboard constant or a character's byte)
/// Param: keys: characters whose keys are asked for, one byte each
/// Return: wentUp: true when the key went up this step; false for an unknown code
/// Return: ...: one result per byte of keys, true when that key went up
int KOVAKeyboardSensor::_keyUp(lua_State* L) { return PushKeyMarks(L, WENT_UP, false); }
