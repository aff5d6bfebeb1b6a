/*
 * Asks the user for an .xlsx path, starting in Documents with the suggested name, and writes the
 * table there as a workbook. It returns the path written, or an empty string when the user cancels
 * or when the save fails after the failure has been shown in a dialog.
 */
#include "Views/ReportPage.h"

#include "platform/FileSavePicker.h"
#include "platform/MessageDialog.h"
#include "platform/Messages.h"
#include "utilities/AppHelpers.Export.h"

namespace ZOLT::Win10::Views {

QString ExportReport(QWidget* parent, const Core::Helpers::SqlTable& table, const QString& suggestedFileName)
{
    Platform::FileSavePicker picker;
    picker.SuggestedStartLocation = Platform::PickerLocationId::DocumentsLibrary;
    picker.FileTypeChoices.append(Platform::FileTypeChoice{QStringLiteral("Excel"), {QStringLiteral(".xlsx")}});
    picker.SuggestedFileName = suggestedFileName;
    const QString path = picker.PickSaveFile(parent);
    // An empty path means the picker was cancelled; nothing is written.
    if (path.isEmpty())
        return {};
    try {
        Helpers::AppHelpers::SaveWorkbook(Helpers::AppHelpers::SqlExportTable(table), path);
        return path;
    } catch (const std::exception& e) {
        Platform::MessageDialog failed(Platform::MessageOf(e), QStringLiteral("Could Not save this file"), parent);
        failed.ShowAndWait();
        return {};
    }
}

}  // namespace ZOLT::Win10::Views
