// The product editor: its frame and product page, the binding of the form to
// the product, the price boxes, save and delete, and the catalogue's upkeep.
// Tier prices are in ProductDialog.Tiers.cpp, the picture in
// ProductDialog.Picture.cpp, the price arithmetic in ProductDialog.Prices.h.

#include "Views/Controls/ProductDialog.h"

#include "App.h"
#include "Views/Controls/AmountEntry.h"
#include "Views/Controls/ProductDialog.Prices.h"
#include "models/Errors.h"
#include "platform/InputPane.h"
#include "platform/Messages.h"
#include "platform/ScannerInput.h"
#include "platform/Theme.h"
#include "services/APIService.h"
#include "utilities/AppHelpers.h"
#include "utilities/ApplicationData.h"
#include "utilities/LocalSettings.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ZOLT::Win10::Views::Controls {

using Core::Models::ZoltError;
using Core::Services::APIService;
using Helpers::ApplicationData;
using Helpers::LocalSettings;
using Platform::ContentDialogButtonClickEventArgs;
using Platform::MessageKind;
using Platform::MessageOf;
using namespace ProductPrices;

// ---- Pieces of the content ------------------------------------------------

// A button of the content, smaller than the dialog's own; tests find it by
// its accessible name.
QPushButton* ProductDialog::smallButton(const QString& text, const QString& accessibleName)
{
    auto* button = new QPushButton(text);
    // The style sheet set in BuildContent matches QPushButton#rowButton, so this object name is
    // what gives the button its smaller size and padding.
    button->setObjectName(QStringLiteral("rowButton"));
    button->setAccessibleName(accessibleName);
    return button;
}

QLabel* ProductDialog::fieldLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("color: #44505c;"));
    return label;
}

// numeric only right-aligns the text; nothing here checks what is typed, which is left to each
// box's focus-out handler.
QLineEdit* ProductDialog::box(const QString& objectName, bool numeric)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    if (numeric)
        edit->setAlignment(Qt::AlignRight);
    return edit;
}

// Runs a handler each time a widget loses the keyboard focus to another
// widget of the app (not when the whole window goes to the background).
class ProductDialog::FocusWatcher : public QObject
{
public:
    // Parented to the watched widget, the watcher is destroyed with it, so a box's handler never
    // outlives the box.
    FocusWatcher(QWidget* watched, std::function<void()> handler) : QObject(watched), m_handler(std::move(handler))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // A popup such as the box's context menu also takes the focus for a moment; skipping
            // it keeps the handler from writing the product while the cashier is still editing.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                m_handler();
        }
        // The base filter returns false, so the focus event still reaches the widget as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_handler;
};

ProductDialog::ProductDialog(QWidget* parent) : ContentDialog(parent), NewTier(std::make_shared<TierPrice>())
{
    // The setting is a percentage; for example the default 13 becomes a rate of 0.13.
    taxRate = LocalSettings::current().number(Helpers::SettingKeys::TaxRate, 13) / 100.0;
    // Tax is a multiplier, and 1.0 is the same value TaxToggle gives the tiers of a product that
    // is not taxable.
    NewTier->Tax = 1.0;
    NewTier->SetId(-1);
    NewTier->SetPrice(0);
    NewTier->SetQty(0);

    setObjectName(QStringLiteral("ProductDialog"));
    // The content must exist before sizeHint is taken below, or the minimum size would not include
    // the form and the tier table.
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

    // Only the save handler gets the arguments, because it sets Cancel on failure to keep the
    // dialog open with the message showing.
    connect(this, &ContentDialog::PrimaryButtonClick, this,
            [this](ContentDialog*, ContentDialogButtonClickEventArgs& args) { BtnSaveClick(args); });
    connect(this, &ContentDialog::SecondaryButtonClick, this,
            [this](ContentDialog*, ContentDialogButtonClickEventArgs&) { BtnResetClick(); });
    connect(this, &ContentDialog::CloseButtonClick, this,
            [this](ContentDialog*, ContentDialogButtonClickEventArgs&) { BtnCancelClick(); });
    // m_contentLoaded lets tab changes focus their page from now on; the with-tax box is filled
    // here from PriceTax, because no binding writes it.
    connect(this, &TouchDialog::Loaded, this, [this] {
        m_contentLoaded = true;
        txtPriceInclTax->setText(NumberText(PriceTax));
        RefreshNewTierField(QString());
        DgLoaded();
        PivotLoaded(m_pivot->currentIndex());
    });

    // The new-tier row follows each property change of NewTier for as long as this handle is held.
    m_newTierSubscription = NewTier->PropertyChanged.subscribe(
        [this](Core::Models::BaseModel*, const QString& name) { RefreshNewTierField(name); });
}

