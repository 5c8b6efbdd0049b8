// vfs.h: the virtual file layer's plain functions. Engine code opens, reads and lists files
// through these: every path resolves against the layer's working directory, and zip archives
// mounted at virtual directories read like ordinary read-only files.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

/// What vfs_stat reports. Times are seconds since 1970; inside a mount they are the archive
/// file's own times and a directory's size is 0.
struct VfsStat {
	int32_t mExists;
	int32_t mIsDir;
	int64_t mChangedTime;
	int64_t mModifiedTime;
	int64_t mAccessedTime;
	uint32_t mSize;  ///< low 32 bits of the size; the uncompressed size for archive entries
};

/// An open file: a plain system file or an archive entry (read-only). Owned by the caller
/// until vfs_fclose.
struct VfsFile;
/// A directory listing in progress. Owned by the caller until vfs_dir_close.
struct VfsDir;

extern "C" {

/// The process's standard streams, wrapped by vfs_init (null before it and after vfs_cleanup).
extern VfsFile* vfs_stderr;
extern VfsFile* vfs_stdin;
extern VfsFile* vfs_stdout;

/// Sets the working directory from the process's and wraps the standard streams.
void vfs_init();
/// Removes every mount, flushes and frees the standard wrappers (the system streams stay open).
void vfs_cleanup();

/// These return 0 on success and -1 on failure; nothing inside a mount is ever changed.
int vfs_chdir(const char* path);
/// Creates the directory and every missing parent (mode 0775).
int vfs_mkdir(const char* path);
int vfs_rmdir(const char* path);
int vfs_remove(const char* path);
int vfs_rename(const char* oldPath, const char* newPath);
/// 0 when answered (look at mExists), -1 on failure.
int vfs_stat(const char* path, VfsStat* stat);

/// Opens a file with a system mode string; inside a mount only modes starting with 'r' are
/// served (read-only). Null on failure.
VfsFile* vfs_fopen(const char* path, const char* mode);
/// Every function below accepts a null file and then does nothing (0 items, or -1).
int vfs_fclose(VfsFile* file);
size_t vfs_fread(void* buffer, size_t size, size_t count, VfsFile* file);
size_t vfs_fwrite(const void* buffer, size_t size, size_t count, VfsFile* file);
int vfs_fseek(VfsFile* file, long offset, int origin);
long vfs_ftell(VfsFile* file);
char* vfs_fgets(char* buffer, int size, VfsFile* file);
int vfs_fputc(int c, VfsFile* file);
int vfs_fputs(const char* text, VfsFile* file);
int vfs_fprintf(VfsFile* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
int vfs_vfprintf(VfsFile* file, const char* format, va_list args);
int vfs_fflush(VfsFile* file);
int vfs_ferror(VfsFile* file);

/// Lists the working directory: inside a mount the archive's directories (names keep their
/// '/') then its files; elsewhere the mounts below it, then the real entries.
VfsDir* vfs_dir_open();
/// 1 when an entry was read, 0 at the end.
int vfs_dir_read_entry(VfsDir* dir);
/// The current entry's name; null when there is none.
const char* vfs_dir_entry_name(VfsDir* dir);
int vfs_dir_entry_is_subdir(VfsDir* dir);
void vfs_dir_close(VfsDir* dir);

}
