/*
 * Implements the content dialog. Its three buttons are made hidden and shown once they get text.
 * Every click, and Escape through reject, goes through Press: it raises the button's signal and
 * then, unless a handler cancelled or already closed the dialog, stores the result and ends the
 * modal run. ShowAndWait records the dialog in g_open for the length of the run, which is how a
 * second dialog is refused.
 */
#include "platform/ContentDialog.h"

#include "platform/ContentSlot.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace ZOLT::Platform {

namespace {
// The dialog ShowAndWait is running now; the destructor clears it if that dialog is deleted.
ContentDialog* g_open = nullptr;
}

ContentDialog::ContentDialog(QWidget* parent)
    : TouchDialog(parent),
      m_primary(MakeButton(QString())),
      m_secondary(MakeButton(QString())),
      m_close(MakeButton(QString()))
{
    // Hidden until a text is set, so a dialog with no button texts shows no buttons.
    for (auto* button : {m_primary, m_secondary, m_close})
        button->hide();
    connect(m_primary, &QPushButton::clicked, this, [this] { Press(ContentDialogButton::Primary); });
    connect(m_secondary, &QPushButton::clicked, this, [this] { Press(ContentDialogButton::Secondary); });
    connect(m_close, &QPushButton::clicked, this, [this] { Press(ContentDialogButton::Close); });
}

ContentDialog::~ContentDialog()
{
    if (g_open == this)
        g_open = nullptr;
}

void ContentDialog::SetContent(QWidget* content)
{
    m_content = ReplaceContent(Body(), m_content, content);
}

void ContentDialog::SetPrimaryButtonText(const QString& text)
{
    m_primary->setText(text);
    // Empty text hides the button, which also takes it out of reject's choices.
    m_primary->setVisible(!text.isEmpty());
}

void ContentDialog::SetSecondaryButtonText(const QString& text)
{
    m_secondary->setText(text);
    m_secondary->setVisible(!text.isEmpty());
}

void ContentDialog::SetCloseButtonText(const QString& text)
{
    m_close->setText(text);
    m_close->setVisible(!text.isEmpty());
}

void ContentDialog::SetIsPrimaryButtonEnabled(bool enabled)
{
    m_primary->setEnabled(enabled);
}

void ContentDialog::SetIsSecondaryButtonEnabled(bool enabled)
{
    m_secondary->setEnabled(enabled);
}

void ContentDialog::SetDefaultButton(ContentDialogButton button)
{
    // Passing None clears the default and the accent on all three.
    const QList<std::pair<QPushButton*, ContentDialogButton>> all{{m_primary, ContentDialogButton::Primary},
                                                                  {m_secondary, ContentDialogButton::Secondary},
                                                                  {m_close, ContentDialogButton::Close}};
    for (const auto& [widget, kind] : all) {
        widget->setDefault(kind == button);
        SetAccent(widget, kind == button);
    }
}

ContentDialog* ContentDialog::Current()
{
    return g_open;
}

ContentDialogResult ContentDialog::ShowAndWait()
{
    // Answers None without showing; the open dialog is untouched.
    if (g_open != nullptr)
        return ContentDialogResult::None;
    g_open = this;
    // Reset so a dialog shown again does not answer its previous result.
    m_result = ContentDialogResult::None;
    RunModal();
    // Cleared only if the slot still holds this dialog.
    if (g_open == this)
        g_open = nullptr;
    return m_result;
}

void ContentDialog::Hide()
{
    // done ends the modal run, and ShowAndWait then answers this None.
    m_result = ContentDialogResult::None;
    done(QDialog::Rejected);
}

void ContentDialog::reject()
{
    // With no visible close button and the secondary hidden or disabled, Escape does nothing and
    // the dialog stays open.
    if (m_close->isVisible())
        Press(ContentDialogButton::Close);
    else if (m_secondary->isVisible() && m_secondary->isEnabled())
        Press(ContentDialogButton::Secondary);
}

void ContentDialog::Press(ContentDialogButton which)
{
    // Passed by reference through the signals, so a handler run directly can set Cancel.
    ContentDialogButtonClickEventArgs args;
    switch (which) {
    case ContentDialogButton::Primary:
        emit PrimaryButtonClick(this, args);
        break;
    case ContentDialogButton::Secondary:
        emit SecondaryButtonClick(this, args);
        break;
    case ContentDialogButton::Close:
        emit CloseButtonClick(this, args);
        break;
    case ContentDialogButton::None:
        return;
    }
    if (args.Cancel || !isVisible())
        return;  // kept open, or a handler already closed it
    // Primary gives Primary and Accepted; Secondary gives Secondary and Rejected; Close gives None
    // and Rejected.
    m_result = which == ContentDialogButton::Primary ? ContentDialogResult::Primary
        : which == ContentDialogButton::Secondary    ? ContentDialogResult::Secondary
                                                     : ContentDialogResult::None;
    done(which == ContentDialogButton::Primary ? QDialog::Accepted : QDialog::Rejected);
}

}  // namespace ZOLT::Platform