ProductDialog::~ProductDialog()
{
    // Drops the product subscription and the tier rows while the widgets they reach still exist.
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
    content->setStyleSheet(
        QStringLiteral("QPushButton#rowButton { min-width: 0; min-height: %1px; padding: 4px 14px; font-size: %2pt; }"
                       "QLabel#InAppMsg { color: %3; font-weight: bold; }"
                       "QLabel#InAppMsg[kind=\"success\"] { color: %4; }"
                       "QWidget#delPrompt { background: #fdecea; border: 1px solid %3; border-radius: 6px; }")
            .arg(Platform::Theme::CompactTarget)
            .arg(Platform::Theme::BodyPointSize)
            .arg(Platform::Theme::Danger.name(), Platform::Theme::Success.name()));
    // Zero margins because the dialog frame supplies the outer spacing.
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

    // The tab order matters: PivotLoaded focuses the page at the current index.
    m_pivot = new QTabWidget;
    m_pivot->setObjectName(QStringLiteral("pivot"));
    m_pivot->setStyleSheet(QStringLiteral("QTabBar::tab { min-height: %1px; min-width: 150px; padding: 0 18px; }")
                               .arg(Platform::Theme::CompactTarget));
    m_pivot->addTab(BuildProductPage(), tr("Product"));
    m_pivot->addTab(BuildTierPage(), tr("Tier prices"));
    m_pivot->addTab(BuildPicturePage(), tr("Picture"));
    // Tab changes before Loaded are ignored, because the Loaded handler focuses the current page
    // itself.
    connect(m_pivot, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_contentLoaded)
            PivotLoaded(index);
    });
    layout->addWidget(m_pivot, 1);

    // The object name and the kind property set in ShowMessage are what the content's style sheet
    // uses to colour this line.
    InAppMsg = new QLabel;
    InAppMsg->setObjectName(QStringLiteral("InAppMsg"));
    InAppMsg->setWordWrap(true);
    InAppMsg->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(InAppMsg);

    delPrompt = new QWidget;
    delPrompt->setObjectName(QStringLiteral("delPrompt"));
    // A plain QWidget paints no style sheet background or border without this attribute, so the
    // pink frame of the prompt would not show.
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
    // Stays hidden until BtnDelClick shows it; HideDel and a successful delete take it away again.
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
    // Columns 0 and 2 hold labels at their natural width; only the field columns 1 and 3 grow.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // Text boxes bound two-way to a product property: filled from it, and
    // written back each time they lose the focus.
    auto textBox = [this](const QString& name, const QString& property, auto get, auto set) {
        QLineEdit* edit = box(name);
        // m_bindings maps a property name to a list of refresh functions; get and set are member
        // pointers called through std::invoke on the current product.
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
            // Parsing uses the current locale. For example, with English settings "1,200" is read
            // as 1200, while "12.5" fails and the box shows the stored count again.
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
        // Showing a value from the product with setChecked also emits toggled, which writes the
        // same value back; only swTax is blocked during a refresh.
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
    QLineEdit* stock = intBox(QStringLiteral("txtStockQuantity"), QStringLiteral("StockQuantity"), &P::StockQuantity,
                              &P::SetStockQuantity);
    QLineEdit* minStock =
        intBox(QStringLiteral("txtMinStockQty"), QStringLiteral("MinStockQty"), &P::MinStockQty, &P::SetMinStockQty);

    // The price boxes follow the product one way; their handlers write it.
    txtPrice = box(QStringLiteral("txtPrice"), true);
    LimitBox(txtPrice, AmountKind::Price);
    // Price is bound one way: the product fills the box, and PriceChanged checks the text before
    // anything is written back.
    m_bindings[QStringLiteral("Price")].append([this] {
        if (m_product)
            txtPrice->setText(NumberText(m_product->Price()));
    });
    OnLostFocus(txtPrice, [this] { PriceChanged(); });
    // This box has no binding: it is filled on Loaded and by TaxToggle, and a focus-out turns its
    // value into the net price.
    txtPriceInclTax = box(QStringLiteral("txtPriceInclTax"), true);
    OnLostFocus(txtPriceInclTax, [this] { TxtTaxRecalc(); });
    txtOldPrice = box(QStringLiteral("txtOldPrice"), true);
    m_bindings[QStringLiteral("OldPrice")].append([this] {
        if (m_product)
            txtOldPrice->setText(NumberText(m_product->OldPrice()));
    });
    OnLostFocus(txtOldPrice, [this] { OldPriceChanged(); });

    // Bound both ways to IsTaxable: the flag follows the switch, and then the
    // handler works the prices out.
    swTax =
        checkBox(QStringLiteral("swTax"), tr("Taxable"), QStringLiteral("IsTaxable"), &P::IsTaxable, &P::SetIsTaxable);
    connect(swTax, &QCheckBox::toggled, this, [this] { TaxToggle(); });
    QCheckBox* active =
        checkBox(QStringLiteral("chkActive"), tr("Active"), QStringLiteral("Active"), &P::Active, &P::SetActive);
    QCheckBox* markNew = checkBox(QStringLiteral("chkMarkAsnew"), tr("Mark as new"), QStringLiteral("MarkAsnew"),
                                  &P::MarkAsnew, &P::SetMarkAsnew);

    // A second binding on Sku keeps the heading in step, so the SKU that a new product gets on
    // save shows at once.
    m_bindings[QStringLiteral("Sku")].append([this] {
        if (m_product)
            m_heading->setText(m_product->Sku());
    });

    int row = 0;
    // Places the label in the given column and its field in the next one, on the current row.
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
    // The switch carries its own text, so it takes column 3 with nothing in column 2.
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
    // This empty stretching row pushes the delete button to the bottom of the page.
    grid->setRowStretch(row, 1);
    ++row;
    grid->addWidget(m_btnDelete, row, 0, 1, 2, Qt::AlignLeft);

    // PivotLoaded focuses the page, and the proxy passes that focus on to the name box.
    page->setFocusProxy(name);
    return page;
}

