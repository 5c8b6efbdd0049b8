// USConsole.cpp: console printing.
#include <core/log/USConsole.h>
#include <core/files/vfs.h>
#include <cstdarg>
#include <cstdio>

// Both functions pass their variable arguments on as a va_list, and PrintTo picks its target by
// whether a file was given.
int USConsole::Print(const char* format, ...) {
	va_list args;
	va_start(args, format);
	int n = vprintf(format, args);
	va_end(args);
	return n;
}

int USConsole::PrintTo(VfsFile* file, const char* format, ...) {
	va_list args;
	va_start(args, format);
	int n = file ? vfs_vfprintf(file, format, args) : vprintf(format, args);
	va_end(args);
	return n;
}
