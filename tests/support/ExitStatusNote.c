/* ExitStatusNote.c: preloaded by the sanitizer build's test launcher (sanitizer_launcher.sh),
 * with the AddressSanitizer runtime before it. It writes the status the program itself ends
 * with (its main's return or its exit(), as its parent sees it) to the file named by KOVA_EXIT_NOTE, before
 * LeakSanitizer's exit check runs: that check replaces the status with its own when it finds
 * a leak or cannot run, and the launcher then still knows what the program said.
 *
 * LeakSanitizer checks from the runtime library's finalizer, which the dynamic linker's exit
 * handler runs; that handler is registered after every preloaded library's constructor but
 * before main, so the note is registered at the start of main, through the C library's start
 * routine, and runs first. It also writes out the program's buffered output, which
 * LeakSanitizer's exit would otherwise drop. The note variables are taken out of the environment there: the
 * program's own child processes neither preload this nor overwrite the note. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef int (*MainFn)(int, char**, char**);
typedef int (*StartFn)(MainFn, int, char**, void (*)(void), void (*)(void), void (*)(void), void*);

static MainFn realMain;
static char notePath[4096];

static void WriteNote(int status, void* unused) {
	(void)unused;
	/* LeakSanitizer ends the process without the C library's last flush: what the program
	 * printed is written out now. */
	fflush(NULL);
	FILE* file = fopen(notePath, "w");
	if (file) {
		fprintf(file, "%d\n", status & 0xff); /* what the parent process sees */
		fclose(file);
	}
}

static int NotedMain(int argc, char** argv, char** envp) {
	const char* path = getenv("KOVA_EXIT_NOTE");
	if (path && strlen(path) < sizeof notePath) {
		strcpy(notePath, path);
		on_exit(WriteNote, NULL);
	}
	/* The launcher keeps the preload list the program was given (empty when none). */
	const char* preload = getenv("KOVA_EXIT_NOTE_PRELOAD");
	if (preload && *preload) {
		setenv("LD_PRELOAD", preload, 1);
	} else {
		unsetenv("LD_PRELOAD");
	}
	unsetenv("KOVA_EXIT_NOTE");
	unsetenv("KOVA_EXIT_NOTE_PRELOAD");
	return realMain(argc, argv, envp);
}

int __libc_start_main(MainFn main, int argc, char** argv, void (*init)(void), void (*fini)(void),
                      void (*rtldFini)(void), void* stackEnd) {
	StartFn next = (StartFn)dlsym(RTLD_NEXT, "__libc_start_main");
	realMain = main;
	return next(NotedMain, argc, argv, init, fini, rtldFini, stackEnd);
}
