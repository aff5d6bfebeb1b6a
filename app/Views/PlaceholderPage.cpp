/*
 * Builds a page that shows only the screen's name, a fixed note and, when a navigation passes a
 * parameter, that parameter as text. OnNavigatedTo stores the parameter for Parameter() and
 * updates the detail line on every visit.
 */
#include "Views/PlaceholderPage.h"

#include "platform/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ZOLT::Win10::Views {

PlaceholderPage::PlaceholderPage(const QString& screenName, QWidget* parent)
    : Page(parent),
      m_screenName(screenName),
      m_detail(new QLabel)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 32, 40, 32);
    layout->setSpacing(12);

    auto* title = new QLabel(screenName);
    QFont titleFont = title->font();
    titleFont.setPointSize(Platform::Theme::TitlePointSize + 6);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);

    auto* note = new QLabel(tr("This screen is not built yet."));
    QFont noteFont = note->font();
    noteFont.setPointSize(Platform::Theme::BodyPointSize + 2);
    note->setFont(noteFont);
    note->setStyleSheet(QStringLiteral("color: #5b6673;"));
    layout->addWidget(note);

    // Plain text, so the text of a parameter is never read as rich-text markup.
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setStyleSheet(QStringLiteral("color: #5b6673;"));
    m_detail->hide();
    layout->addWidget(m_detail);
    layout->addStretch(1);
}

void PlaceholderPage::OnNavigatedTo(const Platform::NavigationEventArgs& e)
{
    m_parameter = e.Parameter;
    m_detail->setText(tr("Opened with: %1").arg(e.Parameter.toString()));
    // A navigation without a parameter (an invalid QVariant) hides the line, so the parameter of
    // an earlier visit does not stay on show.
    m_detail->setVisible(e.Parameter.isValid());
}

}  // namespace ZOLT::Win10::Views
