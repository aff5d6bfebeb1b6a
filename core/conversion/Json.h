#pragma once

#include "conversion/JsonCodec.h"
#include "conversion/JsonReader.h"
#include "conversion/JsonWriter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFuture>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace ZOLT::Win10::Core::Helpers {

// The JSON form of the records: members in declaration order, computed ones
// included, null members written. Values may be a record pointer, a list of
// them (ObservableList, RecordList, QList), a map from int to such a list, or
// a plain value. Failures throw JsonError.
class Json
{
public:
    template<class T> static QByteArray StringifyUtf8(const T& value)
    {
        JsonWriter writer;
        detail::JsonCodec<T>::write(writer, value);
        return writer.take();
    }

    template<class T> static QString Stringify(const T& value) { return QString::fromUtf8(StringifyUtf8(value)); }

    // T is what comes back: std::shared_ptr<ZOLT_Product>,
    // ObservableListPtr<ZOLT_Product>, QMap<int, QList<...>>, QString, ...
    template<class T> static T ToObjectUtf8(QByteArrayView utf8)
    {
        JsonReader reader(utf8);
        if (reader.peek() == '\0')
            reader.fail(QStringLiteral("The text holds no JSON value."));
        T value = detail::JsonCodec<T>::read(reader);
        reader.finish();
        return value;
    }

    template<class T> static T ToObject(const QString& text) { return ToObjectUtf8<T>(text.toUtf8()); }

    // On a pool thread; a failure reaches the caller when it takes the
    // result. The value must not change until the future has finished.
    template<class T> static QFuture<QString> StringifyAsync(T value)
    {
        return QtConcurrent::run([value = std::move(value)] { return guarded([&] { return Stringify(value); }); });
    }

    template<class T> static QFuture<T> ToObjectAsync(QString text)
    {
        return QtConcurrent::run([text = std::move(text)] { return guarded([&] { return ToObject<T>(text); }); });
    }

private:
    // Any failure leaves the worker as a ZoltError, which QFuture carries.
    template<class F> static auto guarded(F&& f)
    {
        try {
            return f();
        } catch (const Models::ZoltError&) {
            throw;
        } catch (const std::exception& e) {
            throw JsonError(QString::fromLocal8Bit(e.what()));
        }
    }
};

class TaskExtensions
{
public:
    // The task runs on, unobserved.
    template<class T> static void FireAndForget(const QFuture<T>&) {}
};

}  // namespace ZOLT::Win10::Core::Helpers