// ---- Binding --------------------------------------------------------------

void ProductDialog::SetDataContext(std::shared_ptr<ZOLT_Product> product)
{
    // Unbinding first stops the old product's change events and drops its tier rows before the new
    // product is shown; a null product leaves the boxes as they were.
    UnbindProduct();
    m_product = std::move(product);
    BindProduct();
}

void ProductDialog::BindProduct()
{
    if (!m_product)
        return;
    m_productSubscription = m_product->PropertyChanged.subscribe(
        [this](Core::Models::BaseModel*, const QString& name) { RefreshProductField(name); });
    // An empty property name runs every binding and rebuilds the tier rows: a full fill.
    RefreshProductField(QString());
}

void ProductDialog::UnbindProduct()
{
    m_productSubscription.reset();
    ClearTierRows();
}

void ProductDialog::RefreshProductField(const QString& propertyName)
{
    if (!m_product)
        return;
    // The blocker restores swTax's signals when it goes out of scope, so TaxToggle and the flag's
    // write-back run only for the cashier's own clicks.
    const QSignalBlocker blockTax(swTax);  // showing the flag is not a toggle
    if (propertyName.isEmpty()) {
        for (const auto& list : std::as_const(m_bindings))
            for (const auto& refresh : list)
                refresh();
    } else {
        // A property with no bound box gets an empty list here, so it changes nothing on screen.
        for (const auto& refresh : m_bindings.value(propertyName))
            refresh();
    }
    // Tier rows are rebuilt only on a full refresh or when the tier list itself changes.
    if (propertyName.isEmpty() || propertyName == QLatin1String("TierPrices"))
        RebuildTierRows();
}

