// KOVAMoviePlayerIOS.cpp: the movie's states and its end notice.
#include <platform/ui/KOVAMoviePlayerIOS.h>
#include <platform/services/KOVAMovieBackend.h>
#include <core/lua/KOVABinding.h>

KOVAMoviePlayerIOS::KOVAMoviePlayerIOS() : mMovie(std::make_shared<Movie>()) {
	RTTI_BEGIN(KOVAMoviePlayerIOS)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAMoviePlayerIOS::~KOVAMoviePlayerIOS() {
	TearDown();
}

void KOVAMoviePlayerIOS::TearDown() {
	if (!mMovie->mOpen) return;
	// A new record, so a late end notice of the old movie reaches nothing.
	mMovie = std::make_shared<Movie>();
	KOVAMovieBackend::Get().Close();
}

void KOVAMoviePlayerIOS::Init(const std::string& url) {
	TearDown();
	mMovie->mOpen = true;
	std::weak_ptr<Movie> movie = mMovie;
	KOVAMovieBackend::Get().Open(url, mControlStyle, [movie] {
		if (std::shared_ptr<Movie> live = movie.lock()) live->mEnded = true;
	});
}

void KOVAMoviePlayerIOS::Play() {
	if (!mMovie->mOpen) return;
	mMovie->mPaused = false;
	KOVAMovieBackend& backend = KOVAMovieBackend::Get();
	backend.SetControlStyle(mControlStyle);
	backend.Play();
}

void KOVAMoviePlayerIOS::Pause() {
	if (!mMovie->mOpen) return;
	mMovie->mPaused = true;
	KOVAMovieBackend::Get().Pause();
}

void KOVAMoviePlayerIOS::Stop() {
	TearDown();
}

void KOVAMoviePlayerIOS::SetControlStyle(uint32_t style) {
	mControlStyle = style;
	if (mMovie->mOpen) KOVAMovieBackend::Get().SetControlStyle(style);
}

void KOVAMoviePlayerIOS::Update() {
	if (!mMovie->mOpen || !mMovie->mEnded || mMovie->mPaused) return;
	TearDown();
	mListeners[MOVIE_PLAYER_COMPLETED].Call();
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua singleton: KOVAMoviePlayerIOS
/// Area: Platform
/// Plays a movie from a URL through the host's player, with events when it is ready and
/// when it ends. On the desktop the movie covers the whole window, its pictures fitted inside
/// with black bars (in a window and headless alike, so screenshots hold it), and its sound
/// plays through the engine's mixer (started with its defaults when the game has not started
/// it). MP4, WebM, Ogg and the other formats Debian's FFmpeg decodes play; the file is read
/// through the engine's file layer, so files in mounted archives play too. While the movie
/// shows, the keys, mouse and touches are the movie's, not the game's: with a control style
/// other than CONTROL_NONE a click, a tap or space pauses and resumes it, and escape ends it
/// (MOVIE_PLAYER_COMPLETED, as when it plays out); with CONTROL_NONE it plays to its end. In a
/// window and with --realtime it plays in real time, kept to its sound; a deterministic
/// headless run moves it one frame of the host's clock each frame, so a run shows the same
/// picture at the same frame every time. The game keeps running under the movie: its frames,
/// timers, actions and its own sounds go on (pause them yourself if they should wait), only
/// its input stops. frameBuffer:grabNextFrame gives the game's own frame, without the movie
/// (the movie is the host's, drawn over the frame afterwards), while the host's --screenshot
/// is the window as shown, movie included. The movie libraries are loaded when the first
/// movie plays. A movie that cannot play (the movie libraries missing, a missing or damaged
/// file, a format without a decoder, a picture larger than 8192 on a side, a playlist or a web
/// address) logs one line saying why and ends when played, as a movie that played out. One
/// that fails or is cut short part way plays what it decoded, then logs and ends; so does one
/// that gives no new picture or sound within 5 s of movie time of the last (a runaway time
/// stamp), rather than holding its last picture.
/// Event: MOVIE_PLAYER_READY(): the movie is loaded and can play (not raised by the desktop host)
/// Event: MOVIE_PLAYER_COMPLETED(): the movie played to its end (stop raises nothing)
/// Constants: CONTROL_NONE, CONTROL_EMBEDDED, CONTROL_FULLSCREEN, CONTROL_DEFAULT: control styles for setControlStyle
void KOVAMoviePlayerIOS::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "MOVIE_PLAYER_READY", (uint32_t)MOVIE_PLAYER_READY);
	state.SetField(-1, "MOVIE_PLAYER_COMPLETED", (uint32_t)MOVIE_PLAYER_COMPLETED);
	state.SetField(-1, "CONTROL_NONE", (uint32_t)CONTROL_NONE);
	state.SetField(-1, "CONTROL_EMBEDDED", (uint32_t)CONTROL_EMBEDDED);
	state.SetField(-1, "CONTROL_FULLSCREEN", (uint32_t)CONTROL_FULLSCREEN);
	state.SetField(-1, "CONTROL_DEFAULT", (uint32_t)CONTROL_DEFAULT);
	luaL_Reg regTable[] = {
		{"init", _init},
		{"pause", _pause},
		{"play", _play},
		{"setControlStyle", _setControlStyle},
		{"setListener", _setListener},
		{"stop", _stop},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: KOVAMoviePlayerIOS.init([url: string = ""]) -> nil
/// Loads the movie at the URL, replacing (and stopping) any other. The desktop plays files only:
/// a path relative to the working directory (the game folder unless the game changed it), an
/// absolute path, or a file:// URL; web addresses are refused when played.
/// Param: url: the movie's file path or URL; absent means ""
int KOVAMoviePlayerIOS::_init(lua_State* L) {
	KOVALuaState state(L);
	if (KOVAMoviePlayerIOS* self = KOVAGlobals::GetGlobal<KOVAMoviePlayerIOS>()) self->Init(state.GetString(1, ""));
	return 0;
}

/// Lua: KOVAMoviePlayerIOS.pause() -> nil
/// Pauses the movie, picture and sound; it stays on screen, and its end is not reported while
/// it is paused.
int KOVAMoviePlayerIOS::_pause(lua_State*) {
	if (KOVAMoviePlayerIOS* self = KOVAGlobals::GetGlobal<KOVAMoviePlayerIOS>()) self->Pause();
	return 0;
}

/// Lua: KOVAMoviePlayerIOS.play() -> nil
/// Shows the loaded movie over the game and plays it, or plays on after pause.
int KOVAMoviePlayerIOS::_play(lua_State*) {
	if (KOVAMoviePlayerIOS* self = KOVAGlobals::GetGlobal<KOVAMoviePlayerIOS>()) self->Play();
	return 0;
}

/// Lua: KOVAMoviePlayerIOS.setControlStyle([style: integer = CONTROL_NONE]) -> nil
/// Sets which playback controls the player has. On the desktop every style but CONTROL_NONE
/// lets a click, a tap or space pause and resume the movie and escape end it.
/// Param: style: a CONTROL_ constant, kept for later movies too; absent means CONTROL_NONE
int KOVAMoviePlayerIOS::_setControlStyle(lua_State* L) {
	KOVALuaState state(L);
	if (KOVAMoviePlayerIOS* self = KOVAGlobals::GetGlobal<KOVAMoviePlayerIOS>()) {
		self->SetControlStyle(state.GetUInt(1, CONTROL_NONE));
	}
	return 0;
}

/// Lua: KOVAMoviePlayerIOS.setListener(event: integer, [listener: fun(...: any)]) -> nil
/// Sets the function called for an event; nil removes it, an unknown id does nothing.
/// Param: event: the event, MOVIE_PLAYER_READY or MOVIE_PLAYER_COMPLETED; another id does nothing
/// Param: listener: the function called for it, with no arguments; absent or nil removes it
int KOVAMoviePlayerIOS::_setListener(lua_State* L) {
	KOVALuaState state(L);
	KOVAMoviePlayerIOS* self = KOVAGlobals::GetGlobal<KOVAMoviePlayerIOS>();
	if (!self) return 0;
	uint32_t event = state.GetUInt(1, TOTAL_EVENTS);
	if (event < TOTAL_EVENTS) self->mListeners[event].Set(state, 2);
	return 0;
}

/// Lua: KOVAMoviePlayerIOS.stop() -> nil
/// Stops the movie and takes it off the screen; MOVIE_PLAYER_COMPLETED is not raised.
int KOVAMoviePlayerIOS::_stop(lua_State*) {
	if (KOVAMoviePlayerIOS* self = KOVAGlobals::GetGlobal<KOVAMoviePlayerIOS>()) self->Stop();
	return 0;
}
