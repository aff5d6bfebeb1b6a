/*
 * A frameless dialog that stacks an optional title, a body that takes the spare height and a row
 * of buttons pushed to the right. Subclasses fill Body and add buttons through MakeButton.
 * showEvent centres the dialog each time it is shown and raises Loaded only the first time.
 * RunModal makes the dialog application-modal and blocks in exec until it closes.
 */
#include "platform/TouchDialog.h"

#include "platform/Theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace ZOLT::Platform {

TouchDialog::TouchDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_title(new QLabel),
      m_body(new QVBoxLayout),
      m_buttons(new QHBoxLayout)
{
    setObjectName(QStringLiteral("touchDialog"));
    // The object-name selector confines the border and background to the dialog itself, not its
    // children; the shared button sheet is appended.
    setStyleSheet(QStringLiteral("#touchDialog { background: #ffffff; border: 1px solid #9aa5b1; border-radius: 8px; }")
                  + Theme::DialogButtonStyleSheet());
    setMinimumWidth(440);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(18);

    QFont titleFont = m_title->font();
    titleFont.setPointSize(Theme::TitlePointSize);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setWordWrap(true);
    // The title stays hidden until SetTitle gives it non-empty text, so an untitled dialog
    // reserves no space for it.
    m_title->hide();
    layout->addWidget(m_title);

    m_body->setSpacing(12);
    layout->addLayout(m_body, 1);

    m_buttons->setSpacing(12);
    // The stretch is added before any button, so every button added later lands at the right end
    // of the row.
    m_buttons->addStretch(1);
    layout->addLayout(m_buttons);
}

QString TouchDialog::Title() const
{
    return m_title->text();
}

void TouchDialog::SetTitle(const QString& title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    setWindowTitle(title);
}

QPushButton* TouchDialog::MakeButton(const QString& text, bool accent)
{
    auto* button = new QPushButton(text);
    // Enter must never press a button by accident (a scanner ends every code
    // with it); only a button made default explicitly takes it.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    SetAccent(button, accent);
    m_buttons->addWidget(button);
    return button;
}

void TouchDialog::SetAccent(QPushButton* button, bool accent)
{
    // A style sheet reads dynamic properties only when the widget is polished, so unpolishing and
    // polishing again makes the accent rule take effect or drop at once.
    button->setProperty("accent", accent);
    button->style()->unpolish(button);
    button->style()->polish(button);
}

int TouchDialog::RunModal()
{
    setWindowModality(Qt::ApplicationModal);
    return exec();
}

void TouchDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The dialog centres over its parent's top-level window, or over the active window when it has
    // no parent; it excludes itself, since it may already be the active window.
    QWidget* over = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    if (over == this)
        over = nullptr;
    // With no other window, the screen's free area is used; when neither is available, the
    // rectangle is invalid and the position is left alone.
    const QRect area = over ? over->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect());
    if (area.isValid()) {
        // adjustSize runs first so that rect() already has the final size when the centre is
        // computed.
        adjustSize();
        move(area.center() - rect().center());
    }
    if (!m_loaded) {
        m_loaded = true;
        emit Loaded();
    }
}

}  // namespace ZOLT::Platform
