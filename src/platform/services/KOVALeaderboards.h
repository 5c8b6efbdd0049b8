// KOVALeaderboards.h: the platform's leaderboards and achievements: the local player's
// sign-in, score and achievement reports, score lists and the standard views. One
// process-wide service, installed by the host; the default is the desktop's: there is no
// such service, so no player ever signs in.
#pragma once
#include <platform/services/KOVAInstalledBackend.h>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class KOVALeaderboards : public KOVAInstalledBackend<KOVALeaderboards> {
public:
	/// Sign-in errors that mean the game cannot use the service at all.
	enum : int {
		ERROR_GAME_UNRECOGNIZED = 15,
		ERROR_NOT_SUPPORTED = 16,
	};

	struct Score {
		std::string mFormattedValue;
		std::string mPlayerId;
		std::string mCategory;
		int64_t mRank = 0;
		double mDate = 0.0;  ///< seconds since 1970 UTC
	};

	struct ScoreRequest {
		std::string mCategory;  ///< "" for the default leaderboard
		int mPlayerScope = 0;
		int mTimeScope = 2;
		int mFirst = 1;
		int mCount = 10;
	};

	/// error 0 on success; authenticated and alias describe the local player; achievements
	/// maps the identifiers of the player's achievements to their percentages.
	using SignedIn = std::function<void(int error, bool authenticated, const std::string& alias,
	                                    const std::map<std::string, double>& achievements)>;
	using Reported = std::function<void(int error)>;
	using ScoresLoaded = std::function<void(int error, const std::vector<Score>& scores)>;

	virtual ~KOVALeaderboards() = default;
	/// Starts the sign-in; done may never be called when there is no service.
	virtual void Authenticate(SignedIn done) = 0;
	virtual void ReportScore(const std::string& category, int64_t value, Reported done) = 0;
	virtual void ReportAchievement(const std::string& identifier, double percent, Reported done) = 0;
	virtual void LoadScores(const ScoreRequest& request, ScoresLoaded done) = 0;
	virtual void ShowLeaderboard() = 0;
	virtual void ShowAchievements() = 0;

	/// The behaviour without an installed backend.
	static KOVALeaderboards& NullBackend();
};
