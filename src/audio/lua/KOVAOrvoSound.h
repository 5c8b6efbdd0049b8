// KOVAOrvoSound.h: a node that plays one sound (a file, streamed or in memory, or a sample
// buffer's samples) with an animatable volume attribute, ATTR_VOLUME.
#pragma once
#include <sim/nodes/KOVANode.h>
#include <core/strings/STLString.h>

namespace ORVO {
class Sound;
}
class KOVAOrvoSampleBuffer;

class KOVAOrvoSound : public virtual KOVANode {
	ORVO::Sound* mSound = nullptr;                  ///< null until a load succeeds; owned
	STLString mPath;                                ///< absolute path of the loaded file; empty for none or a sample buffer
	bool mInMemory = false;                         ///< of the last load
	KOVAOrvoSampleBuffer* mSampleBuffer = nullptr;  ///< held while its samples play

	static int _load(lua_State* L);
	static int _play(lua_State* L);
	static int _pause(lua_State* L);
	static int _stop(lua_State* L);
	static int _isPlaying(lua_State* L);
	static int _isPaused(lua_State* L);
	static int _isLooping(lua_State* L);
	static int _setLooping(lua_State* L);
	static int _setLoopPoints(lua_State* L);
	static int _getPosition(lua_State* L);
	static int _setPosition(lua_State* L);
	static int _getLength(lua_State* L);
	static int _getVolume(lua_State* L);
	static int _setVolume(lua_State* L);
	static int _moveVolume(lua_State* L);
	static int _seekVolume(lua_State* L);
	/// moveVolume and seekVolume: an eased change of the volume by delta.
	static int EaseVolume(KOVALuaState& state, KOVAOrvoSound* self, float delta, float target, bool seek);

public:
	KOVA_DECL_LUA_FACTORY(KOVAOrvoSound)

	enum : uint32_t {
		ATTR_VOLUME = 0,
	};

	KOVAOrvoSound();
	/// Destroys the sound (it leaves the mixer), then releases the sample buffer. A sound
	/// destroyed while it plays (collected) logs one line naming its file.
	~KOVAOrvoSound() override;

	void FillClassTable(KOVALuaState& state) override;
	void FillMethodTable(KOVALuaState& state) override;
	/// ATTR_VOLUME while a sound is loaded: readable and writable; writes are clamped to [0, 1].
	bool AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) override;

	static uint32_t AttrID(uint32_t index) { return PackAttrID<KOVAOrvoSound>(index); }

	/// Destroys the current sound and releases the held sample buffer.
	void Unload();
	/// Replaces the sound with one of the file (absent file: message 1 with the absolute path,
	/// logged on L). False when nothing was loaded.
	bool LoadFile(const char* path, bool inMemory, lua_State* L);
	/// Replaces the sound with one that plays the buffer's samples in place and holds the buffer.
	bool LoadSamples(KOVAOrvoSampleBuffer* buffer);
	ORVO::Sound* GetSound() const { return mSound; }
};
