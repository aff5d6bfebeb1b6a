#pragma once
// A search box with a suggestion list under it. It tells typed changes from
// changes made by code, and a submitted query (Enter, or a suggestion picked)
// from mere typing, so that a screen can suggest while the user types and
// search only when asked.

#include <QLineEdit>
#include <QStringList>

class QCompleter;
class QStringListModel;

namespace ZOLT::Win10::Views::Controls {

class SuggestBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit SuggestBox(QWidget* parent = nullptr);

    // Sets the text from code: TextChanged reports it as not typed.
    void SetText(const QString& text);

    QStringList Suggestions() const;
    void SetSuggestions(const QStringList& names);
    // Opens the suggestion list under the box when it has entries.
    void ShowSuggestions();
    bool SuggestionsVisible() const;

signals:
    // Every change of the text; userInput is false for SetText and a picked
    // suggestion.
    void TextChanged(const QString& text, bool userInput);
    void QuerySubmitted(const QString& text);

private:
    QCompleter* m_completer;
    QStringListModel* m_names;
    bool m_byCode = false;
};

}  // namespace ZOLT::Win10::Views::Controls
