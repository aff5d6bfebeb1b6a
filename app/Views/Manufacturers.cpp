/*
 * Lists the manufacturers (brands) for editing and lets products be reassigned to one by dragging
 * them onto its row. The list comes from the catalogue cache, online or not; the row widget shows
 * it, and the page follows its changes to save each brand's display order. Adding, renaming and
 * deleting go to the back end first, and the list and cached file change only after the back end
 * accepts. Deleting takes two steps: DeleteMfg stores the id in delId and shows the prompt, and
 * YesButton_Click acts on that id. Each brand's products are kept in dctMfg by brand id and
 * fetched once, then filtered by the search text and the active toggle.
 */
#include "Views/Manufacturers.h"

#include "Views/Controls/ManufacturerList.h"
#include "Views/Controls/ProductGrid.h"
#include "Views/Controls/SuggestBox.h"
#include "platform/Messages.h"
#include "platform/Theme.h"

#include "models/Errors.h"
#include "services/APIService.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace ZOLT::Win10::Views {

using Controls::ManufacturerRow;
using Controls::NameBox;
using Core::Models::CollectionChangeAction;
using Core::Services::APIService;

Manufacturers::Manufacturers(QWidget* parent) : CataloguePage(parent)
{
    BuildLayout();
    QString told;
    // told receives any message from loading the list, such as a fall-back to the cached file, and
    // is shown only when non-empty.
    dtx = GetAllManufacturers(&told);
    if (!told.isEmpty())
        ShowMessage(told);
    // The rows follow the list before the display-order save runs, so that a
    // failing save still leaves every row on screen.
    lstMfg->SetItemsSource(dtx);
    // Subscribed only after the rows are bound, so loading the list saves no display orders.
    m_dtxSubscription = dtx->CollectionChanged.subscribe(
        [this](const ManufacturerList::Change& change) { SrcData_CollectionChanged(change); });
}

Manufacturers::~Manufacturers()
{
    // Dropping the subscription first keeps list changes made while the page is torn down from
    // reaching SrcData_CollectionChanged.
    m_dtxSubscription.reset();
    // The rows go first: a name box losing the focus as it goes must not
    // reach a page that is half gone.
    delete lstMfg;
}

void Manufacturers::BuildLayout()
{
    QVBoxLayout* left = BuildColumns(tr("Manufacturers"));

    lstMfg = new Controls::ManufacturerList;
    lstMfg->setObjectName(QStringLiteral("lstMfg"));
    left->addWidget(lstMfg, 1);

    stkPrompt = new QFrame;
    stkPrompt->setObjectName(QStringLiteral("stkPrompt"));
    stkPrompt->setStyleSheet(
        QStringLiteral("QFrame#stkPrompt { background: #fdecea; border: 1px solid #e6a5a0; border-radius: 6px; }"));
    auto* prompt = new QHBoxLayout(stkPrompt);
    prompt->setContentsMargins(12, 6, 6, 6);
    auto* question = new QLabel(tr("Delete this manufacturer?"));
    question->setWordWrap(true);
    prompt->addWidget(question, 1);
    btnYes = PageButton(tr("Yes"), QStringLiteral("btnYes"));
    btnNo = PageButton(tr("No"), QStringLiteral("btnNo"));
    prompt->addWidget(btnYes);
    prompt->addWidget(btnNo);
    stkPrompt->hide();
    left->addWidget(stkPrompt);

    auto* addRow = new QHBoxLayout;
    txtNewItem = new QLineEdit;
    txtNewItem->setObjectName(QStringLiteral("txtNewItem"));
    txtNewItem->setPlaceholderText(tr("New manufacturer"));
    // Uses the compact touch height, unlike the larger targets of the sale screen.
    txtNewItem->setMinimumHeight(Platform::Theme::CompactTarget);
    addRow->addWidget(txtNewItem, 1);
    btnAddNew = PageButton(tr("Add"), QStringLiteral("btnAddNew"));
    addRow->addWidget(btnAddNew);
    left->addLayout(addRow);

    btnDelMfg = DeleteButton(tr("Delete manufacturer"), QStringLiteral("btnDelMfg"));
    left->addWidget(btnDelMfg);

    connect(btnYes, &QPushButton::clicked, this, &Manufacturers::YesButton_Click);
    connect(btnNo, &QPushButton::clicked, this, &Manufacturers::NoButton_Click);
    connect(btnAddNew, &QPushButton::clicked, this, &Manufacturers::AddNew_Click);
    connect(btnDelMfg, &QPushButton::clicked, this, &Manufacturers::DeleteMfg);
    connect(lstMfg, &Controls::ManufacturerList::SelectionChanged, this, &Manufacturers::MfgListSelectionChanged);
    connect(lstMfg, &Controls::ManufacturerList::RowDragEntered, this, &Manufacturers::MfgListDragEnter);
    connect(lstMfg, &Controls::ManufacturerList::RowDragLeft, this, &Manufacturers::MfgListDragLeave);
    connect(lstMfg, &Controls::ManufacturerList::RowDropped, this, &Manufacturers::DropProduct);
    connect(lstMfg, &Controls::ManufacturerList::NameLostFocus, this, &Manufacturers::MfgUpdate);
    connect(lstMfg, &Controls::ManufacturerList::ReorderRequested, this, &Manufacturers::Reorder);
}

