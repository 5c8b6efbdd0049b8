// KovaNetworkWatch.h: keeps WebKit's network process within its memory. The process holds
// what pages store (IndexedDB, CacheStorage: in memory, the context being ephemeral) for all
// pages, and WebKit sets that no limit: past its limit the watch ends the process, which
// WebKit starts again for the next load; what pages stored is lost, and loads going on fail.
// Main thread only.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

class KovaNetworkWatch {
public:
	/// The memory WebKit's network process may use, in megabytes, checked every CHECK_INTERVAL
	/// seconds (a page that stores fast is ended some way past it).
	static constexpr unsigned MEMORY_LIMIT_MB = 512;
	static constexpr double CHECK_INTERVAL = 0.25;

	/// Checks the process when CHECK_INTERVAL has passed since the last check (now: steady
	/// clock seconds); true when it was ended just now.
	bool Check(double now);

	/// The network process among this process's children (0 where there is none), and its
	/// resident memory in bytes (0 where it cannot be read).
	static pid_t FindProcess();
	static double ResidentBytes(pid_t pid);
	/// This process's running children whose name (as the system keeps it: the program's,
	/// cut to 15 characters) is name, and whether pid is one.
	static std::vector<pid_t> FindChildren(const char* name);
	static bool IsChild(pid_t pid, const char* name);

private:
	double mNextCheck = 0.0;
	pid_t mPid = 0;  ///< the process last found (it may have ended since)
};
