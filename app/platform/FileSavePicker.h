#pragma once
// A save dialog: where it starts, which file types it offers and the name it
// suggests; a name typed without an extension gets the first one offered.
// Tests answer in the dialog's place through SetAnswerForTesting.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace ZOLT::Platform {

enum class PickerLocationId { DocumentsLibrary };

struct FileTypeChoice
{
    QString Name;  // "Excel"
    QStringList Extensions;  // {".xlsx"}
};

class FileSavePicker
{
public:
    PickerLocationId SuggestedStartLocation = PickerLocationId::DocumentsLibrary;
    QList<FileTypeChoice> FileTypeChoices;
    QString SuggestedFileName;  // without extension

    // The folder SuggestedStartLocation names.
    QString StartFolder() const;

    // Shows the dialog and waits; the chosen file's path, or empty text when
    // the user cancelled. Replacing an existing file is confirmed in the
    // dialog.
    QString PickSaveFile(QWidget* parent);

    // While set, PickSaveFile asks answer instead of showing a dialog.
    static void SetAnswerForTesting(std::function<QString(const FileSavePicker&)> answer);
};

}  // namespace ZOLT::Platform
