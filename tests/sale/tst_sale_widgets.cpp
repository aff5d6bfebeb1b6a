// The sale screen's parts on their own: the product look-ups, the checkout
// dialog's money rules, the weight entry and the cart tile's buttons and boxes.

#include "App.h"
#include "Views/Controls/CartTile.h"
#include "Views/Controls/CheckOut.h"
#include "Views/Controls/ProductByWeightDialog.h"
#include "Views/Controls/SearchResultItem.h"
#include "Views/MainPage.Search.h"
#include "platform/Theme.h"
#include "support/TestMain.h"
#include "support/TouchTargets.h"

#include <QDeadlineTimer>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <random>

using namespace ZOLT::Win10;
using namespace ZOLT::Win10::Core::Models;
using namespace ZOLT::Win10::Views;
using namespace ZOLT::Win10::Views::Controls;

namespace {

// The price is fixed at 1.0 so that no look-up result depends on it. A product is active unless
// told otherwise, and its short description is empty unless one is given.
std::shared_ptr<ZOLT_Product> MakeProduct(int id, const QString& name, const QString& gtin, bool active = true,
                                          const QString& description = {})
{
    auto p = std::make_shared<ZOLT_Product>();
    p->SetProductId(id);
    p->SetName(name);
    p->SetGtin(gtin);
    p->SetActive(active);
    p->SetShortDescription(description);
    p->SetPrice(1.0);
    return p;
}

// Keeps the order of the products, so a QCOMPARE against a name list checks both which products
// were found and the order they came in.
QStringList Names(const QList<std::shared_ptr<ZOLT_Product>>& products)
{
    QStringList names;
    for (const auto& p : products)
        names << p->Name();
    return names;
}

// Turns search hits into a list first, so that hits and plain product lists compare the same way.
QStringList Names(const ZOLT::Win10::Views::Controls::ProductHits& hits)
{
    return Names(hits.toList());
}

// A cart line for product 1 named Milk at price 2.0 and tax rate 1.0. A weight is set only when it
// is above zero, so MakeLine(n) gives a line sold by count. Later checks rely on these numbers,
// such as a quantity of 3 and a price of 2 kept after refused input.
std::shared_ptr<CartItem> MakeLine(int qty, double weight = 0)
{
    auto line = std::make_shared<CartItem>();
    line->SetProductId(1);
    line->SetName(QStringLiteral("Milk"));
    line->SetPrice(2.0);
    line->SetTaxRate(1.0);
    line->SetQty(qty);
    if (weight > 0)
        line->SetWeight(Decimal::FromDouble(weight));
    return line;
}

}  // namespace

// Each private slot is one Qt Test case, and a slot ending in _data feeds named rows to the slot
// of the same name, which reads them with QFETCH. Every case builds its own ProductSearch, list or
// widget, so no state passes from one case to the next.
class TestSaleWidgets : public QObject
{
    Q_OBJECT

private slots:
    // ---- look-ups --------------------------------------------------------

    void gtinIsExactAndFirstInListOrder()
    {
        // Both products carry the code ABC and the one appended first, id 1, must answer. The
        // lower-case abc and the shorter AB both find nothing, so the match is exact and
        // case-sensitive, with no prefix match.
        ProductSearch search;
        auto list = std::make_shared<App::ProductList>();
        list->append(MakeProduct(1, QStringLiteral("Cola"), QStringLiteral("ABC")));
        list->append(MakeProduct(2, QStringLiteral("Cola twin"), QStringLiteral("ABC")));
        QCOMPARE(search.FindByGtin(list, QStringLiteral("ABC"))->ProductId(), 1);
        QVERIFY(!search.FindByGtin(list, QStringLiteral("abc")));
        QVERIFY(!search.FindByGtin(list, QStringLiteral("AB")));
    }

    void gtinIndexFollowsTheList()
    {
        ProductSearch search;
        auto list = std::make_shared<App::ProductList>();
        auto first = MakeProduct(1, QStringLiteral("A"), QStringLiteral("111"));
        auto second = MakeProduct(2, QStringLiteral("B"), QStringLiteral("222"));
        list->append(first);
        list->append(second);
        // This look-up runs before any change to the list, so the search has already answered once
        // for this list when the changes below begin.
        QCOMPARE(search.FindByGtin(list, QStringLiteral("222")), second);

        // An appended duplicate does not win over the earlier product.
        auto late = MakeProduct(3, QStringLiteral("C"), QStringLiteral("111"));
        list->append(late);
        QCOMPARE(search.FindByGtin(list, QStringLiteral("111")), first);
        // Removing the earlier one lets the next in list order answer.
        list->remove(first);
        QCOMPARE(search.FindByGtin(list, QStringLiteral("111")), late);
        // A product inserted in front takes precedence.
        auto front = MakeProduct(4, QStringLiteral("D"), QStringLiteral("111"));
        list->insert(0, front);
        QCOMPARE(search.FindByGtin(list, QStringLiteral("111")), front);

        // Replacing the front product hands its code back to the later one;
        // moving products around changes the order that counts.
        auto swapped = MakeProduct(5, QStringLiteral("E"), QStringLiteral("555"));
        // The list was [front, second, late], and the replacement drops front. That leaves late as
        // the first product holding 111, while the new product answers for its own code 555.
        list->replace(0, swapped);
        QCOMPARE(search.FindByGtin(list, QStringLiteral("111")), late);
        QCOMPARE(search.FindByGtin(list, QStringLiteral("555")), swapped);
        list->insert(0, front);
        // Traced: [swapped, second, late] becomes [front, swapped, second, late] after the insert,
        // then [swapped, second, late, front] after the move. The product named late now comes
        // first with 111, and front only wins when it sits earlier in the list.
        list->move(0, list->size() - 1);
        QCOMPARE(search.FindByGtin(list, QStringLiteral("111")), late);

        // A code changed in place.
        second->SetGtin(QStringLiteral("333"));
        QVERIFY(!search.FindByGtin(list, QStringLiteral("222")));
        QCOMPARE(search.FindByGtin(list, QStringLiteral("333")), second);
        late->SetGtin(QStringLiteral("333"));  // later in the list: second stays first
        QCOMPARE(search.FindByGtin(list, QStringLiteral("333")), second);

        // A new list object, and a list emptied by a reset.
        auto replacement = std::make_shared<App::ProductList>();
        auto other = MakeProduct(9, QStringLiteral("Z"), QStringLiteral("111"));
        replacement->append(other);
        // The same search object is handed a different list, and it answers from that list alone,
        // not from any list it saw before.
        QCOMPARE(search.FindByGtin(replacement, QStringLiteral("111")), other);
        // Resetting to an empty list leaves nothing to find, so the look-up returns a null pointer
        // instead of the product found one line earlier.
        replacement->reset({});
        QVERIFY(!search.FindByGtin(replacement, QStringLiteral("111")));
    }

