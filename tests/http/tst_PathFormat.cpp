// Placeholders of request paths, in a decimal-point and a decimal-comma culture.

#include "services/Http/HttpClient.h"
#include "services/Http/PathFormat.h"
#include "support/TestMain.h"

#include <QTest>

#include <limits>

using namespace ZOLT::Win10::Core::Services;

// Declares QList<PathValue> as a metatype so it can serve as a data column.
Q_DECLARE_METATYPE(QList<PathValue>)

class TestPathFormat : public QObject
{
    Q_OBJECT

private slots:
    // cleanup runs after every row and puts back the C locale, so a de_DE row cannot leave decimal
    // commas behind for later tests.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void fillsPlaceholders_data();
    void fillsPlaceholders();
    void encodedSegmentStaysOneSegmentWhenResolved_data();
    void encodedSegmentStaysOneSegmentWhenResolved();
    void unsendableValuesAreRefused();
};

void TestPathFormat::fillsPlaceholders_data()
{
    // The culture column names a locale that each row makes the default before FormatPath runs.
    QTest::addColumn<QString>("culture");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QList<PathValue>>("values");
    QTest::addColumn<QString>("expected");

    const QString point = QStringLiteral("en_US");
    const QString comma = QStringLiteral("de_DE");
    QTest::newRow("double and flag, decimal point")
        << point << "/Products/{0}/{1}" << QList<PathValue>{1.13, true} << "/Products/1.13/True";
    QTest::newRow("double and flag, decimal comma")
        << comma << "/Products/{0}/{1}" << QList<PathValue>{1.13, false} << "/Products/1,13/False";
    QTest::newRow("whole double has no separator") << comma << "/P/{0}" << QList<PathValue>{1.0} << "/P/1";
    // 0.1 + 0.2 is 0.30000000000000004 as a double; at 15 significant digits it prints as 0.3.
    QTest::newRow("15 significant digits") << point << "/P/{0}" << QList<PathValue>{0.1 + 0.2} << "/P/0.3";
    // de_DE normally groups thousands, but paths must carry the bare digits.
    QTest::newRow("no group separators") << comma << "/P/{0}/{1}" << QList<PathValue>{1234567.5, 1234567}
                                         << "/P/1234567,5/1234567";
    QTest::newRow("negative integer") << point << "/P/{0}" << QList<PathValue>{-5} << "/P/-5";
    QTest::newRow("order as given") << point << "/ProductsForCategory/{0}/{1}" << QList<PathValue>{1.13, 7}
                                    << "/ProductsForCategory/1.13/7";
    QTest::newRow("slash in a name") << point << "/AddCategory/{0}/{1}"
                                     << QList<PathValue>{QStringLiteral("Soft/Drinks"), 0}
                                     << "/AddCategory/Soft%2FDrinks/0";
    QTest::newRow("reserved characters in a name")
        << point << "/G/{0}" << QList<PathValue>{QStringLiteral("a?b#c%d e")} << "/G/a%3Fb%23c%25d%20e";
    QTest::newRow("non-ASCII name") << point << "/G/{0}" << QList<PathValue>{QStringLiteral("Café")} << "/G/Caf%C3%A9";
    // An empty value leaves an empty segment, which shows up as "//".
    QTest::newRow("empty name") << point << "/G/{0}/x" << QList<PathValue>{QString()} << "/G//x";
}

void TestPathFormat::fillsPlaceholders()
{
    QFETCH(QString, culture);
    QFETCH(QString, pattern);
    QFETCH(QList<PathValue>, values);
    QFETCH(QString, expected);

    // FormatPath reads the default locale, so setting it here picks the decimal separator.
    QLocale::setDefault(QLocale(culture));
    QCOMPARE(FormatPath(pattern, values), expected);
}

void TestPathFormat::encodedSegmentStaysOneSegmentWhenResolved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expectedPath");
    QTest::newRow("slash") << QStringLiteral("Soft/Drinks") << QStringLiteral("/svc/G/Soft%2FDrinks/0");
    QTest::newRow("percent") << QStringLiteral("100%") << QStringLiteral("/svc/G/100%25/0");
}

void TestPathFormat::encodedSegmentStaysOneSegmentWhenResolved()
{
    QFETCH(QString, name);
    QFETCH(QString, expectedPath);

    HttpClient client;
    client.setBaseAddress(QStringLiteral("http://127.0.0.1:9/svc/"));
    // A relative pattern with no leading slash lands under the base's "/svc/". resolve only builds
    // the URL and sends nothing.
    const QUrl url = client.resolve(FormatPath(QStringLiteral("G/{0}/{1}"), {name, 0}));
    // Dropping the scheme and authority leaves the encoded path, so the check sees escapes such as
    // %2F and %25 exactly as they would be sent.
    QCOMPARE(QString::fromLatin1(url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority)), expectedPath);
}

void TestPathFormat::unsendableValuesAreRefused()
{
    // Two placeholders with only one value is a programming error and throws
    // std::invalid_argument, not HttpError.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, FormatPath(QStringLiteral("/P/{0}/{1}"), {1}));
    // Dot segments would be dropped on resolution and reach another path.
    QVERIFY_THROWS_EXCEPTION(HttpError, FormatPath(QStringLiteral("/G/{0}"), {QStringLiteral("..")}));
    // A single dot is refused just like two.
    QVERIFY_THROWS_EXCEPTION(HttpError, FormatPath(QStringLiteral("/G/{0}"), {QStringLiteral(".")}));
}

ZOLT_TEST_GUILESS_MAIN(TestPathFormat)
#include "tst_PathFormat.moc"
