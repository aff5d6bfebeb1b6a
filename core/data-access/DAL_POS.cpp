#include "data-access/DAL_POS.h"

#include "data-access/DAL_Access.h"
#include "models/Errors.h"

namespace ZOLT::Win10::Core::Helpers {

using namespace Dal;
using Models::POSOrder;
using Models::ZoltError;

namespace {

// The table type "DRUFT.OrderItems" takes its columns by position: Id, Qty, Price.
SqlTable linesTable(const POSOrder& order)
{
    if (!order.OrderItems())
        throw ZoltError(QStringLiteral("The order has no lines to submit."));
    SqlTable lines;
    lines.addColumn(QStringLiteral("Id"), SqlType::Int);
    lines.addColumn(QStringLiteral("Qty"), SqlType::Int);
    lines.addColumn(QStringLiteral("Price"), SqlType::Decimal);
    lines.rows.reserve(order.OrderItems()->size());
    for (const auto& item : *order.OrderItems()) {
        // An order read back from a damaged file may hold a null line.
        if (!item)
            throw ZoltError(QStringLiteral("The order has an empty line and cannot be submitted."));
        lines.addRow({item->Id(), item->Qty(), decimalValue(item->Price())});
    }
    return lines;
}

// The table type "DRUFT.Payment": the amounts, then the flags in the order
// Debit, Visa, MasterCard, Discover, Amex, Other.
SqlTable paymentTable(const POSOrder& order)
{
    const auto payment = order.Payment();
    if (!payment)
        throw ZoltError(QStringLiteral("The order has no payment to submit."));
    SqlTable table;
    for (const char* name : {"Total", "Cash", "Change", "OnCard"})
        table.addColumn(QLatin1String(name), SqlType::Float);
    for (const char* name : {"Debit", "Visa", "MasterCard", "Discover", "Amex", "Other"})
        table.addColumn(QLatin1String(name), SqlType::Bit);
    table.addRow({payment->Total(), payment->Cash(), payment->Change(), payment->OnCard(), payment->Debit(),
                  payment->Visa(), payment->MasterCard(), payment->Discover(), payment->Amex(), payment->Other()});
    return table;
}

}  // namespace

int DAL_POS::SubmitOrder(const POSOrder& posOrd)
{
    // Both tables stand complete before a connection exists.
    const SqlTable lines = linesTable(posOrd);
    const SqlTable payment = paymentTable(posOrd);

    DbCall call(QStringLiteral("DRUFT.AddPOSOrder"));
    call.add(QStringLiteral("@ordersubTotal"), posOrd.OrderSubTotal())
        .add(QStringLiteral("@taxAmount"), posOrd.TaxAmount())
        .add(QStringLiteral("@tax"), posOrd.TaxRate());
    SqlCommand& command = call.command();
    command.addTable(QStringLiteral("@OrdItems"), QStringLiteral("DRUFT.OrderItems"), lines);
    command.addTable(QStringLiteral("@payment"), QStringLiteral("DRUFT.Payment"), payment);
    command.addOutput(QStringLiteral("@OrdId"), SqlType::Int);
    call.nonQuery();
    return command.parameter(QStringLiteral("@OrdId")).value.toInt();
}

}  // namespace ZOLT::Win10::Core::Helpers
