// The sale screen's cart: a product put into it (by count or by weight),
// its total, and one tile per line kept in step with the cart list.

#include "Views/MainPage.h"

#include "App.h"
#include "Views/Controls/AmountEntry.h"
#include "Views/Controls/CartList.h"
#include "Views/Controls/CartTile.h"
#include "Views/Controls/CheckOut.h"
#include "Views/Controls/ProductByWeightDialog.h"
#include "Views/FlagScope.h"
#include "models/Rounding.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>

namespace ZOLT::Win10::Views {

using namespace Core::Models;
using Controls::AmountKind;
using Controls::AmountLimits;
using Controls::CartTile;
using Controls::CheckedQuantity;
using Controls::FormatMoney;
using Controls::LimitsOf;
using Controls::MoneyPattern;

namespace {

// "{0} {1:$0.00} per {2} [{3:0.00} {4}]": the text of a weighed line.
QString WeighedLineText(const ZOLT_Product& product, const Decimal& weight)
{
    // The weight with exactly two decimals, halves to even.
    QString digits = weight.Round(2).toString();
    const bool negative = digits.startsWith(u'-');
    if (negative)
        digits.remove(0, 1);
    qsizetype point = digits.indexOf(u'.');
    if (point < 0) {
        digits += QStringLiteral(".00");
    } else {
        while (digits.size() - point - 1 < 2)
            digits += u'0';
    }
    const QLocale culture;
    digits.replace(u'.', culture.decimalPoint());
    if (negative && digits != culture.toString(0.0, 'f', 2))
        digits.prepend(culture.negativeSign());
    return QStringLiteral("%1 %2 per %3 [%4 %5]")
        .arg(product.Name(), FormatMoney(product.Price(), MoneyPattern::Tight), product.SoldByWeightUoM(), digits,
             product.SoldByWeightUoM());
}

}  // namespace

// ---------------------------------------------------------------- cart

const QList<CartTile*>& MainPage::CartTiles() const
{
    return lstCart->Tiles();
}

QString MainPage::CartTotalText()
{
    double total = 0.0;
    for (const auto& line : *App::Cart())
        total += line->Total();
    return FormatMoney(Round2(total), MoneyPattern::Tight);
}

void MainPage::AddToCart(const ProductPtr& prd, int qty)
{
    Decimal weight;
    if (!prd->SoldByWeightUoM().isEmpty()) {
        {
            const FlagScope dialogOpen(ignoreKeyboard);
            searchTag.clear();
            Controls::ProductByWeightDialog dialog(window());
            dialog.SetProduct(prd->Name(), prd->SoldByWeightUoM());
            dialog.ShowAndWait();
            weight = dialog.Weight();
            searchTag.clear();
        }
        if (weight.isZero())
            return;
    }
    const bool weighed = weight > 0;
    const auto& cart = App::Cart();

    std::shared_ptr<CartItem> line;
    for (const auto& existing : *cart) {
        if (existing->ProductId() == prd->ProductId()) {
            line = existing;
            break;
        }
    }

    if (!line) {
        line = std::make_shared<CartItem>();
        line->SetPrdView(prd);
        line->SetName(prd->Name());
        line->SetProductId(prd->ProductId());
        line->SetPrice(prd->Price());
        line->SetQty(qty);
        line->SetTierPrices(prd->TierPrices());
        line->SetImage(QByteArray());
        line->SetIsTaxable(prd->IsTaxable());
        line->SetTaxRate(prd->IsTaxable() ? App::TaxRate() + 1.0 : 1.0);
        line->SetWeight(weight);
        if (weighed) {
            line->SetQty(1);
            line->SetTierPrices(nullptr);
            line->SetPrice(Round2(weight.toDouble() * prd->Price()));
            line->SetName(WeighedLineText(*prd, line->Weight()));
        }
        // New lines go on top; the total follows from the list's change.
        cart->insert(0, line);
        return;
    }

    // One line holds at most what a shop sells at once: no count or weight
    // runs past its bound (nor wraps round).
    const AmountLimits weightLimits = LimitsOf(AmountKind::Weight);
    if (weighed && (line->Weight() + weight).toDouble() > weightLimits.Maximum) {
        ShowNotice(tr("%1: at most %2 %3 in one line.")
                       .arg(prd->Name(), QLocale().toString(weightLimits.Maximum), prd->SoldByWeightUoM()));
        return;
    }
    int newQty = 1;
    if (!weighed) {
        QString message;
        const std::optional<int> checked = CheckedQuantity(qint64(line->Qty()) + qty, &message);
        if (!checked) {
            ShowNotice(prd->Name() + QStringLiteral(": ") + message);
            return;
        }
        newQty = *checked;
    }
    line->SetQty(newQty);
    line->SetWeight(line->Weight() + weight);
    if (weighed) {
        // A new weighing of the same product reprices the whole line.
        line->SetTierPrices(nullptr);
        line->SetPrice(Round2(line->Weight().toDouble() * prd->Price()));
        line->SetName(WeighedLineText(*prd, line->Weight()));
    }
    CartTotal->setText(CartTotalText());
    txtSearch->clear();
    FocusSearch();
    for (CartTile* tile : lstCart->Tiles()) {
        if (tile->DataContext() == line) {
            lstCart->ensureWidgetVisible(tile);
            break;
        }
    }
}

void MainPage::Cart_CollectionChanged()
{
    CartTotal->setText(CartTotalText());
    const qsizetype lines = App::Cart()->size();
    m_cartCount->setText(lines == 1 ? tr("1 line") : tr("%1 lines").arg(lines));
}

CartTile* MainPage::MakeTile(const std::shared_ptr<CartItem>& line)
{
    CartTile* tile = m_spareTile;
    m_spareTile = nullptr;
    if (tile)
        tile->SetDataContext(line);
    else
        tile = NewTile(line);
    // The next new line finds its tile made.
    m_spareTimer->start();
    return tile;
}

void MainPage::MakeSpareTile()
{
    if (m_spareTile)
        return;
    // Made and styled where the tiles live, but hidden and outside the list
    // until a line takes it.
    m_spareTile = NewTile(nullptr);
    m_spareTile->setParent(lstCart->Sheet());
    m_spareTile->hide();
    m_spareTile->ensurePolished();
}

CartTile* MainPage::NewTile(const std::shared_ptr<CartItem>& line)
{
    auto* tile = new CartTile(line);
    connect(tile, &CartTile::Deleted, this, &MainPage::HandleCartRemove);
    connect(tile, &CartTile::Changed, this, &MainPage::HandleChanged);
    // An edit saved from the line's product editor can change its price: the
    // total follows at once rather than at the next change of the cart.
    connect(tile, &CartTile::Saved, this, [this] {
        CartTotal->setText(CartTotalText());
        PrepareSearch();
    });
    return tile;
}

void MainPage::DropTile(CartTile* tile)
{
    // The focus would wander to the next tile's box: it goes back to the search box.
    if (tile->isAncestorOf(QApplication::focusWidget()))
        FocusSearch();
    tile->hide();
    // The tile may be the sender of the click that removed its line: it
    // keeps no line, and what its handlers do after this finds none.
    tile->SetDataContext(nullptr);
    // It stays as the next line's tile, whether or not one was made ahead
    // meanwhile: which tile a line gets never hangs on when the timer ran, and
    // the tile whose handler may still be running is not the one that goes.
    if (m_spareTile)
        m_spareTile->deleteLater();
    m_spareTile = tile;
}

void MainPage::SyncCartTiles()
{
    const auto& cart = *App::Cart();
    QList<CartTile*> tiles;
    tiles.reserve(cart.size());
    QList<CartTile*> spare = lstCart->Tiles();
    for (const auto& line : cart) {
        CartTile* tile = nullptr;
        for (qsizetype i = 0; i < spare.size(); ++i) {
            if (spare.at(i)->DataContext() == line) {
                tile = spare.takeAt(i);
                break;
            }
        }
        tiles.append(tile ? tile : MakeTile(line));
    }
    lstCart->SetTiles(tiles);
    for (CartTile* tile : std::as_const(spare))
        DropTile(tile);
}

void MainPage::HandleChanged(CartTile*)
{
    searchTag.clear();
    CartTotal->setText(CartTotalText());
    FocusSearch();
}

void MainPage::HandleCartRemove(CartTile* sender, const Helpers::DeletedEventArgs* e)
{
    const std::shared_ptr<CartItem> line = sender->DataContext();
    App::Cart()->remove(line);
    if (line && e && e->Removed) {
        const auto& products = App::PosProducts();
        for (qsizetype i = 0; i < products->size(); ++i) {
            if (products->at(i) && products->at(i)->ProductId() == line->ProductId()) {
                products->removeAt(i);
                break;
            }
        }
    }
    txtSearch->clear();
    FocusSearch();
    PrepareSearch();
}

}  // namespace ZOLT::Win10::Views
