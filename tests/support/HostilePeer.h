#pragma once
// A web service on 127.0.0.1 that misbehaves at the socket level, as a broken
// or hostile back office does. Each connection is served on a thread of its
// own with blocking sockets, so an endless reply goes out at full loopback
// speed whatever the test's event loop is doing.
//
//   Silent   accepts, reads the request and never answers
//   Endless  answers 200 and sends a body without end, as fast as it goes
//   Trickle  answers 200 with a body of `count` bytes, one byte every `pace`
//   Stall    answers 200, sends `count` bytes of a longer body, then nothing
//   Bomb     answers 200 with a body packed by the Content-Encoding asked for
//            (gzip or deflate) that unpacks without end, sent as fast as it
//            goes; `count` is the packing ratio aimed at (about 1000 for
//            nothing but zeros, 30 stays under the share that Qt itself
//            takes for a bomb)

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>

namespace ZoltTest {

class HostilePeer
{
public:
    enum class Mode { Silent, Endless, Trickle, Stall, Bomb };

    explicit HostilePeer(Mode mode, int count = 0, std::chrono::milliseconds pace = std::chrono::milliseconds(100));
    // A Bomb packed with `encoding` ("gzip" or "deflate").
    HostilePeer(Mode mode, const QByteArray& encoding, int ratio);
    ~HostilePeer();
    HostilePeer(const HostilePeer&) = delete;
    HostilePeer& operator=(const HostilePeer&) = delete;

    quint16 port() const;
    QString baseUrl(const QString& path = QStringLiteral("/")) const;
    int connections() const;
    qint64 bytesSent() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace ZoltTest
