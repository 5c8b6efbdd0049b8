/* LeakProbe.c: a program for the sanitizer launcher's test. "leak_probe leak|none STATUS
 * [ARGS...]" prints a line, appends one to the file KOVA_PROBE_RUNS names (its runs), leaks
 * 4 KB with "leak" and ends with STATUS. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
	if (argc < 3) {
		fprintf(stderr, "usage: leak_probe leak|none STATUS [ARGS...]\n");
		return 2;
	}
	const char* runs = getenv("KOVA_PROBE_RUNS");
	if (runs) {
		FILE* file = fopen(runs, "a");
		if (file) {
			fputs("run\n", file);
			fclose(file);
		}
	}
	printf("probe output\n");
	if (strcmp(argv[1], "leak") == 0) {
		void* volatile block = malloc(4096);
		memset(block, 1, 4096);
		block = NULL;
	}
	return atoi(argv[2]);
}
