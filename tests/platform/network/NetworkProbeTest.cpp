// NetworkProbeTest.cpp: the routing tables as the kernel writes them, which route decides,
// interface kinds, and the override for machines without a useful route.
#include <platform/network/KOVANetworkProbe.h>
#include <platform/network/ReachabilityListener.h>
#include "EnvVar.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

namespace {

// Column titles as in /proc/net/route. The cases put this line before their rows, so the parser
// must not take it for a route.
const char* kIPv4Header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// Writes routes as "name:metric " with a space after each one, so the expected texts end in a
// space and no routes give "". Two routes read "wlan0:600 wwan0:700 ", in table order.
std::string Names(const std::vector<KOVANetworkProbe::Route>& routes) {
	std::string names;
	for (const auto& route : routes) names += route.mInterface + ":" + std::to_string(route.mMetric) + " ";
	return names;
}

} // namespace

// A row counts when destination and mask are both zero, the interface is not loopback, the up bit
// (0001) is set and the reject bit (0200) is not. Flags 0003 pass as up plus gateway, while 0201
// is up but rejecting. The IPv4 metric is decimal: "600" is 600.
TEST(NetworkProbeTest, OnlyUsableDefaultRoutesCount) {
	struct Case {
		const char* mLines;
		const char* mRoutes;
	} cases[] = {
		{"eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", "eth0:0 "},
		{"eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", ""},           // a subnet, not the default
		{"wlan0\t00000000\t0101A8C0\t0000\t0\t0\t600\t00000000\t0\t0\t0\n", ""},        // down
		{"eth1\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n", ""},           // unreachable
		{"lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", ""},
		{"wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
		 "wwan0\t00000000\t00000000\t0001\t0\t0\t700\t00000000\t0\t0\t0\n", "wlan0:600 wwan0:700 "},
		{"garbage\n\n", ""},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(Names(KOVANetworkProbe::ParseIPv4Routes(std::string(kIPv4Header) + c.mLines)), c.mRoutes) << c.mLines;
	}
	// Input without even the title line, as when the table could not be read, gives no routes.
	EXPECT_EQ(Names(KOVANetworkProbe::ParseIPv4Routes("")), "");
}

TEST(NetworkProbeTest, IPv6DefaultRoutesSkipLoopbackAndRejectRoutes) {
	// This table has no title line, and its numbers are hexadecimal: metric 00000400 is 1024. The
	// first row has prefix length 40 and is a subnet; the third is loopback; the last has the
	// reject bit in flags 00000201. That leaves the second row.
	const std::string table =
		"fd000000000000000000000000000000 40 00000000000000000000000000000000 00 00000000000000000000000000000000 "
		"00000100 00000001 00000000 00000001     eth0\n"
		"00000000000000000000000000000000 00 00000000000000000000000000000000 00 fd000000000000000000000000000001 "
		"00000400 00000002 00000000 00000003     eth0\n"
		"00000000000000000000000000000000 00 00000000000000000000000000000000 00 00000000000000000000000000000000 "
		"ffffffff 00000001 00000000 00200200       lo\n"
		"00000000000000000000000000000000 00 00000000000000000000000000000000 00 00000000000000000000000000000000 "
		"00000010 00000001 00000000 00000201    wlan0\n";
	EXPECT_EQ(Names(KOVANetworkProbe::ParseIPv6Routes(table)), "eth0:1024 ");
}

