#pragma once
// An indeterminate progress ring: an arc that turns while the ring is active
// and is empty otherwise.

#include <QWidget>

class QVariantAnimation;

namespace ZOLT::Platform {

class ProgressRing : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressRing(QWidget* parent = nullptr);

    bool IsActive() const { return m_active; }
    void SetIsActive(bool active);

    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_active = false;
    QVariantAnimation* m_turn;
};

}  // namespace ZOLT::Platform
