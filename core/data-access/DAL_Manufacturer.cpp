/*
 * Wraps the manufacturer stored procedures. Each method builds one DbCall from a procedure name
 * and its parameters, runs it once and maps the reply. Manufacturers maps the first result set
 * into records, and ProductsForManufacturer hands its call to the shared product reader. Save
 * writes the returned id back into the record, while Delete and UpdateProductManufacturer run
 * without reading a result.
 */
#include "data-access/DAL_Manufacturer.h"

#include "data-access/DAL_Access.h"

namespace ZOLT::Win10::Core::Helpers {

using namespace Dal;
using Models::ObservableList;
using Models::ObservableListPtr;
using Models::ZOLT_Manufacturer;
using Models::ZOLT_Product;

ObservableListPtr<ZOLT_Manufacturer> DAL_Manufacturer::Manufacturers()
{
    const QList<SqlTable> sets = DbCall(QStringLiteral("DRUFT.GetManufacturers")).fill();
    // The lambda reads c[0] to c[4] in this order, so a name moved here must move with its setter
    // below.
    static constexpr std::array kColumns{"Id", "Name", "DisplayOrder", "TotalCount", "PublishedCount"};
    return std::make_shared<ObservableList<ZOLT_Manufacturer>>(mapRows<ZOLT_Manufacturer>(
        firstTable(sets), kColumns, [](ZOLT_Manufacturer& mfg, const QList<SqlValue>& row, const auto& c) {
            mfg.SetId(row[c[0]].toInt());
            mfg.SetName(textOf(row[c[1]]));
            mfg.SetDisplayOrder(row[c[2]].toInt());
            mfg.SetTotalCount(row[c[3]].toInt());
            mfg.SetPublishedCount(row[c[4]].toInt());
        }));
}

ObservableListPtr<ZOLT_Product> DAL_Manufacturer::ProductsForManufacturer(int mfgId, double taxvalue)
{
    DbCall call(QStringLiteral("DRUFT.ProductsByManufacturerId"));
    // The client puts the '@' in front.
    call.add(QStringLiteral("MfgId"), mfgId);
    // This is the reader that DAL_Products::ProductsForPOS uses, which passes true where this call
    // passes false.
    return readProducts(call, taxvalue, false, QStringLiteral("The products of a manufacturer"));
}

void DAL_Manufacturer::Save(ZOLT_Manufacturer& manufacturer)
{
    DbCall call(QStringLiteral("DRUFT.AddUpdateManufacturerWithDisplayOrder"));
    call.add(QStringLiteral("@id"), manufacturer.id())
        .add(QStringLiteral("@Name"), manufacturer.Name())
        .add(QStringLiteral("@DisplayOrder"), manufacturer.DisplayOrder());
    const std::optional<SqlValue> id = call.scalar();
    // A null keeps the record's id; no row at all gives 0.
    if (id && id->isNull())
        return;
    manufacturer.SetId(scalarInt(id));
}

void DAL_Manufacturer::Delete(int id)
{
    DbCall(QStringLiteral("DRUFT.DeleteManufacturer")).add(QStringLiteral("@id"), id).nonQuery();
}

void DAL_Manufacturer::UpdateProductManufacturer(int mfgId, int prdId)
{
    DbCall call(QStringLiteral("DRUFT.AddUpdateProductManufacturer"));
    // The method takes mfgId first and prdId second, but each value goes to its own named
    // parameter, so the order of the add calls here does not follow the signature.
    call.add(QStringLiteral("@ProductId"), prdId).add(QStringLiteral("@MfgId"), mfgId).nonQuery();
}

}  // namespace ZOLT::Win10::Core::Helpers
