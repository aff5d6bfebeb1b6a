// Shrinking picked pictures before they are stored, and decoding them again.

#include "support/FakeService.h"
#include "support/TestMain.h"
#include "utilities/ImageHelper.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using ZOLT::Win10::Helpers::ImageError;
using ZOLT::Win10::Helpers::ImageHelper;

namespace {

// A picture with some structure, so that a scaled copy differs from a blank one.
QImage testPicture(int w, int h)
{
    // Fills white, then paints a filled ellipse touching all four edges and a red diagonal from
    // corner to corner, so a picture of any size has edges and colour changes that a rescale
    // alters. Format_RGB32 carries no alpha, so the same pixels can be saved as JPEG or PNG.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setBrush(Qt::darkGreen);
    p.drawEllipse(QRect(0, 0, w, h));
    p.setPen(Qt::red);
    p.drawLine(0, 0, w, h);
    return img;
}

// Detects the encoding from the bytes alone, through an in-memory buffer. QImageReader::format()
// gives a lowercase name such as "jpeg" or "png", or an empty array when no installed handler
// recognises the data.
QByteArray formatOf(const QByteArray& bytes)
{
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    return QImageReader(&buf).format();
}

}  // namespace

class TestImageHelper : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so a file written for one data row is reused by any later
    // row of the same size and format.
    QTemporaryDir m_dir;

    // Names the file after size and format, so 1200, 800 and "jpeg" give pic_1200x800.jpeg, and
    // writes it only when it is not there yet.
    QString writePicture(int w, int h, const char* format)
    {
        const QString path = m_dir.filePath(QStringLiteral("pic_%1x%2.%3").arg(w).arg(h).arg(QLatin1String(format)));
        if (!QFile::exists(path))
            testPicture(w, h).save(path, format);
        return path;
    }

    // Gives the bytes exactly as stored on disk, for a byte-for-byte comparison with what the
    // helper returns.
    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private slots:
    // Against the limit 600 used in resize(), the rows expect a picture with both sides at most
    // 600 to come back as the same bytes. Any other picture is scaled so its shorter side is
    // exactly 600, even upwards: 1200x800 scales by 0.75 to 900x600, 500x2000 by 1.2 to 600x2400,
    // and 1000x999 gives a long side of 600.6, expected as 600.
    void resize_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("expectedW");
        QTest::addColumn<int>("expectedH");
        QTest::addColumn<bool>("unchanged");

        QTest::newRow("600x400 jpeg fits") << 600 << 400 << QByteArray("jpeg") << 600 << 400 << true;
        QTest::newRow("600x600 png fits") << 600 << 600 << QByteArray("png") << 600 << 600 << true;
        QTest::newRow("1200x800 jpeg") << 1200 << 800 << QByteArray("jpeg") << 900 << 600 << false;
        QTest::newRow("800x1200 jpeg") << 800 << 1200 << QByteArray("jpeg") << 600 << 900 << false;
        QTest::newRow("601x601 png") << 601 << 601 << QByteArray("png") << 600 << 600 << false;
        QTest::newRow("1000x999 png") << 1000 << 999 << QByteArray("png") << 600 << 600 << false;
        QTest::newRow("500x2000 enlarged png") << 500 << 2000 << QByteArray("png") << 600 << 2400 << false;
        QTest::newRow("2000x500 enlarged jpeg") << 2000 << 500 << QByteArray("jpeg") << 2400 << 600 << false;
    }

    void resize()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QByteArray, format);
        QFETCH(int, expectedW);
        QFETCH(int, expectedH);
        QFETCH(bool, unchanged);

        const QString path = writePicture(w, h, format.constData());
        // result() waits for the asynchronous resize and hands back the encoded bytes.
        const QByteArray result = ImageHelper::ResizeImage(path, 600).result();

        // Unchanged rows must get the file's own bytes back, and the others bytes that differ. On
        // every row the result keeps the source format and decodes to the expected size.
        if (unchanged)
            QCOMPARE(result, fileBytes(path));
        else
            QVERIFY(result != fileBytes(path));
        QCOMPARE(formatOf(result), format);
        const QImage decoded = ImageHelper::decodeImage(result);
        QCOMPARE(decoded.size(), QSize(expectedW, expectedH));
    }

    // A phone picture stored on its side with an orientation tag comes out
    // upright, since the re-encoded file has no tag any more.
    void resizeAppliesOrientationTag()
    {
        const QString path = m_dir.filePath(QStringLiteral("sideways.jpg"));
        QImageWriter writer(path, "jpeg");
        // The stored pixels stay 1200x800 and only a rotate-90 tag is written, so a reader that
        // honours the tag sees 800x1200. Scaled to a shorter side of 600 that is 600x900, while
        // ignoring the tag would give 900x600.
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        QVERIFY(writer.write(testPicture(1200, 800)));

        const QImage decoded = ImageHelper::decodeImage(ImageHelper::ResizeImage(path, 600).result());
        QCOMPARE(decoded.size(), QSize(600, 900));
    }

    // Text saved under a .png name is refused when the asynchronous result is waited on, with a
    // message calling it not a picture. A path with no file behind it makes the immediate
    // resizeImageNow throw at the call.
    void resizeRefusesWhatIsNotAPicture()
    {
        const QString path = m_dir.filePath(QStringLiteral("notes.png"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is no picture");
        f.close();

        try {
            ImageHelper::ResizeImage(path, 600).waitForFinished();
            QFAIL("no error for a file that is not a picture");
        } catch (const ImageError& e) {
            QVERIFY(e.message().contains(QStringLiteral("not a picture")));
        }
        QVERIFY_THROWS_EXCEPTION(ImageError,
                                 ImageHelper::resizeImageNow(m_dir.filePath(QStringLiteral("missing.jpg")), 600));
    }

    void bytesAndBase64ToImage()
    {
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        // The same 30x20 PNG is decoded once from its raw bytes and once from its base64 text, and
        // both decodes must keep its size.
        testPicture(30, 20).save(&buf, "PNG");

        QCOMPARE(ImageHelper::ImageFromByteArrayAsync(png).result().size(), QSize(30, 20));
        QCOMPARE(ImageHelper::ImageFromStringAsync(QString::fromLatin1(png.toBase64())).result().size(), QSize(30, 20));

        // Empty input is refused with std::invalid_argument at the call itself, before any
        // asynchronous work. Bytes that are no picture fail as ImageError only when the result is
        // waited on.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ImageHelper::ImageFromByteArrayAsync(QByteArray()));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ImageHelper::ImageFromStringAsync(QString()));
        QVERIFY_THROWS_EXCEPTION(ImageError,
                                 ImageHelper::ImageFromByteArrayAsync(QByteArray("junk")).waitForFinished());
    }
};

ZOLT_TEST_GUILESS_MAIN(TestImageHelper)
#include "tst_imagehelper.moc"