    void textSearch_data()
    {
        // Each row gives the typed text, whether only active products count, and the names
        // expected, in order.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("activeOnly");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("active only") << "milk" << true << QStringList{"Milk"};
        // The upper-case text still matches, so the search ignores case. Milk chocolate has 14
        // characters and Milk has 4, so the longer name comes first even though it sits later in
        // the list.
        QTest::newRow("with inactive, longest first") << "MILK" << false << QStringList{"Milk chocolate", "Milk"};
        // Only Milk has the description Dairy, so a match on the description alone is enough to
        // find a product.
        QTest::newRow("description") << "dairy" << false << QStringList{"Milk"};
        // Rye bread and Bread rye are both 9 characters long, so they tie on length and stay in
        // list order, product 1 before product 4.
        QTest::newRow("equal lengths keep list order") << "bread" << true << QStringList{"Rye bread", "Bread rye"};
        QTest::newRow("nothing") << "tea" << false << QStringList{};
    }

    void textSearch()
    {
        QFETCH(QString, text);
        QFETCH(bool, activeOnly);
        QFETCH(QStringList, expected);
        ProductSearch search;
        auto list = std::make_shared<App::ProductList>();
        list->append(MakeProduct(1, QStringLiteral("Rye bread"), QStringLiteral("1")));
        list->append(MakeProduct(2, QStringLiteral("Milk"), QStringLiteral("2"), true, QStringLiteral("Dairy")));
        list->append(MakeProduct(3, QStringLiteral("Milk chocolate"), QStringLiteral("3"), false));
        list->append(MakeProduct(4, QStringLiteral("Bread rye"), QStringLiteral("4")));
        // The inactive Milk chocolate only shows when activeOnly is false. This product with an
        // empty name must never appear in the results, and no row may break on it.
        list->append(MakeProduct(5, QString(), QStringLiteral("5")));  // no name at all
        QCOMPARE(Names(search.FindByText(list, text, activeOnly)), expected);
    }

    void textSearchFollowsRenames()
    {
        ProductSearch search;
        auto list = std::make_shared<App::ProductList>();
        auto p = MakeProduct(1, QStringLiteral("Cola"), QStringLiteral("1"));
        list->append(p);
        // After the rename, the old name no longer finds the product. The product appended next is
        // found, so the search sees both a renamed product and a newly added one without being
        // rebuilt by hand.
        QCOMPARE(search.FindByText(list, QStringLiteral("cola"), true).size(), 1);
        p->SetName(QStringLiteral("Lemonade"));
        QCOMPARE(search.FindByText(list, QStringLiteral("cola"), true).size(), 0);
        list->append(MakeProduct(2, QStringLiteral("Cola light"), QStringLiteral("2")));
        QCOMPARE(Names(search.FindByText(list, QStringLiteral("cola"), true)), QStringList{"Cola light"});
    }

    // The active filter reads flags kept beside the index: switching a
    // product off or on after the index was built still shows at once.
    void textSearchFollowsActiveFlag()
    {
        ProductSearch search;
        auto list = std::make_shared<App::ProductList>();
        auto cola = MakeProduct(1, QStringLiteral("Cola"), QStringLiteral("1"));
        auto light = MakeProduct(2, QStringLiteral("Cola light"), QStringLiteral("2"), false);
        list->append(cola);
        list->append(light);
        // Before any change, only the active Cola is found; the inactive Cola light is filtered
        // out.
        QCOMPARE(Names(search.FindByText(list, QStringLiteral("cola"), true)), QStringList{"Cola"});
        cola->SetActive(false);
        light->SetActive(true);
        QCOMPARE(Names(search.FindByText(list, QStringLiteral("cola"), true)), QStringList{"Cola light"});
        // With the filter off, the longer Cola light comes ahead of Cola, by the same length-first
        // order used elsewhere.
        QCOMPARE(Names(search.FindByText(list, QStringLiteral("cola"), false)), (QStringList{"Cola light", "Cola"}));
        light->SetActive(false);
        QCOMPARE(Names(search.FindByText(list, QStringLiteral("cola"), true)), QStringList{});
    }

    // Results name the products found, whatever happens to the list after
    // the search: they are the tiles on screen until the next search.
    void textSearchResultsOutliveListChanges()
    {
        ProductSearch search;
        auto list = std::make_shared<App::ProductList>();
        list->append(MakeProduct(1, QStringLiteral("Cola"), QStringLiteral("1")));
        list->append(MakeProduct(2, QStringLiteral("Bread"), QStringLiteral("2")));
        list->append(MakeProduct(3, QStringLiteral("Cola light"), QStringLiteral("3")));
        // Traced below: removing Cola gives [Bread, Cola light], and inserting Cola zero gives
        // [Cola zero, Bread, Cola light]. Then at(2), which is Cola light, is renamed.
        const ProductHits hits = search.FindByText(list, QStringLiteral("cola"), false);
        list->removeAt(0);
        list->insert(0, MakeProduct(4, QStringLiteral("Cola zero"), QStringLiteral("4")));
        list->at(2)->SetName(QStringLiteral("Lemonade"));
        QCOMPARE(hits.size(), 2);
        // The first hit is still product 3, the one renamed to Lemonade, and it leads because its
        // name was the longer one when the search ran. The removed Cola is still held, under its
        // old name.
        QCOMPARE(hits.at(0)->ProductId(), 3);
        QCOMPARE(hits.at(1)->ProductId(), 1);
        QCOMPARE(hits.at(1)->Name(), QStringLiteral("Cola"));
        // A fresh search sees only the current list. Cola zero is the one product there whose text
        // still contains cola.
        QCOMPARE(Names(search.FindByText(list, QStringLiteral("cola"), false)), (QStringList{"Cola zero"}));
    }

