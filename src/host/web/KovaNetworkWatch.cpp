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
constexpr const char* kName = "WPENetworkProce";

// Whether the process is a child of this one with the network process's name.
bool IsNetworkProcess(pid_t pid) {
	char path[64];
	snprintf(path, sizeof(path), "/proc/%d/stat", (int)pid);
	FILE* file = fopen(path, "r");
	if (!file) return false;
	char line[512];
	bool ok = false;
	if (fgets(line, sizeof(line), file)) {
		// "pid (name) state ppid ...": the name may hold spaces and parentheses.
		char* open = strchr(line, '(');
		char* close = strrchr(line, ')');
		if (open && close && close > open) {
			*close = '\0';
			char state = 0;
			int parent = 0;
			ok = strcmp(open + 1, kName) == 0 && sscanf(close + 1, " %c %d", &state, &parent) == 2 &&
			     parent == (int)getpid() && state != 'Z';
		}
	}
	fclose(file);
	return ok;
}

} // namespace

pid_t KovaNetworkWatch::FindProcess() {
	// Each thread lists the children it started.
	DIR* tasks = opendir("/proc/self/task");
	if (!tasks) return 0;
	pid_t found = 0;
	while (dirent* task = readdir(tasks)) {
		if (task->d_name[0] == '.') continue;
		std::string path = std::string("/proc/self/task/") + task->d_name + "/children";
		FILE* file = fopen(path.c_str(), "r");
		if (!file) continue;
		int child = 0;
		while (!found && fscanf(file, "%d", &child) == 1) {
			if (IsNetworkProcess((pid_t)child)) found = (pid_t)child;
		}
		fclose(file);
		if (found) break;
	}
	closedir(tasks);
	return found;
}

double KovaNetworkWatch::ResidentBytes(pid_t pid) {
	char path[64];
	snprintf(path, sizeof(path), "/proc/%d/statm", (int)pid);
	FILE* file = fopen(path, "r");
	if (!file) return 0.0;
	unsigned long size = 0, resident = 0;
	if (fscanf(file, "%lu %lu", &size, &resident) != 2) resident = 0;
	fclose(file);
	return (double)resident * (double)sysconf(_SC_PAGESIZE);
}

bool KovaNetworkWatch::Check(double now) {
	if (now < mNextCheck) return false;
	mNextCheck = now + CHECK_INTERVAL;
	if (mPid == 0 || !IsNetworkProcess(mPid)) mPid = FindProcess();
	if (mPid == 0) return false;
	double used = ResidentBytes(mPid);
	if (used <= (double)MEMORY_LIMIT_MB * 1024.0 * 1024.0) return false;
	KovaSystemLog("kova: WebKit's network process used %.0f MB, more than its %u MB, with what pages stored: it "
	              "was ended (pages lose what they stored, and loads going on fail)",
	              used / (1024.0 * 1024.0), MEMORY_LIMIT_MB);
	kill(mPid, SIGKILL);
	mPid = 0;
	return true;
}
