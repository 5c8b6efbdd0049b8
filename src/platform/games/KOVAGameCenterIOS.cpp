// KOVAGameCenterIOS.cpp: sign-in state, the achievements known so far and score delivery.
#include <platform/games/KOVAGameCenterIOS.h>
#include <platform/values/USLuaJson.h>
#include <core/lua/KOVABinding.h>
#include <cstdio>

KOVAGameCenterIOS::KOVAGameCenterIOS() : mState(std::make_shared<State>()) {
	RTTI_BEGIN(KOVAGameCenterIOS)
		RTTI_EXTEND(KOVALuaObject)
	RTTI_END
}

KOVAGameCenterIOS::~KOVAGameCenterIOS() {
	mState->mScoresCallback.Clear();
}

void KOVAGameCenterIOS::AuthenticatePlayer() {
	std::weak_ptr<State> weak = mState;
	KOVALeaderboards::Get().Authenticate([weak](int error, bool authenticated, const std::string& alias,
	                                            const std::map<std::string, double>& achievements) {
		std::shared_ptr<State> state = weak.lock();
		if (!state) return;
		if (error == KOVALeaderboards::ERROR_GAME_UNRECOGNIZED || error == KOVALeaderboards::ERROR_NOT_SUPPORTED) {
			state->mReady = false;
			return;
		}
		if (!authenticated) return;
		state->mHasPlayer = true;
		state->mAlias = alias;
		state->mReady = true;
		for (const auto& entry : achievements) {
			Achievement& achievement = state->mAchievements[entry.first];
			achievement.mPercent = entry.second;
			achievement.mCompleted = entry.second >= 100.0;
		}
	});
}

void KOVAGameCenterIOS::DeliverScores(State& state, const std::vector<KOVALeaderboards::Score>& scores) {
	if (scores.empty()) return;
	// One table per score, in a list counting from 1.
	state.mScoresCallback.Call([&scores](KOVALuaState& lua) {
		lua_State* L = lua;
		lua_createtable(L, (int)scores.size(), 0);
		for (size_t i = 0; i < scores.size(); ++i) {
			const KOVALeaderboards::Score& score = scores[i];
			lua_createtable(L, 0, 5);
			lua.SetField(-1, "formattedValue", score.mFormattedValue.c_str());
			lua.SetField(-1, "playerId", score.mPlayerId.c_str());
			lua.SetField(-1, "category", score.mCategory.c_str());
			lua.SetField(-1, "rank", (double)score.mRank);
			lua.SetField(-1, "date", USLuaJson::Iso8601FromTime(score.mDate).c_str());
			lua_rawseti(L, -2, (int)i + 1);
		}
		return 1;
	});
}

void KOVAGameCenterIOS::GetScores(const KOVALeaderboards::ScoreRequest& request) {
	if (!mState->mReady) return;
	std::weak_ptr<State> weak = mState;
	KOVALeaderboards::Get().LoadScores(request, [weak](int error, const std::vector<KOVALeaderboards::Score>& scores) {
		if (error) {
			printf("Error in getting leaderboard scores: %d\n", error);
			fflush(stdout);
		}
		std::shared_ptr<State> state = weak.lock();
		if (state) DeliverScores(*state, scores);
	});
}

void KOVAGameCenterIOS::ReportScore(double value, const std::string& category) {
	if (!mState->mReady) return;
	int64_t whole = value >= 9.2e18 ? INT64_MAX : value <= -9.2e18 ? INT64_MIN : (int64_t)value;
	KOVALeaderboards::Get().ReportScore(category, whole, [](int error) {
		if (!error) return;
		printf("Error in score reporting: %d\n", error);
		fflush(stdout);
	});
}

KOVAGameCenterIOS::Achievement& KOVAGameCenterIOS::GetAchievement(const std::string& identifier) {
	return mState->mAchievements[identifier];
}