TEST(NetworkProbeTest, TheLowestMetricRouteDecidesTheKind) {
	// Stands in for asking the system whether an interface is wireless: names starting with "wl"
	// count as wireless, so the result does not depend on the machine's hardware.
	auto kind = [](const std::string& name) { return KOVANetworkProbe::KindOf(name, name.compare(0, 2, "wl") == 0); };
	using R = KOVANetworkProbe::Route;
	EXPECT_EQ(KOVANetworkProbe::Classify({}, kind), KOVANetworkProbe::NONE);
	EXPECT_EQ(KOVANetworkProbe::Classify({R{"eth0", 100}}, kind), KOVANetworkProbe::WIFI);
	// The cellular route is listed first but has the higher metric, 700 against 600, so list order
	// must not decide.
	EXPECT_EQ(KOVANetworkProbe::Classify({R{"wwan0", 700}, R{"wlan0", 600}}, kind), KOVANetworkProbe::WIFI);
	EXPECT_EQ(KOVANetworkProbe::Classify({R{"wwan0", 50}, R{"eth0", 100}}, kind), KOVANetworkProbe::WWAN);
	EXPECT_EQ(KOVANetworkProbe::KindOf("wwan0", false), KOVANetworkProbe::WWAN);
	// Being wireless outweighs a name that looks cellular. Wired interfaces also report WIFI, as
	// the next check shows.
	EXPECT_EQ(KOVANetworkProbe::KindOf("wwan0", true), KOVANetworkProbe::WIFI);
	EXPECT_EQ(KOVANetworkProbe::KindOf("enp3s0", false), KOVANetworkProbe::WIFI);
}

TEST(NetworkProbeTest, TheOverrideFixesTheAnswer) {
	struct Case {
		const char* mValue;
		bool mApplies;
		KOVANetworkProbe::Status mStatus;
	} cases[] = {
		{"none", true, KOVANetworkProbe::NONE},
		{"wifi", true, KOVANetworkProbe::WIFI},
		{"wwan", true, KOVANetworkProbe::WWAN},
		{"WIFI", false, KOVANetworkProbe::NONE},
		{"", false, KOVANetworkProbe::NONE},
		{nullptr, false, KOVANetworkProbe::NONE},
	};
	for (const Case& c : cases) {
		EnvVar override(KOVANetworkProbe::OVERRIDE_VARIABLE, c.mValue);
		KOVANetworkProbe::Status status = KOVANetworkProbe::NONE;
		EXPECT_EQ(KOVANetworkProbe::ReadOverride(status), c.mApplies) << (c.mValue ? c.mValue : "(unset)");
		// Without a valid override Probe() would answer from the machine's real routes, so it is
		// checked just for the values that apply. Matching is case-sensitive: "WIFI" is not
		// accepted.
		if (c.mApplies) {
			EXPECT_EQ(status, c.mStatus);
			EXPECT_EQ(KOVANetworkProbe::Probe(), c.mStatus);
		}
	}
}

namespace {
std::vector<int> sChanges;
void RecordChange(int type) { sChanges.push_back(type); }
} // namespace

TEST(NetworkProbeTest, TheListenerReportsChangesOnly) {
	// The list is static and would keep entries if the test ran again in the same process.
	sChanges.clear();
	ReachabilityListener listener(RecordChange);
	{
		EnvVar override(KOVANetworkProbe::OVERRIDE_VARIABLE, "wifi");
		// Start takes the current status as the baseline and does not report it, which is why 1
		// for wifi is missing from the recorded changes below.
		listener.Start();
		EXPECT_FALSE(listener.IsListening());  // a fixed answer needs no notifications
		EXPECT_EQ(listener.GetStatus(), KOVANetworkProbe::WIFI);
		EXPECT_FALSE(listener.Recheck());
	}
	{
		EnvVar override(KOVANetworkProbe::OVERRIDE_VARIABLE, "none");
		// Recheck reports and returns true when the status differs from the last one; the repeat
		// finds no difference and stays silent.
		EXPECT_TRUE(listener.Recheck());
		EXPECT_FALSE(listener.Recheck());
	}
	{
		EnvVar override(KOVANetworkProbe::OVERRIDE_VARIABLE, "wwan");
		EXPECT_TRUE(listener.Recheck());
	}
	EXPECT_EQ(sChanges, (std::vector<int>{0, 2}));
	EXPECT_FALSE(listener.Poll());  // nothing to read without a socket
	// Without the override it listens to the kernel's notifications; none have come yet.
	EnvVar none(KOVANetworkProbe::OVERRIDE_VARIABLE, nullptr);
	listener.Start();
	EXPECT_TRUE(listener.IsListening());
	// The result is not checked, because the machine's own network could change at this moment.
	listener.Poll();
	listener.Stop();
	EXPECT_FALSE(listener.IsListening());
}
