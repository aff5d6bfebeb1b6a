/*
 * Runs a misbehaving HTTP server on a loopback port chosen by the kernel, with plain blocking
 * sockets and threads. A constructor fills Private, with Bomb first building its packed pieces,
 * and start() then binds, listens and launches an acceptor thread. That thread gives each accepted
 * socket a thread of its own running serve(), which reads the request head and then misbehaves
 * according to mode. The acceptor and the serving threads share stopping, connections and sent as
 * atomics, while the socket list and the thread list are shared under mutex. The destructor uses
 * that shared state to wake every blocked thread and join it.
 */
#include "HostilePeer.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <zlib.h>

#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace ZoltTest {

struct HostilePeer::Private
{
    Mode mode = Mode::Silent;
    int count = 0;
    std::chrono::milliseconds pace{100};
    QByteArray encoding;
    QByteArray packedStart;  // the encoding's header and the first piece
    QByteArray packedPiece;  // follows itself without end
    int listener = -1;
    quint16 port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> connections{0};
    std::atomic<qint64> sent{0};
    std::mutex mutex;
    std::vector<int> sockets;
    std::vector<std::thread> threads;
    std::thread acceptor;

    // A megabyte of text packed, and packed again: each piece is flushed
    // whole, so it owes nothing to the one before and may be sent any number
    // of times. Bytes that do not pack set the ratio.
    bool pack(int ratio)
    {
        // windowBits 15 + 16 asks zlib for a gzip wrapper, and plain 15 asks for a zlib one.
        z_stream z = {};
        if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, encoding == "gzip" ? 15 + 16 : 15, 9, Z_DEFAULT_STRATEGY)
            != Z_OK)
            return false;
        QByteArray plain(1 << 20, ' ');
        std::mt19937 random(27);
        // Example: with ratio 30, 1048576 / 30 = 34952 leading bytes are made random, and the
        // remaining spaces pack to almost nothing. A ratio of 0 or of 1000 and above leaves the
        // whole megabyte as spaces.
        const int noise = ratio > 0 && ratio < 1000 ? int(plain.size() / ratio) : 0;
        for (int i = 0; i < noise; ++i)
            plain[i] = char(random());
        const auto run = [&](QByteArray* out) {
            out->clear();
            z.next_in = reinterpret_cast<Bytef*>(plain.data());
            z.avail_in = uInt(plain.size());
            char buffer[64 * 1024];
            do {
                z.next_out = reinterpret_cast<Bytef*>(buffer);
                z.avail_out = sizeof buffer;
                // Z_FULL_FLUSH resets the compressor's history, so each run's output can be
                // decoded without the run before it.
                deflate(&z, Z_FULL_FLUSH);
                // A buffer filled to the last byte means deflate may have more to give, so the
                // loop goes on until some room is left.
                out->append(buffer, qsizetype(sizeof buffer - z.avail_out));
            } while (z.avail_out == 0);
        };
        QByteArray again;
        // Only the first run carries the stream header, so it is kept apart as packedStart.
        run(&packedStart);
        run(&packedPiece);
        run(&again);
        deflateEnd(&z);
        // A third run that matches the second proves that a piece repeats byte for byte and can be
        // sent again and again.
        return !packedPiece.isEmpty() && packedPiece == again;
    }

    void start();

    bool sendAll(int fd, const char* data, size_t size)
    {
        while (size > 0 && !stopping) {
            // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
            const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
            data += n;
            size -= size_t(n);
        }
        // A stop partway through returns false, which ends the callers' endless send loops.
        return size == 0;
    }

    // Reads until the end of the request's headers (the body, if any, is
    // left unread: nobody here looks at it).
    bool readHeaders(int fd)
    {
        QByteArray seen;
        char buffer[4096];
        // The whole accumulated text is searched, so a terminator split across two reads is still
        // found.
        while (!seen.contains("\r\n\r\n")) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            seen.append(buffer, n);
        }
        return true;
    }

    void drain(int fd)
    {
        char buffer[4096];
        // This returns when the client closes or when the destructor shuts the socket down.
        while (!stopping && ::recv(fd, buffer, sizeof buffer, 0) > 0) {}
    }

    void serve(int fd)
    {
        if (!readHeaders(fd))
            return;
        switch (mode) {
        case Mode::Silent:
            drain(fd);
            return;
        case Mode::Endless: {
            // The body opens a JSON array that is never closed.
            const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n[";
            if (!sendAll(fd, head.constData(), size_t(head.size())))
                return;
            const QByteArray block(64 * 1024, ' ');
            // The loop ends only when the client goes away or the peer stops.
            while (sendAll(fd, block.constData(), size_t(block.size()))) {}
            return;
        }
        case Mode::Bomb: {
            const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: " + encoding
                + "\r\nConnection: close\r\n\r\n" + packedStart;
            if (!sendAll(fd, head.constData(), size_t(head.size())))
                return;
            while (sendAll(fd, packedPiece.constData(), size_t(packedPiece.size()))) {}
            return;
        }
        case Mode::Trickle:
        case Mode::Stall: {
            // Stall announces 1000 bytes more than it sends, so the client waits for a rest that
            // never comes. Example: count 5 gives Content-Length 1005 with five bytes sent.
            const int length = mode == Mode::Trickle ? count : count + 1000;
            const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
            if (!sendAll(fd, head.constData(), size_t(head.size())))
                return;
            for (int i = 0; i < count && !stopping; ++i) {
                // With count 5 and a pace of 100 ms, the body takes about half a second to arrive.
                if (mode == Mode::Trickle)
                    std::this_thread::sleep_for(pace);
                if (!sendAll(fd, "7", 1))
                    return;
            }
            drain(fd);
            return;
        }
        }
    }
};

