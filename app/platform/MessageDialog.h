#pragma once
// A modal message with a title and an ordered row of commands. Each command
// has a label and an optional action that runs when it is chosen: the dialog
// closes, the action runs, then ShowAndWait returns. Without commands the dialog offers a single "Close".
// Enter chooses the default command and Escape the cancel command, only when
// the caller names them (a lone "Close" is both): a scanner's Enter must not
// answer a question.

#include "platform/TouchDialog.h"

#include <QList>
#include <QVariant>

#include <functional>

class QLabel;
class QPushButton;

namespace ZOLT::Platform {

struct UICommand
{
    QString Label;
    std::function<void(const UICommand&)> Invoked;  // may be empty
    QVariant Id;
};

class MessageDialog : public TouchDialog
{
    Q_OBJECT
public:
    explicit MessageDialog(const QString& content, const QString& title = {}, QWidget* parent = nullptr);
    ~MessageDialog() override;

    QString Content() const;

    void AddCommand(const QString& label, std::function<void(const UICommand&)> invoked = {}, const QVariant& id = {});
    const QList<UICommand>& Commands() const { return m_commands; }
    void SetDefaultCommandIndex(int index) { m_defaultIndex = index; }
    void SetCancelCommandIndex(int index) { m_cancelIndex = index; }

    // Shows the dialog, waits for a choice, runs its action and returns the
    // chosen command.
    UICommand ShowAndWait();

    // The buttons of the open dialog, in command order.
    QList<QPushButton*> CommandButtons() const { return m_commandButtons; }

    // The message dialog shown on top now, if any.
    static MessageDialog* Current();

public slots:
    void reject() override;

private:
    void Choose(int index);

    QLabel* m_content;
    QList<UICommand> m_commands;
    QList<QPushButton*> m_commandButtons;
    int m_defaultIndex = -1;
    int m_cancelIndex = -1;
    int m_chosen = -1;
};

}  // namespace ZOLT::Platform
