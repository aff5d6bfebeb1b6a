// The value converters and the receipt's name helper.

#include "utilities/Converters.h"

#include "models/Decimal.h"
#include "platform/ArgumentException.h"
#include "support/TestMain.h"

#include <QBuffer>
#include <QLocale>
#include <QTest>

using namespace ZOLT::Win10::Helpers;
using ZOLT::Platform::ArgumentException;
using ZOLT::Win10::Core::Models::Decimal;

class TestConverters : public QObject
{
    Q_OBJECT

public:
    // Registered through Q_ENUM, so its members have names in the meta-object. The enum tests pass
    // its members and the names "Dark", "dark" and "Default".
    enum class Theme { Light, Dark, Default };
    Q_ENUM(Theme)

private:
    // Runs f and returns the message of an ArgumentException it throws, or "(no error)" when f
    // returns normally. Any other exception type is not caught here and leaves the test.
    template<class F> static QString errorOf(F&& f)
    {
        try {
            f();
        } catch (const ArgumentException& e) {
            return QString::fromStdString(e.what());
        }
        return QStringLiteral("(no error)");
    }

private slots:
    // QtTest calls this after every test function and every data row, so a German or US default
    // culture set by one row never reaches the next one.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // 0.125 and 0.375 are exact in binary, so these are real ties: 0.125 goes down to the even
    // 0.12 and 0.375 up to the even 0.38. 1234.567 shows no group separator even in US English,
    // and a comma under German. Booleans, integers, trimmed text and Decimal also become numbers:
    // 19.999 rounds to 20.00. The value -0.001 rounds to zero and shows no minus sign.
    void priceIsTwoDecimalsWithHalvesToEven_data()
    {
        QTest::addColumn<QLocale>("culture");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        const QLocale c = QLocale::c();
        QTest::newRow("half down to even") << c << QVariant(0.125) << "0.12";
        QTest::newRow("half up to even") << c << QVariant(0.375) << "0.38";
        QTest::newRow("zero") << c << QVariant(0.0) << "0.00";
        QTest::newRow("negative") << c << QVariant(-1.5) << "-1.50";
        QTest::newRow("no group separator")
            << QLocale(QLocale::English, QLocale::UnitedStates) << QVariant(1234.567) << "1234.57";
        QTest::newRow("decimal comma") << QLocale(QLocale::German, QLocale::Germany) << QVariant(1234.567) << "1234,57";
        QTest::newRow("boolean") << c << QVariant(true) << "1.00";
        QTest::newRow("integer") << c << QVariant(7) << "7.00";
        QTest::newRow("text") << c << QVariant(QStringLiteral(" 2.5 ")) << "2.50";
        QTest::newRow("decimal") << c << QVariant::fromValue(Decimal::Parse(u"19.999")) << "20.00";
        QTest::newRow("tiny negative is zero") << c << QVariant(-0.001) << "0.00";
    }
    // The row's culture becomes the default before the call, so the converter formats under it.
    // The converter is looked up by its key, and the other three arguments are left empty.
    void priceIsTwoDecimalsWithHalvesToEven()
    {
        QFETCH(QLocale, culture);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QLocale::setDefault(culture);
        QCOMPARE(FindConverter(QStringLiteral("price42"))->Convert(value, {}, {}, {}).toString(), expected);
    }

    // Text and doubles both come back as a double rounded to four places, for example 2.34567 to
    // 2.3457. Text is parsed in the default culture, so "2,5" under German gives 2.5. Text that is
    // no number throws an ArgumentException with the message shown.
    void priceBackIsFourPlaces()
    {
        Price42Digits p;
        QCOMPARE(p.ConvertBack(QStringLiteral("2.34567")).toDouble(), 2.3457);
        QCOMPARE(p.ConvertBack(1.00005).metaType().id(), QMetaType::Double);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(p.ConvertBack(QStringLiteral("2,5")).toDouble(), 2.5);
        QCOMPARE(errorOf([&] { p.ConvertBack(QStringLiteral("two")); }),
                 QStringLiteral("Input string was not in a correct format."));
    }

    // The key is spelled exactly as the converter is registered. The pointer is checked before
    // use. Convert needs a real bool, so the text "true" throws, and ConvertBack needs a
    // Visibility, so a bool throws.
    void boolToVisibility()
    {
        const IValueConverter* c = FindConverter(QStringLiteral("BoolToVisibile"));
        QVERIFY(c);
        QCOMPARE(c->Convert(true, {}, {}, {}).value<Visibility>(), Visibility::Visible);
        QCOMPARE(c->Convert(false, {}, {}, {}).value<Visibility>(), Visibility::Collapsed);
        QCOMPARE(c->ConvertBack(QVariant::fromValue(Visibility::Visible), {}, {}, {}), QVariant(true));
        QCOMPARE(c->ConvertBack(QVariant::fromValue(Visibility::Collapsed), {}, {}, {}), QVariant(false));
        QVERIFY_THROWS_EXCEPTION(ArgumentException, c->Convert(QStringLiteral("true"), {}, {}, {}));
        QVERIFY_THROWS_EXCEPTION(ArgumentException, c->ConvertBack(true, {}, {}, {}));
    }