    // The texts of all products are searched in one pass: a match never
    // joins the end of one product's text to the start of the next.
    void textSearchStaysWithinOneProduct()
    {
        ProductSearch search;
        auto list = std::make_shared<App::ProductList>();
        list->append(MakeProduct(1, QStringLiteral("Taco"), QStringLiteral("1"), true, QStringLiteral("Mexican")));
        list->append(MakeProduct(2, QStringLiteral("Lager"), QStringLiteral("2")));
        list->append(MakeProduct(3, QStringLiteral("Äpfel"), QStringLiteral("3")));
        // colag would only match by joining the end of Taco to the start of Lager. In the same
        // way, canla would only match by joining the end of Mexican, the description of Taco, to
        // the start of Lager.
        QCOMPARE(Names(search.FindByText(list, QStringLiteral("colag"), false)), QStringList{});
        QCOMPARE(Names(search.FindByText(list, QStringLiteral("canla"), false)), QStringList{});
        // Of the three products, only Taco contains the letter o, in any of its texts.
        QCOMPARE(Names(search.FindByText(list, QStringLiteral("o"), false)), QStringList{"Taco"});
        QCOMPARE(Names(search.FindByText(list, QStringLiteral("ÄPF"), false)), QStringList{"Äpfel"});
        // Lager has 5 characters and Taco has 4, so Lager comes first. Taco matches the a in
        // Mexican as well, but it is still listed only once.
        QCOMPARE(Names(search.FindByText(list, QStringLiteral("a"), false)),
                 (QStringList{"Lager", "Taco"}));  // "Äpfel" has no plain a
    }

