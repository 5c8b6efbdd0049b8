// KOVAOrvoSound.cpp: loading and controlling a sound from scripts. Without a loaded sound every
// method but "load" does nothing and answers nothing.
#include <audio/lua/KOVAOrvoSound.h>
#include <audio/lua/KOVAOrvoSampleBuffer.h>
#include <audio/sounds/Sound.h>
#include <audio/sources/BufferedAudioSource.h>
#include <core/files/USFileUtil.h>
#include <core/log/KOVALogMgr.h>
#include <core/log/KOVAMessageCatalog.h>
#include <sim/animation/KOVAEaseDriver.h>

KOVAOrvoSound::KOVAOrvoSound() {
	RTTI_BEGIN(KOVAOrvoSound)
		RTTI_EXTEND(KOVANode)
	RTTI_END
}

KOVAOrvoSound::~KOVAOrvoSound() {
	// A sound the script let go of falls silent mid-play, which a game rarely means: say
	// which one. Quiet while the context closes (no log manager by then) and at LOG_NONE.
	KOVALogMgr* log = KOVAGlobals::GetGlobal<KOVALogMgr>();
	if (mSound && mSound->isPlaying() && log && log->GetLogLevel() >= KOVALogMgr::LOG_WARNING) {
		LogPrintf("KOVAOrvoSound: a playing sound was collected and stopped: %s (keep a reference to a sound while it plays)\n",
		          mPath.empty() ? "(a sample buffer)" : mPath.c_str());
	}
	Unload();
}

void KOVAOrvoSound::Unload() {
	ORVO::Sound::destroy(mSound);
	mSound = nullptr;
	mPath.clear();
	// The sound is out of the mixer now, so its samples may go.
	KOVAOrvoSampleBuffer* buffer = mSampleBuffer;
	mSampleBuffer = nullptr;
	ReleaseHeldObject(buffer);
}

bool KOVAOrvoSound::LoadFile(const char* path, bool inMemory, lua_State* L) {
	Unload();
	// Kept and opened absolute: "music.wav" in two working directories is two files.
	mPath = USFileUtil::GetAbsoluteFilePath(path);
	mInMemory = inMemory;
	if (!KOVAMessageCatalog::FileExistsOrReport(path, L)) return false;
	mSound = ORVO::Sound::create(mPath.c_str(), inMemory);
	return mSound != nullptr;
}

bool KOVAOrvoSound::LoadSamples(KOVAOrvoSampleBuffer* buffer) {
	Unload();
	mInMemory = true;
	std::shared_ptr<std::vector<float>> samples = buffer->ShareSamples();
	mSound = ORVO::Sound::createFromSamples(buffer->GetInfo(), samples ? samples->data() : nullptr, false, samples);
	if (!mSound) return false;
	RetainHeldObject(buffer);
	mSampleBuffer = buffer;
	return true;
}

bool KOVAOrvoSound::AccessAttribute(uint32_t attrID, KOVAAttrRecord& attr, uint32_t op) {
	if (UnpackAttrID<KOVAOrvoSound>(attrID) == ATTR_VOLUME && mSound) {
		float volume = attr.ApplyFloat(mSound->getVolume(), op, KOVAAttrRecord::ATTR_READ_WRITE);
		mSound->setVolume(volume);
		return true;
	}
	return KOVANode::AccessAttribute(attrID, attr, op);
}

//================================================================//
// --- Lua binding ---
//================================================================//

/// Lua class: KOVAOrvoSound : KOVANode
/// Area: Audio
/// One sound: a file decoded in memory or streamed, or a sample buffer, played, paused, looped
/// and faded. Without a loaded sound every method but load does nothing and returns nothing;
/// a sound collected while it plays stops (and says so in the log).
/// Made by: KOVAOrvoSound.new()
/// Constant: ATTR_VOLUME: attribute id of the volume (0–1), for links, seeks and ease drivers

void KOVAOrvoSound::FillClassTable(KOVALuaState& state) {
	KOVANode::FillClassTable(state);
	state.SetField(-1, "ATTR_VOLUME", AttrID(ATTR_VOLUME));
}

