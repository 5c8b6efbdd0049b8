// KovaSystemLog.h: the host's system log: one line on standard error per call.
#pragma once

/// printf-style; the newline is added.
void KovaSystemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
