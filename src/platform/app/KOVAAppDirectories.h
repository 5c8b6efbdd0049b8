// KOVAAppDirectories.h: the application's own folders on the desktop, after the XDG base
// directory rules: documents and application support under the data home, caches under
// the cache home, each in a folder named after the application.
#pragma once
#include <platform/app/KOVAAppInfo.h>
#include <cstddef>
#include <string>

class KOVAAppDirectories {
public:
	/// Directory kinds of getDirectoryInDomain (the phone's search-path codes).
	enum : uint32_t {
		DOMAIN_DOCUMENTS = 9,
		DOMAIN_CACHES = 13,
		DOMAIN_APP_SUPPORT = 14,
	};

	explicit KOVAAppDirectories(const KOVAAppInfo& app);

	/// The longest name IsFolderName accepts.
	static constexpr size_t MAX_NAME_LENGTH = 200;

	/// Whether name can name the application's folders as it stands: a plain file name of
	/// letters, digits, '.', '_' and '-', not only dots, 1 to MAX_NAME_LENGTH characters.
	static bool IsFolderName(const std::string& name);
	/// The application's folder name: its identifier when IsFolderName holds for it, else the
	/// game folder's name when that is one, else "kova-game". Never a path.
	static std::string FolderName(const KOVAAppInfo& app);

	const std::string& GetDocuments() const { return mDocuments; }
	const std::string& GetCaches() const { return mCaches; }
	const std::string& GetAppSupport() const { return mAppSupport; }
	/// The folder of a directory kind; empty for 0 and for kinds without a folder.
	std::string ForDomain(uint32_t kind) const;

	/// Makes the folder and its missing parents. False with the reason when that fails.
	static bool Affirm(const std::string& path, std::string& error);

private:
	std::string mDocuments;
	std::string mCaches;
	std::string mAppSupport;
};
