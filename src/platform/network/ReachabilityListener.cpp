// ReachabilityListener.cpp: a NETLINK_ROUTE socket subscribed to link, address and route
// changes. The messages themselves are not parsed: any of them means "look again".
#include <platform/network/ReachabilityListener.h>
#include <platform/KOVAEnvironment.h>
#include <platform/device/KOVADesktopEnvironment.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

ReachabilityListener::ReachabilityListener(ChangeFunc onChange)
	: mOnChange(onChange ? onChange : SetEnvironmentConnectionType) {}

ReachabilityListener::~ReachabilityListener() {
	Stop();
}

void ReachabilityListener::Start() {
	Stop();
	KOVANetworkProbe::Status fixed;
	if (KOVANetworkProbe::ReadOverride(fixed)) {
		mStatus = fixed;
		return;
	}
	mStatus = KOVANetworkProbe::Probe();
	int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
	if (fd < 0) return;  // no notifications: the type stays what it was at start
	struct sockaddr_nl address;
	memset(&address, 0, sizeof(address));
	address.nl_family = AF_NETLINK;
	address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
	if (bind(fd, (struct sockaddr*)&address, sizeof(address)) != 0) {
		close(fd);
		return;
	}
	mSocket = fd;
}

void ReachabilityListener::Stop() {
	if (mSocket >= 0) {
		close(mSocket);
		mSocket = -1;
	}
}

bool ReachabilityListener::Poll() {
	if (mSocket < 0) return false;
	bool notified = false;
	char buffer[8192];
	for (;;) {
		ssize_t got = recv(mSocket, buffer, sizeof(buffer), 0);
		if (got > 0) {
			notified = true;
			continue;
		}
		if (got < 0 && errno == EINTR) continue;
		// ENOBUFS: notifications were lost; the state changed all the same.
		if (got < 0 && errno == ENOBUFS) {
			notified = true;
			continue;
		}
		break;
	}
	return notified && Recheck();
}

bool ReachabilityListener::Recheck() {
	KOVANetworkProbe::Status status = KOVANetworkProbe::Probe();
	if (status == mStatus) return false;
	mStatus = status;
	mOnChange((int)status);
	return true;
}

void ReachabilityListener::SetEnvironmentConnectionType(int connectionType) {
	KOVAEnvironment* env = KOVAGlobals::GetGlobal<KOVAEnvironment>();
	if (env) KOVADesktopEnvironment::SetConnectionType(*env, connectionType);
}