void KOVAOrvoSound::FillMethodTable(KOVALuaState& state) {
	KOVANode::FillMethodTable(state);
	luaL_Reg regTable[] = {
		{"getLength", _getLength},
		{"getPosition", _getPosition},
		{"getVolume", _getVolume},
		{"isLooping", _isLooping},
		{"isPaused", _isPaused},
		{"isPlaying", _isPlaying},
		{"load", _load},
		{"moveVolume", _moveVolume},
		{"pause", _pause},
		{"play", _play},
		{"seekVolume", _seekVolume},
		{"setLooping", _setLooping},
		{"setLoopPoints", _setLoopPoints},
		{"setPosition", _setPosition},
		{"setVolume", _setVolume},
		{"stop", _stop},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Prologue of the methods that need a loaded sound: declares `state`, `self` and `sound`.
#define KOVA_ORVO_SOUND_SETUP(TYPES)                      \
	KOVA_LUA_SETUP(KOVAOrvoSound, TYPES)                   \
	ORVO::Sound* sound = self->mSound;                      \
	if (!sound) return 0;

/// Lua: sound:load(buffer: KOVAOrvoSampleBuffer) -> nil
/// Lua: sound:load(path: string, [inMemory: boolean = true]) -> nil
/// Loads a sample buffer, which plays in place and is held by the sound, or a file, decoded
/// whole (inMemory) or streamed from disk. A file already decoded whole for another sound is
/// shared while it is still the same file (the same entry of the same mount, or the same path,
/// size and modification time); a rewritten or remounted file is decoded anew, where sharing by
/// path alone would keep playing the old file's sound. A missing file
/// logs "File not found"; any other value unloads; before KOVAOrvoSystem.initialize the sound
/// stays empty.
/// Param: buffer: the sample buffer to play in place
/// Param: path: the sound file's path
/// Param: inMemory: true decodes the whole file now, false streams it; absent means true
int KOVAOrvoSound::_load(lua_State* L) {
	KOVA_LUA_SETUP(KOVAOrvoSound, "U")
	if (KOVAOrvoSampleBuffer* buffer = state.GetLuaObject<KOVAOrvoSampleBuffer>(2, false)) {
		self->LoadSamples(buffer);
	} else if (lua_type(L, 2) == LUA_TSTRING) {
		self->LoadFile(state.GetString(2, ""), state.GetBool(3, true), L);
	} else {
		self->Unload();
	}
	return 0;
}

/// Lua: sound:play() -> nil
/// Starts playing from the current position; a playing sound starts over.
int KOVAOrvoSound::_play(lua_State* L) {
	KOVA_ORVO_SOUND_SETUP("U")
	sound->play();
	return 0;
}

/// Lua: sound:pause() -> nil
/// Pauses at the current position; play resumes from there.
int KOVAOrvoSound::_pause(lua_State* L) {
	KOVA_ORVO_SOUND_SETUP("U")
	sound->pause();
	return 0;
}

/// Lua: sound:stop() -> nil
/// Stops and rewinds to the start.
int KOVAOrvoSound::_stop(lua_State* L) {
	KOVA_ORVO_SOUND_SETUP("U")
	sound->stop();
	return 0;
}

/// Lua: sound:isPlaying() -> playing: boolean?
/// True while the sound plays (not paused, not stopped).
/// Return: playing: true while the sound plays; nil before a sound is loaded
int KOVAOrvoSound::_isPlaying(lua_State* L) {
	KOVA_ORVO_SOUND_SETUP("U")
	state.PushBool(sound->isPlaying());
	return 1;
}

/// Lua: sound:isPaused() -> paused: boolean?
/// True while the sound is paused.
/// Return: paused: true while the sound is paused; nil before a sound is loaded
int KOVAOrvoSound::_isPaused(lua_State* L) {
	KOVA_ORVO_SOUND_SETUP("U")
	state.PushBool(sound->isPaused());
	return 1;
}

/// Lua: sound:isLooping() -> looping: boolean?
/// True when the sound starts over at its end (or its loop end point).
/// Return: looping: true when the sound loops; nil before a sound is loaded
int KOVAOrvoSound::_isLooping(lua_State* L) {
	KOVA_ORVO_SOUND_SETUP("U")
	state.PushBool(sound->isLooping());
	return 1;
}

/// Lua: sound:setLooping([looping: boolean = false]) -> nil
/// Makes the sound loop or play once.
/// Param: looping: true loops the sound, false plays it once; absent means false
int KOVAOrvoSound::_setLooping(lua_State* L) {
	KOVA_ORVO_SOUND_SETUP("U")
	sound->setLooping(state.GetBool(2, false));
	return 0;
}

/// Lua: sound:setLoopPoints([start: number = 0, stop: number = 0]) -> nil
/// Sets the looped span in seconds, clamped to the sound's length; equal points clear it (the
/// whole sound loops), and a start after the stop changes nothing.
/// Param: start: where the loop starts, in seconds; absent means 0
/// Param: stop: where the loop ends, in seconds; absent means 0
int KOVAOrvoSound::_setLoopPoints(lua_State* L) {
	KOVA_ORVO_SOUND_SETUP("U")
	sound->setLoopPoints(state.GetDouble(2, 0.0), state.GetDouble(3, 0.0));
	return 0;
}

/// Lua: sound:getPosition() -> seconds: number?
/// The play position in seconds from the start.
/// Return: seconds: the play position, in seconds from the start; nil before a sound is loaded
int KOVAOrvoSound::_getPosition(lua_State* L) {
	KOVA_ORVO_SOUND_SETUP("U")
	state.PushDouble(sound->getPosition());
	return 1;
}

/// Lua: sound:setPosition([seconds: number = 0]) -> nil
/// Moves the play position, in seconds, clamped to the sound's length.
/// Param: seconds: the new play position, in seconds from the start; absent means 0
int KOVAOrvoSound::_setPosition(lua_State* L) {
	KOVA_ORVO_SOUND_SETUP("U")
	sound->setPosition(state.GetDouble(2, 0.0));
	return 0;
}

/// Lua: sound:getLength() -> seconds: number?
/// The sound's length in seconds.
/// Return: seconds: the sound's length, in seconds; nil before a sound is loaded
int KOVAOrvoSound::_getLength(lua_State* L) {
	KOVA_ORVO_SOUND_SETUP("U")
	ORVO::SoundInfo info;
	sound->getInfo(info);
	state.PushDouble(info.mLength);
	return 1;
}

/// Lua: sound:getVolume() -> volume: number?
/// The sound's volume, 0–1.
/// Return: volume: the sound's volume, 0 to 1; nil before a sound is loaded
int KOVAOrvoSound::_getVolume(lua_State* L) {
	KOVA_ORVO_SOUND_SETUP("U")
	state.PushFloat(sound->getVolume());
	return 1;
}

/// Lua: sound:setVolume([volume: number = 0]) -> nil
/// Sets the volume, clamped to 0–1, at once (no node update is scheduled).
/// Param: volume: the new volume, 0 to 1 (clamped); absent means 0
int KOVAOrvoSound::_setVolume(lua_State* L) {
	KOVA_ORVO_SOUND_SETUP("U")
	sound->setVolume(state.GetFloat(2, 0.0f));
	return 0;
}

int KOVAOrvoSound::EaseVolume(KOVALuaState& state, KOVAOrvoSound* self, float delta, float target, bool seek) {
	float length = state.GetFloat(3, 0.0f);
	if (length > 0.0f) {
		KOVAEaseDriver* driver = new KOVAEaseDriver();
		if (!KOVALuaObject::PushNewObject(state, driver)) return 1;  // nil while the state closes
		driver->ResizeLinks(1);
		driver->LinkToValue(0, self, AttrID(ATTR_VOLUME), delta, state.GetUInt(4, KOVAEaseDriver::DEFAULT_MODE));
		driver->SetSpanLength(length);
		driver->StartUnderRoot();
		return 1;
	}
	ORVO::Sound* sound = self->mSound;
	sound->setVolume(seek ? target : sound->getVolume() + delta);
	self->RequestUpdate();
	return 0;
}

/// Lua: sound:moveVolume(delta: number, seconds: number, [mode: integer = KOVAEaseType.SMOOTH]) -> driver: KOVAEaseDriver?
/// Adds delta to the volume over the seconds with an ease driver of that KOVAEaseType mode and
/// returns the driver; 0 seconds adds it at once and returns nothing.
/// Param: delta: the amount added to the volume (0 to 1 scale)
/// Param: seconds: the time to take, in seconds; 0 or less adds at once
/// Param: mode: a KOVAEaseType constant; absent means SMOOTH
/// Return: driver: the ease driver running the change; nil when seconds is 0 or less
int KOVAOrvoSound::_moveVolume(lua_State* L) {
	KOVA_ORVO_SOUND_SETUP("UNN")
	return EaseVolume(state, self, state.GetFloat(2, 0.0f), 0.0f, false);
}

/// Lua: sound:seekVolume(target: number, seconds: number, [mode: integer = KOVAEaseType.SMOOTH]) -> driver: KOVAEaseDriver?
/// Moves the volume to target over the seconds with an ease driver of that KOVAEaseType mode and
/// returns the driver; 0 seconds sets it at once and returns nothing. Two seeks running at
/// once add up (each adds its own distance), so stop the first driver before starting another.
/// Param: target: the volume to reach, 0 to 1
/// Param: seconds: the time to take, in seconds; 0 or less sets at once
/// Param: mode: a KOVAEaseType constant; absent means SMOOTH
/// Return: driver: the ease driver running the change; nil when seconds is 0 or less
int KOVAOrvoSound::_seekVolume(lua_State* L) {
	KOVA_ORVO_SOUND_SETUP("UNN")
	float target = state.GetFloat(2, 0.0f);
	return EaseVolume(state, self, target - sound->getVolume(), target, true);
}
