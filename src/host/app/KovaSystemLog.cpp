// KovaSystemLog.cpp: lines go out whole, so a line is never split by other output.
#include <host/app/KovaSystemLog.h>
#include <cstdarg>
#include <cstdio>
#include <string>

void KovaSystemLog(const char* format, ...) {
	char small[512];
	va_list args;
	va_start(args, format);
	int size = vsnprintf(small, sizeof(small), format, args);
	va_end(args);
	if (size < 0) return;
	std::string line;
	if ((size_t)size < sizeof(small)) {
		line.assign(small, (size_t)size);
	} else {
		line.resize((size_t)size + 1);
		va_start(args, format);
		vsnprintf(&line[0], line.size(), format, args);
		va_end(args);
		line.resize((size_t)size);
	}
	line += '\n';
	fwrite(line.data(), 1, line.size(), stderr);
	fflush(stderr);
}
