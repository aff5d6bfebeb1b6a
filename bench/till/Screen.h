#pragma once
// Driving the real window as a cashier does, and telling when it was painted.

#include <QApplication>
#include <QSet>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace TillBench {

// Which widgets were painted since the last clear.
class PaintWatch : public QObject
{
public:
    PaintWatch() { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    void clear() { m_painted.clear(); }
    bool painted(const QWidget* w) const { return m_painted.contains(w); }
    qsizetype count() const { return m_painted.size(); }
    // w or one of its children.
    bool paintedWithin(const QWidget* w) const
    {
        for (const QWidget* p : m_painted) {
            for (const QWidget* up = p; up; up = up->parentWidget()) {
                if (up == w)
                    return true;
            }
        }
        return false;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && o->isWidgetType())
            m_painted.insert(static_cast<QWidget*>(o));
        return false;
    }

private:
    QSet<const QWidget*> m_painted;
};

// The characters of text typed into the window, as a scanner does.
inline void Type(QWindow* window, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

inline void Enter(QWindow* window)
{
    QTest::sendKeyEvent(QTest::Click, window, Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier);
}

}  // namespace TillBench