void ProductDialog::OnLostFocus(QWidget* widget, std::function<void()> handler)
{
    // The watcher is owned by the widget through its QObject parent, so nothing has to keep this
    // pointer.
    new FocusWatcher(widget, std::move(handler));
}

void ProductDialog::ShowMessage(const QString& text, MessageKind kind)
{
    InAppMsg->setText(text);
    InAppMsg->setProperty("kind", kind == MessageKind::Success ? QStringLiteral("success") : QStringLiteral("error"));
    // The content's style sheet colours the line by its kind.
    InAppMsg->style()->unpolish(InAppMsg);
    InAppMsg->style()->polish(InAppMsg);
    InAppMsg->setVisible(!text.isEmpty());
}

void ProductDialog::ClearMessage()
{
    ShowMessage(QString());
}

// ---- Catalogue upkeep -----------------------------------------------------

std::shared_ptr<App::ProductList> ProductDialog::ReloadCatalogue()
{
    QString failure;
    std::shared_ptr<App::ProductList> list;
    try {
        // The argument is one plus the tax rate, for example 1.13 for a rate of 0.13.
        list = APIService::ProductList(1 + App::TaxRate(), false);
    } catch (const std::exception& e) {
        failure = MessageOf(e);
    }
    // Only a non-empty answer replaces the till's list and is written to the local cache.
    if (failure.isEmpty() && list && !list->isEmpty()) {
        App::PosProducts() = list;
        App::WriteProductCache();
        return list;
    }
    // The change is stored; the list the till sells from stays. An empty
    // answer over an empty list is simply a shop without products.
    const std::shared_ptr<App::ProductList>& kept = App::PosProducts();
    if (failure.isEmpty() && kept->isEmpty())
        return nullptr;
    qWarning("The product list was not reloaded after a change: %s",
             failure.isEmpty() ? "the back office sent no products" : qPrintable(failure));
    // The cashier is told which list is still in use and how old its cache file is.
    App::TellNoCatalogue(failure, kept.get(),
                         QFileInfo(ApplicationData::localFile(App::ProductCacheFile)).lastModified());
    App::ShowPendingNotices(this);
    return nullptr;
}

// The scan runs from the end so removeAt does not skip items. It removes every entry with the same
// id, so [A, B(7), C, B'(7)] becomes [A, C, prd]; prd is appended when it was held or when
// appendWhenAbsent is set.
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
    // Only sets the flag; what a reset means is left to the opener.
    IsReset = true;
}

void ProductDialog::BtnDelClick()
{
    ClearMessage();
    // The id is taken when the prompt opens, and 0 when there is no product, so YesButton_Click
    // deletes the product that was shown at that moment.
    delId = m_product ? m_product->ProductId() : 0;
    delPrompt->setVisible(true);
}

void ProductDialog::HideDel()
{
    delPrompt->setVisible(false);
    ClearMessage();
}

void ProductDialog::BtnSaveClick(ContentDialogButtonClickEventArgs& args)
{
    ClearMessage();
    try {
        const auto prd = DataContext();
        if (!prd)
            throw ZoltError(tr("There is no product to save."));

        // The box shows a price that the product does not hold: saving now
        // would store the old one behind the cashier's back.
        if (const QString unreadable = UnreadablePriceMessage(); !unreadable.isEmpty())
            throw ZoltError(unreadable);

        bool numeric = false;
        // Codes of two characters or fewer pass even when they are not numeric, so an empty GTIN
        // can be saved; "ABC" is refused.
        LocalSettings::toDouble(QVariant(prd->Gtin()), &numeric);
        if (!numeric && prd->Gtin().length() > 2)
            throw ZoltError(QStringLiteral("Not Saved: GTIN must be numeric"));

        // An existing product with an id above 0 is updated; anything else is created, and the
        // back office's id decides the result.
        if (!IsNewProduct && prd->ProductId() > 0) {
            APIService::UpdateProduct(prd);
        } else {
            const int id = APIService::NewProduct(prd);
            // NewProductId is set before the checks, so after a failure it holds the negative
            // code.
            NewProductId = id;
            if (id == -5)
                throw ZoltError(QStringLiteral("Duplicate GTIN. Already defined"));
            if (id < 0)
                throw ZoltError(QStringLiteral("Error occured. Product Not Saved"));
            prd->SetProductId(id);
            // For example id 42 gives the SKU "ZOLT_42"; NotifyChange refreshes the bound SKU box
            // and the heading.
            prd->SetSku(QStringLiteral("ZOLT_%1").arg(id));
            prd->NotifyChange(QStringLiteral("Sku"));
        }

        // Offline, no reload is tried; when the reload fails or brings nothing, the local list is
        // patched by moving this product to its end.
        if (!Helpers::AppHelpers::IsInternetAvailableAsync() || !ReloadCatalogue())
            MoveToEndOfCatalogue(prd, true);

        IsSaved = true;
        IsDeleted = false;
        ClearMessage();
    } catch (const std::exception& e) {
        ShowMessage(MessageOf(e));
        // Cancelling the click keeps the dialog open so the message can be read.
        args.Cancel = true;
    }
}

