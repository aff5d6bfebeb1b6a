#pragma once
// What the manufacturers and categories screens share without widgets: the
// cache files of the local folder and when one may be used, the product
// cache per entry (manufacturer or category id → its products), the list the
// product grid shows (search by name or GTIN, active only), the search box's
// suggestions, the drag text of a product and what a drop onto an entry moves.
//
// Every cache file is written whole through AtomicFile: a crash or a full
// disk leaves the old file or the new one, never half of one.

#include "models/ObservableList.h"
#include "models/ZOLT_Product.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace ZOLT::Win10::Views {

struct CatalogueFiles
{
    static inline const QString Manufacturers = QStringLiteral("manufacturers.json");
    static inline const QString ManufacturerProducts = QStringLiteral("mfgdictionary.json");
    static inline const QString Categories = QStringLiteral("categories.json");
    static inline const QString CategoryProducts = QStringLiteral("ctgdict.json");
};

class CatalogueCache
{
public:
    using Product = Core::Models::ZOLT_Product;
    using ProductPtr = std::shared_ptr<Product>;
    using ProductList = Core::Models::ObservableList<Product>;
    using ProductListPtr = Core::Models::ObservableListPtr<Product>;
    // entry id → that entry's products
    using ProductCache = QMap<int, ProductListPtr>;

    // ---- Freshness ----
    // A cache file may be used when it exists and the till is offline,
    // whatever its age, or when it was written after now − expiryHours.
    static bool IsUsable(const QString& path, bool online, const QDateTime& now, qint32 expiryHours);
    // The same for a file of the local folder, now and App::CacheExpiry.
    static bool IsUsable(const QString& fileName, bool online);
    // The network availability query (not the HTTP probe).
    static bool IsOnline();

    // ---- Entry lists ----
    // The file's list when usable; else, online, the fetched list, which is
    // written to the file; else an empty list. A fetch that brings no entries
    // (an empty or null answer, or a failure) replaces no list the till
    // holds: the file's list is kept however old, and told gets the
    // "Catalogue" notice's words. Over no list an empty answer is simply none
    // (a shop without any), not written, so the next visit asks again; a
    // failed fetch then gives an empty list and no message. A failed read
    // gives an empty list; a failed write keeps the fetched list.
    template<class T>
    static Core::Models::ObservableListPtr<T> LoadEntryList(
        const QString& fileName, bool online, const std::function<Core::Models::ObservableListPtr<T>()>& fetch,
        QString* told = nullptr)
    {
        try {
            const QString path = LocalPath(fileName);
            if (IsUsable(path, online, QDateTime::currentDateTime(), ExpiryHours()))
                return ReadEntryFile<T>(path);
            if (online) {
                QString failure;
                Core::Models::ObservableListPtr<T> fetched;
                try {
                    fetched = fetch();
                } catch (const std::exception& e) {
                    failure = FailureOf(e);
                }
                if (failure.isEmpty() && fetched && !fetched->isEmpty()) {
                    try {
                        WriteEntryList(fileName, fetched);
                    } catch (const std::exception& e) {
                        // A full disk costs the cache, not the list just fetched.
                        qWarning("%s could not be written: %s", qPrintable(fileName), e.what());
                    }
                    return fetched;
                }
                const auto held = HeldEntries<T>(path);
                if (!held->isEmpty()) {
                    const QString text = NothingSent(fileName, failure, held->size(), path);
                    if (told)
                        *told = text;
                    return held;
                }
                if (!failure.isEmpty())
                    qWarning("%s could not be loaded: %s", qPrintable(fileName), qPrintable(failure));
            }
        } catch (const std::exception& e) {
            qWarning("%s could not be loaded: %s", qPrintable(fileName), e.what());
        }
        return std::make_shared<Core::Models::ObservableList<T>>();
    }

    // Writes the list to the file, whole. Failures are thrown.
    template<class T>
    static void WriteEntryList(const QString& fileName, const Core::Models::ObservableListPtr<T>& list)
    {
        WriteFile(fileName, Stringify(list));
    }

    // ---- The product cache ----
    // Replaces cache by the map file's content when the file is usable; any
    // failure leaves cache as it was.
    static void LoadProductCache(const QString& fileName, bool online, ProductCache& cache);
    // Writes cache to the map file when it holds at least one entry; an empty
    // cache leaves the file alone. Failures are thrown.
    static void WriteProductCache(const QString& fileName, const ProductCache& cache);

    // ---- The shown list ----
    // The multiplier the product lists carry: setting "TaxRate" (13 when
    // absent) / 100 + 1, read from the settings on every call.
    static double TaxMultiplier();

    // base filtered: with search text, the products whose lower-cased Name
    // contains the lower-cased text or whose lower-cased Gtin equals it; with
    // activeOnly, the active ones of those. Neither: base itself, the same
    // list object. A product without a name or GTIN has empty text there.
    static ProductListPtr Filter(const ProductListPtr& base, const QString& search, bool activeOnly);

    // The search box's suggestions for typed text: the names of shown's
    // products that contain it (any case), in list order; nothing for no list.
    static QStringList Suggestions(const ProductListPtr& shown, const QString& text);
    // The names of all of shown's products, in list order.
    static QStringList Names(const ProductListPtr& shown);

    // ---- Drag and drop ----
    // The drag's text: the product's id in plain decimal digits, whatever
    // the culture.
    static QString DragText(const Product& product);
    // The product id a drop carries: plain digits, or digits in groups of
    // three (an older till's drag in its culture); none when the text is not
    // an integer.
    static std::optional<int> DroppedProductId(const QString& text);
    // The first product of list with that id; null when none.
    static ProductPtr FindProduct(const ProductListPtr& list, int productId);

    // A product dropped onto another entry: the counts move from selected
    // (when there is one) to target, the active count too when the product
    // is active, the product joins target's cached list when the cache has
    // one and leaves the shown list.
    template<class Entry> static void MoveCounts(const ProductPtr& product, Entry& target, Entry* selected)
    {
        AddCounts(target, *product, 1);
        if (selected)
            AddCounts(*selected, *product, -1);
    }
    // Adds delta to the entry's product count, and to its active count when
    // product is active.
    template<class Entry> static void AddCounts(Entry& entry, const Product& product, int delta)
    {
        entry.SetTotalCount(entry.TotalCount() + delta);
        if (product.Active())
            entry.SetPublishedCount(entry.PublishedCount() + delta);
    }
    static void AppendToCache(ProductCache& cache, int entryId, const ProductPtr& product);
    // Removes the first product with that id from the entry's cached list;
    // false when the cache holds no such list or product.
    static bool RemoveFromCache(ProductCache& cache, int entryId, int productId);

    static QString LocalPath(const QString& fileName);

private:
    static qint32 ExpiryHours();
    static void WriteFile(const QString& fileName, const QByteArray& bytes);
    static QByteArray ReadWhole(const QString& path);
    template<class T> static QByteArray Stringify(const Core::Models::ObservableListPtr<T>& list);
    template<class T> static Core::Models::ObservableListPtr<T> ReadEntryFile(const QString& path);
    // The list file's entries whatever its age; empty when it is absent or
    // cannot be read.
    template<class T> static Core::Models::ObservableListPtr<T> HeldEntries(const QString& path);
    static QString FailureOf(const std::exception& e);
    // The notice for the list file's entries kept from path: logged, and its words returned.
    static QString NothingSent(const QString& fileName, const QString& failure, qsizetype kept, const QString& path);
};

}  // namespace ZOLT::Win10::Views
