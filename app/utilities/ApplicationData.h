#pragma once
// Where the app keeps its data for the current user: the local folder (product
// and catalogue caches, the saved cart, offline orders), the temporary folder
// (the crash log) and the local settings store. Each folder is created on
// first use.
//
//   local folder      QStandardPaths::AppLocalDataLocation  (~/.local/share/Shop/ShopPos)
//   temporary folder  QStandardPaths::CacheLocation         (~/.cache/Shop/ShopPos)
//   settings          QStandardPaths::AppConfigLocation     (~/.config/Shop/ShopPos/settings.json)

#include <QString>

namespace ZOLT::Win10::Helpers {

class LocalSettings;

class ApplicationData
{
public:
    static QString localFolder();
    static QString temporaryFolder();
    static LocalSettings& localSettings();

    // path of name at the top level of the local folder
    static QString localFile(const QString& name);
};

}  // namespace ZOLT::Win10::Helpers
