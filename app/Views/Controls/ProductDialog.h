#pragma once
// The editor of one catalogue product: GTIN, prices and tax, tier prices and
// the picture. It edits the product given as its data context in place.
//
// The opener sets the data context and the input fields, shows the dialog
// with ShowAndWait() and reads the result fields after it closed:
//
//     ProductDialog dlg;
//     dlg.SetDataContext(product);
//     dlg.PriceTax = ...;            // price including tax, shown once
//     dlg.IsNewProduct = false;
//     dlg.ShowAndWait();
//     if (dlg.IsSaved) ... else if (dlg.IsDeleted) ... else if (dlg.IsReset) ...
//
// Save (primary button) creates or updates the product and brings
// App::PosProducts and "posProducts.json" up to date; Reset (secondary
// button) and Cancel (close button, Escape) close without saving. Every
// message of the dialog appears in its message line, never in a message box.

#include "models/TierPrice.h"
#include "models/ZOLT_Product.h"
#include "platform/ContentDialog.h"
#include "platform/Messages.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace ZOLT::Win10::Views::Controls {

class ProductDialog : public ZOLT::Platform::ContentDialog
{
    Q_OBJECT
public:
    using ZOLT_Product = Core::Models::ZOLT_Product;
    using TierPrice = Core::Models::TierPrice;

    explicit ProductDialog(QWidget* parent = nullptr);
    ~ProductDialog() override;

    // ---- Result fields, read by the opener after the dialog closed ----
    bool IsSaved = false;  // saved; false again after a delete
    bool IsDeleted = false;  // deleted; false again after a save
    bool IsReset = false;  // closed with the reset button
    // What the create call returned, negative codes included.
    int NewProductId = 0;

    // ---- Input fields, set by the opener before showing ----
    // The price including tax, shown once in the price-with-tax box when the
    // dialog opens.
    double PriceTax = 0.0;
    // true: the save always creates the product, whatever its ProductId.
    bool IsNewProduct = false;

    // The new-tier form (quantity, price, price with tax, total).
    const std::shared_ptr<TierPrice> NewTier;

    // The product under edit. Every handler reads it at the moment it runs,
    // so a replacement redirects all later edits.
    std::shared_ptr<ZOLT_Product> DataContext() const { return m_product; }
    void SetDataContext(std::shared_ptr<ZOLT_Product> product);

private:
    struct TierRow;
    class FocusWatcher;

    void BuildContent();
    QWidget* BuildProductPage();
    QWidget* BuildTierPage();
    QWidget* BuildPicturePage();

    // Form <-> product
    void BindProduct();
    void UnbindProduct();
    void RefreshProductField(const QString& propertyName);
    void RefreshNewTierField(const QString& propertyName);
    void RebuildTierRows();
    void ClearTierRows();
    void AddTierRow(qsizetype index, const std::shared_ptr<TierPrice>& tier);
    void RemoveTierRow(qsizetype index);
    void OnLostFocus(QWidget* widget, std::function<void()> handler);
    // Every message of the dialog goes through here: the line shows text,
    // coloured by its kind, and collapses when text is empty.
    void ShowMessage(const QString& text, Platform::MessageKind kind = Platform::MessageKind::Error);
    void ClearMessage();
    // Empty while the price box reads as a number.
    QString UnreadablePriceMessage() const;

    void ShowPicture(const QByteArray& bytes);

    // Pieces of the content shared by its pages.
    static QPushButton* smallButton(const QString& text, const QString& accessibleName);
    static QLabel* fieldLabel(const QString& text);
    static QLineEdit* box(const QString& objectName, bool numeric = false);

    // After a change stored by the back end, while online: App::PosProducts
    // becomes the freshly loaded list and "posProducts.json" is rewritten.
    // A load that brings no products (an empty or null answer, or a failure)
    // replaces nothing: the till keeps its list, the cashier is told (the
    // "Catalogue" notice, unless the till had no products either) and null
    // is returned, so the caller updates the kept list as offline.
    std::shared_ptr<Core::Models::ObservableList<ZOLT_Product>> ReloadCatalogue();
    // While offline: the entries with prd's id leave App::PosProducts and prd
    // goes to its end, where the sale screen's search finds it.
    static void MoveToEndOfCatalogue(const std::shared_ptr<ZOLT_Product>& prd, bool appendWhenAbsent);

    // ---- Handlers ----
    void DgLoaded();
    void PivotLoaded(int index);
    void BtnShowKeyboard();
    void BtnCancelClick();
    void BtnSaveClick(ZOLT::Platform::ContentDialogButtonClickEventArgs& args);
    void BtnResetClick();
    void BtnDelClick();
    void HideDel();
    void YesButton_Click();
    void PriceChanged();
    void OldPriceChanged();
    void TxtTaxRecalc();
    void TaxToggle();
    // tier prices
    void RecalcNewTierTotal();
    void RecalcNewTierTax();
    void BtNewTierTotalRecalc();
    void BtnSaveNewTierPrice();
    void TierPriceFromTax(QLineEdit* box);
    void BtnTierPriceFromTotal(QLineEdit* box);
    void BtnUpdateTierPrice(const std::shared_ptr<TierPrice>& tp);
    void BtnDelTierPrice(int id);
    // picture
    void BtnPickImage();
    void BtnSavenewPic();

    double taxRate = 0.13;  // the tax rate as a fraction, read at construction
    int delId = 0;  // the product whose deletion waits for its "yes"
    QByteArray newImage;  // the picked picture, shrunk; null until a pick

    std::shared_ptr<ZOLT_Product> m_product;
    Core::Models::Subscription m_productSubscription;
    Core::Models::Subscription m_newTierSubscription;
    std::shared_ptr<Core::Models::ObservableList<TierPrice>> m_tierList;
    Core::Models::Subscription m_tierListSubscription;
    QList<TierRow*> m_tierRows;
    bool m_contentLoaded = false;
    bool m_picking = false;

    // What shows each product property, by name (an empty name: all).
    QHash<QString, QList<std::function<void()>>> m_bindings;

    QTabWidget* m_pivot = nullptr;
    QLabel* m_heading = nullptr;  // "TextBlock"
    QLabel* InAppMsg = nullptr;
    QWidget* delPrompt = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QLineEdit* txtPrice = nullptr;
    QLineEdit* txtPriceInclTax = nullptr;
    QLineEdit* txtOldPrice = nullptr;
    QCheckBox* swTax = nullptr;
    QWidget* lstTierPrices = nullptr;
    QVBoxLayout* m_tierRowsLayout = nullptr;
    QLineEdit* textNewTierQty = nullptr;
    QLineEdit* txtNewTierPrice = nullptr;
    QLineEdit* txtNewTierPriceTax = nullptr;
    QLineEdit* txtNewTierTotal = nullptr;
    QLabel* PrdImage = nullptr;
    QPushButton* btnSavePic = nullptr;
};

}  // namespace ZOLT::Win10::Views::Controls
