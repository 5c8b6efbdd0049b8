// KOVAMoviePlayerIOS.h: one movie at a time over the game, through the installed movie
// backend: init prepares it, play shows and starts it, pause and stop, and a listener told
// when the movie played to its end. The end reaches Lua on the next frame (Update); a movie
// paused meanwhile reports it once played again. Without a backend (the null one) movies end
// as soon as they are played.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVALuaSingletonClass.h>
#include <platform/values/KOVAListenerSlot.h>
#include <memory>

class KOVAMoviePlayerIOS : public KOVAGlobalClass<KOVAMoviePlayerIOS, KOVALuaObject> {
public:
	enum : uint32_t {
		MOVIE_PLAYER_READY = 0,
		MOVIE_PLAYER_COMPLETED = 1,
		TOTAL_EVENTS = 2,
	};
	enum : uint32_t {
		CONTROL_NONE = 0,
		CONTROL_EMBEDDED = 1,
		CONTROL_FULLSCREEN = 2,
		CONTROL_DEFAULT = 1,
	};

private:
	// Shared with the backend's end notice, which may outlive this singleton.
	struct Movie {
		bool mOpen = false;
		bool mPaused = false;
		bool mEnded = false;  ///< reported at the next update while not paused
	};
	std::shared_ptr<Movie> mMovie;
	KOVAListenerSlot mListeners[TOTAL_EVENTS];
	uint32_t mControlStyle = CONTROL_NONE;

	static int _init(lua_State* L);
	static int _pause(lua_State* L);
	static int _play(lua_State* L);
	static int _setControlStyle(lua_State* L);
	static int _setListener(lua_State* L);
	static int _stop(lua_State* L);

	void TearDown();

public:
	KOVA_DECL_LUA_SINGLETON(KOVAMoviePlayerIOS)

	KOVAMoviePlayerIOS();
	~KOVAMoviePlayerIOS() override;
	void FillClassTable(KOVALuaState& state) override;

	void Init(const std::string& url);
	void Play();
	void Pause();
	void Stop();
	void SetControlStyle(uint32_t style);
	bool HasMovie() const { return mMovie->mOpen; }
	/// Per frame: reports a movie that ended (unless paused), then tears it down.
	void Update();
};
