// The product editor's price arithmetic without its widgets: the text of a
// box read as a price, in the till's culture, and the tax and tier sums.

#include "Views/Controls/ProductDialog.Prices.h"
#include "support/TestMain.h"

#include <QLocale>
#include <QTest>

#include <cmath>

using namespace ZOLT::Win10::Views::Controls::ProductPrices;

class TestProductPrices : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void readPrice_data()
    {
        QTest::addColumn<QString>("culture");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("price");

        // Each row names the culture it is read in; every row that fails expects 0, because a
        // failed read still returns 0 as its value.
        QTest::newRow("plain") << "en_US"
                               << "3.25" << true << 3.25;
        QTest::newRow("blanks around") << "en_US"
                                       << " 12.5 " << true << 12.5;
        QTest::newRow("whole") << "en_US"
                               << "7" << true << 7.0;
        QTest::newRow("exponent") << "en_US"
                                  << "1e2" << true << 100.0;
        QTest::newRow("group separator") << "en_US"
                                         << "1,000.5" << true << 1000.5;
        QTest::newRow("negative") << "en_US"
                                  << "-4" << true << -4.0;
        QTest::newRow("empty") << "en_US"
                               << "" << false << 0.0;
        QTest::newRow("blanks only") << "en_US"
                                     << "   " << false << 0.0;
        QTest::newRow("letters") << "en_US"
                                 << "abc" << false << 0.0;
        QTest::newRow("typo") << "en_US"
                              << "3,x" << false << 0.0;
        QTest::newRow("currency sign") << "en_US"
                                       << "$3.25" << false << 0.0;
        // Infinities, NaN and an overflowing exponent are all refused here, although a double
        // could hold each of them.
        QTest::newRow("inf") << "en_US"
                             << "inf" << false << 0.0;
        QTest::newRow("-inf") << "en_US"
                              << "-inf" << false << 0.0;
        QTest::newRow("nan") << "en_US"
                             << "nan" << false << 0.0;
        QTest::newRow("beyond double") << "en_US"
                                       << "1e999" << false << 0.0;
        // The same text rules apply with German separators: comma for decimals, dot for groups,
        // following the default locale.
        QTest::newRow("German decimal comma") << "de_DE"
                                              << "3,25" << true << 3.25;
        QTest::newRow("German group and comma") << "de_DE"
                                                << "1.000,5" << true << 1000.5;
        QTest::newRow("German letters") << "de_DE"
                                        << "drei" << false << 0.0;
        QTest::newRow("German empty") << "de_DE"
                                      << "" << false << 0.0;
        QTest::newRow("German inf") << "de_DE"
                                    << "inf" << false << 0.0;
        QTest::newRow("German nan") << "de_DE"
                                    << "nan" << false << 0.0;
    }

    // Strictly for the price box, leniently (0 for what does not read) for
    // the others.
    void readPrice()
    {
        QFETCH(QString, culture);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, price);
        QLocale::setDefault(QLocale(culture));

        bool read = !ok;
        const double value = ReadPrice(text, &read);
        QCOMPARE(read, ok);
        QCOMPARE(value, price);
        // The lenient reader must return the same number, or 0 where the strict one refuses.
        QCOMPARE(ReadNumber(text), price);
    }

    void numberText_data()
    {
        QTest::addColumn<QString>("culture");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");

        // Written text carries no group separator and no trailing zeros, and uses the culture's
        // decimal sign.
        QTest::newRow("whole") << "en_US" << 10.0 << "10";
        QTest::newRow("4 places") << "en_US" << 2.6549 << "2.6549";
        QTest::newRow("no group separator") << "en_US" << 1234567.5 << "1234567.5";
        // In binary, 1.13 * 10 is not exactly 11.3, yet it must still be written as "11.3".
        QTest::newRow("sum with a binary tail") << "en_US" << 1.13 * 10 << "11.3";
        QTest::newRow("zero") << "en_US" << 0.0 << "0";
        QTest::newRow("German") << "de_DE" << 1234.25 << "1234,25";
    }

    void numberText()
    {
        QFETCH(QString, culture);
        QFETCH(double, value);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(culture));
        QCOMPARE(NumberText(value), text);
        bool ok = false;
        // The written text must read back to the value. QCOMPARE on doubles tolerates differences
        // in the last bits, which the 1.13 * 10 row relies on.
        QCOMPARE(ReadPrice(text, &ok), value);  // what is written reads back
    }

    void tax_data()
    {
        QTest::addColumn<double>("gross");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("net");

        // The rate is a fraction, and net is gross / (1 + rate): 11.30 / 1.13 = 10.
        QTest::newRow("11.30 at 13 %") << 11.30 << 0.13 << 10.0;
        QTest::newRow("113 at 13 %") << 113.0 << 0.13 << 100.0;
        // 1 / 1.13 = 0.884955…, which is expected as 0.885, i.e. to four places.
        QTest::newRow("to 4 places") << 1.0 << 0.13 << 0.885;
        QTest::newRow("rate 0") << 4.99 << 0.0 << 4.99;
        QTest::newRow("0") << 0.0 << 0.13 << 0.0;
    }

    void tax()
    {
        QFETCH(double, gross);
        QFETCH(double, rate);
        QFETCH(double, net);
        QCOMPARE(NetOf(gross, rate), net);
        // Adding tax to the net and taking it off again must give the same net.
        QCOMPARE(NetOf(GrossOf(net, rate), rate), net);
    }

    void tierFromTotal_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<int>("qty");
        QTest::addColumn<bool>("taxable");
        QTest::addColumn<double>("newTierPrice");
        QTest::addColumn<double>("rowPrice");

        QTest::newRow("113 for 10, taxable") << 113.0 << 10 << true << 10.0 << 10.0;
        QTest::newRow("113 for 10, exempt") << 113.0 << 10 << false << 11.3 << 11.3;
        // The form divides first, a row takes the tax out first.
        QTest::newRow("10 for 3, taxable") << 10.0 << 3 << true << 2.9498 << 2.9499;
        // For 1 over 7, dividing first gives 1/7 → 0.1429, then /1.13 → 0.1265. Taking the tax out
        // first gives 0.884955… / 7 → 0.1264.
        QTest::newRow("1 for 7, taxable") << 1.0 << 7 << true << 0.1265 << 0.1264;
        QTest::newRow("10 for 3, exempt") << 10.0 << 3 << false << 3.3333 << 3.3333;
        // A quantity of 0 gives 0 rather than a division by zero.
        QTest::newRow("no quantity") << 113.0 << 0 << true << 0.0 << 0.0;
    }

    void tierFromTotal()
    {
        QFETCH(double, total);
        QFETCH(int, qty);
        QFETCH(bool, taxable);
        QFETCH(double, newTierPrice);
        QFETCH(double, rowPrice);
        // The tax rate is fixed at 13 % for both forms.
        QCOMPARE(NewTierPriceFromTotal(total, qty, taxable, 0.13), newTierPrice);
        QCOMPARE(TierPriceFromTotal(total, qty, taxable, 0.13), rowPrice);
    }

    void tierTotal()
    {
        // Here the third argument is the factor 1 + rate, not the rate: 10 × 1.5 × 1.13 = 16.95.
        QCOMPARE(TierTotal(10, 1.5, 1.13), 16.95);
        // 3 × 0.3333 = 0.9999 must come out as 1, so a tier total is rounded more coarsely than
        // the four places of a unit price.
        QCOMPARE(TierTotal(3, 0.3333, 1.0), 1.0);
        // A quantity of 0 gives a total of 0, whatever the price.
        QCOMPARE(TierTotal(0, 9.99, 1.13), 0.0);
    }
};

ZOLT_TEST_GUILESS_MAIN(TestProductPrices)

#include "tst_productprices.moc"
