// The catalogue screens' shared rules without widgets: when a cache file may
// be used, loading an entry list and a product cache, the shown list's
// filters, the suggestions and the drop text.

#include "App.h"
#include "CatalogueFixture.h"
#include "Views/CatalogueCache.h"
#include "utilities/ApplicationData.h"

#include "conversion/Json.h"
#include "models/Errors.h"
#include "models/ZOLT_Manufacturer.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <unistd.h>

using namespace ZOLT::Win10;
using namespace ZOLT::Win10::Core::Models;
using CatalogueTest::Product;
using Views::CatalogueCache;
using Views::CatalogueFiles;

namespace {

// Builds a manufacturer list in the order of the given names, with ids counting up from 1, so two
// lists made from the same names serialize alike.
ObservableListPtr<ZOLT_Manufacturer> Brands(const QStringList& names)
{
    auto list = std::make_shared<ObservableList<ZOLT_Manufacturer>>();
    int id = 1;
    for (const QString& name : names) {
        auto m = std::make_shared<ZOLT_Manufacturer>();
        m->SetId(id++);
        m->SetName(name);
        list->append(m);
    }
    return list;
}

// Collects names in list order, so comparing them against an expected list checks the order as
// well as the members.
QStringList NamesOf(const ObservableListPtr<ZOLT_Manufacturer>& list)
{
    QStringList names;
    for (const auto& m : *list)
        names.append(m->Name());
    return names;
}

QStringList NamesOf(const CatalogueCache::ProductListPtr& list)
{
    QStringList names;
    for (const auto& p : *list)
        names.append(p->Name());
    return names;
}

// Writes the bytes and then moves the file's modification time back by whole hours. It flushes
// first so that a pending write landing at close cannot reset the time just set.
void WriteFile(const QString& path, const QByteArray& bytes, qint64 ageHours)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.flush();
    QVERIFY(
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600 * ageHours), QFileDevice::FileModificationTime));
    file.close();
}

}  // namespace

// QtTest runs each private slot as a test, feeding every slot that has a matching _data slot once
// per row, and calls init before each one.
class TestCatalogueCache : public QObject
{
    Q_OBJECT

    QString listPath() const { return CatalogueCache::LocalPath(CatalogueFiles::Manufacturers); }

private slots:
    void initTestCase()
    {
        // The C locale is the baseline that dropText switches away from and restores, so the other
        // tests never run under a row's culture.
        QLocale::setDefault(QLocale::c());
        // The entry-list rows are chosen against this 18: a file 18 or more hours old counts as
        // old and is fetched again, while one written 1 hour ago is young.
        App::CacheExpiry() = 18;
    }

    void init()
    {
        // Each test starts with no cache files left behind by an earlier test or row.
        QDir(Helpers::ApplicationData::localFolder()).removeRecursively();
        // WriteFile opens files straight inside this folder and would fail if it were missing.
        Helpers::ApplicationData::localFolder();  // created again
    }

    // ---- Freshness: the file's age against CacheExpiry hours, and the network ----

    void freshness_data()
    {
        // The rows expect a file to be usable only when it exists and either the network is off,
        // whatever its age, or the file is strictly younger than the limit. At exactly 18 × 60
        // minutes it is already stale.
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("ageMinutes");
        QTest::addColumn<bool>("usable");
        QTest::newRow("offline, no file") << false << false << 0 << false;
        QTest::newRow("online, no file") << false << true << 0 << false;
        QTest::newRow("offline, a year old") << true << false << 365 * 24 * 60 << true;
        QTest::newRow("online, one hour old") << true << true << 60 << true;
        QTest::newRow("online, a minute under the limit") << true << true << 18 * 60 - 1 << true;
        QTest::newRow("online, exactly the limit") << true << true << 18 * 60 << false;
        QTest::newRow("online, older than the limit") << true << true << 19 * 60 << false;
    }

