// The settings screen's buttons: the connection and address tests, clearing
// the cache, the version line and the what's-new dialog.

#include "Views/SettingsPage.h"

#include "App.h"
#include "Views/CatalogueCache.h"
#include "Views/Controls/WhatsNewDialog.h"
#include "platform/MessageDialog.h"
#include "platform/Messages.h"
#include "platform/Package.h"
#include "utilities/ApplicationData.h"
#include "utilities/LocalSettings.h"

#include "conversion/Json.h"
#include "models/UiWait.h"
#include "services/APIService.h"
#include "services/Http/HttpClient.h"
#include "services/SqlServerDataService.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QUrl>

#include <exception>

namespace ZOLT::Win10::Views {

using Core::Helpers::Json;
using Core::Services::APIService;
using Core::Services::HttpClient;
using Core::Services::SqlServerDataService;
using Helpers::ApplicationData;
using Helpers::LocalSettings;
using Helpers::SettingKeys;
using Platform::MessageDialog;
using Platform::MessageOf;

namespace {

// The files that clearing the cache removes: the product cache, the saved
// cart and the catalogue caches. Offline orders waiting to be sent, and
// anything else in the folder, are not caches and stay.
bool IsCacheFile(const QString& name)
{
    static const QStringList caches{
        App::ProductCacheFile,         App::CartFile,
        CatalogueFiles::Categories,    CatalogueFiles::CategoryProducts,
        CatalogueFiles::Manufacturers, CatalogueFiles::ManufacturerProducts,
    };
    return caches.contains(name);
}

// The wait cursor while the screen is held.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

void Show(const QString& content, const QString& title)
{
    MessageDialog(content, title).ShowAndWait();
}

}  // namespace

void SettingsPage::TestVerifyCnn_Click()
{
    // What the box last stored, not what it shows now; before anything was
    // stored, the string the till is using.
    const QVariant stored = LocalSettings::current().value(SettingKeys::DbConnShop);
    const QString text = stored.isValid() ? stored.toString() : SqlServerDataService::AppConnectionString;
    QString message;
    {
        WaitCursor wait;
        message = SqlServerDataService::VerifyConnection(text);
    }
    Show(message, QStringLiteral("Verify Connection"));
}

void SettingsPage::TestUrl()
{
    TestAddress(txtPrintApi, QStringLiteral("Print Url not formatted properly"), QStringLiteral("Verify Print API"));
}

void SettingsPage::TestDataUrl()
{
    TestAddress(txtDataApi, QStringLiteral("Data Url not formatted properly"), QStringLiteral("Verify Data API"));
}

void SettingsPage::TestAddress(QLineEdit* box, const QString& formatMessage, const QString& title)
{
    // An address that ends in one slash is tested where the one without it is.
    QString address = box->text().trimmed() + QStringLiteral("/ConnectTest");
    address.replace(QStringLiteral("//ConnectTest"), QStringLiteral("/ConnectTest"));
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        Show(formatMessage, title);
        return;
    }

    QString content;
    try {
        QString reply;
        {
            WaitCursor wait;
            reply = HttpClient().get(address);
        }
        content = Core::Models::UiWait::Await(Json::ToObjectAsync<QString>(reply));
    } catch (...) {
        content = MessageOf(std::current_exception());
    }
    Show(content, title);
}

void SettingsPage::BtnClearCache()
{
    // The rate as stored, which the cache reload hands to the back end.
    const double rate = LocalSettings::current().number(SettingKeys::TaxRate, 13) / 100.0;

    // The list comes first: without it the caches are all the till has, so
    // a failed fetch clears nothing.
    std::shared_ptr<App::ProductList> fetched;
    try {
        WaitCursor wait;
        fetched = APIService::ProductList(1 + rate, false);
    } catch (...) {
        Show(tr("The product list could not be fetched, so nothing was cleared and the till keeps the product list "
                "it has.\r\n%1")
                 .arg(MessageOf(std::current_exception())),
             QStringLiteral("Cache"));
        return;
    }
    // An answer without products is the back office's fault, not a catalogue.
    if (!fetched || fetched->isEmpty()) {
        Show(tr("The back office sent no products, so nothing was cleared and the till keeps the product list it "
                "has."),
             QStringLiteral("Cache"));
        return;
    }

    qint64 total = 0;
    int count = 0;
    qint64 oldProductCache = -1;
    QStringList problems;
    const QDir folder(ApplicationData::localFolder());
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files, QDir::Unsorted)) {
        if (!IsCacheFile(file.fileName()))
            continue;
        if (file.fileName() == App::ProductCacheFile) {
            // Replaced whole below, so a till that stops now still has one.
            oldProductCache = file.size();
            continue;
        }
        const qint64 size = file.size();  // before it goes
        QFile cache(file.filePath());
        if (!cache.remove()) {
            problems << tr("%1 could not be removed: %2").arg(file.fileName(), cache.errorString());
            continue;
        }
        total += size;
        ++count;
    }

    App::PosProducts() = fetched;
    try {
        App::WriteProductCache();
        if (oldProductCache >= 0) {
            total += oldProductCache;
            ++count;
        }
    } catch (...) {
        problems << tr("The new product list is in use but could not be saved as %1: %2")
                        .arg(App::ProductCacheFile, MessageOf(std::current_exception()));
    }

    QString message = QStringLiteral("Cleared %1 files Sucessfully.%2%3 Mb of cached data removed")
                          .arg(QString::number(count), QStringLiteral("\r\n"), QString::number(total / 1024 / 1024));
    if (!problems.isEmpty())
        message += QStringLiteral("\r\n\r\n") + problems.join(QStringLiteral("\r\n"));
    Show(message, QStringLiteral("Cache"));
}

QString SettingsPage::GetVersionDescription()
{
    const Platform::PackageVersion version = Platform::Package::Version();
    return QStringLiteral("%1 - %2.%3.%4.%5")
        .arg(Platform::Package::DisplayName(), QString::number(version.Major), QString::number(version.Minor),
             QString::number(version.Build), QString::number(version.Revision));
}

void SettingsPage::OnWhatsnew()
{
    WhatsNewDialog dialog(window());
    dialog.ShowAndWait();
}

}  // namespace ZOLT::Win10::Views
