#pragma once
// Picture work for the product editor: shrinking a picked picture file before
// it is stored, and turning stored picture bytes back into something to show.
// The picture bytes are always an encoded file (JPEG or PNG), never raw pixels.

#include "models/Errors.h"

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QString>

namespace ZOLT::Win10::Helpers {

// A picture that could not be read, decoded or encoded. Its message is what
// the editor shows in its message line.
using Core::Models::ZoltError;
ZOLT_DECLARE_ERROR(ImageError, ZoltError)

class ImageHelper
{
public:
    // The picture of the file scaled so that its shorter side is reqSize (the
    // longer side keeps the proportion; a narrow picture may be enlarged), in
    // the file's own format. A picture whose sides both fit within reqSize is
    // returned as the file's bytes, unchanged. Runs on a worker thread; a
    // failure is an ImageError delivered through the future.
    static QFuture<QByteArray> ResizeImage(const QString& sourceFile, int reqSize);

    // The same work, done on the calling thread.
    static QByteArray resizeImageNow(const QString& sourceFile, int reqSize);

    // A displayable image decoded from encoded picture bytes. A null byte
    // array is an argument failure (std::invalid_argument); bytes that do not
    // decode are an ImageError.
    static QFuture<QImage> ImageFromByteArrayAsync(const QByteArray& data);

    // The same from Base64 text (standard alphabet, padding as published).
    static QFuture<QImage> ImageFromStringAsync(const QString& data);

    // The picture shipped with the app under Assets/ (empty image when there
    // is none of that name).
    static QImage ImageFromAssetsFile(const QString& fileName);

    // Synchronous decode shared by the two functions above and the preview.
    static QImage decodeImage(const QByteArray& data);
};

}  // namespace ZOLT::Win10::Helpers
