#pragma once
// The common frame of our modal dialogs: a title, a body and a row of large
// buttons, centred over the window that is active when it opens. Showing
// runs a nested event loop, so the caller waits while the rest of the
// application keeps handling events.

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ZOLT::Platform {

class TouchDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TouchDialog(QWidget* parent = nullptr);

    QString Title() const;
    void SetTitle(const QString& title);

signals:
    // The dialog came on screen for the first time.
    void Loaded();

protected:
    QVBoxLayout* Body() const { return m_body; }
    QHBoxLayout* ButtonRow() const { return m_buttons; }
    // A button for the row; an accent button is the visually leading one.
    QPushButton* MakeButton(const QString& text, bool accent = false);
    void SetAccent(QPushButton* button, bool accent);
    // Opens the dialog modally and waits until it closes.
    int RunModal();

    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_title;
    QVBoxLayout* m_body;
    QHBoxLayout* m_buttons;
    bool m_loaded = false;
};

}  // namespace ZOLT::Platform
