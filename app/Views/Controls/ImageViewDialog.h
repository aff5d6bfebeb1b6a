#pragma once
// A dialog that shows one picture large, with two buttons that just close it.

#include "platform/ContentDialog.h"

#include <QByteArray>

class QLabel;

namespace ZOLT::Win10::Views::Controls {

class ImageViewDialog : public ZOLT::Platform::ContentDialog
{
    Q_OBJECT
public:
    explicit ImageViewDialog(QWidget* parent = nullptr);

    // Encoded picture bytes (JPEG or PNG); bytes that are no picture show
    // "No picture".
    void SetPicture(const QByteArray& bytes);

private:
    void ContentDialog_PrimaryButtonClick(ZOLT::Platform::ContentDialogButtonClickEventArgs& args);
    void ContentDialog_SecondaryButtonClick(ZOLT::Platform::ContentDialogButtonClickEventArgs& args);

    QLabel* m_picture;
};

}  // namespace ZOLT::Win10::Views::Controls