void KOVAGameCenterIOS::ReportAchievementProgress(const std::string& identifier, double percent) {
	if (!mState->mReady) return;
	Achievement& achievement = GetAchievement(identifier);
	if (achievement.mCompleted || !(achievement.mPercent < percent)) return;
	achievement.mPercent = percent;
	achievement.mCompleted = percent >= 100.0;
	KOVALeaderboards::Get().ReportAchievement(identifier, percent, [](int error) {
		if (!error) return;
		printf("Error in achievement reporting: %d\n", error);
		fflush(stdout);
	});
}

//----------------------------------------------------------------//
// --- Lua binding ---

/// Lua singleton: KOVAGameCenterIOS
/// Area: Platform
/// Leaderboards and achievements through the host's game service: sign-in, scores,
/// achievement progress and the service's own screens.
/// Constants: TIMESCOPE_TODAY, TIMESCOPE_WEEK, TIMESCOPE_ALLTIME: the period getScores asks for
/// Constants: PLAYERSCOPE_GLOBAL, PLAYERSCOPE_FRIENDS: whose scores getScores asks for
void KOVAGameCenterIOS::FillClassTable(KOVALuaState& state) {
	state.SetField(-1, "TIMESCOPE_TODAY", (uint32_t)TIMESCOPE_TODAY);
	state.SetField(-1, "TIMESCOPE_WEEK", (uint32_t)TIMESCOPE_WEEK);
	state.SetField(-1, "TIMESCOPE_ALLTIME", (uint32_t)TIMESCOPE_ALLTIME);
	state.SetField(-1, "PLAYERSCOPE_GLOBAL", (uint32_t)PLAYERSCOPE_GLOBAL);
	state.SetField(-1, "PLAYERSCOPE_FRIENDS", (uint32_t)PLAYERSCOPE_FRIENDS);
	luaL_Reg regTable[] = {
		{"authenticatePlayer", _authenticatePlayer},
		{"getPlayerAlias", _getPlayerAlias},
		{"getScores", _getScores},
		{"isSupported", _isSupported},
		{"reportAchievementProgress", _reportAchievementProgress},
		{"reportScore", _reportScore},
		{"setGetScoresCallback", _setGetScoresCallback},
		{"showDefaultAchievements", _showDefaultAchievements},
		{"showDefaultLeaderboard", _showDefaultLeaderboard},
		{nullptr, nullptr},
	};
	luaL_register(state, nullptr, regTable);
}

/// Lua: KOVAGameCenterIOS.authenticatePlayer() -> nil
/// Signs the player in to the game service (isSupported is true once signed in).
int KOVAGameCenterIOS::_authenticatePlayer(lua_State*) {
	if (KOVAGameCenterIOS* self = KOVAGlobals::GetGlobal<KOVAGameCenterIOS>()) self->AuthenticatePlayer();
	return 0;
}

/// Lua: KOVAGameCenterIOS.getPlayerAlias() -> alias: string?
/// The signed-in player's name; nil before sign-in.
/// Return: alias: the signed-in player's name; nil before sign-in
int KOVAGameCenterIOS::_getPlayerAlias(lua_State* L) {
	KOVALuaState state(L);
	KOVAGameCenterIOS* self = KOVAGlobals::GetGlobal<KOVAGameCenterIOS>();
	if (!self || !self->mState->mHasPlayer) {
		state.PushNil();
		return 1;
	}
	state.PushString(self->mState->mAlias.c_str());
	return 1;
}