    // The index keeps the lower-cased texts as UTF-8 bytes, whichever way a
    // product holds them (one byte per character, or two once any of its
    // texts needs it); a match is still a match of whole characters.
    void textSearchBeyondAscii_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // Both the typed text and the name are lower-cased before matching, so the capital Ä finds
        // the Ä in Äpfel.
        QTest::newRow("latin-1 capital") << QString::fromUtf8("ÄPFEL") << QStringList{"Äpfel"};
        QTest::newRow("wide name") << QString::fromUtf8("čaj") << QStringList{QString::fromUtf8("Čaj zelený")};
        QTest::newRow("wide capital") << QString::fromUtf8("ΩMEGA") << QStringList{QString::fromUtf8("Ωmega 3")};
        // The name Cola is plain ASCII, but its SKU holds a Cyrillic letter. Text outside ASCII in
        // another field must not stop the plain name from matching.
        QTest::newRow("ascii name, wide sku") << "cola" << QStringList{"Cola"};
        // The emoji takes four UTF-8 bytes and appears only in the description of Cola.
        QTest::newRow("emoji description") << QString::fromUtf8("😀") << QStringList{"Cola"};
        // In UTF-8, ã starts with the same byte as the ä of Äpfel and the é of Café, but no
        // product contains ã. A match of that first byte alone must not count.
        QTest::newRow("shares a first byte only") << QString::fromUtf8("ã") << QStringList{};
        // Café contains only é, so it is left out. The three other names each contain a plain e,
        // and they come longest first: 10, 7 and 5 characters.
        QTest::newRow("e is not é") << "e"
                                    << QStringList{QString::fromUtf8("Čaj zelený"), QString::fromUtf8("Ωmega 3"),
                                                   "Äpfel"};
    }

    void textSearchBeyondAscii()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        ProductSearch search;
        auto list = std::make_shared<App::ProductList>();
        list->append(MakeProduct(1, QString::fromUtf8("Äpfel"), QStringLiteral("1")));
        list->append(MakeProduct(2, QString::fromUtf8("Čaj zelený"), QStringLiteral("2")));
        list->append(MakeProduct(3, QString::fromUtf8("Ωmega 3"), QStringLiteral("3")));
        auto cola = MakeProduct(4, QStringLiteral("Cola"), QStringLiteral("4"), true, QString::fromUtf8("Fun 😀"));
        cola->SetSku(QString::fromUtf8("Ж-1"));
        list->append(cola);
        list->append(MakeProduct(5, QString::fromUtf8("Café"), QStringLiteral("5")));
        QCOMPARE(Names(search.FindByText(list, text, false)), expected);
    }

    // A text changed after the index was built is found under its new form
    // only, also when the change moves it between one and two bytes per
    // character.
    void textSearchFollowsChangesBeyondAscii_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("oldNeedle");
        QTest::addColumn<QString>("newNeedle");
        QTest::newRow("ascii to wide") << "Green tea" << QString::fromUtf8("Zelený čaj") << "tea"
                                       << QString::fromUtf8("ČAJ");
        QTest::newRow("wide to ascii") << QString::fromUtf8("Zelený čaj") << "Green tea" << QString::fromUtf8("čaj")
                                       << "TEA";
        QTest::newRow("latin-1 to latin-1") << QString::fromUtf8("Äpfel") << QString::fromUtf8("Birnen süß")
                                            << QString::fromUtf8("äpf") << QString::fromUtf8("SÜß");
    }

    void textSearchFollowsChangesBeyondAscii()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, oldNeedle);
        QFETCH(QString, newNeedle);
        // Each row runs twice, once with the text as the name and once as the description (the
        // name is then X). This checks that a change to either field reaches the search.
        for (const bool inDescription : {false, true}) {
            ProductSearch search;
            auto list = std::make_shared<App::ProductList>();
            auto p = MakeProduct(1, inDescription ? QStringLiteral("X") : before, QStringLiteral("1"), true,
                                 inDescription ? before : QString());
            list->append(p);
            // Before the change the old needle finds the product. After it, only the new needle
            // does, so the old text must no longer match. In the last row, SÜß lower-cases to süß.
            QCOMPARE(search.FindByText(list, oldNeedle, false).size(), 1);
            if (inDescription)
                p->SetShortDescription(after);
            else
                p->SetName(after);
            QCOMPARE(search.FindByText(list, oldNeedle, false).size(), 0);
            QCOMPARE(search.FindByText(list, newNeedle, false).size(), 1);
        }
    }

    // The GTIN index against a plain scan through a long run of changes of
    // the list and of codes, with many products sharing codes: the table
    // grows, entries leave and come back, and indexes shift.
    void gtinIndexAgreesWithAScan()
    {
        ProductSearch search;
        auto list = std::make_shared<App::ProductList>();
        // The fixed seed makes every run follow the same sequence of changes, and a failure
        // reports the step and code to look at.
        std::mt19937 rng(7);
        // Gives a number from 0 to 39, with Ж added about one time in four, so there are 80
        // possible codes. With 60 or more products, many of them share a code.
        auto code = [&] { return QString::number(int(rng() % 40)) + (rng() % 4 ? QString() : QStringLiteral("Ж")); };
        int id = 0;
        for (int i = 0; i < 60; ++i)
            list->append(MakeProduct(++id, QStringLiteral("p"), code()));
        for (int step = 0; step < 600; ++step) {
            const qsizetype n = list->size();
            // Each of the five actions is picked with equal chance. An insert may land at any
            // index from 0 to n, so it can also append.
            switch (rng() % 5) {
            case 0:
                list->insert(qsizetype(rng() % quint32(n + 1)), MakeProduct(++id, QStringLiteral("p"), code()));
                break;
            case 1:
                // Removing, replacing and changing a code need at least one product, so these
                // cases do nothing on an empty list.
                if (n)
                    list->removeAt(qsizetype(rng() % quint32(n)));
                break;
            case 2:
                if (n)
                    list->replace(qsizetype(rng() % quint32(n)), MakeProduct(++id, QStringLiteral("p"), code()));
                break;
            case 3:
                if (n)
                    list->at(qsizetype(rng() % quint32(n)))->SetGtin(code());
                break;
            default:
                list->append(MakeProduct(++id, QStringLiteral("p"), code()));
                break;
            }
            // After every step, all 80 codes are checked against a scan that keeps the first
            // product in list order. A code that no product holds must give a null pointer from
            // both.
            for (int c = 0; c < 40; ++c) {
                for (const QString& wanted : {QString::number(c), QString::number(c) + QStringLiteral("Ж")}) {
                    std::shared_ptr<ZOLT_Product> first;
                    for (const auto& p : *list) {
                        if (p->Gtin() == wanted) {
                            first = p;
                            break;
                        }
                    }
                    QVERIFY2(search.FindByGtin(list, wanted) == first,
                             qPrintable(QStringLiteral("step %1, code %2").arg(step).arg(wanted)));
                }
            }
        }
    }

    // The screen prepares the look-ups a part at a time between events. A
    // look-up made while a build is part done, or after the list or a
    // product changed between two parts, answers as a plain scan does; so
    // does one after the preparation finished.
    void lookUpsAgreeWithAScanWhilePreparing()
    {
        ProductSearch search;
        auto list = std::make_shared<App::ProductList>();
        std::mt19937 rng(11);
        // The words mix cases and include one that is not ASCII, so names, needles and
        // descriptions reach the case-folding paths.
        const QStringList words{"Cola", "milk", "BREAD", QString::fromUtf8("Čaj"), "tea", "Rye"};
        auto word = [&] { return words.at(int(rng() % quint32(words.size()))); };
        auto name = [&] { return word() + QLatin1Char(' ') + word(); };
        // 300 codes spread over about 700 products, so most codes are shared by two or more
        // products.
        auto code = [&] { return QString::number(int(rng() % 300)); };
        int id = 0;
        auto product = [&] {
            // About four products in five are active, and about one in three gets a one-word
            // description.
            return MakeProduct(++id, name(), code(), rng() % 5 != 0, rng() % 3 ? QString() : word());
        };
        // A few parts to each build: a part is a few hundred products.
        for (int i = 0; i < 700; ++i)
            list->append(product());
        const QDeadlineTimer past(0);  // one part per call

        // Holds the index of the most recent change, so the check can probe the product just after
        // it.
        qsizetype changedAt = 0;
        auto check = [&](int round) {
            const QString where = QStringLiteral("round %1").arg(round);
            // Keeps only the first product seen for each code, walking in list order. This is the
            // rule FindByGtin has to match.
            QHash<QString, std::shared_ptr<ZOLT_Product>> firstByCode;
            for (const auto& p : *list) {
                if (!firstByCode.contains(p->Gtin()))
                    firstByCode.insert(p->Gtin(), p);
            }
            // First the code of a product just after the last change, where
            // a part built before it would be out of step; then every code.
            const QString near = list->at(std::min(list->size() - 1, changedAt + 1))->Gtin();
            QVERIFY2(search.FindByGtin(list, near) == firstByCode.value(near),
                     qPrintable(where + QStringLiteral(" code ") + near));
            // The loop runs to 300 inclusive, but code() only gives 0 to 299. Code 300 is
            // therefore never held, and both sides must give a null pointer for it.
            for (int c = 0; c <= 300; ++c) {
                const QString wanted = QString::number(c);
                QVERIFY2(search.FindByGtin(list, wanted) == firstByCode.value(wanted),
                         qPrintable(where + QStringLiteral(" code ") + wanted));
            }
            // The needle is either a whole word in upper case or its first two letters. For BREAD
            // that is BREAD or BR, which checks both case folding and matches in the middle of a
            // text.
            const QString needle = rng() % 2 ? word().toUpper() : word().left(2);
            const bool activeOnly = rng() % 2;
            // The expected hits come from a plain scan. A product counts when its lower-cased name
            // or description contains the lower-cased needle, and, under activeOnly, when it is
            // active.
            QList<std::shared_ptr<ZOLT_Product>> expected;
            for (const auto& p : *list) {
                const bool found = p->Name().toLower().contains(needle.toLower())
                    || p->ShortDescription().toLower().contains(needle.toLower());
                if (found && (!activeOnly || p->Active()))
                    expected.append(p);
            }
            // A stable sort on name length, longest first, keeps products of equal length in list
            // order. This is the order FindByText is expected to give.
            std::stable_sort(expected.begin(), expected.end(),
                             [](const auto& a, const auto& b) { return a->Name().size() > b->Name().size(); });
            QVERIFY2(Names(search.FindByText(list, needle, activeOnly)) == Names(expected),
                     qPrintable(where + QStringLiteral(" text ") + needle));
        };

        for (int round = 0; round < 150; ++round) {
            // Changes that land while a build is part done: each is followed
            // by none to several parts of the build it starts.
            for (quint32 changes = 1 + rng() % 3; changes > 0; --changes) {
                // The list starts with 700 products and loses at most 3 per round over 150 rounds,
                // so at most 450. At least 250 stay, and the modulus never sees an empty list.
                const qsizetype at = qsizetype(rng() % quint32(list->size()));
                changedAt = at;
                switch (rng() % 6) {
                case 0:
                    list->insert(at, product());
                    break;
                case 1:
                    list->removeAt(at);
                    break;
                case 2:
                    list->replace(at, product());
                    break;
                case 3:
                    list->at(at)->SetName(name());
                    break;
                case 4:
                    list->at(at)->SetGtin(code());
                    break;
                default:
                    // Flipping the active flag changes neither a code nor a text, only which
                    // products the activeOnly filter lets through.
                    list->at(at)->SetActive(!list->at(at)->Active());
                    break;
                }
                // Zero to five Prepare calls follow each change, so some look-ups meet a build
                // that has only just started and others one that is nearly done.
                for (quint32 parts = rng() % 6; parts > 0; --parts)
                    search.Prepare(list, past);
            }
            check(round);
        }
        // Prepared to the end, in parts: nothing is left, and it answers.
        int parts = 0;
        // The rename right before the loop leaves work to be done, so the build below cannot
        // already be finished.
        list->at(0)->SetName(QStringLiteral("Cola zero"));
        // Prepare returns true once nothing is left to build. The loop counts the calls that
        // return false and fails at 100, so a build that never ends cannot hang the test.
        while (!search.Prepare(list, past))
            QVERIFY(++parts < 100);
        // More than one part shows that a build for several hundred products is split over several
        // calls, not done in one.
        QVERIFY(parts > 1);
        // With nothing changed since the build finished, another call reports that it is done.
        QVERIFY(search.Prepare(list, past));
        check(-1);
    }

    // Lower-casing follows the culture: in Turkish a capital I is a dotless ı.
    void textSearchLowersInTheCulture()
    {
        // The default locale is saved, then restored before any check can return early. That way a
        // failed QCOMPARE or a QSKIP cannot leave Turkish rules in place for later tests.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        ProductSearch search;
        auto list = std::make_shared<App::ProductList>();
        list->append(MakeProduct(1, QStringLiteral("ISPANAK"), QStringLiteral("1")));
        const QStringList dotless = Names(search.FindByText(list, QStringLiteral("ıspanak"), false));
        const QStringList dotted = Names(search.FindByText(list, QStringLiteral("ispanak"), false));
        QLocale::setDefault(before);
        if (QLocale(QLocale::Turkish).toLower(QStringLiteral("I")) != QStringLiteral("ı"))
            QSKIP("this Qt lower-cases without the culture's rules");
        // Under Turkish rules, ISPANAK lower-cases to ıspanak, so only the dotless needle finds
        // it.
        QCOMPARE(dotless, QStringList{"ISPANAK"});
        QCOMPARE(dotted, QStringList{});
    }

    void resultItem()
    {
        // Here the code held beside the typed one is two characters long, and the item asks to
        // save the new code.
        const SearchResultItem shortCode(7, QStringLiteral("4006"), QStringLiteral("12"), QStringLiteral("Milk"));
        QCOMPARE(shortCode.Replace, false);
        QCOMPARE(shortCode.TempGtinString, QStringLiteral("Save GTIN: 4006"));
        // With a three-character code beside it, the item asks to replace it instead, and names
        // both codes in its Gtin text.
        const SearchResultItem longCode(7, QStringLiteral("4006"), QStringLiteral("123"), QStringLiteral("Milk"));
        QCOMPARE(longCode.Replace, true);
        QCOMPARE(longCode.Gtin, QStringLiteral("Replace 123 with 4006"));
    }

    // ---- checkout --------------------------------------------------------

    void checkout_data()
    {
        // Each row gives the total, the radio button chosen, the cash typed, the texts shown, and
        // whether the payment is accepted. It also gives the cash, change and card amounts that an
        // accepted payment must store.
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("shownChange");
        QTest::addColumn<QString>("shownDue");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("storedCash");
        QTest::addColumn<double>("storedChange");
        QTest::addColumn<double>("storedOnCard");

        // 20 minus 12.37 gives a stored change of 7.63. The shown change rounds to the nearest
        // five cents: 7.65 is 0.02 away and 7.60 is 0.03 away, so it shows 7.65.
        QTest::newRow("change to five cents") << 12.37 << "rbCash"
                                              << "20"
                                              << "$ 7.65"
                                              << "" << true << 20.0 << 7.63 << 0.0;
        // The typed 10.125 is stored as 10.12, since the half goes to the even cent. The change of
        // 0.12 shows as 0.10, the nearest five cents.
        QTest::newRow("half goes to even") << 10.0 << "rbCash"
                                           << "10.125"
                                           << "$ 0.10"
                                           << "" << true << 10.12 << 0.12 << 0.0;
        // Under cash, 5 does not cover 12.37, so nothing is accepted. The due text still shows the
        // 7.37 left over.
        QTest::newRow("short cash refused") << 12.37 << "rbCash"
                                            << "5"
                                            << "$0.00"
                                            << "Due on Card: $ 7.37" << false << 0.0 << 0.0 << 0.0;
        // With Visa chosen, the same 5 in cash is accepted, and the remaining 7.37 is stored as
        // the amount on the card.
        QTest::newRow("card then cash") << 12.37 << "rbVisa"
                                        << "5"
                                        << "$0.00"
                                        << "Due on Card: $ 7.37" << true << 5.0 << 0.0 << 7.37;
        QTest::newRow("no cash, card") << 12.37 << "rbAmex"
                                       << ""
                                       << "$0.00"
                                       << "Due on Card: $ 12.37" << true << 0.0 << 0.0 << 12.37;
        // Empty cash under the cash button is not refused. The whole 12.37 goes on the card, and
        // no card flag is set.
        QTest::newRow("no cash, cash kind") << 12.37 << "rbCash"
                                            << ""
                                            << "$0.00"
                                            << "Due on Card: $ 12.37" << true << 0.0 << 0.0 << 12.37;
        // Cash that is no amount is refused, not read as none (see typedAmounts).
        QTest::newRow("unreadable cash") << 12.37 << "rbDebit"
                                         << "abc"
                                         << "$0.00"
                                         << "Due on Card: $ 12.37" << false << 0.0 << 0.0 << 0.0;
        QTest::newRow("negative cash") << 12.37 << "rbCash"
                                       << "-5"
                                       << "$0.00"
                                       << "Due on Card: $ 12.37" << false << 0.0 << 0.0 << 0.0;
        // The blanks around the amount are ignored. Cash equal to the total is accepted with a
        // change of zero.
        QTest::newRow("exact cash") << 12.37 << "rbCash"
                                    << " 12.37 "
                                    << "$ 0.00"
                                    << "" << true << 12.37 << 0.0 << 0.0;
        // The due text rounds halves to even, like the cart total and the order's subtotal.
        QTest::newRow("due half to even") << 12.125 << "rbVisa"
                                          << ""
                                          << "$0.00"
                                          << "Due on Card: $ 12.12" << true << 0.0 << 0.0 << 12.125;
    }

    void checkout()
    {
        QFETCH(double, total);
        QFETCH(QString, kind);
        QFETCH(QString, cash);
        QFETCH(QString, shownChange);
        QFETCH(QString, shownDue);
        QFETCH(bool, accepted);
        QFETCH(double, storedCash);
        QFETCH(double, storedChange);
        QFETCH(double, storedOnCard);

        CheckOut dialog(total);
        // Before anything is typed, the change shows in the tight pattern. Once an amount has been
        // worked out, the rows expect the spaced pattern instead.
        QCOMPARE(dialog.txtChange->text(), QStringLiteral("$0.00"));
        // The radio button is looked up by the object name given in the row, so each row can
        // choose its payment kind.
        dialog.findChild<QRadioButton*>(kind)->setChecked(true);
        dialog.txtCash->setText(cash);
        // The change text updates as soon as the cash is typed, before any button is pressed.
        // Pressing the primary button must leave it as it is.
        QCOMPARE(dialog.txtChange->text(), shownChange);
        dialog.PrimaryButton()->click();
        QCOMPARE(dialog.txtChange->text(), shownChange);
        QCOMPARE(dialog.txtDueOnCard->text(), shownDue);
        // A null DataContext means the payment was refused. In that case there is nothing stored
        // to check, so the test stops here.
        QCOMPARE(bool(dialog.DataContext()), accepted);
        if (!accepted)
            return;
        const auto payment = dialog.DataContext();
        QCOMPARE(payment->Total(), total);
        QCOMPARE(payment->Cash(), storedCash);
        QCOMPARE(payment->Change(), storedChange);
        QCOMPARE(payment->OnCard(), storedOnCard);
        // The card flags follow the chosen radio button, and cash sets none. None of these rows
        // ever chooses MasterCard, Discover or Other.
        QCOMPARE(payment->Visa(), kind == QLatin1String("rbVisa"));
        QCOMPARE(payment->Amex(), kind == QLatin1String("rbAmex"));
        QCOMPARE(payment->Debit(), kind == QLatin1String("rbDebit"));
        QCOMPARE(payment->MasterCard() || payment->Discover() || payment->Other(), false);
    }

    // Every control of the checkout is a target for a finger.
    void checkoutTouchTargets()
    {
        CheckOut dialog(12.37);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The helper returns the names of the controls smaller than the compact target size.
        // Joined into the failure message, they name each control that fails.
        const QStringList small = ZoltTest::SmallTouchTargets(&dialog, ZOLT::Platform::Theme::CompactTarget);
        QVERIFY2(small.isEmpty(), qPrintable(small.join(QStringLiteral(", "))));
    }

    void choosingAnotherCardDropsTheCash()
    {
        CheckOut dialog(12.37);
        dialog.rbVisa->setChecked(true);
        dialog.txtCash->setText(QStringLiteral("5"));
        QCOMPARE(dialog.txtDueOnCard->text(), QStringLiteral("Due on Card: $ 7.37"));
        // Changing from Visa to MasterCard clears the typed cash, so the amount due goes back to
        // the whole 12.37.
        dialog.rbMc->setChecked(true);
        QCOMPARE(dialog.txtCash->text(), QString());
        QCOMPARE(dialog.txtDueOnCard->text(), QStringLiteral("Due on Card: $ 12.37"));
        // Back to cash keeps what is typed.
        dialog.txtCash->setText(QStringLiteral("20"));
        dialog.rbCash->setChecked(true);
        QCOMPARE(dialog.txtCash->text(), QStringLiteral("20"));
    }

    void cancelLeavesNoPayment()
    {
        CheckOut dialog(5.0);
        // The zero-delay timer queues the click until ShowAndWait's event loop is running. Without
        // it, the call would wait for a click that never comes.
        QTimer::singleShot(0, &dialog, [&] { dialog.SecondaryButton()->click(); });
        dialog.ShowAndWait();
        QVERIFY(!dialog.DataContext());
    }

    void moneyText()
    {
        // The tight pattern has no space after the sign, no thousands separator, and always two
        // decimals.
        QCOMPARE(FormatMoney(1234.5, MoneyPattern::Tight), QStringLiteral("$1234.50"));
        // A negative amount in the spaced pattern puts the minus sign before the dollar sign.
        QCOMPARE(FormatMoney(-7.37, MoneyPattern::Spaced), QStringLiteral("-$ 7.37"));
        // An amount that rounds to zero cents shows without a minus sign.
        QCOMPARE(FormatMoney(-0.001, MoneyPattern::Tight), QStringLiteral("$0.00"));
    }

    // ---- weight ----------------------------------------------------------

    void readWeight_data()
    {
        QTest::addColumn<QString>("text");
        // The expected value is the decimal's own text, so the rows also check how a value is
        // normalised, for example that 1,000.5 becomes 1000.5.
        QTest::addColumn<QString>("expected");  // empty: does not read
        QTest::newRow("plain") << "1.25"
                               << "1.25";
        QTest::newRow("blanks and groups") << " 1,000.5 "
                                           << "1000.5";
        QTest::newRow("leading sign") << "-1"
                                      << "-1";
        // A minus sign after the number is read like one in front, so 0.75- gives -0.75.
        QTest::newRow("trailing sign") << "0.75-"
                                       << "-0.75";
        QTest::newRow("bare point") << ".5"
                                    << "0.5";
        // An exponent is refused, although the same text could be read as 1000.
        QTest::newRow("exponent") << "1e3"
                                  << "";
        QTest::newRow("word") << "abc"
                              << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void readWeight()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // ReadWeight is static and returns an empty optional for text it refuses, so it can be
        // tested without building a dialog.
        const auto weight = ProductByWeightDialog::ReadWeight(text);
        QCOMPARE(weight.has_value(), !expected.isEmpty());
        if (weight)
            QCOMPARE(weight->toString(), expected);
    }

    void weightDialogButtons()
    {
        ProductByWeightDialog dialog;
        dialog.txtWeight->setText(QStringLiteral("1.25"));
        // The primary button keeps the weight as typed. The secondary button then sets it back to
        // zero.
        dialog.PrimaryButton()->click();
        QCOMPARE(dialog.Weight().toString(), QStringLiteral("1.25"));
        dialog.SecondaryButton()->click();
        QVERIFY(dialog.Weight().isZero());
        dialog.txtWeight->setText(QStringLiteral("heavy"));
        dialog.PrimaryButton()->click();
        // Text that cannot be read leaves the weight at zero, and the message label becomes
        // visible to explain why.
        QVERIFY(dialog.Weight().isZero());
        QVERIFY(dialog.lblMessage->isVisibleTo(&dialog));
    }

    // Every box of an amount, typed into as a cashier types: what is refused
    // says so, and the line or payment keeps its last good value.
    void typedAmounts_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("taken");  // empty: refused
        // Thirty 7s, far above the largest value any box accepts.
        const QString thirty(30, u'7');
        // Each kind names its box, an ordinary value, and the largest value that box accepts as
        // typed.
        const struct
        {
            const char* box;
            QString good;
            QString largest;
        } kinds[] = {{"quantity", QStringLiteral("7"), QStringLiteral("9999")},
                     {"price", QStringLiteral("2.49"), QStringLiteral("99999.99")},
                     {"weight", QStringLiteral("1.25"), QStringLiteral("999.999")},
                     {"cash", QStringLiteral("20"), QStringLiteral("99999.99")}};
        for (const auto& kind : kinds) {
            const QString box = QLatin1String(kind.box);
            QTest::addRow("%s good", kind.box) << box << kind.good << kind.good;
            QTest::addRow("%s largest", kind.box) << box << kind.largest << kind.largest;
            // Zero cash is no cash: the whole total goes on the card.
            QTest::addRow("%s 0", kind.box) << box << "0" << (box == QLatin1String("cash") ? "0" : "");
            // Each box refuses a negative value, a number in exponent form, a word and an
            // infinity.
            for (const char* bad : {"-3", "1e9", "abc", "inf"})
                QTest::addRow("%s %s", kind.box, bad) << box << QString::fromLatin1(bad) << "";
            QTest::addRow("%s 30 digits", kind.box) << box << thirty << "";
        }
    }

    void typedAmounts()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        // The box's text is selected before typing, so the typed keys replace the value already
        // there, as a cashier typing over it would.
        auto type = [&](QLineEdit* edit) {
            edit->selectAll();
            QTest::keyClicks(edit, typed);
        };
        QLabel* message = nullptr;
        QWidget* root = nullptr;
        if (box == QLatin1String("quantity") || box == QLatin1String("price")) {
            // The tile is shown and made the active window so that moving the focus away really
            // leaves the box, which is when the box's value is committed.
            auto* tile = new CartTile(MakeLine(3));
            root = tile;
            tile->show();
            tile->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(tile));
            QLineEdit* edit = box == QLatin1String("quantity") ? tile->txtQty : tile->txtPrice;
            edit->setFocus();
            type(edit);
            tile->btnViewProduct->setFocus();  // leaving the box
            const CartItem& line = *tile->DataContext();
            const double value = box == QLatin1String("quantity") ? double(line.Qty()) : line.Price();
            // A refused value leaves the line as MakeLine(3) set it, with a quantity of 3 and a
            // price of 2.0. A value that is taken must equal what was typed.
            QCOMPARE(value, taken.isEmpty() ? (box == QLatin1String("quantity") ? 3.0 : 2.0) : taken.toDouble());
            if (taken.isEmpty())
                QCOMPARE(edit->text(), box == QLatin1String("quantity") ? QStringLiteral("3") : QStringLiteral("2"));
            message = tile->lblMessage;
        } else if (box == QLatin1String("weight")) {
            auto* dialog = new ProductByWeightDialog;
            root = dialog;
            type(dialog->txtWeight);
            dialog->PrimaryButton()->click();
            // A refused weight reads as zero once the primary button is pressed.
            QCOMPARE(dialog->Weight().toString(), taken.isEmpty() ? QStringLiteral("0") : taken);
            message = dialog->lblMessage;
        } else {
            auto* dialog = new CheckOut(12.37);
            root = dialog;
            type(dialog->txtCash);
            dialog->PrimaryButton()->click();
            // The total is 12.37. Cash that is accepted gives a stored payment holding exactly the
            // typed amount, while refused cash leaves no payment at all.
            QCOMPARE(bool(dialog->DataContext()), !taken.isEmpty());
            if (dialog->DataContext())
                QCOMPARE(dialog->DataContext()->Cash(), taken.toDouble());
            message = dialog->txtCashMessage;
        }
        // The weight and checkout dialogs are never shown, so the check asks whether the message
        // is visible relative to its root widget. It must show exactly when the value was refused.
        QCOMPARE(message->isVisibleTo(root), taken.isEmpty());
        if (taken.isEmpty())
            QVERIFY2(message->text().contains(QLatin1String("refused")), qPrintable(message->text()));
        // Each branch built its widget with new and recorded it in root, so this single delete
        // frees whichever one was made.
        delete root;
    }

    // ---- cart tile -------------------------------------------------------

    void carton_data()
    {
        QTest::addColumn<int>("qty");
        QTest::addColumn<int>("expected");
        // A quantity below 12 is raised to a full carton of 12. At 12 or above, a carton adds 12,
        // so 15 becomes 27.
        QTest::newRow("below a carton") << 3 << 12;
        QTest::newRow("one carton") << 12 << 24;
        QTest::newRow("above") << 15 << 27;
    }

    void carton()
    {
        QFETCH(int, qty);
        QFETCH(int, expected);
        CartTile tile(MakeLine(qty));
        QSignalSpy changed(&tile, &CartTile::Changed);
        tile.btnAddCarton->click();
        QCOMPARE(tile.DataContext()->Qty(), expected);
        // A carton press emits Changed exactly once, and the quantity box shows the new value.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(tile.txtQty->text(), QString::number(expected));
    }

    void removingRaisesDeleted()
    {
        CartTile tile(MakeLine(5));
        QStringList events;
        connect(&tile, &CartTile::Changed, this, [&] { events << "Changed"; });
        connect(&tile, &CartTile::Deleted, this,
                [&](CartTile*, const Helpers::DeletedEventArgs* e) { events << (e ? "Deleted+args" : "Deleted"); });
        tile.btnRemoveCarton->click();  // 5 - 12
        // Taking a carton from 5 would leave -7. The tile emits only Deleted, with no arguments
        // object and no Changed first.
        QCOMPARE(events, QStringList{"Deleted"});

        CartTile one(MakeLine(1));
        events.clear();
        connect(&one, &CartTile::Changed, this, [&] { events << "Changed"; });
        connect(&one, &CartTile::Deleted, this, [&] { events << "Deleted"; });
        one.btnRemoveOne->click();
        // Removing the last unit emits Changed first and then Deleted, in that order.
        QCOMPARE(events, (QStringList{"Changed", "Deleted"}));
    }

    // The tile's buttons paint themselves at a size of their own: each stays a
    // touch target, shows its whole sign, and looks pressed under a finger.
    void tileButtonsAreTouchTargets()
    {
        CartTile tile(MakeLine(3));
        // The width of 520 and the hinted height lay the tile out as it appears in a cart.
        tile.resize(520, tile.sizeHint().height());
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        const QList<QPushButton*> buttons{tile.btnRemoveOne, tile.btnAddOne,      tile.btnRemoveCarton,
                                          tile.btnAddCarton, tile.btnViewProduct, tile.btnRemoveItem};
        for (QPushButton* button : buttons) {
            QVERIFY2(button->width() >= ZOLT::Platform::Theme::CompactTarget, qPrintable(button->objectName()));
            QVERIFY2(button->height() >= ZOLT::Platform::Theme::CompactTarget, qPrintable(button->objectName()));
            // The button's text, measured at 14 points, must fit within the button's width so that
            // its whole sign shows.
            QFont type = button->font();
            type.setPointSize(14);
            QVERIFY2(QFontMetrics(type).horizontalAdvance(button->text()) < button->width(),
                     qPrintable(button->objectName()));
            // Images grabbed with the button up and with it held down must differ, so a press can
            // be seen.
            const QImage up = button->grab().toImage();
            button->setDown(true);
            const QImage down = button->grab().toImage();
            button->setDown(false);
            QVERIFY2(up != down, qPrintable(button->objectName()));
        }
    }

    void weighedLineKeepsQuantityOne()
    {
        // A line sold by weight, 1.25, with a quantity of 1.
        CartTile tile(MakeLine(1, 1.25));
        QSignalSpy changed(&tile, &CartTile::Changed);
        tile.btnAddOne->click();
        tile.btnRemoveOne->click();
        QCOMPARE(tile.DataContext()->Qty(), 1);
        // Adding one and then removing one both leave the quantity at 1, but each press still
        // emits Changed, giving two.
        QCOMPARE(changed.size(), 2);
        tile.txtQty->setText(QStringLiteral("4"));
        // A quantity typed into a weighed line is put back to 1 in the box, and no further Changed
        // is emitted.
        tile.QtyChanged();
        QCOMPARE(tile.txtQty->text(), QStringLiteral("1"));
        QCOMPARE(changed.size(), 2);
    }

    void boxes_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reads");
        // Each row gives the object name of the box, the text typed, and whether the tile takes
        // it. The quantity must be a whole number above zero, and the price a finite number.
        QTest::newRow("quantity") << "txtQty"
                                  << "7" << true;
        QTest::newRow("quantity zero") << "txtQty"
                                       << "0" << false;
        QTest::newRow("quantity not a number") << "txtQty"
                                               << "7x" << false;
        QTest::newRow("quantity with point") << "txtQty"
                                             << "1.5" << false;
        QTest::newRow("price") << "txtPrice"
                               << "2.49" << true;
        QTest::newRow("price not a number") << "txtPrice"
                                            << "two" << false;
        QTest::newRow("price infinite") << "txtPrice"
                                        << "inf" << false;
        QTest::newRow("price nan") << "txtPrice"
                                   << "nan" << false;
    }

    void boxes()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(bool, reads);
        CartTile tile(MakeLine(3));
        QSignalSpy changed(&tile, &CartTile::Changed);
        QSignalSpy deleted(&tile, &CartTile::Deleted);
        auto* edit = tile.findChild<QLineEdit*>(box);
        edit->setText(text);
        // The handlers are called directly, so the test needs no window or focus change.
        if (box == QLatin1String("txtQty"))
            tile.QtyChanged();
        else
            tile.PriceChange();
        // Changed is emitted once only when the value is taken. Deleted is never emitted, even for
        // a quantity of zero.
        QCOMPARE(changed.size(), reads ? 1 : 0);
        QCOMPARE(deleted.size(), 0);
        const auto& line = *tile.DataContext();
        if (reads) {
            // The value taken, turned back into text, must equal what was typed, for example 2.49.
            QCOMPARE(box == QLatin1String("txtQty") ? QString::number(line.Qty()) : QString::number(line.Price()),
                     text);
        } else {
            // The line keeps its value and the box shows it again.
            QCOMPARE(line.Qty(), 3);
            QCOMPARE(line.Price(), 2.0);
            QCOMPARE(edit->text(), box == QLatin1String("txtQty") ? QStringLiteral("3") : QStringLiteral("2"));
        }
    }

    void tileFollowsItsLine()
    {
        auto line = MakeLine(2);
        CartTile tile(line);
        // A quantity of 2 at the price of 2.0 gives $4.00.
        QCOMPARE(tile.lblTotal->text(), QStringLiteral("$4.00"));
        // Only the line is changed, not the tile. The tile still shows the new quantity, a total
        // of 5 × 2.0 = $10.00, and the new name.
        line->SetQty(5);
        QCOMPARE(tile.txtQty->text(), QStringLiteral("5"));
        QCOMPARE(tile.lblTotal->text(), QStringLiteral("$10.00"));
        line->SetName(QStringLiteral("Oat milk"));
        QCOMPARE(tile.lblName->text(), QStringLiteral("Oat milk"));
    }
};

ZOLT_TEST_MAIN(TestSaleWidgets)
#include "tst_sale_widgets.moc"
