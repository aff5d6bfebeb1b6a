#include "Views/Controls/SuggestBox.h"

#include "platform/Theme.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QStringListModel>

namespace ZOLT::Win10::Views::Controls {

SuggestBox::SuggestBox(QWidget* parent)
    : QLineEdit(parent),
      m_completer(new QCompleter(this)),
      m_names(new QStringListModel(this))
{
    setClearButtonEnabled(true);
    m_completer->setModel(m_names);
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setMaxVisibleItems(10);
    // A suggestion is picked with a finger as often as with the arrow keys.
    m_completer->popup()->setStyleSheet(QStringLiteral("QAbstractItemView::item { min-height: %1px; padding: 0 8px; }")
                                            .arg(Platform::Theme::CompactTarget));
    // Not QLineEdit::setCompleter: the box must not take a highlighted
    // suggestion as typed text.
    m_completer->setWidget(this);

    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { emit TextChanged(text, !m_byCode); });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        QAbstractItemView* list = m_completer->popup();
        if (list->isVisible()) {
            // A suggestion picked with the arrow keys is submitted by the
            // list itself (activated below); otherwise the typed text is.
            if (list->currentIndex().isValid())
                return;
            list->hide();
        }
        emit QuerySubmitted(text());
    });
    connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& chosen) {
        SetText(chosen);
        emit QuerySubmitted(chosen);
    });
}

void SuggestBox::SetText(const QString& text)
{
    m_byCode = true;
    setText(text);
    m_byCode = false;
}

QStringList SuggestBox::Suggestions() const
{
    return m_names->stringList();
}

void SuggestBox::SetSuggestions(const QStringList& names)
{
    m_names->setStringList(names);
}

void SuggestBox::ShowSuggestions()
{
    if (m_names->rowCount() == 0 || !isVisible()) {
        m_completer->popup()->hide();
        return;
    }
    m_completer->complete();
    // The list opens with nothing picked, so that Enter submits what was
    // typed and not the first suggestion.
    m_completer->popup()->setCurrentIndex(QModelIndex());
}

bool SuggestBox::SuggestionsVisible() const
{
    return m_completer->popup()->isVisible();
}

}  // namespace ZOLT::Win10::Views::Controls