    void freshness()
    {
        QFETCH(bool, exists);
        QFETCH(bool, online);
        QFETCH(int, ageMinutes);
        // One `now` serves both to age the file and as the time IsUsable measures from. The
        // "exactly the limit" row is then exactly 1080 minutes old, not a few milliseconds more.
        const QDateTime now = QDateTime::currentDateTime();
        if (exists) {
            // WriteFile ages files only in whole hours, so the file is written fresh and then set
            // back by the row's minutes, e.g. 18 × 60 − 1 = 1079 minutes, which is 64740 seconds.
            WriteFile(listPath(), "[]", 0);
            QFile file(listPath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(now.addSecs(-60LL * ageMinutes), QFileDevice::FileModificationTime));
        }
        QTEST(CatalogueCache::IsUsable(listPath(), online, now, 18), "usable");
    }

    // ---- Loading an entry list ----

    void entryList_data()
    {
        // Serialized like the list the loader writes. An empty value makes the test write no file
        // at all.
        QTest::addColumn<QByteArray>("file");  // empty: no file
        QTest::addColumn<int>("ageHours");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("fetchFails");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("fetches");
        // An empty fileAfter makes the test skip reading the file back, rather than check that
        // none exists.
        QTest::addColumn<QStringList>("fileAfter");  // the list the file holds afterwards; empty: no file
        const QByteArray cached = Core::Helpers::Json::StringifyUtf8(Brands({"Cached"}));
        const QStringList fetched{"Fetched A", "Fetched B"};
        QTest::newRow("offline, old file: the file")
            << cached << 500 << false << false << QStringList{"Cached"} << 0 << QStringList{"Cached"};
        QTest::newRow("offline, no file: empty")
            << QByteArray() << 0 << false << false << QStringList{} << 0 << QStringList{};
        QTest::newRow("online, young file: the file")
            << cached << 1 << true << false << QStringList{"Cached"} << 0 << QStringList{"Cached"};
        // 18 hours equals the limit set in initTestCase, so the file is stale and the fetched list
        // replaces it on disk.
        QTest::newRow("online, old file: fetched and rewritten")
            << cached << 18 << true << false << fetched << 1 << fetched;
        QTest::newRow("online, no file: fetched and written")
            << QByteArray() << 0 << true << false << fetched << 1 << fetched;
        // A failed fetch falls back to the stale file and leaves it as it was, and the fetch is
        // still counted once.
        QTest::newRow("online, fetch fails: the old file, kept")
            << cached << 30 << true << true << QStringList{"Cached"} << 1 << QStringList{"Cached"};
        QTest::newRow("online, no file, fetch fails: empty")
            << QByteArray() << 0 << true << true << QStringList{} << 1 << QStringList{};
        // A young file is used without fetching, so truncated JSON in it yields an empty list
        // rather than a fetch.
        QTest::newRow("young file that is not JSON: empty")
            << QByteArray("[{\"id\":") << 1 << true << false << QStringList{} << 0 << QStringList{};
    }