/// Lua: KOVAGameCenterIOS.getScores([category: string, playerScope: integer = PLAYERSCOPE_GLOBAL, timeScope: integer = TIMESCOPE_ALLTIME, first: integer = 1, count: integer = 10]) -> nil
/// Asks for count scores from rank first of a leaderboard; they arrive at the function set
/// by setGetScoresCallback.
/// Param: category: the leaderboard's name; absent or not a string means an empty name, left to
///     the game service
/// Param: playerScope: whose scores, PLAYERSCOPE_GLOBAL or PLAYERSCOPE_FRIENDS; absent means
///     PLAYERSCOPE_GLOBAL
/// Param: timeScope: the period, TIMESCOPE_TODAY, TIMESCOPE_WEEK or TIMESCOPE_ALLTIME; absent means
///     TIMESCOPE_ALLTIME
/// Param: first: the rank of the first score asked for, counted from 1; absent means 1
/// Param: count: how many scores to ask for; absent means 10
int KOVAGameCenterIOS::_getScores(lua_State* L) {
	KOVALuaState state(L);
	KOVAGameCenterIOS* self = KOVAGlobals::GetGlobal<KOVAGameCenterIOS>();
	if (!self) return 0;
	KOVALeaderboards::ScoreRequest request;
	if (lua_type(L, 1) == LUA_TSTRING) request.mCategory = lua_tostring(L, 1);
	request.mPlayerScope = state.GetInt(2, PLAYERSCOPE_GLOBAL);
	request.mTimeScope = state.GetInt(3, TIMESCOPE_ALLTIME);
	request.mFirst = state.GetInt(4, 1);
	request.mCount = state.GetInt(5, 10);
	self->GetScores(request);
	return 0;
}

/// Lua: KOVAGameCenterIOS.isSupported() -> supported: boolean
/// True when the game service is there and the player signed in.
/// Return: supported: true when the game service is there and the player is signed in
int KOVAGameCenterIOS::_isSupported(lua_State* L) {
	KOVALuaState state(L);
	KOVAGameCenterIOS* self = KOVAGlobals::GetGlobal<KOVAGameCenterIOS>();
	state.PushBool(self && self->IsReady());
	return 1;
}

/// Lua: KOVAGameCenterIOS.reportAchievementProgress(identifier: string, percent: number) -> nil
/// Reports progress on an achievement, 0 to 100 percent.
/// Param: identifier: the achievement's identifier in the game service
/// Param: percent: the progress made, from 0 to 100 percent
int KOVAGameCenterIOS::_reportAchievementProgress(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("SN")
	KOVAGameCenterIOS* self = KOVAGlobals::GetGlobal<KOVAGameCenterIOS>();
	if (self) self->ReportAchievementProgress(state.GetString(1, ""), state.GetDouble(2, 0.0));
	return 0;
}

/// Lua: KOVAGameCenterIOS.reportScore(value: number, category: string) -> nil
/// Reports a score to the leaderboard named category.
/// Param: value: the score to report, cut to a whole number
/// Param: category: the name of the leaderboard the score goes to
int KOVAGameCenterIOS::_reportScore(lua_State* L) {
	KOVA_LUA_SETUP_CLASS("NS")
	KOVAGameCenterIOS* self = KOVAGlobals::GetGlobal<KOVAGameCenterIOS>();
	if (self) self->ReportScore(state.GetDouble(1, 0.0), state.GetString(2, ""));
	return 0;
}

/// Lua: KOVAGameCenterIOS.setGetScoresCallback([callback: fun(scores: table)]) -> nil
/// Sets the function getScores' results go to (a table of scores); nil removes it.
/// Param: callback: called, when scores came, with a list of tables (formattedValue, playerId,
///     category, rank, date as ISO 8601 text); absent or nil removes it
int KOVAGameCenterIOS::_setGetScoresCallback(lua_State* L) {
	KOVALuaState state(L);
	KOVAGameCenterIOS* self = KOVAGlobals::GetGlobal<KOVAGameCenterIOS>();
	if (self) self->mState->mScoresCallback.Set(state, 1);
	return 0;
}

/// Lua: KOVAGameCenterIOS.showDefaultAchievements() -> nil
/// Shows the service's achievements screen.
int KOVAGameCenterIOS::_showDefaultAchievements(lua_State*) {
	KOVALeaderboards::Get().ShowAchievements();
	return 0;
}

/// Lua: KOVAGameCenterIOS.showDefaultLeaderboard() -> nil
/// Shows the service's leaderboard screen.
int KOVAGameCenterIOS::_showDefaultLeaderboard(lua_State*) {
	KOVALeaderboards::Get().ShowLeaderboard();
	return 0;
}
