#include "Views/Controls/ProductDialog.h"

#include "Views/Controls/AmountEntry.h"
#include "platform/ScannerInput.h"
#include "App.h"
#include "data-access/DAL_Products.h"
#include "models/Errors.h"
#include "models/Rounding.h"
#include "platform/InputPane.h"
#include "platform/Theme.h"
#include "services/APIService.h"
#include "utilities/AppHelpers.h"
#include "utilities/ImageHelper.h"
#include "utilities/LocalSettings.h"

#include <QCheckBox>
#include <QImage>
#include <QEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ZOLT::Win10::Views::Controls {

using Core::Models::ObservableList;
using Core::Models::RoundTo;
using Core::Models::Round2;
using Core::Models::ZoltError;
using Core::Services::APIService;
using Core::Helpers::DAL_Products;
using Helpers::ImageHelper;
using Helpers::LocalSettings;
using Platform::ContentDialogButtonClickEventArgs;

namespace {

constexpr int kPictureSize = 600;

// A box's text read leniently: what parses in the current culture, else 0.
// A price box read strictly: "inf" and "nan" read as numbers but are no price.
double readPrice(const QString& text, bool* ok)
{
    const double value = LocalSettings::toDouble(QVariant(text), ok);
    if (std::isfinite(value))
        return value;
    *ok = false;
    return 0;
}

double readNumber(const QString& text)
{
    bool ok = false;
    return readPrice(text, &ok);
}

// The default text of a number in the current culture: up to 15 significant
// digits, no group separators.
QString numberText(double value)
{
    QLocale culture;
    culture.setNumberOptions(QLocale::OmitGroupSeparator);
    return culture.toString(value, 'g', 15);
}

// r - the tax taken out of a price that includes it, to 4 places.
double netOf(double gross, double r)
{
    return RoundTo(gross - gross / (r + 1) * r, 4);
}

// A button of the content, smaller than the dialog's own; tests find it by
// its accessible name.
QPushButton* smallButton(const QString& text, const QString& accessibleName)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QStringLiteral("rowButton"));
    button->setAccessibleName(accessibleName);
    return button;
}

// The tier list, its header and the new-tier form share their columns:
// quantity, price, price with tax, total, buttons.
constexpr int kTierColumnWidths[] = {100, 120, 190, 190};

void placeInTierColumns(QGridLayout* grid, int row, const QList<QWidget*>& cells)
{
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    for (int i = 0; i < cells.size(); ++i) {
        cells[i]->setFixedWidth(kTierColumnWidths[i]);
        grid->addWidget(cells[i], row, i);
    }
    // column 4: the buttons
    grid->setColumnStretch(5, 1);
}

QString messageOf(const std::exception& e)
{
    if (const auto* zolt = dynamic_cast<const ZoltError*>(&e))
        return zolt->message();
    return QString::fromLocal8Bit(e.what());
}

QLabel* fieldLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("color: #44505c;"));
    return label;
}

QLineEdit* box(const QString& objectName, bool numeric = false)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    if (numeric)
        edit->setAlignment(Qt::AlignRight);
    return edit;
}

} // namespace

// Runs a handler each time a widget loses the keyboard focus to another
// widget of the app (not when the whole window goes to the background).
class ProductDialog::FocusWatcher : public QObject
{
public:
    FocusWatcher(QWidget* watched, std::function<void()> handler)
        : QObject(watched), m_handler(std::move(handler))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                m_handler();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_handler;
};

// One row of the tier list: quantity, unit price, price with tax and total
// of one tier, with its update and delete buttons.
struct ProductDialog::TierRow
{
    std::shared_ptr<TierPrice> tier;
    QWidget* widget = nullptr;
    QLabel* qty = nullptr;
    QLabel* price = nullptr;
    QLineEdit* priceWithTax = nullptr;
    QLineEdit* total = nullptr;
    Core::Models::SubscriptionToken token = 0;

    void refresh()
    {
        qty->setText(QLocale().toString(tier->Qty()));
        price->setText(numberText(tier->Price()));
        priceWithTax->setText(numberText(tier->PriceWithTax()));
        total->setText(numberText(tier->Total()));
    }

    ~TierRow()
    {
        tier->PropertyChanged.unsubscribe(token);
        delete widget;
    }
};

