// KOVALeaderboards.cpp: the installed backend and the default, which has no service.
#include <platform/services/KOVALeaderboards.h>

namespace {

class NullKOVALeaderboards : public KOVALeaderboards {
public:
	void Authenticate(SignedIn) override {}
	void ReportScore(const std::string&, int64_t, Reported) override {}
	void ReportAchievement(const std::string&, double, Reported) override {}
	void LoadScores(const ScoreRequest&, ScoresLoaded) override {}
	void ShowLeaderboard() override {}
	void ShowAchievements() override {}
};

} // namespace

KOVALeaderboards& KOVALeaderboards::NullBackend() {
	static NullKOVALeaderboards sNull;
	return sNull;
}
