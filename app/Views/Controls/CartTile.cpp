#include "Views/Controls/CartTile.h"

#include "Views/Controls/AmountEntry.h"
#include "Views/Controls/CheckOut.h"
#include "Views/Controls/ProductDialog.h"
#include "models/Rounding.h"
#include "platform/Theme.h"
#include "services/APIService.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>

#include <cmath>

namespace ZOLT::Win10::Views::Controls {

using Core::Models::CartItem;
using Core::Models::Round2;

namespace {

// A tile's button, painted by a few fills of its own: through the style sheet
// the five buttons of a new line cost a fifth of a scan. Same look: a light
// rounded box, darker while pressed, its sign at the tile's type size.
class TileButtonWidget : public QPushButton
{
public:
    TileButtonWidget(const QString& text, const QColor& ink) : QPushButton(text), m_ink(ink) {}

    // Exactly the touch target: the sign always fits inside it.
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSizeHint() const override { return minimumSize(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, Box(size(), isDown(), devicePixelRatioF()));
        QFont type = font();
        type.setPointSize(14);
        painter.setFont(type);
        painter.setPen(m_ink.isValid() ? m_ink : palette().color(QPalette::ButtonText));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    // The rounded box, drawn once per size and state: drawing its curves
    // costs more than all the rest of the button.
    static QPixmap Box(QSize size, bool pressed, qreal ratio)
    {
        const QString key = QStringLiteral("cartTileButton-%1x%2-%3-%4")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(pressed ? 1 : 0)
                                .arg(ratio);
        QPixmap box;
        if (QPixmapCache::find(key, &box))
            return box;
        box = QPixmap(size * ratio);
        box.setDevicePixelRatio(ratio);
        box.fill(Qt::transparent);
        QPainter painter(&box);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QColor(0xc8, 0xcd, 0xd3));
        painter.setBrush(pressed ? QColor(0xd5, 0xdb, 0xe1) : QColor(0xee, 0xf1, 0xf4));
        painter.drawRoundedRect(QRectF(QPointF(), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.end();
        QPixmapCache::insert(key, box);
        return box;
    }

    QColor m_ink;
};

QPushButton* TileButton(const QString& text, const QString& name, int width, const QColor& ink = QColor())
{
    auto* button = new TileButtonWidget(text, ink);
    button->setObjectName(name);
    button->setMinimumSize(width, Platform::Theme::CompactTarget + 4);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    return button;
}

// A box wide enough for the largest value its kind allows (widest), at the
// tile's type size.
QLineEdit* TileBox(const QString& name, AmountKind kind, const QString& widest)
{
    auto* box = new QLineEdit;
    box->setObjectName(name);
    LimitBox(box, kind);
    QFont font = box->font();
    font.setPointSize(14);
    box->setFixedWidth(QFontMetrics(font).horizontalAdvance(widest) + 28);
    box->setMinimumHeight(Platform::Theme::CompactTarget + 4);
    box->setAlignment(Qt::AlignCenter);
    box->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return box;
}

QLocale NumberCulture()
{
    QLocale culture;
    culture.setNumberOptions(culture.numberOptions() | QLocale::OmitGroupSeparator);
    return culture;
}

const char* const kTileStyle =
    "QFrame#cartTile QLineEdit { font-size: 14pt; border: 1px solid #c8cdd3; border-radius: 6px; }"
    "QFrame#cartTile QLabel#lblName { font-size: 14pt; font-weight: bold; color: #1f2328; }"
    "QFrame#cartTile QLabel#lblTotal { font-size: 17pt; font-weight: bold; color: #1f2328; }"
    "QFrame#cartTile QLabel#lblDetail { font-size: 10pt; color: #6a737d; }"
    "QFrame#cartTile QLabel#lblMessage { font-size: 11pt; color: #c62828; }";

}  // namespace

QString CartTile::StyleSheet()
{
    return QString::fromLatin1(kTileStyle);
}

CartTile::CartTile(std::shared_ptr<CartItem> line, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("cartTile"));
    setAttribute(Qt::WA_StyledBackground);

    lblName = new QLabel;
    lblName->setObjectName(QStringLiteral("lblName"));
    lblName->setWordWrap(true);
    // Neither label may widen the tile: a long name or amount must not push
    // the buttons out of the cart panel.
    lblName->setMinimumWidth(1);
    lblTotal = new QLabel;
    lblTotal->setMinimumWidth(1);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblTotal->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_detail = new QLabel;
    m_detail->setObjectName(QStringLiteral("lblDetail"));
    m_detail->setMinimumWidth(1);
    lblMessage = new QLabel;
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    lblMessage->setMinimumWidth(1);
    lblMessage->hide();