ProductDialog::ProductDialog(QWidget* parent)
    : ContentDialog(parent), NewTier(std::make_shared<TierPrice>())
{
    taxRate = LocalSettings::current().number(Helpers::SettingKeys::TaxRate, 13) / 100.0;
    NewTier->Tax = 1.0;
    NewTier->SetId(-1);
    NewTier->SetPrice(0);
    NewTier->SetQty(0);

    setObjectName(QStringLiteral("ProductDialog"));
    BuildContent();

    SetPrimaryButtonText(tr("Save"));
    SetSecondaryButtonText(tr("Reset"));
    SetCloseButtonText(tr("Cancel"));
    // Drawn as the leading button, but Enter does not press it: a scanner
    // ends every code with Enter while the GTIN box has the focus.
    SetAccent(PrimaryButton(), true);
    // The dialog's own fixed minimum width keeps the layout from setting one,
    // and a window's adjusted size stops at 2/3 of the screen: never smaller
    // than the content wants.
    ensurePolished();  // the style sheets' sizes count
    setMinimumSize(sizeHint());

    connect(this, &ContentDialog::PrimaryButtonClick, this,
            [this](ContentDialog*, ContentDialogButtonClickEventArgs& args) { BtnSaveClick(args); });
    connect(this, &ContentDialog::SecondaryButtonClick, this,
            [this](ContentDialog*, ContentDialogButtonClickEventArgs&) { BtnResetClick(); });
    connect(this, &ContentDialog::CloseButtonClick, this,
            [this](ContentDialog*, ContentDialogButtonClickEventArgs&) { BtnCancelClick(); });
    connect(this, &TouchDialog::Loaded, this, [this] {
        m_contentLoaded = true;
        txtPriceInclTax->setText(numberText(PriceTax));
        RefreshNewTierField(QString());
        DgLoaded();
        PivotLoaded(m_pivot->currentIndex());
    });

    m_newTierToken = NewTier->PropertyChanged.subscribe(
        [this](Core::Models::BaseModel*, const QString& name) { RefreshNewTierField(name); });
}

ProductDialog::~ProductDialog()
{
    NewTier->PropertyChanged.unsubscribe(m_newTierToken);
    UnbindProduct();
}

// ---- Layout ---------------------------------------------------------------

void ProductDialog::BuildContent()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("productContent"));
    // Room for the form in two columns and the tier table; fits a 1024×768 till.
    content->setMinimumSize(880, 520);
    // Row buttons are smaller than the dialog's own big buttons.
    content->setStyleSheet(QStringLiteral(
        "QPushButton#rowButton { min-width: 0; min-height: %1px; padding: 4px 14px; font-size: %2pt; }"
        "QLabel#InAppMsg { color: %3; font-weight: bold; }"
        "QWidget#delPrompt { background: #fdecea; border: 1px solid %3; border-radius: 6px; }")
                               .arg(Platform::Theme::CompactTarget)
                               .arg(Platform::Theme::BodyPointSize)
                               .arg(Platform::Theme::Danger.name()));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* top = new QHBoxLayout;
    m_heading = new QLabel;
    m_heading->setObjectName(QStringLiteral("TextBlock"));
    QFont headingFont = m_heading->font();
    headingFont.setPointSize(Platform::Theme::BodyPointSize + 4);
    headingFont.setBold(true);
    m_heading->setFont(headingFont);
    top->addWidget(m_heading, 1);
    auto* keyboard = smallButton(tr("Keyboard"), QStringLiteral("btnShowKeyboard"));
    keyboard->setFocusPolicy(Qt::NoFocus);  // keeps the box that wants the keyboard focused
    connect(keyboard, &QPushButton::clicked, this, [this] { BtnShowKeyboard(); });
    top->addWidget(keyboard);
    layout->addLayout(top);

    m_pivot = new QTabWidget;
    m_pivot->setObjectName(QStringLiteral("pivot"));
    m_pivot->setStyleSheet(QStringLiteral("QTabBar::tab { min-height: %1px; min-width: 150px; padding: 0 18px; }")
                               .arg(Platform::Theme::CompactTarget));
    m_pivot->addTab(BuildProductPage(), tr("Product"));
    m_pivot->addTab(BuildTierPage(), tr("Tier prices"));
    m_pivot->addTab(BuildPicturePage(), tr("Picture"));
    connect(m_pivot, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_contentLoaded)
            PivotLoaded(index);
    });
    layout->addWidget(m_pivot, 1);

    InAppMsg = new QLabel;
    InAppMsg->setObjectName(QStringLiteral("InAppMsg"));
    InAppMsg->setWordWrap(true);
    InAppMsg->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(InAppMsg);

    delPrompt = new QWidget;
    delPrompt->setObjectName(QStringLiteral("delPrompt"));
    delPrompt->setAttribute(Qt::WA_StyledBackground);
    auto* del = new QHBoxLayout(delPrompt);
    del->setContentsMargins(12, 8, 12, 8);
    del->addWidget(new QLabel(tr("Delete this product for good?")), 1);
    auto* yes = smallButton(tr("Yes, delete"), QStringLiteral("YesButton"));
    connect(yes, &QPushButton::clicked, this, [this] { YesButton_Click(); });
    auto* no = smallButton(tr("No"), QStringLiteral("NoButton"));
    connect(no, &QPushButton::clicked, this, [this] { HideDel(); });
    del->addWidget(yes);
    del->addWidget(no);
    delPrompt->hide();
    layout->addWidget(delPrompt);

    SetContent(content);
}

