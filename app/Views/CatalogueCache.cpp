/*
 * Serves the catalogue screens' caches and product lists. It decides whether a cached file may be
 * used, and it reads and writes the manufacturer, category and per-entry product cache files
 * through the JSON converter and AtomicFile. It also filters, names and finds products for the
 * views. HeldEntries and LoadProductCache log read failures instead of throwing, while ReadWhole
 * and ReadEntryFile let them through. Drag and drop carry a product id as plain text, and a
 * dropped id may also carry group separators. Per-entry product lists live in a ProductCache
 * looked up by entry id.
 */
#include "Views/CatalogueCache.h"

#include "App.h"
#include "platform/Messages.h"
#include "utilities/ApplicationData.h"
#include "utilities/AtomicFile.h"
#include "utilities/LocalSettings.h"
#include "utilities/NetworkInformation.h"

#include "conversion/Json.h"
#include "models/ZOLT_Category.h"
#include "models/ZOLT_Manufacturer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace ZOLT::Win10::Views {

using Core::Helpers::Json;
using Core::Models::ObservableList;
using Core::Models::ObservableListPtr;
using Helpers::ApplicationData;
using Helpers::AtomicFile;
using Helpers::FileError;
using Helpers::LocalSettings;
using Helpers::SettingKeys;
using Helpers::StartupDefaults;

// Offline, any existing file is usable however old. Online, only a file modified within
// expiryHours before now is usable. Example: with expiryHours 18 and now at 12:00, a file written
// after 18:00 the day before passes, and one exactly 18 hours old fails, since the comparison is
// strict.
bool CatalogueCache::IsUsable(const QString& path, bool online, const QDateTime& now, qint32 expiryHours)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return false;
    if (!online)
        return true;
    return file.lastModified() > now.addSecs(-3600LL * expiryHours);
}

bool CatalogueCache::IsUsable(const QString& fileName, bool online)
{
    // The same test for a file of the local folder, using the current time and App's CacheExpiry.
    return IsUsable(LocalPath(fileName), online, QDateTime::currentDateTime(), ExpiryHours());
}

bool CatalogueCache::IsOnline()
{
    return Helpers::NetworkInformation::IsNetworkAvailable();
}

qint32 CatalogueCache::ExpiryHours()
{
    return App::CacheExpiry();
}

QString CatalogueCache::LocalPath(const QString& fileName)
{
    return ApplicationData::localFile(fileName);
}

void CatalogueCache::WriteFile(const QString& fileName, const QByteArray& bytes)
{
    AtomicFile::replace(LocalPath(fileName), bytes);
}

QByteArray CatalogueCache::ReadWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(
            QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return file.readAll();
}

template<class T> QByteArray CatalogueCache::Stringify(const ObservableListPtr<T>& list)
{
    return Json::StringifyUtf8(list);
}

template<class T> ObservableListPtr<T> CatalogueCache::ReadEntryFile(const QString& path)
{
    // A file holding null yields an empty list rather than a null pointer. A read or parse failure
    // goes on to the caller.
    auto list = Json::ToObjectUtf8<ObservableListPtr<T>>(ReadWhole(path));
    return list ? list : std::make_shared<ObservableList<T>>();
}

template<class T> ObservableListPtr<T> CatalogueCache::HeldEntries(const QString& path)
{
    // A missing or unreadable file gives an empty list; the failure is logged, not thrown.
    if (QFileInfo(path).isFile()) {
        try {
            return ReadEntryFile<T>(path);
        } catch (const std::exception& e) {
            qWarning("%s could not be read: %s", qPrintable(QDir::toNativeSeparators(path)), e.what());
        }
    }
    return std::make_shared<ObservableList<T>>();
}

QString CatalogueCache::FailureOf(const std::exception& e)
{
    return Platform::MessageOf(e);
}

QString CatalogueCache::NothingSent(const QString& fileName, const QString& failure, qsizetype kept,
                                    const QString& path)
{
    qWarning("%s was not replaced: %s", qPrintable(fileName),
             failure.isEmpty() ? "the back office sent an empty list" : qPrintable(failure));
    // Any file name other than the categories file is reported as the manufacturer list.
    const App::CatalogueList list =
        fileName == CatalogueFiles::Categories ? App::CatalogueList::Categories : App::CatalogueList::Manufacturers;
    return App::NoCatalogueText(list, failure, kept, QFileInfo(path).lastModified());
}

// The templates are defined only in this file, so these explicit instantiations are all that other
// files can use: manufacturer and category lists.
template QByteArray CatalogueCache::Stringify(const ObservableListPtr<Core::Models::ZOLT_Manufacturer>&);
template QByteArray CatalogueCache::Stringify(const ObservableListPtr<Core::Models::ZOLT_Category>&);
template ObservableListPtr<Core::Models::ZOLT_Manufacturer> CatalogueCache::ReadEntryFile(const QString&);
template ObservableListPtr<Core::Models::ZOLT_Category> CatalogueCache::ReadEntryFile(const QString&);
template ObservableListPtr<Core::Models::ZOLT_Manufacturer> CatalogueCache::HeldEntries(const QString&);
template ObservableListPtr<Core::Models::ZOLT_Category> CatalogueCache::HeldEntries(const QString&);

