// KovaNetworkWatch.cpp: finds WebKit's network process among this process's children and
// reads its resident memory from /proc.
#include <host/web/KovaNetworkWatch.h>
#include <host/app/KovaSystemLog.h>
#include <dirent.h>
#include <signal.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The name the system gives the process (its program's name, cut to 15 characters).
constexpr const char* kNetworkProcessName = "WPENetworkProce";

} // namespace

// A pid whose stat file cannot be opened gives false, so one that has ended since it was listed is
// simply no child.
bool KovaNetworkWatch::IsChild(pid_t pid, const char* name) {
	char path[64];
	snprintf(path, sizeof(path), "/proc/%d/stat", (int)pid);
	FILE* file = fopen(path, "r");
	if (!file) return false;
	char line[512];
	bool ok = false;
	if (fgets(line, sizeof(line), file)) {
		// "pid (name) state ppid ...": the name may hold spaces and parentheses.
		char* open = strchr(line, '(');
		// The last parenthesis ends the name, as the fields after it hold none: in "7 (a) b) S 3"
		// the name is "a) b", the state S and the parent 3.
		char* close = strrchr(line, ')');
		if (open && close && close > open) {
			*close = '\0';
			char state = 0;
			int parent = 0;
			// A killed child stays in /proc as a zombie (Z) until it is waited for; counting it
			// would make the next search find the ended process again.
			ok = strcmp(open + 1, name) == 0 && sscanf(close + 1, " %c %d", &state, &parent) == 2 &&
			     parent == (int)getpid() && state != 'Z';
		}
	}
	fclose(file);
	return ok;
}

std::vector<pid_t> KovaNetworkWatch::FindChildren(const char* name) {
	// Each thread lists the children it started.
	std::vector<pid_t> found;
	DIR* tasks = opendir("/proc/self/task");
	if (!tasks) return found;
	while (dirent* task = readdir(tasks)) {
		if (task->d_name[0] == '.') continue;
		std::string path = std::string("/proc/self/task/") + task->d_name + "/children";
		FILE* file = fopen(path.c_str(), "r");
		if (!file) continue;
		int child = 0;
		while (fscanf(file, "%d", &child) == 1) {
			if (IsChild((pid_t)child, name)) found.push_back((pid_t)child);
		}
		fclose(file);
	}
	closedir(tasks);
	return found;
}

pid_t KovaNetworkWatch::FindProcess() {
	std::vector<pid_t> found = FindChildren(kNetworkProcessName);
	return found.empty() ? 0 : found.front();
}

double KovaNetworkWatch::ResidentBytes(pid_t pid) {
	char path[64];
	snprintf(path, sizeof(path), "/proc/%d/statm", (int)pid);
	FILE* file = fopen(path, "r");
	if (!file) return 0.0;
	unsigned long size = 0, resident = 0;
	if (fscanf(file, "%lu %lu", &size, &resident) != 2) resident = 0;
	fclose(file);
	// statm counts in pages: 1000 resident pages of 4096 bytes make 4096000 bytes.
	return (double)resident * (double)sysconf(_SC_PAGESIZE);
}

bool KovaNetworkWatch::Check(double now) {
	if (now < mNextCheck) return false;
	mNextCheck = now + CHECK_INTERVAL;
	// The kept pid is proved again by name and parent before it is used, since the system may give
	// an ended process's number to another; SIGKILL must not reach that one.
	if (mPid == 0 || !IsChild(mPid, kNetworkProcessName)) mPid = FindProcess();
	if (mPid == 0) return false;
	double used = ResidentBytes(mPid);
	// At 512 MB the limit is 536870912 bytes; a process at exactly that stays.
	if (used <= (double)MEMORY_LIMIT_MB * 1024.0 * 1024.0) return false;
	KovaSystemLog("kova: WebKit's network process used %.0f MB, more than its %u MB, with what pages stored: it "
	              "was ended (pages lose what they stored, and loads going on fail)",
	              used / (1024.0 * 1024.0), MEMORY_LIMIT_MB);
	kill(mPid, SIGKILL);
	// With the pid forgotten, the next check searches for the process WebKit starts in its place.
	mPid = 0;
	return true;
}
