#pragma once
// The manufacturers (brands) screen of the back office. The list on the left
// is in display order: a manufacturer is added by name, renamed in its row,
// moved by dragging its row (which saves its new display order) and deleted
// when it has no products. Selecting one shows its products, from the
// product cache when it holds them; a product dragged onto another row moves
// to that manufacturer, a click opens it in the product editor.
//
// The list is cached in "manufacturers.json" and the products per
// manufacturer in "mfgdictionary.json" (see CatalogueCache).

#include "Views/CataloguePage.h"

#include "models/ObservableList.h"
#include "models/ZOLT_Manufacturer.h"

class QDragEnterEvent;
class QDropEvent;
class QLineEdit;

namespace ZOLT::Win10::Views {

namespace Controls {
class ManufacturerList;
class ManufacturerRow;
class NameBox;
}  // namespace Controls

class Manufacturers : public CataloguePage
{
    Q_OBJECT
public:
    using Manufacturer = Core::Models::ZOLT_Manufacturer;
    using ManufacturerPtr = std::shared_ptr<Manufacturer>;
    using ManufacturerList = Core::Models::ObservableList<Manufacturer>;

    // The highlight of a row while a product is dragged over it.
    static inline const QColor DropHighlight{0xE1, 0xE1, 0x32, 0x46};

    Q_INVOKABLE explicit Manufacturers(QWidget* parent = nullptr);
    ~Manufacturers() override;

    // ---- State ----
    std::shared_ptr<ManufacturerList> dtx;  // the list, in display order
    ProductCache dctMfg;  // manufacturer id → its products
    int delId = 0;  // waiting for the delete's yes; 0 for none

    // ---- Controls ----
    QWidget* stkPrompt;  // the delete confirmation
    QPushButton* btnYes;
    QPushButton* btnNo;
    Controls::ManufacturerList* lstMfg;
    QLineEdit* txtNewItem;
    QPushButton* btnAddNew;
    QPushButton* btnDelMfg;

    // The list from "manufacturers.json" or the back end; empty on failure.
    // A back office that sent none leaves the file's list, and told says so.
    static std::shared_ptr<ManufacturerList> GetAllManufacturers(QString* told = nullptr);
    void RefreshMfgCache();
    ProductListPtr GetMfgProducts();

    // ---- Handlers ----
    void SrcData_CollectionChanged(const ManufacturerList::Change& change);
    void AddNew_Click();
    void MfgUpdate(Controls::NameBox* box);
    void DeleteMfg();
    void YesButton_Click();
    void NoButton_Click();
    void MfgListSelectionChanged();
    void MfgListDragEnter(Controls::ManufacturerRow* panel, QDragEnterEvent* e);
    void MfgListDragLeave(Controls::ManufacturerRow* panel);
    void DropProduct(Controls::ManufacturerRow* panel, QDropEvent* e);

protected:
    void OnNavigatedTo(const Platform::NavigationEventArgs& e) override;

    ProductListPtr BuildShownList() override { return GetMfgProducts(); }
    void SearchCleared() override
    {
        if (!m_selecting)
            MfgListSelectionChanged();
    }
    void OnDragStarting() override;
    void OnDragCompleted() override;
    ProductCache& EntryProducts() override { return dctMfg; }
    QString ProductCacheFile() const override { return CatalogueFiles::ManufacturerProducts; }
    std::optional<int> SelectedEntryId() const override;
    void CountSelected(const Product& product, int delta) override;
    void WriteEntryList() override { RefreshMfgCache(); }

private:
    void BuildLayout();
    ManufacturerPtr FindManufacturer(int id) const;
    void Reorder(int from, int to);

    Core::Models::Subscription m_dtxSubscription;
    bool m_selecting = false;
};

}  // namespace ZOLT::Win10::Views
