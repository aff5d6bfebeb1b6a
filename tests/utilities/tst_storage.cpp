// Storage helpers: records as JSON in files and settings, raw byte files.

#include "utilities/SettingsStorageExtensions.h"

#include "models/POSPayment.h"
#include "platform/ArgumentException.h"
#include "support/TestMain.h"

#include <QTemporaryDir>

#include <QTest>
#include <cerrno>
#include <cstring>

using namespace ZOLT::Win10::Helpers;
using ZOLT::Platform::ArgumentException;
using ZOLT::Win10::Core::Models::POSPayment;
using ZOLT::Win10::Core::Models::ZoltError;
using Storage = SettingsStorageExtensions;

// Data columns can only hold types known to the meta-type system, so both enums are declared here.
Q_DECLARE_METATYPE(CreationCollisionOption)
Q_DECLARE_METATYPE(AtomicFile::Step)

namespace {

// Cash equals total and Visa is set, so a round trip can check both a number and a flag.
std::shared_ptr<POSPayment> payment(double total)
{
    auto p = std::make_shared<POSPayment>();
    p->SetTotal(total);
    p->SetCash(total);
    p->SetVisa(true);
    return p;
}

// Gives "(missing)" when the file cannot be opened, so a comparison tells an absent file from an
// empty one.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// On failure QVERIFY returns from this helper only, and the calling test goes on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The ArgumentException a future delivers, as "parameter: message".
template<class T> QString argumentErrorOf(QFuture<T> future)
{
    // waitForFinished rethrows the exception the future stored, and only ArgumentException is
    // caught here, so any other error still fails the test.
    try {
        future.waitForFinished();
    } catch (const ArgumentException& e) {
        // Gives, for example, "content: Value cannot be null.".
        return QString::fromStdString(e.ParamName() + ": " + e.what());
    }
    // A call that checks nothing compares unequal instead of passing.
    return QStringLiteral("(no error)");
}

}  // namespace

