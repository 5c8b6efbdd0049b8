// USConsole.h: printf-style output to standard output or to a file of the file layer.
#pragma once

struct VfsFile;

namespace USConsole {

/// vprintf to the process's standard output (not through the file layer); characters printed.
int Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// With a file, formats into it through the file layer; with null, the same as Print.
int PrintTo(VfsFile* file, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace USConsole
