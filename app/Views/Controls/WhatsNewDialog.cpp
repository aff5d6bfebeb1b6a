/*
 * Shows the release notes as one plain-text, word-wrapped label inside a content dialog whose only
 * button, Close, is also its default.
 */
#include "Views/Controls/WhatsNewDialog.h"

#include <QLabel>

namespace ZOLT::Win10::Views {

WhatsNewDialog::WhatsNewDialog(QWidget* parent) : ContentDialog(parent)
{
    SetTitle(tr("What's new"));
    auto* text = new QLabel(
        tr("The settings screen is in the till:\n\n"
           "\u2022 The database connection, the print and data service addresses, the tax rate and the cache age "
           "are changed here and take effect at once.\n"
           "\u2022 Each connection and address can be tested from its button.\n"
           "\u2022 The switch sends the till's data to the web service or straight to the database.\n"
           "\u2022 Clear cache fetches the product list afresh and keeps the orders waiting to be sent.\n\n"
           "The password of the connection string is never shown."));
    // Plain text, so nothing in the notes or their translations is read as rich-text markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    // The label's width stays below the dialog's minimum of 640, so the wrapped lines fit inside
    // it.
    text->setMinimumWidth(560);
    setMinimumWidth(640);
    SetContent(text);
    SetCloseButtonText(tr("Close"));
    SetDefaultButton(ZOLT::Platform::ContentDialogButton::Close);
}

}  // namespace ZOLT::Win10::Views