QWidget* ProductDialog::BuildProductPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(12, 16, 12, 12);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // Text boxes bound two-way to a product property: filled from it, and
    // written back each time they lose the focus.
    auto textBox = [this](const QString& name, const QString& property, auto get, auto set) {
        QLineEdit* edit = box(name);
        m_bindings[property].append([this, edit, get] {
            if (m_product)
                edit->setText(std::invoke(get, *m_product));
        });
        OnLostFocus(edit, [this, edit, set] {
            if (m_product)
                std::invoke(set, *m_product, edit->text());
        });
        return edit;
    };
    auto intBox = [this](const QString& name, const QString& property, auto get, auto set) {
        QLineEdit* edit = box(name, true);
        auto refresh = [this, edit, get] {
            if (m_product)
                edit->setText(QLocale().toString(std::invoke(get, *m_product)));
        };
        m_bindings[property].append(refresh);
        OnLostFocus(edit, [this, edit, set, refresh] {
            if (!m_product)
                return;
            bool ok = false;
            const int value = QLocale().toInt(edit->text().trimmed(), &ok);
            if (ok)
                std::invoke(set, *m_product, value);
            else
                refresh();  // not a whole number: the product keeps its value
        });
        return edit;
    };
    auto checkBox = [this](const QString& name, const QString& text, const QString& property, auto get, auto set) {
        auto* check = new QCheckBox(text);
        check->setObjectName(name);
        m_bindings[property].append([this, check, get] {
            if (m_product)
                check->setChecked(std::invoke(get, *m_product));
        });
        connect(check, &QCheckBox::toggled, this, [this, set](bool on) {
            if (m_product)
                std::invoke(set, *m_product, on);
        });
        return check;
    };
    using P = ZOLT_Product;

    QLineEdit* name = textBox(QStringLiteral("txtName"), QStringLiteral("Name"), &P::Name, &P::SetName);
    QLineEdit* gtin = textBox(QStringLiteral("txtGtin"), QStringLiteral("Gtin"), &P::Gtin, &P::SetGtin);
    Platform::ScannerInput::AcceptScans(gtin);  // a product's code is best scanned in
    QLineEdit* sku = textBox(QStringLiteral("txtSku"), QStringLiteral("Sku"), &P::Sku, &P::SetSku);
    QLineEdit* description = textBox(QStringLiteral("txtShortDescription"), QStringLiteral("ShortDescription"),
                                     &P::ShortDescription, &P::SetShortDescription);
    QLineEdit* uom = textBox(QStringLiteral("txtSoldByWeightUoM"), QStringLiteral("SoldByWeightUoM"),
                             &P::SoldByWeightUoM, &P::SetSoldByWeightUoM);
    uom->setPlaceholderText(tr("kg, lb … (empty: sold by the piece)"));
    QLineEdit* stock = intBox(QStringLiteral("txtStockQuantity"), QStringLiteral("StockQuantity"),
                              &P::StockQuantity, &P::SetStockQuantity);
    QLineEdit* minStock = intBox(QStringLiteral("txtMinStockQty"), QStringLiteral("MinStockQty"),
                                 &P::MinStockQty, &P::SetMinStockQty);

    // The price boxes follow the product one way; their handlers write it.
    txtPrice = box(QStringLiteral("txtPrice"), true);
    LimitBox(txtPrice, AmountKind::Price);
    m_bindings[QStringLiteral("Price")].append([this] {
        if (m_product)
            txtPrice->setText(numberText(m_product->Price()));
    });
    OnLostFocus(txtPrice, [this] { PriceChanged(); });
    txtPriceInclTax = box(QStringLiteral("txtPriceInclTax"), true);
    OnLostFocus(txtPriceInclTax, [this] { TxtTaxRecalc(); });
    txtOldPrice = box(QStringLiteral("txtOldPrice"), true);
    m_bindings[QStringLiteral("OldPrice")].append([this] {
        if (m_product)
            txtOldPrice->setText(numberText(m_product->OldPrice()));
    });
    OnLostFocus(txtOldPrice, [this] { OldPriceChanged(); });

    // Bound both ways to IsTaxable: the flag follows the switch, and then the
    // handler works the prices out.
    swTax = checkBox(QStringLiteral("swTax"), tr("Taxable"), QStringLiteral("IsTaxable"), &P::IsTaxable,
                     &P::SetIsTaxable);
    connect(swTax, &QCheckBox::toggled, this, [this] { TaxToggle(); });
    QCheckBox* active = checkBox(QStringLiteral("chkActive"), tr("Active"), QStringLiteral("Active"), &P::Active,
                                 &P::SetActive);
    QCheckBox* markNew = checkBox(QStringLiteral("chkMarkAsnew"), tr("Mark as new"), QStringLiteral("MarkAsnew"),
                                  &P::MarkAsnew, &P::SetMarkAsnew);

    m_bindings[QStringLiteral("Sku")].append([this] {
        if (m_product)
            m_heading->setText(m_product->Sku());
    });

    int row = 0;
    auto pair = [&](int column, const QString& label, QWidget* field) {
        grid->addWidget(fieldLabel(label), row, column);
        grid->addWidget(field, row, column + 1);
    };
    pair(0, tr("Name"), name);
    grid->addWidget(name, row, 1, 1, 3);
    ++row;
    pair(0, tr("GTIN"), gtin);
    pair(2, tr("SKU"), sku);
    ++row;
    pair(0, tr("Description"), description);
    grid->addWidget(description, row, 1, 1, 3);
    ++row;
    pair(0, tr("Price without tax"), txtPrice);
    pair(2, tr("Price with tax"), txtPriceInclTax);
    ++row;
    pair(0, tr("Old price"), txtOldPrice);
    grid->addWidget(swTax, row, 3);
    ++row;
    pair(0, tr("In stock"), stock);
    pair(2, tr("Minimum stock"), minStock);
    ++row;
    pair(0, tr("Sold by weight in"), uom);
    auto* flags = new QHBoxLayout;
    flags->addWidget(active);
    flags->addWidget(markNew);
    flags->addStretch(1);
    grid->addLayout(flags, row, 2, 1, 2);
    ++row;

    m_btnDelete = smallButton(tr("Delete product"), QStringLiteral("btnDelete"));
    m_btnDelete->setStyleSheet(QStringLiteral("color: %1;").arg(Platform::Theme::Danger.name()));
    connect(m_btnDelete, &QPushButton::clicked, this, [this] { BtnDelClick(); });
    grid->setRowStretch(row, 1);
    ++row;
    grid->addWidget(m_btnDelete, row, 0, 1, 2, Qt::AlignLeft);

    page->setFocusProxy(name);
    return page;
}

