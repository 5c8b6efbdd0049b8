// USDeviceId.cpp: GUIDs from the kernel's random source; the hardware address from getifaddrs
// (there is no fixed interface name on Linux, so the first non-loopback link-level address wins).
#include <core/strings/USDeviceId.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The kernel's random source, waiting for its pool once at boot like every getrandom
// caller; the random device only where the system call itself is missing (an old kernel).
bool FillRandom(uint8_t* bytes, size_t size) {
	size_t got = 0;
	while (got < size) {
		ssize_t r = getrandom(bytes + got, size - got, 0);
		if (r < 0) {
			if (errno == EINTR) continue;
			break;
		}
		got += (size_t)r;
	}
	if (got == size) return true;
	int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
	if (fd < 0) return false;
	while (got < size) {
		ssize_t r = read(fd, bytes + got, size - got);
		if (r < 0 && errno == EINTR) continue;
		if (r <= 0) break;
		got += (size_t)r;
	}
	close(fd);
	return got == size;
}

} // namespace

bool MakeRandomGuid(STLString& guid) {
	uint8_t b[16] = {};
	if (!FillRandom(b, sizeof(b))) return false;
	b[6] = (uint8_t)((b[6] & 0x0F) | 0x40);
	b[8] = (uint8_t)((b[8] & 0x3F) | 0x80);
	STLString s;
	s.AppendFormat("%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
	               b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
	guid = s;
	return true;
}

STLString ReadMacAddress() {
	STLString result = "000000000000";
	struct ifaddrs* list = nullptr;
	if (getifaddrs(&list) != 0) return result;
	for (struct ifaddrs* ifa = list; ifa; ifa = ifa->ifa_next) {
		if (!ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_PACKET) continue;
		if (ifa->ifa_flags & IFF_LOOPBACK) continue;
		const struct sockaddr_ll* ll = (const struct sockaddr_ll*)ifa->ifa_addr;
		if (ll->sll_halen != 6) continue;
		const uint8_t* a = ll->sll_addr;
		STLString mac;
		mac.AppendFormat("%02X%02X%02X%02X%02X%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
		result = mac;
		break;
	}
	freeifaddrs(list);
	return result;
}