class TestStorage : public QObject
{
    Q_OBJECT

private:
    // Recreated in init, so each test starts in a new empty folder, and the previous one is
    // removed when replaced.
    std::unique_ptr<QTemporaryDir> m_dir;
    QDir folder() const { return QDir(m_dir->path()); }

private slots:
    void initTestCase() { qunsetenv("DBUS_SESSION_BUS_ADDRESS"); }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void recordRoundTripsThroughAFile()
    {
        // A missing record reads as an empty pointer, and a missing int reads as 0.
        QVERIFY(!Storage::ReadAsync<std::shared_ptr<POSPayment>>(folder(), QStringLiteral("x")).result());
        QCOMPARE(Storage::ReadAsync<int>(folder(), QStringLiteral("n")).result(), 0);
        QVERIFY(folder().isEmpty());  // reading created nothing

        // The name "x" is stored as x.json.
        Storage::SaveAsync(folder(), QStringLiteral("x"), payment(12.5)).waitForFinished();
        QVERIFY(QFileInfo(folder().filePath(QStringLiteral("x.json"))).isFile());
        Storage::SaveAsync(folder(), QStringLiteral("x"), payment(7)).waitForFinished();
        const auto back = Storage::ReadAsync<std::shared_ptr<POSPayment>>(folder(), QStringLiteral("x")).result();
        QVERIFY(back);
        QCOMPARE(back->Total(), 7.0);
        QCOMPARE(back->Visa(), true);
        // Hidden files are listed too, so a leftover temporary file from either save would show up
        // here.
        QCOMPARE(folder().entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("x.json")});
    }

    void unreadableRecordFileIsAnErrorOfTheFuture()
    {
        // Truncated JSON makes the future carry ZoltError instead of an empty result.
        writeBytes(folder().filePath(QStringLiteral("bad.json")), "{\"Total\": ");
        auto future = Storage::ReadAsync<std::shared_ptr<POSPayment>>(folder(), QStringLiteral("bad"));
        QVERIFY_THROWS_EXCEPTION(ZoltError, future.waitForFinished());
    }

    void recordRoundTripsThroughASetting()
    {
        LocalSettings settings(folder().filePath(QStringLiteral("settings.json")));
        QVERIFY(!Storage::ReadAsync<std::shared_ptr<POSPayment>>(settings, QStringLiteral("p")).result());

        Storage::SaveAsync(settings, QStringLiteral("p"), payment(3.25)).waitForFinished();
        // The record is kept in the setting as JSON text.
        QCOMPARE(settings.value(QStringLiteral("p")).metaType().id(), QMetaType::QString);
        QCOMPARE(Storage::ReadAsync<std::shared_ptr<POSPayment>>(settings, QStringLiteral("p")).result()->Total(),
                 3.25);

        // A plain number stored directly is not JSON text, so reading it fails instead of giving
        // 5.
        settings.setValue(QStringLiteral("n"), 5);
        QVERIFY_THROWS_EXCEPTION(ZoltError, Storage::ReadAsync<int>(settings, QStringLiteral("n")).waitForFinished());
    }

    void saveFileChecksItsArguments_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("content");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("error");
        QTest::newRow("no content") << std::optional<QByteArray>() << "a.bin"
                                    << "content: Value cannot be null.";
        // With both arguments bad, the content is reported first.
        QTest::newRow("no content first") << std::optional<QByteArray>() << ""
                                          << "content: Value cannot be null.";
        QTest::newRow("empty name") << std::optional<QByteArray>("x") << ""
                                    << "fileName: File name is null or empty. Specify a valid file name";
        QTest::newRow("outside the folder") << std::optional<QByteArray>("x") << "../a.bin"
                                            << "fileName: The file name must name a file in the folder";
    }
    void saveFileChecksItsArguments()
    {
        QFETCH(std::optional<QByteArray>, content);
        QFETCH(QString, fileName);
        QFETCH(QString, error);
        QCOMPARE(argumentErrorOf(
                     Storage::SaveFileAsync(folder(), content, fileName, CreationCollisionOption::ReplaceExisting)),
                 error);
        // When an argument check fails, no file is written.
        QVERIFY(folder().isEmpty());
    }

    void saveFileCollisionOptions_data()
    {
        QTest::addColumn<CreationCollisionOption>("option");
        QTest::addColumn<QString>("created");  // empty: it fails
        QTest::addColumn<QByteArray>("existing");  // a.bin afterwards
        // The existing a.bin stays and the new bytes go to "a (2).bin".
        QTest::newRow("unique name") << CreationCollisionOption::GenerateUniqueName << "a (2).bin" << QByteArray("old");
        QTest::newRow("replace") << CreationCollisionOption::ReplaceExisting << "a.bin" << QByteArray("new");
        QTest::newRow("fail") << CreationCollisionOption::FailIfExists << "" << QByteArray("old");
        QTest::newRow("open") << CreationCollisionOption::OpenIfExists << "a.bin" << QByteArray("new");
    }
    void saveFileCollisionOptions()
    {
        QFETCH(CreationCollisionOption, option);
        QFETCH(QString, created);
        QFETCH(QByteArray, existing);
        writeBytes(folder().filePath(QStringLiteral("a.bin")), "old");
        auto future = Storage::SaveFileAsync(folder(), QByteArray("new"), QStringLiteral("a.bin"), option);
        if (created.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(FileError, future.waitForFinished());
        } else {
            // The future's result is the full path of the file written.
            QCOMPARE(future.result(), folder().filePath(created));
            QCOMPARE(bytesOf(folder().filePath(created)), QByteArray("new"));
        }
        QCOMPARE(bytesOf(folder().filePath(QStringLiteral("a.bin"))), existing);
    }

    void readFileGivesBytesOfFilesOnly()
    {
        // The explicit length keeps the zero byte, which would otherwise end the literal.
        writeBytes(folder().filePath(QStringLiteral("pic.jpg")), QByteArray("\xFF\xD8\x00\x01", 4));
        QVERIFY(folder().mkdir(QStringLiteral("sub")));
        QCOMPARE(Storage::ReadFileAsync(folder(), QStringLiteral("pic.jpg")).result(),
                 QByteArray("\xFF\xD8\x00\x01", 4));
        // A folder and a missing name both give nullopt, not an error.
        QCOMPARE(Storage::ReadFileAsync(folder(), QStringLiteral("sub")).result(), std::nullopt);
        QCOMPARE(Storage::ReadFileAsync(folder(), QStringLiteral("missing")).result(), std::nullopt);
    }

    void readBytes()
    {
        const QString empty = folder().filePath(QStringLiteral("empty"));
        writeBytes(empty, {});
        // An empty existing file gives an engaged, empty array, unlike nullopt for an empty path
        // and FileError for a missing file.
        const auto bytes = Storage::ReadBytesAsync(empty).result();
        QVERIFY(bytes.has_value());
        QVERIFY(bytes->isEmpty());
        QCOMPARE(Storage::ReadBytesAsync(QString()).result(), std::nullopt);
        QVERIFY_THROWS_EXCEPTION(FileError,
                                 Storage::ReadBytesAsync(folder().filePath(QStringLiteral("gone"))).waitForFinished());
    }

    // Every step of a whole-file write is checked: a failure at any of them
    // leaves the old file, no hidden leftovers, and an error naming the cause.
    void failedStepKeepsTheOldFile_data()
    {
        QTest::addColumn<AtomicFile::Step>("step");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("replace");  // replace an existing file, or create a new one
        QTest::newRow("create, replace") << AtomicFile::Step::Create << EROFS << true;
        QTest::newRow("write, replace") << AtomicFile::Step::Write << ENOSPC << true;
        QTest::newRow("sync, replace") << AtomicFile::Step::Sync << EIO << true;
        QTest::newRow("rename, replace") << AtomicFile::Step::Rename << EACCES << true;
        QTest::newRow("write, new") << AtomicFile::Step::Write << ENOSPC << false;
        QTest::newRow("rename, new") << AtomicFile::Step::Rename << EACCES << false;
    }

    void failedStepKeepsTheOldFile()
    {
        QFETCH(AtomicFile::Step, step);
        QFETCH(int, error);
        QFETCH(bool, replace);
        const QString path = folder().filePath(QStringLiteral("settings.json"));
        // The old file is written before the fault is set, so setting up cannot fail.
        if (replace)
            AtomicFile::replace(path, "old");
        // Fails only the chosen step with its errno and lets the others pass; it captures locals,
        // so it must be cleared before they go.
        AtomicFile::setFaultForTesting([&](AtomicFile::Step at, const QString&) { return at == step ? error : 0; });
        QString message;
        try {
            if (replace)
                AtomicFile::replace(path, "new");
            else
                AtomicFile::createNew(path, "new");
        } catch (const FileError& e) {
            message = e.message();
        }
        // Cleared before any check, since a failed check returns early and would leave the fault
        // set for later tests.
        AtomicFile::setFaultForTesting({});
        // The message must carry the system text for the errno, such as ENOSPC's "No space left on
        // device".
        QVERIFY2(message.contains(QString::fromLocal8Bit(std::strerror(error))), qPrintable(message));
        QCOMPARE(bytesOf(path), replace ? QByteArray("old") : QByteArray("(missing)"));
        // When a new file was being created, no file at all may remain.
        QCOMPARE(folder().entryList(QDir::Files | QDir::Hidden),
                 replace ? QStringList{QStringLiteral("settings.json")} : QStringList());
    }

    // Another writer takes the name between the check and the rename: its
    // file stays as it is, and nothing of ours is left behind.
    void createNewNeverReplacesAFileMadeBeforeItsRename()
    {
        const QString path = folder().filePath(QStringLiteral("offlineorder_1.json"));
        // Runs just before the rename; opening with NewOnly succeeds only if the name is still
        // free, as another writer's would.
        AtomicFile::setBeforeRenameHookForTesting([&](const QString&) {
            QFile other(path);
            if (other.open(QIODevice::NewOnly))
                other.write("the other order");
        });
        // Starts true so that a thrown error also fails the check on created.
        bool created = true;
        QString message;
        try {
            created = AtomicFile::createNew(path, "ours");
        } catch (const FileError& e) {
            message = e.message();
        }
        AtomicFile::setBeforeRenameHookForTesting({});
        QVERIFY2(message.isEmpty(), qPrintable(message));
        // A name taken before the rename gives false, not an exception.
        QVERIFY(!created);
        QCOMPARE(bytesOf(path), QByteArray("the other order"));
        // Our temporary file is gone too.
        QCOMPARE(folder().entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("offlineorder_1.json")});
    }

    void ownerOnlyFilesAreOwnerOnly()
    {
        const QString path = folder().filePath(QStringLiteral("settings.json"));
        AtomicFile::replace(path, "{}", AtomicFile::Access::OwnerOnly);
        // The Owner and User flags both describe the current user when that user owns the file.
        QCOMPARE(QFile::permissions(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        // Replacing keeps what the file had.
        QFile::setPermissions(
            path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadOther);
        // Without an access argument, replacing keeps the permissions the file already had.
        AtomicFile::replace(path, "{ }");
        QVERIFY(QFile::permissions(path) & QFile::ReadOther);
    }
};

ZOLT_TEST_GUILESS_MAIN(TestStorage)
#include "tst_storage.moc"