    void entryList()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, ageHours);
        QFETCH(bool, online);
        QFETCH(bool, fetchFails);
        QFETCH(QStringList, fileAfter);
        if (!file.isEmpty())
            WriteFile(listPath(), file, ageHours);
        int fetches = 0;
        // The fetch counts its calls and throws ZoltError when the row asks. The test still
        // expects a list back, so LoadEntryList has to catch the error.
        const auto list = CatalogueCache::LoadEntryList<ZOLT_Manufacturer>(
            CatalogueFiles::Manufacturers, online, [&]() -> ObservableListPtr<ZOLT_Manufacturer> {
                ++fetches;
                if (fetchFails)
                    throw ZoltError(QStringLiteral("back end down"));
                return Brands({"Fetched A", "Fetched B"});
            });
        // Even the empty outcomes must be a real, empty list and not null.
        QVERIFY(list);
        QTEST(NamesOf(list), "expected");
        QTEST(fetches, "fetches");
        if (!fileAfter.isEmpty()) {
            QFile written(listPath());
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(
                NamesOf(Core::Helpers::Json::ToObjectUtf8<ObservableListPtr<ZOLT_Manufacturer>>(written.readAll())),
                fileAfter);
        }
    }

    // A list fetched while its file cannot be written is still shown.
    void entryListUnwritable()
    {
        // A folder in the file's place makes every write of it fail.
        QVERIFY(QDir().mkpath(listPath()));
        // Online with no file, the loader fetches. It then tries to write the list over the
        // folder, and that write fails.
        const auto list = CatalogueCache::LoadEntryList<ZOLT_Manufacturer>(CatalogueFiles::Manufacturers, true,
                                                                           [] { return Brands({"Fetched"}); });
        QCOMPARE(NamesOf(list), QStringList{"Fetched"});
        // The failed write left the folder in place.
        QVERIFY(QFileInfo(listPath()).isDir());
    }

    // On a full disk the old list file stays whole and the fetched list is
    // still shown. (A small tmpfs over the local folder; root only.)
    void entryListOnFullDisk()
    {
        // Mounting needs root, and the test skips cleanly when the process is not root or the
        // mount fails.
        if (geteuid() != 0)
            QSKIP("mounting a small tmpfs needs root");
        const QString folder = Helpers::ApplicationData::localFolder();
        // A 64 KiB tmpfs over the local folder makes running out of space quick to reach.
        if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=64k", "tmpfs", folder}) != 0)
            QSKIP("no tmpfs could be mounted here");
        // Unmounts on every way out of the test, including a failed QVERIFY, so later tests see
        // the real folder again.
        const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {folder}); });
        const QByteArray old = Core::Helpers::Json::StringifyUtf8(Brands({"Old"}));
        // 30 hours old is stale, so the online load below will fetch and try to rewrite it.
        WriteFile(listPath(), old, 30);
        {
            QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            // Writes 4 KiB blocks until a write comes up short or a flush fails, i.e. until the
            // tmpfs is full.
            while (filler.write(block) == block.size() && filler.flush()) {}
        }
        // 500 long names give a list whose JSON cannot fit in the space left after the filler.
        QStringList many;
        for (int i = 0; i < 500; ++i)
            many.append(QStringLiteral("Brand with a long name number %1").arg(i));
        const auto list = CatalogueCache::LoadEntryList<ZOLT_Manufacturer>(CatalogueFiles::Manufacturers, true,
                                                                           [&] { return Brands(many); });
        QCOMPARE(list->size(), 500);
        QFile file(listPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Byte for byte the old contents: the failed write of the larger list did not truncate or
        // partly overwrite the file.
        QCOMPARE(file.readAll(), old);
    }

    // ---- The product cache ----

    void productCache()
    {
        const QString path = CatalogueCache::LocalPath(CatalogueFiles::ManufacturerProducts);
        CatalogueCache::ProductCache cache;
        // Writing an empty cache creates no file.
        CatalogueCache::WriteProductCache(CatalogueFiles::ManufacturerProducts, cache);
        QVERIFY2(!QFile::exists(path), "an empty cache leaves no file");

        cache.insert(7,
                     std::make_shared<CatalogueCache::ProductList>(
                         CatalogueCache::ProductList::Items{Product(1, "Cola", "111"), Product(2, "Tea", "222")}));
        // An id with an empty product list is still written, as an empty array.
        cache.insert(12, std::make_shared<CatalogueCache::ProductList>());
        CatalogueCache::WriteProductCache(CatalogueFiles::ManufacturerProducts, cache);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray json = file.readAll();
        // The JSON is an object keyed by the ids as strings: key 7 first, starting with the first
        // product's ProductId, and key 12 last, holding an empty array.
        QVERIFY2(json.startsWith("{\"7\":[{\"ProductId\":1,") && json.endsWith(",\"12\":[]}"), json.constData());

        CatalogueCache::ProductCache loaded;
        // The file was just written, so even online it is fresh and loads.
        CatalogueCache::LoadProductCache(CatalogueFiles::ManufacturerProducts, true, loaded);
        QCOMPARE(loaded.keys(), (QList<int>{7, 12}));
        QCOMPARE(NamesOf(loaded.value(7)), (QStringList{"Cola", "Tea"}));

        // Online and stale: the cache in memory stays as it is.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
        file.close();
        CatalogueCache::ProductCache kept;
        kept.insert(3, std::make_shared<CatalogueCache::ProductList>());
        // The stale load leaves `kept` exactly as it was, key 3 only.
        CatalogueCache::LoadProductCache(CatalogueFiles::ManufacturerProducts, true, kept);
        QCOMPARE(kept.keys(), QList<int>{3});
        // Offline, the same file serves.
        CatalogueCache::LoadProductCache(CatalogueFiles::ManufacturerProducts, false, kept);
        // Offline, the file's contents replace the cache rather than merge into it: key 3 is gone.
        QCOMPARE(kept.keys(), (QList<int>{7, 12}));
    }

    // ---- The shown list ----

    void filter_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("activeOnly");
        QTest::addColumn<QStringList>("expected");
        // "Nameless" stands for the product with an empty name, which is mapped back to this word
        // before comparing.
        const QStringList all{"Abc crackers", "Crab Cakes", "Soup", "Tabcdef tea", "Old ABC mints", "Nameless"};
        QTest::newRow("nothing: the base list") << QString() << false << all;
        // "abc" matches names containing it in any case (Abc crackers, Tabcdef tea, Old ABC mints)
        // and GTINs equal to it in any case (Soup's "ABC", Tabcdef tea's "abc"). Crab Cakes'
        // "X123ABC" only contains it, so Crab Cakes is left out.
        QTest::newRow("name in any case, GTIN equal in any case")
            << "abc" << false << QStringList{"Abc crackers", "Soup", "Tabcdef tea", "Old ABC mints"};
        QTest::newRow("upper-case search")
            << "ABC" << false << QStringList{"Abc crackers", "Soup", "Tabcdef tea", "Old ABC mints"};
        QTest::newRow("a GTIN that merely contains the text is no match") << "123" << false << QStringList{};
        QTest::newRow("whole GTIN") << "x123abc" << false << QStringList{"Crab Cakes"};
        // Only "Old ABC mints" is inactive, so active-only drops just that one.
        QTest::newRow("active only") << QString() << true
                                     << QStringList{"Abc crackers", "Crab Cakes", "Soup", "Tabcdef tea", "Nameless"};
        QTest::newRow("search and active only") << "abc" << true << QStringList{"Abc crackers", "Soup", "Tabcdef tea"};
        QTest::newRow("no match") << "zzz" << false << QStringList{};
    }

    void filter()
    {
        QFETCH(QString, search);
        QFETCH(bool, activeOnly);
        // A product with an empty name and GTIN stays in the unfiltered and active-only lists but
        // matches no search.
        auto nameless = Product(6, QString(), QString());
        auto base = std::make_shared<CatalogueCache::ProductList>(CatalogueCache::ProductList::Items{
            Product(1, "Abc crackers", "1"), Product(2, "Crab Cakes", "X123ABC"), Product(3, "Soup", "ABC"),
            Product(4, "Tabcdef tea", "abc"), Product(5, "Old ABC mints", "5", false), nameless});
        const auto shown = CatalogueCache::Filter(base, search, activeOnly);
        QStringList names = NamesOf(shown);
        // "^$" matches only empty names, turning them into the row's placeholder.
        names.replaceInStrings(QRegularExpression(QStringLiteral("^$")), QStringLiteral("Nameless"));
        QTEST(names, "expected");
        // No filter gives the very base list, so that a change of one is a change of the other.
        QCOMPARE(shown == base, search.isEmpty() && !activeOnly);
    }

    void suggestions()
    {
        auto shown = std::make_shared<CatalogueCache::ProductList>(CatalogueCache::ProductList::Items{
            Product(1, "Apple juice", "1"), Product(2, "Pineapple", "2"), Product(3, "Pear", "3")});
        // "APP" finds "Pineapple" too, so suggestions match anywhere in the name in any case, not
        // only at its start, and keep the list's order.
        QCOMPARE(CatalogueCache::Suggestions(shown, QStringLiteral("APP")), (QStringList{"Apple juice", "Pineapple"}));
        // A null shown list gives no suggestions.
        QCOMPARE(CatalogueCache::Suggestions(nullptr, QStringLiteral("app")), QStringList{});
        QCOMPARE(CatalogueCache::Names(shown), (QStringList{"Apple juice", "Pineapple", "Pear"}));
    }

    // ---- Drag and drop ----

    void dropText_data()
    {
        QTest::addColumn<QString>("culture");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("id");  // -1: not a product id
        QTest::newRow("an id") << "C"
                               << "42" << 42;
        QTest::newRow("blanks around it") << "C"
                                          << " 42\n"
                                          << 42;
        QTest::newRow("words from another program") << "C"
                                                    << "Hello there" << -1;
        QTest::newRow("a number with a fraction") << "C"
                                                  << "4.2" << -1;
        QTest::newRow("empty") << "C"
                               << "" << -1;
        // 99999999999 does not fit in a 32-bit int, so it is not an id.
        QTest::newRow("beyond 32 bits") << "C"
                                        << "99999999999" << -1;
        // Older drags wrote the id in the till's culture, with group separators.
        for (const char* culture : {"en_US", "de_DE"}) {
            const QString c = QString::fromLatin1(culture);
            QTest::newRow(qPrintable(c + " plain")) << c << "123456" << 123456;
            QTest::newRow(qPrintable(c + " en_US groups")) << c << "123,456" << 123456;
            QTest::newRow(qPrintable(c + " de_DE groups")) << c << "123.456" << 123456;
            QTest::newRow(qPrintable(c + " two groups")) << c << "1,234,567" << 1234567;
            QTest::newRow(qPrintable(c + " no-break space")) << c << "1\u00a0234" << 1234;
            // A single separator followed by other than three digits, e.g. "1,5" or "4.2", is read
            // as a fraction and rejected. So is "1,234.567", which mixes comma and point.
            QTest::newRow(qPrintable(c + " a fraction, point")) << c << "4.2" << -1;
            QTest::newRow(qPrintable(c + " a fraction, comma")) << c << "1,5" << -1;
            QTest::newRow(qPrintable(c + " groups and a fraction")) << c << "1.234,5" << -1;
            QTest::newRow(qPrintable(c + " mixed separators")) << c << "1,234.567" << -1;
        }
    }

    // The drag carries plain digits in every culture; a drop reads plain
    // digits and digits in groups of three.
    void dropText()
    {
        QFETCH(QString, culture);
        QFETCH(QString, text);
        QFETCH(int, id);
        // Sets the default locale the drop is read under. The guard restores C even when a
        // comparison fails part way.
        QLocale::setDefault(QLocale(culture));
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        const auto dropped = CatalogueCache::DroppedProductId(text);
        QCOMPARE(dropped.value_or(-1), id);
        // Even under en_US or de_DE the drag text has no group separators.
        QCOMPARE(CatalogueCache::DragText(*Product(42, "Cola", "1")), QStringLiteral("42"));
        const QString dragged = CatalogueCache::DragText(*Product(123456, "Cola", "1"));
        QCOMPARE(dragged, QStringLiteral("123456"));
        // What a drag writes, a drop reads back to the same id.
        QCOMPARE(CatalogueCache::DroppedProductId(dragged).value_or(-1), 123456);
    }
};

ZOLT_TEST_MAIN(TestCatalogueCache)
#include "tst_catalogue_cache.moc"
