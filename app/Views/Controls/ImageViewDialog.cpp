/*
 * Shows one picture in a centred label inside a content dialog. SetPicture decodes the bytes and
 * either shows the image, scaled down to fit within 900 by 600, or falls back to the "No picture"
 * text. Both buttons close the dialog and do nothing else.
 */
#include "Views/Controls/ImageViewDialog.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace ZOLT::Win10::Views::Controls {

using Platform::ContentDialog;
using Platform::ContentDialogButtonClickEventArgs;

// The label starts with the "No picture" text, so a dialog shown before SetPicture says so.
ImageViewDialog::ImageViewDialog(QWidget* parent) : ContentDialog(parent), m_picture(new QLabel)
{
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(320, 320);
    m_picture->setText(tr("No picture"));
    SetContent(m_picture);
    SetPrimaryButtonText(tr("OK"));
    SetSecondaryButtonText(tr("Close"));
    connect(
        this, &ContentDialog::PrimaryButtonClick, this,
        [this](ContentDialog*, ContentDialogButtonClickEventArgs& args) { ContentDialog_PrimaryButtonClick(args); });
    connect(
        this, &ContentDialog::SecondaryButtonClick, this,
        [this](ContentDialog*, ContentDialogButtonClickEventArgs& args) { ContentDialog_SecondaryButtonClick(args); });
}

void ImageViewDialog::SetPicture(const QByteArray& bytes)
{
    // QImage::fromData detects the format from the bytes; empty or undecodable bytes give a null
    // image.
    const QImage image = QImage::fromData(bytes);
    // The old pixmap is dropped so a previous picture does not stay. Otherwise only images over
    // 900 wide or 600 high are scaled, keeping their proportions: 1800 by 900 becomes 900 by 450,
    // and 1200 by 1200 becomes 600 by 600.
    if (image.isNull()) {
        m_picture->setPixmap(QPixmap());
        m_picture->setText(tr("No picture"));
        return;
    }
    // As large as it is, but no larger than a till's screen leaves room for.
    m_picture->setPixmap(QPixmap::fromImage(image.width() > 900 || image.height() > 600
                                                ? image.scaled(900, 600, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                                : image));
}

// Both buttons only close the dialog.
void ImageViewDialog::ContentDialog_PrimaryButtonClick(ContentDialogButtonClickEventArgs&) {}
void ImageViewDialog::ContentDialog_SecondaryButtonClick(ContentDialogButtonClickEventArgs&) {}

}  // namespace ZOLT::Win10::Views::Controls
