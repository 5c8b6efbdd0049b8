// USFileUtil.h: file and folder operations over the virtual file layer: existence tests,
// copy, delete, rename, folder creation, path forms, the working directory and zip mounts.
#pragma once
#include <core/strings/STLString.h>

/// Every path goes to the file layer unchanged; true means success. Copy, DeleteDirectory
/// change the layer's working directory while they run and restore it before returning, so
/// they belong to the main thread.
namespace USFileUtil {

/// Creates the folder and every missing parent.
bool AffirmPath(const char* path);
/// An existing file (not a folder).
bool CheckFileExists(const char* path);
/// An existing folder.
bool CheckPathExists(const char* path);
/// Copies a file, or a folder with everything in it. Symbolic links inside a copied folder
/// are skipped (never followed out of the tree); a folder is never copied into itself, nor
/// a file onto itself.
bool Copy(const char* source, const char* destination);
/// Removes a folder: only when empty unless deleteFiles (its files) or recursive (its
/// folders too) is set. Symbolic links are removed, never followed. True when nothing is there.
bool DeleteDirectory(const char* path, bool deleteFiles, bool recursive);
/// True when there is no such file, else whether removing it worked.
bool DeleteFile(const char* path);
/// Canonical absolute folder path, ending in '/'.
STLString GetAbsoluteDirectoryPath(const char* path);
STLString GetAbsoluteFilePath(const char* path);
/// Up to and including the last '/', after slash cleaning.
STLString GetDirectoryPart(const char* path);
STLString GetRelativePath(const char* path);
STLString GetWorkingDirectory();
/// Mounts the zip archive at the virtual folder, or removes the mount when archive is null.
bool MountVirtualDirectory(const char* path, const char* archive);
bool Rename(const char* oldPath, const char* newPath);
bool SetWorkingDirectory(const char* path);

} // namespace USFileUtil
