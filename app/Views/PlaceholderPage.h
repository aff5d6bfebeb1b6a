#pragma once
// A clearly empty screen for a menu entry whose screen is not built yet.

#include "platform/Page.h"

class QLabel;

namespace ZOLT::Win10::Views {

class PlaceholderPage : public Platform::Page
{
    Q_OBJECT
public:
    PlaceholderPage(const QString& screenName, QWidget* parent = nullptr);

    QString ScreenName() const { return m_screenName; }
    // The parameter of the last navigation to the page, or none.
    QVariant Parameter() const { return m_parameter; }

protected:
    void OnNavigatedTo(const Platform::NavigationEventArgs& e) override;

private:
    QString m_screenName;
    QVariant m_parameter;
    QLabel* m_detail;
};

}  // namespace ZOLT::Win10::Views