std::shared_ptr<Manufacturers::ManufacturerList> Manufacturers::GetAllManufacturers(QString* told)
{
    // Loads from the back end when online and from the cached manufacturers file otherwise; the
    // lambda is only the online source.
    return CatalogueCache::LoadEntryList<Manufacturer>(
        CatalogueFiles::Manufacturers, CatalogueCache::IsOnline(), [] { return APIService::Manufacturers(); }, told);
}

void Manufacturers::RefreshMfgCache()
{
    CatalogueCache::WriteEntryList(CatalogueFiles::Manufacturers, dtx);
}

void Manufacturers::OnNavigatedTo(const Platform::NavigationEventArgs& e)
{
    // Refills dctMfg from the cached per-brand product lists before the base page shows anything,
    // so a selection can find its products there.
    CatalogueCache::LoadProductCache(CatalogueFiles::ManufacturerProducts, CatalogueCache::IsOnline(), dctMfg);
    CataloguePage::OnNavigatedTo(e);
}

Manufacturers::ManufacturerPtr Manufacturers::FindManufacturer(int id) const
{
    // Linear scan in list order; null entries are skipped and the first match wins.
    for (const ManufacturerPtr& m : *dtx) {
        if (m && m->id() == id)
            return m;
    }
    return nullptr;
}

void Manufacturers::SrcData_CollectionChanged(const ManufacturerList::Change& change)
{
    // A reorder is a removal and then an insertion: only the inserted one is
    // saved, with its new place as its display order.
    if (change.action != CollectionChangeAction::Add || change.newItems.isEmpty())
        return;
    const ManufacturerPtr m = change.newItems.first();
    // For example, a brand moved from place 5 to place 2 arrives as an insertion at index 2 and is
    // saved with display order 2; the brands it moved past keep their stored orders.
    m->SetDisplayOrder(int(change.newStartingIndex));
    // The back end returns the id, which replaces the one held.
    m->SetId(APIService::SaveManufacturer(m));
    RefreshMfgCache();
    ShowMessage(QStringLiteral("Display Order changed"));
}

void Manufacturers::Reorder(int from, int to)
{
    try {
        // A failed move is reported in the info bar rather than escaping the reorder signal.
        lstMfg->MoveItem(from, to);
    } catch (const std::exception& e) {
        ShowMessage(Platform::MessageOf(e));
    }
}