void ProductDialog::YesButton_Click()
{
    ClearMessage();
    try {
        // The delete runs first; if it throws, the product list and the cart stay as they were.
        APIService::DeleteProduct(delId);

        const auto& products = App::PosProducts();
        // Unlike MoveToEndOfCatalogue, only the first entry with the id is removed from each list.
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
        // The flags are set before Hide, so the opener reads IsDeleted when the dialog is gone.
        Hide();
    } catch (const std::exception& e) {
        ShowMessage(MessageOf(e));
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
    // The message is shown but the box keeps its text, so the cashier can correct it; a save
    // meanwhile is refused by the same check.
    if (!price.Value) {
        ShowMessage(UnreadablePriceMessage());
        return;
    }
    // Only the old-price box follows here; the product's OldPrice changes when that box's own
    // focus-out runs.
    txtOldPrice->setText(txtPrice->text());
    m_product->SetPrice(*price.Value);
}

QString ProductDialog::UnreadablePriceMessage() const
{
    const AmountReading price = ReadAmountOf(AmountKind::Price, txtPrice->text());
    // An empty text means nothing is wrong; both PriceChanged and the save check rely on this.
    if (price.Value || !m_product)
        return {};
    return tr("%1 The price stays %2.").arg(price.Message, NumberText(m_product->Price()));
}

void ProductDialog::OldPriceChanged()
{
    if (!m_product)
        return;
    const double v = ReadNumber(txtOldPrice->text());
    // An old price of 0 or less falls back to the current price.
    m_product->SetOldPrice(v > 0 ? v : m_product->Price());
}

void ProductDialog::TxtTaxRecalc()
{
    if (!m_product)
        return;
    // The with-tax box is taken as gross and turned into a net price at taxRate; the old-price box
    // only shows it, without writing the product's OldPrice.
    const double net = NetOf(ReadNumber(txtPriceInclTax->text()), taxRate);
    txtPrice->setText(NumberText(net));
    txtOldPrice->setText(NumberText(net));
    m_product->SetPrice(net);
}

void ProductDialog::TaxToggle()
{
    if (!m_product)
        return;
    const double p = ReadNumber(txtPrice->text());
    const double g = ReadNumber(txtPriceInclTax->text());
    // Prices are recalculated only when the switch is on and the gross box is not already above
    // the net; switching off leaves both prices as they are.
    if (swTax->isChecked() && p >= g) {
        txtPriceInclTax->setText(NumberText(GrossOf(p, taxRate)));
        // PriceTax keeps the net price, and the Loaded handler later shows this value in the
        // with-tax box.
        PriceTax = p;
        m_product->SetIsTaxable(true);
        // TxtTaxRecalc then reads back the gross just written and stores the net price derived
        // from it.
        TxtTaxRecalc();
    }
    // Tier multipliers follow the flag, for example 1.13 at a rate of 0.13 and 1.0 when the
    // product is not taxable; a product without a tier list is skipped.
    if (const auto tiers = m_product->TierPrices()) {
        for (const auto& tier : *tiers)
            tier->Tax = m_product->IsTaxable() ? taxRate + 1 : 1.0;
    }
}

}  // namespace ZOLT::Win10::Views::Controls
