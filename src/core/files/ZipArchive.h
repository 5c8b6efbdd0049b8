// ZipArchive.h: the directory tree of a read-only zip archive, read once from its central
// directory; entry data is read by ZipEntryStream.
#pragma once
#include <core/strings/STLString.h>
#include <cstdint>
#include <cstdio>
#include <deque>

/// One file of an archive. Sizes come from the central directory.
struct ZipFileEntry {
	STLString mName;               ///< last path component
	uint32_t mHeaderOffset = 0;    ///< file position of the local header
	uint32_t mCrc32 = 0;           ///< kept, never checked
	uint16_t mCompression = 0;     ///< 0 stored; anything else is read as raw deflate
	uint32_t mCompressedSize = 0;
	uint32_t mUncompressedSize = 0;
	ZipFileEntry* mNext = nullptr; ///< next file of the same directory
};

/// One directory of an archive. Lists hold their members newest first.
struct ZipDirNode {
	STLString mName;                  ///< own component with its trailing '/'; empty for the root
	ZipDirNode* mNext = nullptr;      ///< next sibling
	ZipDirNode* mChildren = nullptr;  ///< first child directory
	ZipFileEntry* mFiles = nullptr;   ///< first file

	/// The child directory whose name (with its '/') matches ignoring case, or null.
	ZipDirNode* FindChild(const char* name, size_t length) const;
	/// The file whose name matches ignoring case, or null.
	ZipFileEntry* FindFile(const char* name, size_t length) const;
};

/// A single-disk zip archive's tree. Read-only once opened; nodes and entries live as long as
/// the archive (holders of its shared pointer keep them valid).
class ZipArchive {
public:
	static constexpr uint32_t END_RECORD_SIGNATURE = 0x06054b50;
	static constexpr uint32_t CENTRAL_HEADER_SIGNATURE = 0x02014b50;
	static constexpr uint32_t LOCAL_HEADER_SIGNATURE = 0x04034b50;

	ZipArchive();
	~ZipArchive();
	ZipArchive(const ZipArchive&) = delete;
	ZipArchive& operator=(const ZipArchive&) = delete;

	/// Reads the archive's end record and central directory; 0 on success, -1 when the file
	/// cannot be read or is not an archive this reader supports.
	int Open(const char* path);
	/// The directory holding the path's last component (the path itself when it ends in '/');
	/// names compare ignoring case. Null when a directory on the way is missing.
	const ZipDirNode* FindDir(const char* path) const;
	/// The file entry named by the path, ignoring case; null for an empty path or one ending in '/'.
	const ZipFileEntry* FindFile(const char* path) const;

	const STLString& GetPath() const { return mPath; }
	const ZipDirNode* GetRoot() const { return mRoot; }
	/// A number no other Open in this process gave: a remount reads the archive anew, so
	/// what was read from an earlier mount is never taken for this one's.
	uint64_t GetSerial() const { return mSerial; }

private:
	struct EndRecord {
		uint16_t mDisk;
		uint16_t mDirectoryDisk;
		uint16_t mDiskEntries;
		uint16_t mTotalEntries;
		uint32_t mDirectorySize;
		uint32_t mDirectoryOffset;
		uint16_t mCommentLength;
	};

	static bool FindEndRecord(FILE* file, EndRecord& record);
	static bool IsSafeEntryName(const char* name);
	void AddEntry(const char* name, const ZipFileEntry& header);

	STLString mPath;
	uint64_t mSerial = 0;
	ZipDirNode* mRoot;
	// Flat stores own every node, so neither deep trees nor long lists recurse on destruction.
	std::deque<ZipDirNode> mDirStore;
	std::deque<ZipFileEntry> mFileStore;
};
