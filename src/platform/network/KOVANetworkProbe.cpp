// KOVANetworkProbe.cpp: reads /proc/net/route and /proc/net/ipv6_route; the interface kinds
// come from /sys/class/net.
#include <platform/network/KOVANetworkProbe.h>
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

constexpr unsigned long ROUTE_UP = 0x0001;
constexpr unsigned long ROUTE_REJECT = 0x0200;

// A file that cannot be opened gives an empty string, which both parsers turn into an empty route
// list, so a kernel without the IPv6 table is still judged by its IPv4 routes.
std::string ReadWholeFile(const char* path) {
	std::ifstream in(path);
	if (!in) return std::string();
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// Succeeds only when the whole word is hexadecimal: "0003" gives 3, "12x" fails. The empty word is
// refused first because strtoul would stop at its terminator and make it pass as 0, the value that
// marks a default route.
bool ParseHex(const std::string& word, unsigned long& value) {
	if (word.empty()) return false;
	char* end = nullptr;
	value = strtoul(word.c_str(), &end, 16);
	return end && *end == 0;
}

KOVANetworkProbe::Status MachineInterfaceKind(const std::string& interface) {
	// Interface names come from the kernel's own tables; still, never let one leave the folder.
	if (interface.empty() || interface.find('/') != std::string::npos || interface[0] == '.') {
		return KOVANetworkProbe::WIFI;
	}
	struct stat info;
	std::string wireless = "/sys/class/net/" + interface + "/wireless";
	return KOVANetworkProbe::KindOf(interface, stat(wireless.c_str(), &info) == 0);
}

} // namespace

std::vector<KOVANetworkProbe::Route> KOVANetworkProbe::ParseIPv4Routes(const std::string& table) {
	std::vector<Route> routes;
	std::istringstream lines(table);
	std::string line;
	// Dropped without a look. The IPv6 table has no header, so its parser starts at the first
	// line.
	std::getline(lines, line);  // the header
	while (std::getline(lines, line)) {
		std::istringstream fields(line);
		std::string iface, destination, gateway, flags, refCount, use, metric, mask;
		// Lines with fewer than these eight columns are skipped; further columns are ignored.
		if (!(fields >> iface >> destination >> gateway >> flags >> refCount >> use >> metric >> mask)) continue;
		unsigned long dest = 1, maskValue = 1, flagValue = 0, metricValue = 0;
		if (!ParseHex(destination, dest) || !ParseHex(mask, maskValue) || !ParseHex(flags, flagValue)) continue;
		// The metric is decimal here but hexadecimal in the IPv6 table: "100" here equals
		// "00000064" there. Each parser must keep its own base, or Classify would compare unlike
		// numbers.
		metricValue = strtoul(metric.c_str(), nullptr, 10);
		if (dest != 0 || maskValue != 0) continue;
		// Flags are bits: 0003 passes, while 0201 is up but rejecting and is dropped.
		if (!(flagValue & ROUTE_UP) || (flagValue & ROUTE_REJECT)) continue;
		if (iface == "lo") continue;
		routes.push_back({iface, (unsigned)metricValue});
	}
	return routes;
}

std::vector<KOVANetworkProbe::Route> KOVANetworkProbe::ParseIPv6Routes(const std::string& table) {
	std::vector<Route> routes;
	std::istringstream lines(table);
	std::string line;
	while (std::getline(lines, line)) {
		std::istringstream fields(line);
		std::string dest, destLen, source, sourceLen, nextHop, metric, refCount, use, flags, iface;
		if (!(fields >> dest >> destLen >> source >> sourceLen >> nextHop >> metric >> refCount >> use >> flags >> iface)) {
			continue;
		}
		unsigned long length = 1, flagValue = 0, metricValue = 0;
		// The address is 32 hex digits, too wide for an unsigned long, so it is tested as text.
		// The prefix length must be 0 as well, since ::/128 has the same digits.
		if (dest.find_first_not_of('0') != std::string::npos) continue;
		if (!ParseHex(destLen, length) || length != 0) continue;
		if (!ParseHex(flags, flagValue) || !ParseHex(metric, metricValue)) continue;
		if (!(flagValue & ROUTE_UP) || (flagValue & ROUTE_REJECT)) continue;
		if (iface == "lo") continue;
		routes.push_back({iface, (unsigned)metricValue});
	}
	return routes;
}

KOVANetworkProbe::Status KOVANetworkProbe::KindOf(const std::string& interface, bool wireless) {
	if (wireless) return WIFI;
	// compare clips to the name's length, so a name shorter than four characters simply doesn't
	// match.
	return interface.compare(0, 4, "wwan") == 0 ? WWAN : WIFI;
}

KOVANetworkProbe::Status KOVANetworkProbe::Classify(const std::vector<Route>& routes,
                                                    Status (*interfaceKind)(const std::string&)) {
	const Route* best = nullptr;
	for (const Route& route : routes) {
		// Strictly less, so the first of equals wins: metrics 600, 100, 100 pick the second route.
		if (!best || route.mMetric < best->mMetric) best = &route;
	}
	return best ? interfaceKind(best->mInterface) : NONE;
}

bool KOVANetworkProbe::ReadOverride(Status& status) {
	const char* word = getenv(OVERRIDE_VARIABLE);
	// A variable set to nothing counts as unset, without the warning below.
	if (!word || !*word) return false;
	if (strcmp(word, "none") == 0) {
		status = NONE;
	} else if (strcmp(word, "wifi") == 0) {
		status = WIFI;
	} else if (strcmp(word, "wwan") == 0) {
		status = WWAN;
	} else {
		// Reported once, usually at the launch's network check, before any context (and so any log
		// manager) exists, so on standard error beside the host's own lines.
		static bool reported = false;
		if (!reported) {
			fprintf(stderr, "kova: %s=%s is not one of none, wifi, wwan; reading the routes instead\n",
			        OVERRIDE_VARIABLE, word);
			reported = true;
		}
		return false;
	}
	return true;
}

KOVANetworkProbe::Status KOVANetworkProbe::Probe() {
	Status status = NONE;
	if (ReadOverride(status)) return status;
	std::vector<Route> routes = ParseIPv4Routes(ReadWholeFile("/proc/net/route"));
	// IPv6 routes are appended after the IPv4 ones because Classify settles ties by list order.
	for (const Route& route : ParseIPv6Routes(ReadWholeFile("/proc/net/ipv6_route"))) routes.push_back(route);
	return Classify(routes, MachineInterfaceKind);
}