    btnRemoveOne = TileButton(QStringLiteral("\u2212"), QStringLiteral("btnRemoveOne"), 44);
    txtQty = TileBox(QStringLiteral("txtQty"), AmountKind::Quantity, QStringLiteral("99999"));
    btnAddOne = TileButton(QStringLiteral("+"), QStringLiteral("btnAddOne"), 44);
    btnRemoveCarton = TileButton(QStringLiteral("\u2212%1").arg(CartonSize), QStringLiteral("btnRemoveCarton"), 52);
    btnAddCarton = TileButton(QStringLiteral("+%1").arg(CartonSize), QStringLiteral("btnAddCarton"), 52);
    auto* priceCaption = new QLabel(QStringLiteral("@"));
    priceCaption->setObjectName(QStringLiteral("lblDetail"));
    txtPrice = TileBox(QStringLiteral("txtPrice"), AmountKind::Price, QStringLiteral("99999.99"));
    txtPrice->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    txtPrice->setToolTip(tr("Unit price without tax"));
    btnViewProduct = TileButton(QStringLiteral("\u270e"), QStringLiteral("btnViewProduct"), 44);
    btnViewProduct->setToolTip(tr("Open the product"));
    btnRemoveItem = TileButton(QStringLiteral("\u2715"), QStringLiteral("btnRemoveItem"), 44, QColor(0xc6, 0x28, 0x28));
    btnRemoveItem->setToolTip(tr("Remove the line"));

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(4);
    // The line's own buttons sit beside its name, the amounts below: the row
    // of amounts then fits the cart panel even at the largest quantity and price.
    layout->addWidget(lblName, 0, 0);
    layout->addWidget(lblTotal, 0, 1);
    layout->addWidget(btnViewProduct, 0, 2, Qt::AlignTop);
    layout->addWidget(btnRemoveItem, 0, 3, Qt::AlignTop);
    layout->addWidget(m_detail, 1, 0, 1, 4);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(6);
    controls->addWidget(btnRemoveOne);
    controls->addWidget(txtQty);
    controls->addWidget(btnAddOne);
    controls->addSpacing(4);
    controls->addWidget(btnRemoveCarton);
    controls->addWidget(btnAddCarton);
    controls->addStretch(1);
    controls->addWidget(priceCaption);
    controls->addWidget(txtPrice);
    layout->addLayout(controls, 2, 0, 1, 4);
    layout->addWidget(lblMessage, 3, 0, 1, 4);
    layout->setColumnStretch(0, 1);

    connect(btnAddOne, &QPushButton::clicked, this, &CartTile::AddOne);
    connect(btnRemoveOne, &QPushButton::clicked, this, &CartTile::RemoveOne);
    connect(btnAddCarton, &QPushButton::clicked, this, [this] { AddCarton(CartonSize); });
    connect(btnRemoveCarton, &QPushButton::clicked, this, [this] { RemoveCarton(CartonSize); });
    connect(btnRemoveItem, &QPushButton::clicked, this, &CartTile::RemoveItem);
    connect(btnViewProduct, &QPushButton::clicked, this, &CartTile::ViewProduct);
    txtQty->installEventFilter(this);
    txtPrice->installEventFilter(this);

    SetDataContext(std::move(line));
}

CartTile::~CartTile()
{
    txtQty->removeEventFilter(this);
    txtPrice->removeEventFilter(this);
}

void CartTile::SetDataContext(std::shared_ptr<CartItem> line)
{
    m_subscription.reset();
    m_line = std::move(line);
    // A refusal belongs to the line it was about.
    lblMessage->hide();
    if (!m_line)
        return;
    // Refresh on what changes what the tile shows: every change of quantity,
    // price or tax ends with "Total"; a rename sends "Name".
    m_subscription = m_line->PropertyChanged.subscribe([this](Core::Models::BaseModel*, const QString& name) {
        if (name.isEmpty() || name == QLatin1String("Total") || name == QLatin1String("Name"))
            Refresh();
    });
    Refresh();
}

void CartTile::Refresh()
{
    if (!m_line)
        return;
    const CartItem& line = *m_line;
    const double total = line.Total();  // brings TierPriceApplied and TaxAmount up to date
    lblName->setText(line.Name());
    lblTotal->setText(FormatMoney(Round2(total), MoneyPattern::Tight));
    const QLocale culture = NumberCulture();
    txtQty->setText(culture.toString(line.Qty()));
    txtPrice->setText(culture.toString(line.Price(), 'g', QLocale::FloatingPointShortest));
    txtPrice->setCursorPosition(0);

    QStringList detail;
    if (line.HasTierPrices() && line.TierPriceApplied() < line.Price())
        detail << tr("Tier price %1").arg(FormatMoney(line.TierPriceApplied(), MoneyPattern::Tight));
    if (line.IsTaxable())
        detail << tr("Taxable");
    m_detail->setText(detail.join(QStringLiteral("  \u00b7  ")));
    m_detail->setVisible(!detail.isEmpty());

    // A weighed line keeps its quantity of one.
    const bool weighed = line.Weight() > 0;
    txtQty->setReadOnly(weighed);
}

bool CartTile::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == txtQty)
            QtyChanged();
        else if (watched == txtPrice)
            PriceChange();
    }
    return QFrame::eventFilter(watched, event);
}

