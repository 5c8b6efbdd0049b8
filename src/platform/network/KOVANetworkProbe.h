// KOVANetworkProbe.h: is a network reachable, and through what? The desktop answers from its
// routing table: a default route through an interface that is up means a network; the
// interface's kind tells Wi-Fi (wireless or wired: the unmetered kind) from a cellular modem.
#pragma once
#include <string>
#include <vector>

class KOVANetworkProbe {
public:
	/// The environment's connection types (CONNECTION_TYPE_*).
	enum Status : int {
		NONE = 0,
		WIFI = 1,
		WWAN = 2,
	};

	/// One default route of the routing table.
	struct Route {
		std::string mInterface;
		unsigned mMetric = 0;
	};

	/// The environment variable that fixes the answer ("none", "wifi" or "wwan") for
	/// machines whose routes say nothing useful, such as test machines with only loopback.
	static constexpr const char* OVERRIDE_VARIABLE = "KOVA_NETWORK";

	/// Default routes (destination and mask 0, up, not rejecting) of an IPv4 table in the
	/// kernel's text form (/proc/net/route), in file order.
	static std::vector<Route> ParseIPv4Routes(const std::string& table);
	/// Default routes (::/0, up, not rejecting, not through loopback) of /proc/net/ipv6_route.
	static std::vector<Route> ParseIPv6Routes(const std::string& table);
	/// The kind of an interface by its name and whether the kernel calls it wireless:
	/// "wwan*" modems are cellular, everything else is the unmetered kind.
	static Status KindOf(const std::string& interface, bool wireless);
	/// The lowest-metric route decides (IPv4 before IPv6 at equal metrics); none: NONE.
	/// interfaceKind tells an interface's kind.
	static Status Classify(const std::vector<Route>& routes, Status (*interfaceKind)(const std::string&));

	/// The override when KOVA_NETWORK holds one of its words; false otherwise (an unknown
	/// word is reported once on standard error and ignored).
	static bool ReadOverride(Status& status);
	/// The override, else this machine's routes.
	static Status Probe();
};