void Manufacturers::AddNew_Click()
{
    auto m = std::make_shared<Manufacturer>();
    // -1 marks a brand the back end has not saved yet.
    m->SetId(-1);
    // The new brand goes last, so its order is the current count: with 7 brands it gets 7.
    m->SetDisplayOrder(int(dtx->size()));
    m->SetName(txtNewItem->text());
    try {
        m->SetId(APIService::SaveManufacturer(m));
        // Appended only after the save succeeds, so a failed save leaves the list unchanged.
        dtx->append(m);
    } catch (const std::exception& e) {
        ShowMessage(Platform::MessageOf(e));
    }
}

void Manufacturers::MfgUpdate(NameBox* box)
{
    // The name box's Tag holds the brand id.
    const ManufacturerPtr m = FindManufacturer(box->Tag);
    if (!m)
        return;
    if (box->text().isEmpty()) {
        // An emptied name box gets the stored name back and nothing is saved.
        box->setText(m->Name());
        return;
    }
    try {
        // A copy carries the new name to the back end, so the brand in the list keeps its old name
        // if the save throws.
        auto renamed = std::make_shared<Manufacturer>();
        renamed->SetId(m->id());
        renamed->SetDisplayOrder(m->DisplayOrder());
        renamed->SetName(box->text());
        APIService::SaveManufacturer(renamed);
        // The list holds the name the back end now has.
        m->SetName(box->text());
        RefreshMfgCache();
    } catch (const std::exception& e) {
        ShowMessage(Platform::MessageOf(e));
    }
}

void Manufacturers::DeleteMfg()
{
    const ManufacturerPtr selected = lstMfg->SelectedItem();
    if (!selected)
        return;
    delId = selected->id();
    // A negative id is a brand that was never saved, and it is not offered for deletion.
    if (delId < 0)
        return;
    // A brand that still counts any product is refused outright and no question is shown.
    if (selected->TotalCount() != 0) {
        ShowMessage(QStringLiteral("You can not delete manafucaturer/brand with products"));
        return;
    }
    InfoBar->hide();
    stkPrompt->show();
}

void Manufacturers::YesButton_Click()
{
    stkPrompt->hide();
    // delId 0 means no question is pending, because NoButton_Click clears it.
    if (delId == 0)
        return;
    try {
        APIService::DeleteManufacturer(delId);
        // Looked up after the back end has deleted the brand; if the list no longer holds it, the
        // throw reports that through the same message path.
        const ManufacturerPtr gone = FindManufacturer(delId);
        if (!gone)
            throw Core::Models::ZoltError(QStringLiteral("The list holds no manufacturer %1.").arg(delId));
        dtx->remove(gone);
        RefreshMfgCache();
        ShowMessage(QStringLiteral("Manufacturer - Brand Deleted"));
    } catch (const std::exception& e) {
        ShowMessage(Platform::MessageOf(e));
    }
}

void Manufacturers::NoButton_Click()
{
    delId = 0;
    stkPrompt->hide();
    InfoBar->hide();
}

void Manufacturers::MfgListSelectionChanged()
{
    const ManufacturerPtr selected = lstMfg->SelectedItem();
    if (!selected)
        return;
    // A delete question asked for another brand goes: yes must not delete
    // a brand that is no longer the one selected.
    if (selected->id() != delId)
        stkPrompt->hide();
    {
        // Emptying the box from here is not the user's reset.
        QScopedValueRollback<bool> guard(m_selecting, true);
        // Clearing the search box emits a change; m_selecting lets its handler tell this from the
        // user clearing it.
        txtSearch->SetText(QString());
    }
    // A brand already in dctMfg shows its cached products; any other brand goes through
    // RefreshShown, which fetches them.
    const auto cached = dctMfg.constFind(selected->id());
    if (cached != dctMfg.constEnd() && cached.value())
        ShowProducts(cached.value());
    else
        RefreshShown();
    SuggestAllAndFocus();
}

