#include "platform/MessageDialog.h"

#include "platform/Theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ZOLT::Platform {

namespace {
// Message dialogs may stack (an error while a question is open); the last is on top.
QList<MessageDialog*> g_open;
}  // namespace

MessageDialog::MessageDialog(const QString& content, const QString& title, QWidget* parent)
    : TouchDialog(parent),
      m_content(new QLabel(content))
{
    SetTitle(title);
    m_content->setWordWrap(true);
    m_content->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_content->setTextFormat(Qt::PlainText);
    QFont font = m_content->font();
    font.setPointSize(Theme::BodyPointSize + 1);
    m_content->setFont(font);
    m_content->setMaximumWidth(640);
    m_content->setMinimumWidth(360);
    Body()->addWidget(m_content);
}

MessageDialog::~MessageDialog()
{
    g_open.removeAll(this);
}

QString MessageDialog::Content() const
{
    return m_content->text();
}

void MessageDialog::AddCommand(const QString& label, std::function<void(const UICommand&)> invoked, const QVariant& id)
{
    m_commands.append({label, std::move(invoked), id});
}

MessageDialog* MessageDialog::Current()
{
    return g_open.isEmpty() ? nullptr : g_open.last();
}

UICommand MessageDialog::ShowAndWait()
{
    if (m_commands.isEmpty()) {
        AddCommand(tr("Close"));
        m_defaultIndex = m_cancelIndex = 0;
    }
    qDeleteAll(m_commandButtons);
    m_commandButtons.clear();
    for (int i = 0; i < m_commands.size(); ++i) {
        auto* button = MakeButton(m_commands[i].Label, i == m_defaultIndex);
        button->setDefault(i == m_defaultIndex);
        connect(button, &QPushButton::clicked, this, [this, i] { Choose(i); });
        m_commandButtons.append(button);
    }
    setFocus();

    m_chosen = -1;
    g_open.append(this);
    RunModal();
    g_open.removeAll(this);
    // The dialog is gone before the action runs, as the cashier expects when
    // the action is slow or opens a dialog of its own.
    if (m_chosen < 0)
        return {};
    const UICommand& command = m_commands[m_chosen];
    if (command.Invoked)
        command.Invoked(command);
    return command;
}

void MessageDialog::reject()
{
    if (m_cancelIndex >= 0 && m_cancelIndex < m_commands.size())
        Choose(m_cancelIndex);
}

void MessageDialog::Choose(int index)
{
    if (m_chosen >= 0)
        return;  // a second tap before the dialog has gone
    m_chosen = index;
    done(QDialog::Accepted);
}

}  // namespace ZOLT::Platform
