#pragma once
// A switch with two states, big enough for a finger: a track with a knob and
// the text of the current state beside it. Toggled is raised on every change
// of state, whether a tap or the code changed it.

#include <QAbstractButton>

namespace ZOLT::Platform {

class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    bool IsOn() const { return isChecked(); }
    void SetIsOn(bool on) { setChecked(on); }

    // The texts shown beside the track for each state.
    void SetOnContent(const QString& text);
    void SetOffContent(const QString& text);

    QSize sizeHint() const override;

signals:
    void Toggled(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_on;
    QString m_off;
};

}  // namespace ZOLT::Platform
