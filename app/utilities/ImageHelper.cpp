#include "utilities/ImageHelper.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <stdexcept>

namespace ZOLT::Win10::Helpers {

namespace {

// JPEG quality of a shrunk picture: small enough to store, no visible blocks.
constexpr int kJpegQuality = 90;

QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ImageError(QStringLiteral("The picture file could not be opened: %1").arg(file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ImageError(QStringLiteral("The picture file could not be read: %1").arg(file.errorString()));
    return bytes;
}

}  // namespace

QByteArray ImageHelper::resizeImageNow(const QString& sourceFile, int reqSize)
{
    if (reqSize <= 0)
        throw std::invalid_argument("reqSize must be positive");

    const QByteArray original = readWholeFile(sourceFile);
    QBuffer source;
    source.setData(original);
    source.open(QIODevice::ReadOnly);

    QImageReader reader(&source);
    // The header alone tells the size, so a picture that fits is passed on
    // without being decoded and re-encoded.
    const QSize size = reader.size();
    const QByteArray format = reader.format();
    if (!size.isValid() || format.isEmpty())
        throw ImageError(QStringLiteral("The file is not a picture that can be read: %1").arg(sourceFile));

    const qint64 w = size.width();
    const qint64 h = size.height();
    if (h <= reqSize && w <= reqSize)
        return original;

    // The shorter side becomes reqSize; the longer one keeps the proportion,
    // truncated toward zero.
    const double wr = double(reqSize) / double(w);
    const double hr = double(reqSize) / double(h);
    qint64 newWidth = reqSize;
    qint64 newHeight = reqSize;
    if (w > h)
        newWidth = qint64(std::trunc(double(w) * hr));
    else
        newHeight = qint64(std::trunc(double(h) * wr));

    // Pixels in the orientation the camera recorded; the re-encoded file
    // carries no orientation tag any more, so it is applied here.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        throw ImageError(QStringLiteral("The picture could not be decoded: %1").arg(reader.errorString()));
    if (image.width() != size.width()) {
        // Turned by a quarter: the sides swap, the proportion stays.
        std::swap(newWidth, newHeight);
    }
    const QImage scaled = image.scaled(int(newWidth), int(newHeight), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    QByteArray result;
    QBuffer target(&result);
    target.open(QIODevice::WriteOnly);
    QImageWriter writer(&target, format);
    if (format == "jpeg" || format == "jpg")
        writer.setQuality(kJpegQuality);
    if (!writer.write(scaled))
        throw ImageError(QStringLiteral("The picture could not be encoded as %1: %2")
                             .arg(QString::fromLatin1(format), writer.errorString()));
    return result;
}

QFuture<QByteArray> ImageHelper::ResizeImage(const QString& sourceFile, int reqSize)
{
    return QtConcurrent::run([sourceFile, reqSize] { return resizeImageNow(sourceFile, reqSize); });
}

QImage ImageHelper::decodeImage(const QByteArray& data)
{
    if (data.isNull())
        throw std::invalid_argument("data");
    QImage image;
    if (!image.loadFromData(data))
        throw ImageError(QStringLiteral("The picture could not be decoded"));
    return image;
}

QFuture<QImage> ImageHelper::ImageFromByteArrayAsync(const QByteArray& data)
{
    if (data.isNull())
        throw std::invalid_argument("data");
    return QtConcurrent::run([data] { return decodeImage(data); });
}

QFuture<QImage> ImageHelper::ImageFromStringAsync(const QString& data)
{
    if (data.isNull())
        throw std::invalid_argument("data");
    auto decoded = QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw std::invalid_argument("data is not Base64 text");
    return ImageFromByteArrayAsync(*decoded);
}

QImage ImageHelper::ImageFromAssetsFile(const QString& fileName)
{
    return QImage(QStringLiteral(":/Assets/") + fileName);
}

}  // namespace ZOLT::Win10::Helpers