    // Each row names either the expected result or the exact error text. The int 42 is refused
    // because it is no Theme value at all. The names are matched case-sensitively, so "dark" is
    // not found.
    void enumMemberByName_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("parameter");
        QTest::addColumn<QString>("result");
        const QVariant dark = QVariant::fromValue(Theme::Dark);
        QTest::newRow("same member") << dark << QVariant(QStringLiteral("Dark")) << "true";
        QTest::newRow("other member") << QVariant::fromValue(Theme::Light) << QVariant(QStringLiteral("Dark"))
                                      << "false";
        QTest::newRow("parameter not text") << dark << QVariant(1) << "parameter must be an Enum name!";
        QTest::newRow("no parameter") << dark << QVariant() << "parameter must be an Enum name!";
        QTest::newRow("value not a member")
            << QVariant(42) << QVariant(QStringLiteral("Dark")) << "value must be an Enum!";
        QTest::newRow("value not an enum")
            << QVariant(QStringLiteral("Dark")) << QVariant(QStringLiteral("Dark")) << "value must be an Enum!";
        QTest::newRow("names are case-sensitive")
            << dark << QVariant(QStringLiteral("dark")) << "Requested value 'dark' was not found.";
    }
    // got stays empty only when Convert throws, because a successful call always sets "true" or
    // "false". In that case the comparison falls back to the error text caught by errorOf.
    void enumMemberByName()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, parameter);
        QFETCH(QString, result);
        const auto c = EnumToBooleanConverter::of<Theme>();
        QString got;
        const QString error = errorOf([&] { got = c.Convert(value, {}, parameter).toBool() ? "true" : "false"; });
        QCOMPARE(got.isEmpty() ? error : got, result);
    }

    // The value is ignored. The parameter's name alone picks the member, and the result is typed
    // as Theme, not int. The int 2 is refused as a parameter even though it is Default's position.
    void enumBackGivesTheNamedMember()
    {
        const auto c = EnumToBooleanConverter::of<Theme>();
        const QVariant back = c.ConvertBack({}, {}, QStringLiteral("Default"));
        QCOMPARE(back.metaType(), QMetaType::fromType<Theme>());
        QCOMPARE(back.value<Theme>(), Theme::Default);
        QCOMPARE(errorOf([&] { c.ConvertBack({}, {}, 2); }), QStringLiteral("parameter must be an Enum name!"));
    }

    // A real 3×2 PNG is encoded into memory through QBuffer, so that Convert gets genuine image
    // bytes. Only a QByteArray that decodes gives an image. Text, an empty variant and bytes that
    // are no picture give an invalid QVariant. ConvertBack gives an invalid QVariant even for
    // valid PNG bytes.
    void imageFromBytesOnly()
    {
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "PNG"));

        ImageConverter c;
        QCOMPARE(c.Convert(png).value<QImage>().size(), QSize(3, 2));
        QVERIFY(!c.Convert(QStringLiteral("not bytes")).isValid());
        QVERIFY(!c.Convert(QVariant()).isValid());
        QVERIFY(!c.Convert(QByteArray("not a picture")).isValid());
        QVERIFY(!c.ConvertBack(png).isValid());
    }

    // A letter after a space or a hyphen is raised and every other letter is lowered. So
    // "O'NEIL'S" becomes "O'neil's", "2L" becomes "2l" and "cola-lite" becomes "Cola-Lite".
    // Accented capitals keep their accents, and empty text stays empty.
    void printName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("upper case") << "FRESH MILK"
                                    << "Fresh Milk";
        QTest::newRow("lower case") << "fresh milk"
                                    << "Fresh Milk";
        QTest::newRow("apostrophe, digits, hyphen") << "O'NEIL'S 2L cola-lite"
                                                    << "O'neil's 2l Cola-Lite";
        QTest::newRow("accents") << "ÉCLAIR À LA CRÈME"
                                 << "Éclair À La Crème";
        QTest::newRow("empty") << ""
                               << "";
    }
    // The default culture is pinned to US English, so the case mapping always runs under one known
    // culture.
    void printName()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(StrignExtensions::ToPrintName(text), expected);
    }

    // A null QString throws, while the empty "" row, which is not null, returns empty text.
    void printNameOfNoText() { QVERIFY_THROWS_EXCEPTION(ArgumentException, StrignExtensions::ToPrintName(QString())); }
};

ZOLT_TEST_MAIN(TestConverters)
#include "tst_converters.moc"