void CatalogueCache::LoadProductCache(const QString& fileName, bool online, ProductCache& cache)
{
    try {
        const QString path = LocalPath(fileName);
        // A cache that is absent, or stale while online, leaves the caller's cache untouched.
        if (!IsUsable(path, online, QDateTime::currentDateTime(), ExpiryHours()))
            return;
        // The file is parsed into a local first, so a failure leaves the caller's cache as it was.
        ProductCache read = Json::ToObjectUtf8<ProductCache>(ReadWhole(path));
        // A null list in the file stands for an entry without products.
        for (auto it = read.begin(); it != read.end(); ++it) {
            if (!it.value())
                it.value() = std::make_shared<ProductList>();
        }
        cache = std::move(read);
    } catch (const std::exception& e) {
        qWarning("%s could not be loaded: %s", qPrintable(fileName), e.what());
    }
}

void CatalogueCache::WriteProductCache(const QString& fileName, const ProductCache& cache)
{
    // An empty cache writes nothing, so an existing file is kept rather than emptied.
    if (cache.isEmpty())
        return;
    WriteFile(fileName, Json::StringifyUtf8(cache));
}

double CatalogueCache::TaxMultiplier()
{
    // Read from the setting on each call rather than from App::TaxRate: 13 per cent gives 1.13.
    return LocalSettings::current().number(SettingKeys::TaxRate, StartupDefaults::TaxRatePercent) / 100 + 1.0;
}

CatalogueCache::ProductListPtr CatalogueCache::Filter(const ProductListPtr& base, const QString& search,
                                                      bool activeOnly)
{
    if (!base)
        return std::make_shared<ProductList>();
    ProductListPtr result = base;
    // A name containing the text, or a GTIN equal to it, matches; both are lower-cased in the
    // current locale. An empty search keeps base itself, the same shared list, and no copy is
    // made.
    if (!search.isEmpty()) {
        const QLocale culture;
        const QString needle = culture.toLower(search);
        ProductList::Items found;
        for (const ProductPtr& p : *base) {
            if (!p)
                continue;
            const bool byName = culture.toLower(p->Name()).contains(needle);
            const bool byGtin = culture.toLower(p->Gtin()) == needle;
            if (byName || byGtin)
                found.append(p);
        }
        result = std::make_shared<ProductList>(std::move(found));
    }
    // Builds a new list of the active products only, and drops null entries here too.
    if (activeOnly) {
        ProductList::Items active;
        for (const ProductPtr& p : *result) {
            if (p && p->Active())
                active.append(p);
        }
        result = std::make_shared<ProductList>(std::move(active));
    }
    return result;
}

QStringList CatalogueCache::Suggestions(const ProductListPtr& shown, const QString& text)
{
    QStringList names;
    if (!shown)
        return names;
    const QLocale culture;
    // An empty text matches every name, since every string contains the empty string.
    const QString needle = culture.toLower(text);
    for (const ProductPtr& p : *shown) {
        if (p && culture.toLower(p->Name()).contains(needle))
            names.append(p->Name());
    }
    return names;
}

QStringList CatalogueCache::Names(const ProductListPtr& shown)
{
    QStringList names;
    if (!shown)
        return names;
    names.reserve(shown->size());
    for (const ProductPtr& p : *shown) {
        if (p)
            names.append(p->Name());
    }
    return names;
}

QString CatalogueCache::DragText(const Product& product)
{
    // Plain digits in every culture: "123,456" is no number to another
    // program, nor to a till set to another culture.
    return QString::number(product.ProductId());
}

std::optional<int> CatalogueCache::DroppedProductId(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    // A plain integer, as DragText writes it, is taken as it stands once trimmed.
    int id = trimmed.toInt(&ok);
    if (ok)
        return id;
    // A drag of an older till wrote the id in its culture, with group
    // separators: one of the usual ones, the same throughout, between groups
    // of three ("4.2" or "1,5" is no id in any culture).
    static const QRegularExpression grouped(
        QStringLiteral("^-?\\d{1,3}(?:([,.' \\x{00a0}\\x{202f}\\x{2019}])\\d{3})(?:\\1\\d{3})*$"));
    // The captured separator must repeat between every group of three: "1,234,567" passes, while
    // "1,234.567" and "12,34" fail.
    if (!grouped.match(trimmed).hasMatch())
        return std::nullopt;
    QString digits;
    // Keeps the digits and the leading minus; the separators are the only other characters the
    // pattern lets through.
    for (const QChar c : trimmed) {
        if (c.isDigit() || c == QLatin1Char('-'))
            digits.append(c);
    }
    id = digits.toInt(&ok);
    // Too many digits for an int fail here, as with "9,999,999,999".
    if (!ok)
        return std::nullopt;
    return id;
}

CatalogueCache::ProductPtr CatalogueCache::FindProduct(const ProductListPtr& list, int productId)
{
    if (!list)
        return nullptr;
    // A linear search in which the first product with the id wins; null entries are skipped.
    for (const ProductPtr& p : *list) {
        if (p && p->ProductId() == productId)
            return p;
    }
    return nullptr;
}

void CatalogueCache::AppendToCache(ProductCache& cache, int entryId, const ProductPtr& product)
{
    const auto it = cache.constFind(entryId);
    // An entry absent from the cache, or holding a null list, takes nothing, and no entry is
    // created.
    if (it != cache.constEnd() && it.value())
        it.value()->append(product);
}

bool CatalogueCache::RemoveFromCache(ProductCache& cache, int entryId, int productId)
{
    const auto it = cache.constFind(entryId);
    if (it == cache.constEnd() || !it.value())
        return false;
    const ProductPtr found = FindProduct(it.value(), productId);
    // False when the entry or the product is missing; otherwise whatever remove reports.
    return found && it.value()->remove(found);
}

}  // namespace ZOLT::Win10::Views