HostilePeer::HostilePeer(Mode mode, int count, std::chrono::milliseconds pace) : d(std::make_unique<Private>())
{
    d->mode = mode;
    d->count = count;
    d->pace = pace;
    d->start();
}

HostilePeer::HostilePeer(Mode mode, const QByteArray& encoding, int ratio) : d(std::make_unique<Private>())
{
    d->mode = mode;
    // count keeps the ratio here. If packing fails, start() never runs and port() stays 0.
    d->count = ratio;
    d->encoding = encoding;
    if (d->pack(ratio))
        d->start();
}

void HostilePeer::Private::start()
{
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    // sin_port is left at zero, so the kernel picks a free port, and getsockname reads that port
    // back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port = ntohs(address.sin_port);
    acceptor = std::thread([p = this] {
        for (;;) {
            const int fd = ::accept4(p->listener, nullptr, nullptr, SOCK_CLOEXEC);
            // A stop makes accept fail or makes the loop drop a late socket, and either way the
            // thread ends.
            if (fd < 0 || p->stopping) {
                if (fd >= 0)
                    ::close(fd);
                return;
            }
            ++p->connections;
            std::lock_guard lock(p->mutex);
            // The socket is recorded under the lock, so the destructor can shut it down to unblock
            // its serving thread.
            p->sockets.push_back(fd);
            p->threads.emplace_back([p, fd] { p->serve(fd); });
        }
    });
}

HostilePeer::~HostilePeer()
{
    d->stopping = true;
    // Shutting the listener down wakes the blocked accept, so the acceptor can be joined.
    if (d->listener >= 0)
        ::shutdown(d->listener, SHUT_RDWR);
    // The acceptor is joined before the socket list is walked, so no new socket or thread is added
    // after that point.
    if (d->acceptor.joinable())
        d->acceptor.join();
    {
        std::lock_guard lock(d->mutex);
        for (int fd : d->sockets)
            ::shutdown(fd, SHUT_RDWR);
    }
    // Threads are joined before the descriptors are closed, so no serving thread touches a closed
    // or reused descriptor.
    for (auto& thread : d->threads)
        thread.join();
    for (int fd : d->sockets)
        ::close(fd);
    if (d->listener >= 0)
        ::close(d->listener);
}

quint16 HostilePeer::port() const
{
    return d->port;
}

QString HostilePeer::baseUrl(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(d->port).arg(path);
}

int HostilePeer::connections() const
{
    return d->connections;
}

qint64 HostilePeer::bytesSent() const
{
    return d->sent;
}

}  // namespace ZoltTest