QWidget* ProductDialog::BuildTierPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 16, 12, 12);
    layout->setSpacing(10);

    auto header = [](QGridLayout* grid, int row) {
        QList<QWidget*> titles;
        for (const QString& title : {tr("Qty"), tr("Price"), tr("Price with tax"), tr("Total")})
            titles.append(fieldLabel(title));
        placeInTierColumns(grid, row, titles);
    };

    auto* headerGrid = new QGridLayout;
    header(headerGrid, 0);
    layout->addLayout(headerGrid);

    lstTierPrices = new QWidget;
    lstTierPrices->setObjectName(QStringLiteral("lstTierPrices"));
    lstTierPrices->setStyleSheet(QStringLiteral("QWidget#lstTierPrices { background: transparent; }"));
    m_tierRowsLayout = new QVBoxLayout(lstTierPrices);
    m_tierRowsLayout->setContentsMargins(0, 0, 0, 0);
    m_tierRowsLayout->setSpacing(6);
    m_tierRowsLayout->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidget(lstTierPrices);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);

    auto* formTitle = new QLabel(tr("New tier"));
    QFont bold = formTitle->font();
    bold.setBold(true);
    formTitle->setFont(bold);
    layout->addWidget(formTitle);

    auto* form = new QGridLayout;
    header(form, 0);
    textNewTierQty = box(QStringLiteral("textNewTierQty"), true);
    txtNewTierPrice = box(QStringLiteral("txtNewTierPrice"), true);
    txtNewTierPriceTax = box(QStringLiteral("txtNewTierPriceTax"), true);
    txtNewTierTotal = box(QStringLiteral("txtNewTierTotal"), true);
    auto* add = smallButton(tr("Add tier"), QStringLiteral("btnAddTier"));
    connect(add, &QPushButton::clicked, this, [this] { BtnSaveNewTierPrice(); });
    placeInTierColumns(form, 1, {textNewTierQty, txtNewTierPrice, txtNewTierPriceTax, txtNewTierTotal});
    form->addWidget(add, 1, 4, Qt::AlignLeft);
    layout->addLayout(form);

    // Quantity and price are bound two-way to the form's tier; the write-back
    // and the total's recalculation both run when the box is left.
    OnLostFocus(textNewTierQty, [this] {
        bool ok = false;
        const int qty = QLocale().toInt(textNewTierQty->text().trimmed(), &ok);
        if (ok)
            NewTier->SetQty(qty);
        else
            RefreshNewTierField(QStringLiteral("Qty"));
        RecalcNewTierTotal();
    });
    OnLostFocus(txtNewTierPrice, [this] {
        bool ok = false;
        const double price = readPrice(txtNewTierPrice->text(), &ok);
        if (ok)
            NewTier->SetPrice(price);
        else
            RefreshNewTierField(QStringLiteral("Price"));
        RecalcNewTierTotal();
    });
    OnLostFocus(txtNewTierPriceTax, [this] { RecalcNewTierTax(); });
    OnLostFocus(txtNewTierTotal, [this] { BtNewTierTotalRecalc(); });

    page->setFocusProxy(textNewTierQty);
    return page;
}

