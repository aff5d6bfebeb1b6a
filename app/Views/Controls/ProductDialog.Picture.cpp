// The product editor's picture: the pick (shrunk to 600 pixels on its shorter
// side), its preview, and the store straight into the database.

#include "Views/Controls/ProductDialog.h"

#include "data-access/DAL_Products.h"
#include "platform/Messages.h"
#include "utilities/ImageHelper.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace ZOLT::Win10::Views::Controls {

using Core::Helpers::DAL_Products;
using Helpers::ImageHelper;
using Platform::MessageOf;

namespace {

// The length of the shorter side that ResizeImage shrinks a picked picture to.
constexpr int kPictureSize = 600;

}  // namespace

QWidget* ProductDialog::BuildPicturePage()
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(12, 16, 12, 12);
    layout->setSpacing(18);

    PrdImage = new QLabel;
    PrdImage->setObjectName(QStringLiteral("PrdImage"));
    PrdImage->setFixedSize(320, 320);
    PrdImage->setAlignment(Qt::AlignCenter);
    PrdImage->setStyleSheet(QStringLiteral("background: #eef1f4; border: 1px solid #c9d1d9; color: #6b7785;"));
    layout->addWidget(PrdImage);
    // Until a pick, the preview shows the product's stored picture.
    m_bindings[QStringLiteral("ImageBinary")].append([this] {
        if (m_product && newImage.isNull())
            ShowPicture(m_product->ImageBinary());
    });

    auto* side = new QVBoxLayout;
    auto* hint = new QLabel(tr("Pick a JPEG or PNG picture. It is shrunk to 600 pixels on its shorter side "
                               "and stored when you press “Store picture”."));
    hint->setWordWrap(true);
    side->addWidget(hint);
    auto* pick = smallButton(tr("Pick picture…"), QStringLiteral("btnPickImage"));
    connect(pick, &QPushButton::clicked, this, [this] { BtnPickImage(); });
    side->addWidget(pick, 0, Qt::AlignLeft);
    btnSavePic = new QPushButton(tr("Store picture"));
    btnSavePic->setObjectName(QStringLiteral("btnSavePic"));
    btnSavePic->setProperty("accent", true);
    btnSavePic->setStyleSheet(QStringLiteral("min-width: 0;"));
    connect(btnSavePic, &QPushButton::clicked, this, [this] { BtnSavenewPic(); });
    btnSavePic->hide();  // nothing to store until a picture is picked
    side->addWidget(btnSavePic, 0, Qt::AlignLeft);
    side->addStretch(1);
    layout->addLayout(side, 1);

    // Focus given to the page goes to the pick button.
    page->setFocusProxy(pick);
    return page;
}

void ProductDialog::ShowPicture(const QByteArray& bytes)
{
    // Empty bytes, or bytes that do not decode, clear any old pixmap and show the "No picture"
    // text instead.
    const QImage image = bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
    if (image.isNull()) {
        PrdImage->setPixmap(QPixmap());
        PrdImage->setText(tr("No picture"));
        return;
    }
    // The picture is fitted into the 320 × 320 label with its aspect ratio kept.
    PrdImage->setPixmap(
        QPixmap::fromImage(image.scaled(PrdImage->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void ProductDialog::BtnPickImage()
{
    // m_picking is true only while a resize is running; a pick made during that time is ignored.
    if (m_picking)
        return;
    QFileDialog picker(this, tr("Choose a picture"), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                       tr("Pictures (*.jpg *.jpeg *.png)"));
    picker.setObjectName(QStringLiteral("picturePicker"));
    picker.setFileMode(QFileDialog::ExistingFile);
    picker.setViewMode(QFileDialog::List);
    // Qt's own dialog is used, so the object name and list view set here apply to it.
    picker.setOption(QFileDialog::DontUseNativeDialog);
    if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty())
        return;  // nothing picked: the earlier pick, if any, stays ready

    m_picking = true;
    const QString path = picker.selectedFiles().constFirst();
    // Both continuations clear m_picking, so a later pick works whether the resize succeeds or
    // fails. They are tied to this dialog as their context.
    ImageHelper::ResizeImage(path, kPictureSize)
        .then(this,
              [this](const QByteArray& bytes) {
                  m_picking = false;
                  // The resized bytes wait in newImage until they are stored. The store button
                  // appears only at this point.
                  newImage = bytes;
                  ShowPicture(newImage);
                  btnSavePic->setVisible(true);
              })
        .onFailed(this, [this](const std::exception& e) {
            m_picking = false;
            ShowMessage(MessageOf(e));
        });
}

void ProductDialog::BtnSavenewPic()
{
    ClearMessage();
    const auto prd = DataContext();
    // Without a product or a pick there is nothing to store.
    if (!prd || newImage.isNull())
        return;
    try {
        // The database is written first. If SaveNewPic throws, the model is left unchanged and the
        // dialog stays open, showing the message.
        DAL_Products::SaveNewPic(prd->ProductId(), newImage);
        prd->SetImageBinary(newImage);
        // Listeners of ImageBinary are told that the stored picture has changed.
        prd->NotifyChange(QStringLiteral("ImageBinary"));
        MoveToEndOfCatalogue(prd, false);
        Hide();
    } catch (const std::exception& e) {
        ShowMessage(MessageOf(e));
    }
}

}  // namespace ZOLT::Win10::Views::Controls