CataloguePage::ProductListPtr Manufacturers::GetMfgProducts()
{
    const ManufacturerPtr selected = lstMfg->SelectedItem();
    // With nothing selected the grid gets an empty list, and the delete button keeps its state.
    if (!selected)
        return std::make_shared<ProductList>();
    // The delete button shows only for a brand with no products, matching the refusal in
    // DeleteMfg.
    btnDelMfg->setVisible(selected->TotalCount() == 0);
    ProductListPtr base;
    const auto cached = dctMfg.constFind(selected->id());
    if (cached != dctMfg.constEnd() && cached.value()) {
        base = cached.value();
    } else {
        base = APIService::ProductsForManufacturer(selected->id(), CatalogueCache::TaxMultiplier());
        // A missing answer is stored as an empty list, so that brand is not fetched again during
        // this visit.
        if (!base)
            base = std::make_shared<ProductList>();
        dctMfg.insert(selected->id(), base);
    }
    // The filter runs on every call, while the cached base list stays unfiltered.
    return CatalogueCache::Filter(base, txtSearch->text(), tgActiveOnly->isChecked());
}

void Manufacturers::OnDragStarting()
{
    // The product drag must not reorder the manufacturers.
    lstMfg->CanReorderItems = false;
}

void Manufacturers::OnDragCompleted()
{
    // A product let go anywhere but on a row (or the drag given up) must
    // not leave the brands unable to move.
    lstMfg->CanReorderItems = true;
}

void Manufacturers::MfgListDragEnter(ManufacturerRow* panel, QDragEnterEvent* e)
{
    // Only a product id is taken; other text is refused at the door.
    if (!e->mimeData()->hasText() || !CatalogueCache::DroppedProductId(e->mimeData()->text())) {
        e->ignore();
        return;
    }
    // LinkAction marks the drop as a reassignment and not a copy or move of data.
    e->setDropAction(Qt::LinkAction);
    e->accept();
    panel->SetBackground(DropHighlight);
}

void Manufacturers::MfgListDragLeave(ManufacturerRow* panel)
{
    panel->SetBackground(QColor(0, 0, 0, 0));
}

void Manufacturers::DropProduct(ManufacturerRow* panel, QDropEvent* e)
{
    const ManufacturerPtr target = FindManufacturer(panel->Tag());
    const ProductPtr product = DroppedProduct(e);
    if (!target || !product) {
        // Not a product of the grid: nothing is sent and nothing moves.
        e->ignore();
        MfgListDragLeave(panel);
        return;
    }

    bool assigned = true;
    try {
        // On failure the drop is still accepted, the failure is shown, and no counts or grid rows
        // change.
        APIService::UpdateProductManafucturer(target->id(), product->ProductId());
    } catch (const std::exception& error) {
        assigned = false;
        ShowFailure(QStringLiteral("Error updating Manufacturer"), error);
    }
    e->setDropAction(Qt::LinkAction);
    e->accept();
    // Reordering is turned back on here too, since this handler ends the drag itself.
    lstMfg->CanReorderItems = true;

    const ManufacturerPtr selected = lstMfg->SelectedItem();
    // Dropping on the brand already selected changes nothing on screen; otherwise the counts move
    // to the target and the product leaves the grid.
    if (assigned && (!selected || target->id() != selected->id())) {
        CatalogueCache::MoveCounts(product, *target, selected.get());
        ProductMoved(product, target->id(), true);
    }
    MfgListDragLeave(panel);
}

std::optional<int> Manufacturers::SelectedEntryId() const
{
    if (const ManufacturerPtr selected = lstMfg->SelectedItem())
        return selected->id();
    return std::nullopt;
}

void Manufacturers::CountSelected(const Product& product, int delta)
{
    // delta is the change in count (for example +1 or -1); with no brand selected nothing is
    // counted.
    if (const ManufacturerPtr selected = lstMfg->SelectedItem())
        CatalogueCache::AddCounts(*selected, product, delta);
}

}  // namespace ZOLT::Win10::Views
