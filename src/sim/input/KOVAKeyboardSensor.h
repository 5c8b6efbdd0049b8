// KOVAKeyboardSensor.h: per-key marks for the 256 character codes and three modifier keys,
// with the keys that changed in the current frame listed once each.
#pragma once
#include <sim/input/KOVASensor.h>

class KOVAKeyboardSensor : public KOVASensor {
public:
	static constexpr uint32_t SHIFT = 256;
	static constexpr uint32_t CONTROL = 257;
	static constexpr uint32_t ALT = 258;
	/// Size of the key table; codes at or above it are ignored.
	static constexpr uint32_t TOTAL_KEYS = 259;

private:
	uint32_t mKeys[TOTAL_KEYS];     ///< IS_DOWN, WENT_DOWN, WENT_UP marks per key
	uint32_t mChanged[TOTAL_KEYS];  ///< keys marked in this frame, each once
	uint32_t mChangedCount = 0;

	/// Pushes, for the key code or each byte of the string at index 2, whether the key's
	/// marks contain mask (or do not, with invert); returns the count pushed.
	static int PushKeyMarks(lua_State* L, uint32_t mask, bool invert);

	static int _keyDown(lua_State* L);
	static int _keyIsDown(lua_State* L);
	static int _keyIsUp(lua_State* L);
	static int _keyUp(lua_State* L);

public:
	KOVA_DECL_LUA_FACTORY(KOVAKeyboardSensor)

	KOVAKeyboardSensor();

	void ReadEvent(USStreamBase& stream) override;
	void ClearFrameState() override;
	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;

	/// The key's marks; 0 for a code outside the table.
	uint32_t GetKeyState(uint32_t key) const { return key < TOTAL_KEYS ? mKeys[key] : 0; }
	uint32_t GetChangedCount() const { return mChangedCount; }
};