QWidget* ProductDialog::BuildPicturePage()
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(12, 16, 12, 12);
    layout->setSpacing(18);

    PrdImage = new QLabel;
    PrdImage->setObjectName(QStringLiteral("PrdImage"));
    PrdImage->setFixedSize(320, 320);
    PrdImage->setAlignment(Qt::AlignCenter);
    PrdImage->setStyleSheet(QStringLiteral("background: #eef1f4; border: 1px solid #c9d1d9; color: #6b7785;"));
    layout->addWidget(PrdImage);
    // Until a pick, the preview shows the product's stored picture.
    m_bindings[QStringLiteral("ImageBinary")].append([this] {
        if (m_product && newImage.isNull())
            ShowPicture(m_product->ImageBinary());
    });

    auto* side = new QVBoxLayout;
    auto* hint = new QLabel(tr("Pick a JPEG or PNG picture. It is shrunk to 600 pixels on its shorter side "
                               "and stored when you press “Store picture”."));
    hint->setWordWrap(true);
    side->addWidget(hint);
    auto* pick = smallButton(tr("Pick picture…"), QStringLiteral("btnPickImage"));
    connect(pick, &QPushButton::clicked, this, [this] { BtnPickImage(); });
    side->addWidget(pick, 0, Qt::AlignLeft);
    btnSavePic = new QPushButton(tr("Store picture"));
    btnSavePic->setObjectName(QStringLiteral("btnSavePic"));
    btnSavePic->setProperty("accent", true);
    btnSavePic->setStyleSheet(QStringLiteral("min-width: 0;"));
    connect(btnSavePic, &QPushButton::clicked, this, [this] { BtnSavenewPic(); });
    btnSavePic->hide();  // nothing to store until a picture is picked
    side->addWidget(btnSavePic, 0, Qt::AlignLeft);
    side->addStretch(1);
    layout->addLayout(side, 1);

    page->setFocusProxy(pick);
    return page;
}

// ---- Binding --------------------------------------------------------------

void ProductDialog::SetDataContext(std::shared_ptr<ZOLT_Product> product)
{
    UnbindProduct();
    m_product = std::move(product);
    BindProduct();
}

void ProductDialog::BindProduct()
{
    if (!m_product)
        return;
    m_productToken = m_product->PropertyChanged.subscribe(
        [this](Core::Models::BaseModel*, const QString& name) { RefreshProductField(name); });
    RefreshProductField(QString());
}

void ProductDialog::UnbindProduct()
{
    if (m_product)
        m_product->PropertyChanged.unsubscribe(m_productToken);
    m_productToken = 0;
    if (m_tierList)
        m_tierList->CollectionChanged.unsubscribe(m_tierListToken);
    m_tierList.reset();
    m_tierListToken = 0;
    qDeleteAll(m_tierRows);
    m_tierRows.clear();
}

void ProductDialog::RefreshProductField(const QString& propertyName)
{
    if (!m_product)
        return;
    const QSignalBlocker blockTax(swTax);  // showing the flag is not a toggle
    if (propertyName.isEmpty()) {
        for (const auto& list : std::as_const(m_bindings))
            for (const auto& refresh : list)
                refresh();
    } else {
        for (const auto& refresh : m_bindings.value(propertyName))
            refresh();
    }
    if (propertyName.isEmpty() || propertyName == QLatin1String("TierPrices"))
        RebuildTierRows();
}

void ProductDialog::RefreshNewTierField(const QString& propertyName)
{
    const bool all = propertyName.isEmpty();
    if (all || propertyName == QLatin1String("Qty"))
        textNewTierQty->setText(QLocale().toString(NewTier->Qty()));
    if (all || propertyName == QLatin1String("Price"))
        txtNewTierPrice->setText(numberText(NewTier->Price()));
    if (all || propertyName == QLatin1String("PriceWithTax"))
        txtNewTierPriceTax->setText(numberText(NewTier->PriceWithTax()));
    if (all || propertyName == QLatin1String("Total"))
        txtNewTierTotal->setText(numberText(NewTier->Total()));
}

void ProductDialog::RebuildTierRows()
{
    if (m_tierList)
        m_tierList->CollectionChanged.unsubscribe(m_tierListToken);
    qDeleteAll(m_tierRows);
    m_tierRows.clear();
    m_tierList = m_product ? m_product->TierPrices() : nullptr;
    if (!m_tierList)
        return;
    for (qsizetype i = 0; i < m_tierList->size(); ++i)
        AddTierRow(i, m_tierList->at(i));
    m_tierListToken = m_tierList->CollectionChanged.subscribe(
        [this](const ObservableList<TierPrice>::Change& change) {
            using Action = Core::Models::CollectionChangeAction;
            switch (change.action) {
            case Action::Add:
                for (qsizetype i = 0; i < change.newItems.size(); ++i)
                    AddTierRow(change.newStartingIndex + i, change.newItems[i]);
                break;
            case Action::Remove:
                for (qsizetype i = 0; i < change.oldItems.size(); ++i)
                    RemoveTierRow(change.oldStartingIndex);
                break;
            default:
                RebuildTierRows();
                break;
            }
        });
}

