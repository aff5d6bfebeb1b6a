#pragma once
// Storage operations over folders and the settings store: records kept as
// JSON in a file or under a settings key, and files of raw bytes. Every
// operation but SaveString runs on a pool thread and hands its result, or the
// error it met (the very error type), to the future.
//
// File names are plain names within the folder: one that reaches outside it
// ("../x", "a/b") is a ZOLT::Platform::ArgumentException.

#include "utilities/AtomicFile.h"
#include "utilities/LocalSettings.h"

#include "conversion/Json.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <type_traits>

namespace ZOLT::Win10::Helpers {

// What creating a file does when one of that name exists.
enum class CreationCollisionOption {
    GenerateUniqueName,  // the new file is "name (2).ext", "name (3).ext", ...
    ReplaceExisting,
    FailIfExists,  // FileError
    OpenIfExists,  // its content is replaced
};

class SettingsStorageExtensions
{
public:
    static inline const QString FileExtension = QStringLiteral(".json");

    // Writes content's JSON into the file name + ".json" in folder, replacing
    // that file whole (a failed conversion leaves the old file as it was).
    template<class T> static QFuture<void> SaveAsync(const QDir& folder, const QString& name, T content)
    {
        return run([folder, name, content = std::move(content)] {
            const QString path = fileIn(folder, GetFileName(name), "name");
            AtomicFile::replace(path, Core::Helpers::Json::StringifyUtf8(content));
        });
    }

    // The record in the file name + ".json" in folder; T's empty value (no
    // record, 0) when there is no such file.
    template<class T> static QFuture<T> ReadAsync(const QDir& folder, const QString& name)
    {
        return run([folder, name]() -> T {
            const QString path = fileIn(folder, GetFileName(name), "name");
            if (!QFileInfo(path).isFile())
                return T{};
            return Core::Helpers::Json::ToObjectUtf8<T>(readWhole(path));
        });
    }

    // Stores value's JSON text under key.
    template<class T> static QFuture<void> SaveAsync(LocalSettings& settings, const QString& key, T value)
    {
        return run([&settings, key, value = std::move(value)] {
            SaveString(settings, key, Core::Helpers::Json::Stringify(value));
        });
    }

    static void SaveString(LocalSettings& settings, const QString& key, const QString& value);

    // The record held as JSON text under key; T's empty value when the key is
    // absent. A value that is not text is a ZoltError.
    template<class T> static QFuture<T> ReadAsync(const LocalSettings& settings, const QString& key)
    {
        return run([&settings, key]() -> T {
            const QVariant value = settings.value(key);
            if (!value.isValid())
                return T{};
            return Core::Helpers::Json::ToObject<T>(textOf(value, key));
        });
    }

    // Creates fileName in folder holding content and gives the file's path.
    // No content: ArgumentException naming "content"; an empty name: the
    // ArgumentException "File name is null or empty. Specify a valid file
    // name" naming "fileName". Nothing is created then.
    static QFuture<QString> SaveFileAsync(const QDir& folder, const std::optional<QByteArray>& content,
                                          const QString& fileName, CreationCollisionOption options);

    // The bytes of fileName in folder; no bytes when there is no such file
    // (or it is a folder).
    static QFuture<std::optional<QByteArray>> ReadFileAsync(const QDir& folder, const QString& fileName);

    // The bytes of the file at filePath; no bytes for no file (an empty
    // path). A file that cannot be read is a FileError.
    static QFuture<std::optional<QByteArray>> ReadBytesAsync(const QString& filePath);

private:
    static QString GetFileName(const QString& name) { return name + FileExtension; }

    // path of name in folder, or ArgumentException naming parameter
    static QString fileIn(const QDir& folder, const QString& name, const char* parameter);
    static QByteArray readWhole(const QString& path);
    static QString textOf(const QVariant& value, const QString& key);

    template<class F> static auto run(F work)
    {
        using R = std::invoke_result_t<F&>;
        return QtConcurrent::run([work = std::move(work)](QPromise<R>& promise) mutable {
            try {
                if constexpr (std::is_void_v<R>)
                    work();
                else
                    promise.addResult(work());
            } catch (...) {
                promise.setException(std::current_exception());
            }
        });
    }
};

}  // namespace ZOLT::Win10::Helpers