void CartTile::RaiseChanged()
{
    lblMessage->hide();
    emit Changed(this);
}

void CartTile::Refuse(const QString& message)
{
    Refresh();
    lblMessage->setText(message);
    lblMessage->show();
}

bool CartTile::TrySetQty(qint64 qty)
{
    QString message;
    const std::optional<int> checked = CheckedQuantity(qty, &message);
    if (!checked) {
        Refuse(message);
        return false;
    }
    m_line->SetQty(*checked);
    return true;
}

void CartTile::PriceChange()
{
    if (!m_line)
        return;
    const QString shown = NumberCulture().toString(m_line->Price(), 'g', QLocale::FloatingPointShortest);
    if (txtPrice->text().trimmed() == shown) {
        // Left as it was: a catalogue price with more decimals than a cashier
        // may type stays what it is.
        RaiseChanged();
        return;
    }
    const AmountReading price = ReadAmountOf(AmountKind::Price, txtPrice->text());
    if (!price.Value) {
        Refuse(price.Message);
        return;
    }
    m_line->SetPrice(*price.Value);
    RaiseChanged();
}

void CartTile::QtyChanged()
{
    if (!m_line)
        return;
    CartItem& line = *m_line;
    if (line.Weight() > 0) {
        txtQty->setText(QString::number(line.Qty()));
        return;
    }
    if (txtQty->text().trimmed() == NumberCulture().toString(line.Qty())) {
        RaiseChanged();
        return;
    }
    const AmountReading qty = ReadAmountOf(AmountKind::Quantity, txtQty->text());
    if (!qty.Value) {
        Refuse(qty.Message);
        return;
    }
    line.SetQty(int(*qty.Value));
    RaiseChanged();
}

void CartTile::AddOne()
{
    if (!m_line)
        return;
    if (!(m_line->Weight() > 0) && !TrySetQty(qint64(m_line->Qty()) + 1))
        return;
    RaiseChanged();
}

void CartTile::RemoveOne()
{
    if (!m_line)
        return;
    if (!(m_line->Weight() > 0))
        m_line->SetQty(m_line->Qty() - 1);
    RaiseChanged();
    if (m_line->Qty() <= 0)
        RaiseDeleted();
}

void CartTile::AddCarton(int cartonSize)
{
    if (!m_line)
        return;
    const qint64 qty = m_line->Qty();
    if (!TrySetQty(qty < cartonSize ? qint64(cartonSize) : qty + cartonSize))
        return;
    RaiseChanged();
}

void CartTile::RemoveCarton(int cartonSize)
{
    if (!m_line)
        return;
    m_line->SetQty(m_line->Qty() - cartonSize);
    if (m_line->Qty() <= 0)
        RaiseDeleted();
    else
        RaiseChanged();
}

void CartTile::RemoveItem()
{
    if (m_line)
        RaiseDeleted();
}

void CartTile::ViewProduct()
{
    // Hold the line and the tile: the editor may remove both while it is open.
    const std::shared_ptr<CartItem> line = m_line;
    const std::shared_ptr<Core::Models::ZOLT_Product> product = line ? line->PrdView() : nullptr;
    if (!product)
        return;
    QPointer<CartTile> self(this);
    // The picture is a nicety: without the back end the product still opens.
    try {
        product->SetImageBinary(Core::Services::APIService::GetProductImage(line->ProductId()));
    } catch (const std::exception&) {
        product->SetImageBinary(QByteArray());
    }

    ProductDialog editor(window());
    editor.SetDataContext(product);
    editor.PriceTax = line->IsTaxable() ? Round2(line->TaxRate() * product->Price()) : product->Price();
    editor.IsNewProduct = false;
    editor.IsReset = false;
    editor.IsSaved = false;
    editor.ShowAndWait();

    // The tile may have left the cart with its line meanwhile, and may show
    // another line by now: its events speak of this line only.
    const bool stillShown = self && self->m_line == line;
    if (editor.IsSaved) {
        line->SetPrice(product->Price());
        line->SetIsTaxable(product->IsTaxable());
        line->SetTierPrices(product->TierPrices());
        line->SetName(product->Name());
        if (stillShown)
            emit self->Saved(self);
    } else if (editor.IsDeleted && stillShown) {
        const Helpers::DeletedEventArgs removed{true};
        self->RaiseDeleted(&removed);
    }
    product->SetImageBinary(QByteArray());
}

}  // namespace ZOLT::Win10::Views::Controls
