#pragma once
// A modal dialog with a title, any content widget and up to three buttons
// (primary, secondary, close). A click on primary or secondary raises its
// signal first; a handler that sets Cancel keeps the dialog open.
// Escape acts as the close button, or as the secondary button when there is
// no close button, so the dialog's own cancel logic runs.
// Only one content dialog is open at a time: asking to show a second while
// one is open shows nothing and answers None.

#include "platform/TouchDialog.h"

class QPushButton;

namespace ZOLT::Platform {

enum class ContentDialogResult { None, Primary, Secondary };
enum class ContentDialogButton { None, Primary, Secondary, Close };

struct ContentDialogButtonClickEventArgs
{
    bool Cancel = false;
};

class ContentDialog : public TouchDialog
{
    Q_OBJECT
public:
    explicit ContentDialog(QWidget* parent = nullptr);
    ~ContentDialog() override;

    // The content widget; the dialog takes ownership.
    QWidget* Content() const { return m_content; }
    void SetContent(QWidget* content);

    // A button with an empty text is not shown.
    void SetPrimaryButtonText(const QString& text);
    void SetSecondaryButtonText(const QString& text);
    void SetCloseButtonText(const QString& text);
    void SetIsPrimaryButtonEnabled(bool enabled);
    void SetIsSecondaryButtonEnabled(bool enabled);
    // The button that Enter presses and that is drawn in the accent colour.
    void SetDefaultButton(ContentDialogButton button);

    QPushButton* PrimaryButton() const { return m_primary; }
    QPushButton* SecondaryButton() const { return m_secondary; }
    QPushButton* CloseButton() const { return m_close; }

    // Shows the dialog and waits until it closes.
    ContentDialogResult ShowAndWait();
    // Closes the dialog from code; ShowAndWait answers None.
    void Hide();

    // The content dialog that is open now, if any.
    static ContentDialog* Current();

signals:
    void PrimaryButtonClick(ZOLT::Platform::ContentDialog* sender,
                            ZOLT::Platform::ContentDialogButtonClickEventArgs& args);
    void SecondaryButtonClick(ZOLT::Platform::ContentDialog* sender,
                              ZOLT::Platform::ContentDialogButtonClickEventArgs& args);
    void CloseButtonClick(ZOLT::Platform::ContentDialog* sender,
                          ZOLT::Platform::ContentDialogButtonClickEventArgs& args);

public slots:
    void reject() override;

private:
    void Press(ContentDialogButton which);

    QWidget* m_content = nullptr;
    QPushButton* m_primary;
    QPushButton* m_secondary;
    QPushButton* m_close;
    ContentDialogResult m_result = ContentDialogResult::None;
};

}  // namespace ZOLT::Platform
