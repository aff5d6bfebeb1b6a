/*
 * Builds and runs a non-native Qt save dialog from the picker's fields, or, while a test answer is
 * set, returns that answer without showing anything. Filters are made from FileTypeChoices in
 * order, the first choice's first extension becomes the default suffix, and the dialog starts in
 * the Documents folder.
 */
#include "platform/FileSavePicker.h"

#include "platform/Theme.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace ZOLT::Platform {

namespace {

// A function-local static shared by every picker in the process; an empty function means no test
// answer is set.
std::function<QString(const FileSavePicker&)>& testAnswer()
{
    static std::function<QString(const FileSavePicker&)> answer;
    return answer;
}

}  // namespace

QString FileSavePicker::StartFolder() const
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the platform reports no Documents location.
    return documents.isEmpty() ? QDir::homePath() : documents;
}

QString FileSavePicker::PickSaveFile(QWidget* parent)
{
    if (const auto& answer = testAnswer())
        return answer(*this);

    QStringList filters;
    for (const auto& choice : FileTypeChoices) {
        QStringList patterns;
        for (const auto& ext : choice.Extensions)
            patterns << QLatin1Char('*') + ext;
        // {"Excel", {".xlsx", ".xls"}} becomes "Excel (*.xlsx *.xls)".
        filters << QStringLiteral("%1 (%2)").arg(choice.Name, patterns.join(QLatin1Char(' ')));
    }
    QFileDialog dialog(parent, QString(), StartFolder());
    dialog.setObjectName(QStringLiteral("fileSavePicker"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Sized for a finger: the dialog's own toolbar buttons and rows are made
    // for a mouse pointer.
    dialog.setStyleSheet(QStringLiteral("QToolButton { min-width: %1px; min-height: %1px; }"
                                        "QPushButton { min-width: %1px; min-height: %1px; padding: 0 16px; }"
                                        "QAbstractItemView::item { min-height: %1px; }")
                             .arg(Theme::CompactTarget));
    dialog.resize(900, 600);
    dialog.setNameFilters(filters);
    if (!FileTypeChoices.isEmpty() && !FileTypeChoices.first().Extensions.isEmpty())
        dialog.setDefaultSuffix(FileTypeChoices.first().Extensions.first().mid(1));
    if (!SuggestedFileName.isEmpty())
        dialog.selectFile(SuggestedFileName);
    // A cancel or an empty selection answers empty text; otherwise the first selected path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void FileSavePicker::SetAnswerForTesting(std::function<QString(const FileSavePicker&)> answer)
{
    testAnswer() = std::move(answer);
}

}  // namespace ZOLT::Platform
