#pragma once
// What the catalogue screens' tests share: a product record, a screen shown
// on its own frame and active, a drop as Qt's drag machinery delivers it,
// and a screenshot into the test output.

#include "platform/Frame.h"
#include "support/FakeService.h"

#include "models/ZOLT_Product.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <memory>

namespace CatalogueTest {

inline std::shared_ptr<ZOLT::Win10::Core::Models::ZOLT_Product> Product(int id, const QString& name,
                                                                        const QString& gtin, bool active = true)
{
    auto p = std::make_shared<ZOLT::Win10::Core::Models::ZOLT_Product>();
    p->SetProductId(id);
    p->SetName(name);
    p->SetGtin(gtin);
    p->SetActive(active);
    p->SetPrice(2.5);
    p->SetOldPrice(2.5);
    return p;
}

// A new frame showing a new page of type P, active; null when it is not.
template<class P> P* Open(std::unique_ptr<ZOLT::Platform::Frame>& frame)
{
    frame = std::make_unique<ZOLT::Platform::Frame>();
    frame->resize(1280, 800);
    frame->show();
    frame->Navigate<P>();
    QApplication::setActiveWindow(frame.get());
    if (!QTest::qWaitForWindowActive(frame.get()))
        return nullptr;
    return qobject_cast<P*>(frame->Content());
}

// A drag entering target at pos; true when target takes it as a link.
inline bool DragEnter(QWidget* target, const QMimeData& data, QPoint pos = {10, 10})
{
    QDragEnterEvent enter(pos, Qt::LinkAction | Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    return enter.isAccepted() && enter.dropAction() == Qt::LinkAction;
}

// The drag enters target and is let go there (Qt hands a drop only to a
// widget that took the drag when it entered); true when the drop is taken.
inline bool Drop(QWidget* target, const QMimeData& data, QPoint pos = {10, 10})
{
    DragEnter(target, data, pos);
    QDropEvent drop(pos, Qt::LinkAction | Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

inline void Screenshot(QWidget* page, const QString& name)
{
    QApplication::processEvents();
    const QString path = QDir(ZoltTest::testOutputDir()).filePath(name);
    QVERIFY(page->grab().save(path));
    qInfo("screenshot: %s", qPrintable(path));
}

}  // namespace CatalogueTest
