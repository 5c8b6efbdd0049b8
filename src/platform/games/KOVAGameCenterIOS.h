// KOVAGameCenterIOS.h: leaderboards and achievements for scripts, through the installed
// leaderboard service: the local player's sign-in, score and achievement reports, score
// lists for a callback and the standard views. Reports and lists need a signed-in player.
// The desktop has no such service: isSupported stays false and reports send nothing.
#pragma once
#include <core/registry/KOVAGlobalClass.h>
#include <core/lua/KOVALuaSingletonClass.h>
#include <platform/services/KOVALeaderboards.h>
#include <platform/values/KOVAListenerSlot.h>
#include <map>
#include <memory>
#include <string>

class KOVAGameCenterIOS : public KOVAGlobalClass<KOVAGameCenterIOS, KOVALuaObject> {
public:
	enum : int {
		TIMESCOPE_TODAY = 0,
		TIMESCOPE_WEEK = 1,
		TIMESCOPE_ALLTIME = 2,
		PLAYERSCOPE_GLOBAL = 0,
		PLAYERSCOPE_FRIENDS = 1,
	};

	struct Achievement {
		double mPercent = 0.0;
		bool mCompleted = false;
	};

private:
	// Shared with the service's answers, which may outlive this singleton.
	struct State {
		KOVAListenerSlot mScoresCallback;
		bool mReady = false;
		bool mHasPlayer = false;
		std::string mAlias;
		std::map<std::string, Achievement> mAchievements;
	};
	std::shared_ptr<State> mState;

	static int _authenticatePlayer(lua_State* L);
	static int _getPlayerAlias(lua_State* L);
	static int _getScores(lua_State* L);
	static int _isSupported(lua_State* L);
	static int _reportAchievementProgress(lua_State* L);
	static int _reportScore(lua_State* L);
	static int _setGetScoresCallback(lua_State* L);
	static int _showDefaultAchievements(lua_State* L);
	static int _showDefaultLeaderboard(lua_State* L);

	static void DeliverScores(State& state, const std::vector<KOVALeaderboards::Score>& scores);

public:
	KOVA_DECL_LUA_SINGLETON(KOVAGameCenterIOS)

	KOVAGameCenterIOS();
	~KOVAGameCenterIOS() override;
	void FillClassTable(KOVALuaState& state) override;

	void AuthenticatePlayer();
	bool IsReady() const { return mState->mReady; }
	void GetScores(const KOVALeaderboards::ScoreRequest& request);
	/// value truncated toward zero; needs a category text.
	void ReportScore(double value, const std::string& category);
	/// Raises and reports an achievement only when percent is higher and it is not complete.
	void ReportAchievementProgress(const std::string& identifier, double percent);
	/// The achievement for identifier, made (at 0%) and kept when it is not known yet.
	Achievement& GetAchievement(const std::string& identifier);
};