void ProductDialog::AddTierRow(qsizetype index, const std::shared_ptr<TierPrice>& tier)
{
    auto* row = new TierRow;
    row->tier = tier;
    row->widget = new QWidget;
    auto* grid = new QGridLayout(row->widget);
    row->qty = new QLabel;
    row->price = new QLabel;
    row->priceWithTax = box(QStringLiteral("txtTierPriceWithTax"), true);
    row->total = box(QStringLiteral("txtTierTotal"), true);
    auto* update = smallButton(tr("Update"), QStringLiteral("btnUpdateTier"));
    auto* remove = smallButton(tr("Delete"), QStringLiteral("btnDelTier"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(update);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    placeInTierColumns(grid, 0, {row->qty, row->price, row->priceWithTax, row->total});
    grid->addLayout(buttons, 0, 4);

    // The boxes carry the tier, the update button the tier, the delete
    // button the tier's id as it is now.
    QLineEdit* withTax = row->priceWithTax;
    QLineEdit* total = row->total;
    withTax->setProperty("tier", QVariant::fromValue<quintptr>(quintptr(tier.get())));
    OnLostFocus(withTax, [this, withTax] { TierPriceFromTax(withTax); });
    OnLostFocus(total, [this, total] { BtnTierPriceFromTotal(total); });
    std::weak_ptr<TierPrice> weak = tier;
    connect(update, &QPushButton::clicked, this, [this, weak] {
        if (auto tp = weak.lock())
            BtnUpdateTierPrice(tp);
    });
    connect(remove, &QPushButton::clicked, this, [this, weak] {
        if (auto tp = weak.lock())
            BtnDelTierPrice(tp->Id());
    });

    row->refresh();
    row->token = tier->PropertyChanged.subscribe([row](Core::Models::BaseModel*, const QString&) { row->refresh(); });
    m_tierRows.insert(index, row);
    m_tierRowsLayout->insertWidget(int(index), row->widget);
}

void ProductDialog::RemoveTierRow(qsizetype index)
{
    if (index < 0 || index >= m_tierRows.size())
        return;
    delete m_tierRows.takeAt(index);
}

void ProductDialog::OnLostFocus(QWidget* widget, std::function<void()> handler)
{
    new FocusWatcher(widget, std::move(handler));
}

void ProductDialog::ShowPicture(const QByteArray& bytes)
{
    const QImage image = bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
    if (image.isNull()) {
        PrdImage->setPixmap(QPixmap());
        PrdImage->setText(tr("No picture"));
        return;
    }
    PrdImage->setPixmap(QPixmap::fromImage(
        image.scaled(PrdImage->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void ProductDialog::ShowMessage(const QString& text)
{
    InAppMsg->setText(text);
    InAppMsg->setVisible(true);
}

// ---- Catalogue upkeep -----------------------------------------------------

std::shared_ptr<App::ProductList> ProductDialog::ReloadCatalogue()
{
    auto list = APIService::ProductList(1 + App::TaxRate(), false);
    App::PosProducts() = list;
    App::WriteProductCache();
    return list;
}

void ProductDialog::MoveToEndOfCatalogue(const std::shared_ptr<ZOLT_Product>& prd, bool appendWhenAbsent)
{
    const auto& list = App::PosProducts();
    bool held = false;
    for (qsizetype i = list->size() - 1; i >= 0; --i) {
        if (list->at(i)->ProductId() == prd->ProductId()) {
            list->removeAt(i);
            held = true;
        }
    }
    if (held || appendWhenAbsent)
        list->append(prd);
}

// ---- Dialog handlers ------------------------------------------------------

void ProductDialog::PivotLoaded(int index)
{
    if (QWidget* page = m_pivot->widget(index))
        page->setFocus(Qt::OtherFocusReason);
}

void ProductDialog::BtnShowKeyboard()
{
    Platform::InputPane::TryShow();
}

void ProductDialog::BtnCancelClick()
{
    // Closing is all: the opener sees no result flag.
}

void ProductDialog::BtnResetClick()
{
    IsReset = true;
}

void ProductDialog::BtnDelClick()
{
    InAppMsg->setVisible(false);
    delId = m_product ? m_product->ProductId() : 0;
    delPrompt->setVisible(true);
}

void ProductDialog::HideDel()
{
    delPrompt->setVisible(false);
    InAppMsg->setText(QString());
    InAppMsg->setVisible(true);
}

void ProductDialog::BtnSaveClick(ContentDialogButtonClickEventArgs& args)
{
    InAppMsg->setVisible(false);
    try {
        InAppMsg->setText(QString());
        const auto prd = DataContext();
        if (!prd)
            throw ZoltError(tr("There is no product to save."));

        // The box shows a price that the product does not hold: saving now
        // would store the old one behind the cashier's back.
        if (const QString unreadable = UnreadablePriceMessage(); !unreadable.isEmpty())
            throw ZoltError(unreadable);

        bool numeric = false;
        LocalSettings::toDouble(QVariant(prd->Gtin()), &numeric);
        if (!numeric && prd->Gtin().length() > 2)
            throw ZoltError(QStringLiteral("Not Saved: GTIN must be numeric"));

        if (!IsNewProduct && prd->ProductId() > 0) {
            APIService::UpdateProduct(prd);
        } else {
            const int id = APIService::NewProduct(prd);
            NewProductId = id;
            if (id == -5)
                throw ZoltError(QStringLiteral("Duplicate GTIN. Already defined"));
            if (id < 0)
                throw ZoltError(QStringLiteral("Error occured. Product Not Saved"));
            prd->SetProductId(id);
            prd->SetSku(QStringLiteral("ZOLT_%1").arg(id));
            prd->NotifyChange(QStringLiteral("Sku"));
        }

        if (Helpers::AppHelpers::IsInternetAvailableAsync())
            ReloadCatalogue();
        else
            MoveToEndOfCatalogue(prd, true);

        IsSaved = true;
        IsDeleted = false;
        InAppMsg->setVisible(false);
    } catch (const std::exception& e) {
        ShowMessage(messageOf(e));
        args.Cancel = true;
    }
}

void ProductDialog::YesButton_Click()
{
    InAppMsg->setText(QString());
    InAppMsg->setVisible(false);
    try {
        APIService::DeleteProduct(delId);

        const auto& products = App::PosProducts();
        for (qsizetype i = 0; i < products->size(); ++i) {
            if (products->at(i)->ProductId() == delId) {
                products->removeAt(i);
                break;
            }
        }
        const auto& cart = App::Cart();
        for (qsizetype i = 0; i < cart->size(); ++i) {
            if (cart->at(i)->ProductId() == delId) {
                cart->removeAt(i);
                break;
            }
        }

        IsDeleted = true;
        IsSaved = false;
        Hide();
    } catch (const std::exception& e) {
        ShowMessage(messageOf(e));
    }
}

// ---- Price boxes ----------------------------------------------------------

void ProductDialog::PriceChanged()
{
    if (!m_product)
        return;
    // Text that is no price a shop can mean (not a number, 0 or less, too
    // large) leaves the price and the old price alone.
    const AmountReading price = ReadAmountOf(AmountKind::Price, txtPrice->text());
    if (!price.Value) {
        ShowMessage(UnreadablePriceMessage());
        return;
    }
    txtOldPrice->setText(txtPrice->text());
    m_product->SetPrice(*price.Value);
}

QString ProductDialog::UnreadablePriceMessage() const
{
    const AmountReading price = ReadAmountOf(AmountKind::Price, txtPrice->text());
    if (price.Value || !m_product)
        return {};
    return tr("%1 The price stays %2.").arg(price.Message, numberText(m_product->Price()));
}

void ProductDialog::OldPriceChanged()
{
    if (!m_product)
        return;
    const double v = readNumber(txtOldPrice->text());
    m_product->SetOldPrice(v > 0 ? v : m_product->Price());
}

void ProductDialog::TxtTaxRecalc()
{
    if (!m_product)
        return;
    const double net = netOf(readNumber(txtPriceInclTax->text()), taxRate);
    txtPrice->setText(numberText(net));
    txtOldPrice->setText(numberText(net));
    m_product->SetPrice(net);
}

void ProductDialog::TaxToggle()
{
    if (!m_product)
        return;
    const double p = readNumber(txtPrice->text());
    const double g = readNumber(txtPriceInclTax->text());
    if (swTax->isChecked() && p >= g) {
        txtPriceInclTax->setText(numberText((taxRate + 1) * p));
        PriceTax = p;
        m_product->SetIsTaxable(true);
        TxtTaxRecalc();
    }
    if (const auto tiers = m_product->TierPrices()) {
        for (const auto& tier : *tiers)
            tier->Tax = m_product->IsTaxable() ? taxRate + 1 : 1.0;
    }
}

// ---- Tier prices ----------------------------------------------------------

void ProductDialog::DgLoaded()
{
    NewTier->Tax = (m_product && m_product->IsTaxable()) ? taxRate + 1 : 1.0;
}

void ProductDialog::RecalcNewTierTotal()
{
    const bool taxable = m_product && m_product->IsTaxable();
    NewTier->Tax = taxable ? taxRate + 1 : 1.0;
    txtNewTierTotal->setText(numberText(Round2(NewTier->Qty() * NewTier->Price() * NewTier->Tax)));
}

void ProductDialog::RecalcNewTierTax()
{
    const double g = readNumber(txtNewTierPriceTax->text());
    if (g == 0)
        return;
    NewTier->SetPrice(netOf(g, taxRate));
    txtNewTierPrice->setText(numberText(NewTier->Price()));
}

void ProductDialog::BtNewTierTotalRecalc()
{
    const double t = readNumber(txtNewTierTotal->text());
    // Without a quantity there is no unit price to work out.
    if (t == 0 || NewTier->Qty() == 0)
        return;
    const bool taxable = m_product && m_product->IsTaxable();
    const double u = RoundTo(t / NewTier->Qty(), 4);
    NewTier->Tax = taxable ? taxRate + 1 : 1.0;
    NewTier->SetPrice(taxable ? netOf(u, taxRate) : RoundTo(t / NewTier->Qty(), 4));
}

void ProductDialog::BtnSaveNewTierPrice()
{
    InAppMsg->setText(QString());
    const auto prd = DataContext();
    if (!prd)
        return;
    auto tiers = prd->TierPrices();
    if (tiers) {
        for (const auto& tier : *tiers) {
            if (tier->Qty() == NewTier->Qty()) {
                InAppMsg->setText(QStringLiteral("Tier Qty already defined. Edit existing Tier to change pricing."));
                return;
            }
        }
    }
    // A tier below one unit would divide the cart's line by zero.
    if (NewTier->Qty() < 1) {
        InAppMsg->setText(tr("Tier Qty must be 1 or more."));
        return;
    }
    try {
        const int id = APIService::AddTier(NewTier, prd->ProductId());
        auto tier = std::make_shared<TierPrice>();
        tier->Tax = 1.0;
        tier->SetId(id);
        tier->SetPrice(NewTier->Price());
        tier->SetQty(NewTier->Qty());
        if (!tiers) {
            tiers = std::make_shared<ObservableList<TierPrice>>();
            prd->SetTierPrices(tiers);
        }
        tiers->append(tier);
    } catch (const std::exception& e) {
        InAppMsg->setText(messageOf(e));
    }
}

void ProductDialog::TierPriceFromTax(QLineEdit* box)
{
    for (TierRow* row : std::as_const(m_tierRows)) {
        if (row->priceWithTax == box) {
            row->tier->SetPrice(netOf(readNumber(box->text()), taxRate));
            return;
        }
    }
}

void ProductDialog::BtnTierPriceFromTotal(QLineEdit* box)
{
    for (TierRow* row : std::as_const(m_tierRows)) {
        if (row->total != box)
            continue;
        const auto& tier = row->tier;
        const bool taxable = m_product && m_product->IsTaxable();
        double t = readNumber(box->text());
        tier->Tax = taxable ? taxRate + 1 : 1.0;
        if (taxable)
            t = netOf(t, taxRate);
        if (tier->Qty() != 0)
            tier->SetPrice(RoundTo(t / tier->Qty(), 4));
        return;
    }
}

void ProductDialog::BtnUpdateTierPrice(const std::shared_ptr<TierPrice>& tp)
{
    InAppMsg->setText(QString());
    try {
        APIService::UpdateTier(tp);
        InAppMsg->setText(QStringLiteral("Tier Price Updated"));
    } catch (const std::exception& e) {
        InAppMsg->setText(messageOf(e));
    }

    const auto prd = DataContext();
    if (!prd)
        return;
    try {
        if (Helpers::AppHelpers::IsInternetAvailableAsync()) {
            const auto list = ReloadCatalogue();
            // The form follows the product as the back end holds it now.
            for (const auto& p : *list) {
                if (p->ProductId() == prd->ProductId()) {
                    SetDataContext(p);
                    break;
                }
            }
        } else {
            MoveToEndOfCatalogue(prd, false);
            auto tiers = prd->TierPrices();
            const bool held = tiers && std::any_of(tiers->begin(), tiers->end(),
                                                   [&](const auto& t) { return t->Id() == tp->Id(); });
            if (!held) {
                if (!tiers) {
                    tiers = std::make_shared<ObservableList<TierPrice>>();
                    prd->SetTierPrices(tiers);
                }
                tiers->append(tp);
            }
        }
    } catch (const std::exception& e) {
        InAppMsg->setText(messageOf(e));
    }
}

void ProductDialog::BtnDelTierPrice(int id)
{
    InAppMsg->setText(QString());
    const auto prd = DataContext();
    if (!prd)
        return;
    try {
        APIService::DeleteTier(id);
        const auto tiers = prd->TierPrices();
        qsizetype found = -1;
        int matches = 0;
        for (qsizetype i = 0; tiers && i < tiers->size(); ++i) {
            if (tiers->at(i)->Id() == id) {
                found = i;
                ++matches;
            }
        }
        if (matches == 0)
            throw ZoltError(tr("The product has no tier with the id %1.").arg(id));
        if (matches > 1)
            throw ZoltError(tr("The product has more than one tier with the id %1.").arg(id));
        tiers->removeAt(found);
    } catch (const std::exception& e) {
        InAppMsg->setText(messageOf(e));
    }
}

// ---- Picture --------------------------------------------------------------

void ProductDialog::BtnPickImage()
{
    if (m_picking)
        return;
    QFileDialog picker(this, tr("Choose a picture"),
                       QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                       tr("Pictures (*.jpg *.jpeg *.png)"));
    picker.setObjectName(QStringLiteral("picturePicker"));
    picker.setFileMode(QFileDialog::ExistingFile);
    picker.setViewMode(QFileDialog::List);
    picker.setOption(QFileDialog::DontUseNativeDialog);
    if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty())
        return;  // nothing picked: the earlier pick, if any, stays ready

    m_picking = true;
    const QString path = picker.selectedFiles().constFirst();
    ImageHelper::ResizeImage(path, kPictureSize)
        .then(this,
              [this](const QByteArray& bytes) {
                  m_picking = false;
                  newImage = bytes;
                  ShowPicture(newImage);
                  btnSavePic->setVisible(true);
              })
        .onFailed(this, [this](const std::exception& e) {
            m_picking = false;
            ShowMessage(messageOf(e));
        });
}

void ProductDialog::BtnSavenewPic()
{
    InAppMsg->setText(QString());
    InAppMsg->setVisible(false);
    const auto prd = DataContext();
    if (!prd || newImage.isNull())
        return;
    try {
        DAL_Products::SaveNewPic(prd->ProductId(), newImage);
        prd->SetImageBinary(newImage);
        prd->NotifyChange(QStringLiteral("ImageBinary"));
        MoveToEndOfCatalogue(prd, false);
        Hide();
    } catch (const std::exception& e) {
        ShowMessage(messageOf(e));
    }
}

} // namespace ZOLT::Win10::Views::Controls
