// The HTTP client layer against the data service stand-in over real sockets.

#include "services/Http/HttpClient.h"

#include "support/CuttingProxy.h"
#include "support/FakeWebService.h"
#include "support/HostilePeer.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace ZOLT::Win10::Core::Services;
using ZoltTest::HostilePeer;
using ZoltTest::ScriptedReply;

namespace {

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
qint64 StatusKiB(const QByteArray& key)
{
    // Reads the whole status file at once and then scans it, so a missing /proc or one that cannot
    // be opened gives -1 straight away.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmHWM:    123456 kB" matches the key "VmHWM" because the test adds the
    // colon, so one key cannot match a longer name that starts with it. After the colon, "
    // 123456 kB" is trimmed, split at the space, and the first part "123456" becomes the result.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    // No line carried the key, so the caller gets -1.
    return -1;
}

// Starts the peak (VmHWM) again from the present size.
[[maybe_unused]] bool ResetPeak()
{
    // Returns true only if the file opens for writing and the single byte is written. The memory
    // tests read false as "peak cannot be measured" and skip or weaken their memory check.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

}  // namespace

// Runs HttpClient over loopback sockets against a scripted fake service, a proxy that cuts
// replies, and peers that misbehave in set ways. Each data-driven slot reads its rows from the
// matching _data slot.
class TestHttpClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void resolvesAgainstTheBase_data();
    void resolvesAgainstTheBase();
    void sendsVerbHeadersAndUtf8Body_data();
    void sendsVerbHeadersAndUtf8Body();
    void decodesByTheNamedCharset_data();
    void decodesByTheNamedCharset();
    void unreadableCharsetFails();
    void failureStatusNamesTheStatus_data();
    void failureStatusNamesTheStatus();
    void badBaseSendsNothing_data();
    void badBaseSendsNothing();
    void absoluteAddressNeedsNoBase();
    void refusedConnectionFails();
    void deadServiceTimesOut();
    void eventLoopTurnsWhileWaiting();
    void lostReplyNeverResends_data();
    void lostReplyNeverResends();
    void refusedRequestTookNoEffect();
    void replyOverTheCapFails_data();
    void replyOverTheCapFails();
    void endlessReplyStaysWithinTheCap_data();
    void endlessReplyStaysWithinTheCap();
    void packedReplyReadsWhole_data();
    void packedReplyReadsWhole();
    void packedBombStaysWithinTheCap_data();
    void packedBombStaysWithinTheCap();
    void silentServiceEndsAtTheIdleBound_data();
    void silentServiceEndsAtTheIdleBound();
    void slowSteadyReplyIsNotCut();

private:
    // Runs the call and returns the HttpError it throws; any other exception type passes through.
    // If the call returns normally, the test is marked failed and an empty Network error is
    // returned only so the function has a value to return.
    HttpError expectError(const std::function<void()>& call);

    // A single fake service serves the whole run. It is started once in initTestCase and reset
    // before every test, so scripted replies and recorded requests never carry over between tests.
    ZoltTest::FakeWebService m_fake;
};

void TestHttpClient::initTestCase()
{
    // A failure here shows the fake's own error text. QtTest then runs none of the test functions,
    // since they all need the service.
    QVERIFY2(m_fake.start(QStringLiteral("data_service.py")), qPrintable(m_fake.error()));
}

void TestHttpClient::init()
{
    // init runs before each test function and each data row, so every request count checked below
    // starts from an empty record.
    QVERIFY(m_fake.reset());
}

HttpError TestHttpClient::expectError(const std::function<void()>& call)
{
    try {
        call();
    } catch (const HttpError& error) {
        return error;
    }
    QTest::qFail("the call did not fail", __FILE__, __LINE__);
    return HttpError(HttpError::Kind::Network, QString());
}

void TestHttpClient::resolvesAgainstTheBase_data()
{
    QTest::addColumn<QString>("basePath");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("sentTarget");

    // In the first row the reference starts with a slash, so it replaces the whole base path. In
    // the next two rows it replaces only what follows the base's last slash. With base "/svc" that
    // is the segment "svc" itself, so "DeleteCategory/5" lands at "/DeleteCategory/5".
    QTest::newRow("leading slash replaces the base path") << "/svc/"
                                                          << "/Categories"
                                                          << "/Categories";
    QTest::newRow("no leading slash replaces the last segment") << "/svc/"
                                                                << "DeleteCategory/5"
                                                                << "/svc/DeleteCategory/5";
    QTest::newRow("base without trailing slash loses its last segment") << "/svc"
                                                                        << "DeleteCategory/5"
                                                                        << "/DeleteCategory/5";
    // Percent escapes must reach the wire as written; decoding %2F would split "Soft/Drinks" into
    // two segments on the service side.
    QTest::newRow("encoded slash stays one segment") << "/"
                                                     << "/AddCategory/Soft%2FDrinks/0"
                                                     << "/AddCategory/Soft%2FDrinks/0";
    QTest::newRow("encoded question mark, hash and percent stay") << "/"
                                                                  << "/p/a%3Fb%23c%25d"
                                                                  << "/p/a%3Fb%23c%25d";
    // A comma is sent unescaped, as a decimal-comma culture writes a number into the path.
    QTest::newRow("decimal comma") << "/"
                                   << "/Products/1,13/True"
                                   << "/Products/1,13/True";
}

void TestHttpClient::resolvesAgainstTheBase()
{
    QFETCH(QString, basePath);
    QFETCH(QString, reference);
    QFETCH(QString, sentTarget);

    // One 200 reply whose body is the JSON string "ok", quotes included; get returns the body text
    // as it is.
    QVERIFY(m_fake.script(ScriptedReply{200, QStringLiteral("\"ok\"")}));
    HttpClient client;
    client.setBaseAddress(m_fake.baseUrl(basePath));
    QCOMPARE(client.get(reference), QStringLiteral("\"ok\""));

    // Exactly one request must reach the fake, and its request target is compared with the row's
    // expected path.
    const auto sent = m_fake.requests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].target, sentTarget);
}

void TestHttpClient::sendsVerbHeadersAndUtf8Body_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QString>("body");

    // GET carries a null QString and DELETE an empty one. Both turn into an empty QByteArray, so
    // the body check below expects nothing on the wire for them.
    QTest::newRow("GET") << "GET" << QString();
    // Accented letters, the euro sign and CJK characters take two, three and three bytes in UTF-8,
    // so the body check catches any other encoding.
    QTest::newRow("POST") << "POST" << QStringLiteral("{\"Name\":\"Crème brûlée 5€ 寿司\"}");
    QTest::newRow("PUT") << "PUT" << QStringLiteral("{\"id\":3}");
    QTest::newRow("DELETE with the empty text") << "DELETE" << QString();
}

void TestHttpClient::sendsVerbHeadersAndUtf8Body()
{
    QFETCH(QString, verb);
    QFETCH(QString, body);

    QVERIFY(m_fake.script(ScriptedReply{200, QStringLiteral("17")}));
    HttpClient client;
    client.setBaseAddress(m_fake.baseUrl());
    // Headers are set and read back with lower-case names through the fake's header lookup.
    client.setHeader("accept", "application/json");
    client.setHeader("content-type", "application/json");

    QString reply;
    // Picks the client method by the row's verb; every row that is not GET, POST or PUT goes
    // through deleteResource with its body.
    if (verb == QLatin1String("GET"))
        reply = client.get(QStringLiteral("/Things"));
    else if (verb == QLatin1String("POST"))
        reply = client.post(QStringLiteral("/Things"), body);
    else if (verb == QLatin1String("PUT"))
        reply = client.put(QStringLiteral("/Things"), body);
    else
        reply = client.deleteResource(QStringLiteral("/Things"), body);
    QCOMPARE(reply, QStringLiteral("17"));

    const auto sent = m_fake.requests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].method, verb);
    QCOMPARE(sent[0].target, QStringLiteral("/Things"));
    QCOMPARE(sent[0].header("accept"), QByteArray("application/json"));
    QCOMPARE(sent[0].header("content-type"), QByteArray("application/json"));
    QCOMPARE(sent[0].body, body.toUtf8());
}

void TestHttpClient::decodesByTheNamedCharset_data()
{
    // An empty optional means a reply whose content type names no charset; that row must still
    // decode as UTF-8.
    QTest::addColumn<std::optional<QString>>("charset");
    QTest::addColumn<QString>("text");

    // These characters all exist in ISO-8859-1. The windows-1252 row adds the euro sign, which
    // that set has and ISO-8859-1 lacks.
    const QString accents = QStringLiteral("\"Café crème\"");
    QTest::newRow("utf-8") << std::optional<QString>(QStringLiteral("utf-8")) << QStringLiteral("\"Café 5€ 寿司\"");
    QTest::newRow("no charset reads as utf-8") << std::optional<QString>() << QStringLiteral("\"Café 5€\"");
    QTest::newRow("iso-8859-1") << std::optional<QString>(QStringLiteral("iso-8859-1")) << accents;
    // The charset name must match without regard to case.
    QTest::newRow("upper case name") << std::optional<QString>(QStringLiteral("ISO-8859-1")) << accents;
    QTest::newRow("windows-1252") << std::optional<QString>(QStringLiteral("windows-1252"))
                                  << QStringLiteral("\"5€ Café\"");
    QTest::newRow("utf-16") << std::optional<QString>(QStringLiteral("utf-16")) << QStringLiteral("\"Café 寿司\"");
}

void TestHttpClient::decodesByTheNamedCharset()
{
    QFETCH(std::optional<QString>, charset);
    QFETCH(QString, text);

    // The reply's text goes out in the named charset. The comparison passes only if the client
    // decodes the bytes back into the same text.
    ScriptedReply reply{200, text};
    reply.charset = charset;
    QVERIFY(m_fake.script(reply));
    HttpClient client;
    client.setBaseAddress(m_fake.baseUrl());
    QCOMPARE(client.get(QStringLiteral("/Text")), text);
}

void TestHttpClient::unreadableCharsetFails()
{
    // decodeBody is called directly with the header value, so no request is made. The charset name
    // sits inside quotes, and the error message must repeat it.
    const HttpError error =
        expectError([] { HttpClient::decodeBody("abc", "application/json; charset=\"x-no-such-set\""); });
    QCOMPARE(error.kind(), HttpError::Kind::Decoding);
    QVERIFY2(error.message().contains(QLatin1String("x-no-such-set")), qPrintable(error.message()));
}

void TestHttpClient::failureStatusNamesTheStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("404") << 404;
    QTest::newRow("500") << 500;
    // A 302 without a Location header counts as a failure status and is not followed; the request
    // count below shows no second request.
    QTest::newRow("302 without a location") << 302;
}

void TestHttpClient::failureStatusNamesTheStatus()
{
    QFETCH(int, status);

    QVERIFY(m_fake.script(ScriptedReply{status, QStringLiteral("\"trouble\"")}));
    HttpClient client;
    client.setBaseAddress(m_fake.baseUrl());
    // A POST is used here, so the single recorded request also shows the failure led to no resend.
    const HttpError error = expectError([&] { client.post(QStringLiteral("/SubmitOrder"), QStringLiteral("{}")); });
    QCOMPARE(error.kind(), HttpError::Kind::Status);
    QCOMPARE(error.status(), status);
    QVERIFY2(error.message().contains(QString::number(status)), qPrintable(error.message()));
    QCOMPARE(m_fake.requests().size(), 1);
}

void TestHttpClient::badBaseSendsNothing_data()
{
    QTest::addColumn<QString>("base");
    // None of these is an absolute http address: empty, blank, relative, rooted with no host, a
    // bare word, and another scheme.
    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << QStringLiteral("   ");
    QTest::newRow("relative path") << QStringLiteral("svc/");
    QTest::newRow("rooted path") << QStringLiteral("/svc/");
    QTest::newRow("bare word") << QStringLiteral("localhost");
    QTest::newRow("not http") << QStringLiteral("file:///tmp/");
}

void TestHttpClient::badBaseSendsNothing()
{
    QFETCH(QString, base);

    HttpClient client;
    // setBaseAddress takes the value without complaint. The InvalidAddress error comes only from
    // get, which is why only get is inside expectError.
    client.setBaseAddress(base);
    const HttpError error = expectError([&] { client.get(QStringLiteral("/Categories")); });
    QCOMPARE(error.kind(), HttpError::Kind::InvalidAddress);
    // The bad address was refused before anything was sent, so the fake recorded no request.
    QVERIFY(m_fake.requests().isEmpty());
}

void TestHttpClient::absoluteAddressNeedsNoBase()
{
    HttpClient client;
    // A full address as the reference works with no base set.
    QCOMPARE(client.get(m_fake.baseUrl(QStringLiteral("/ConnectTest"))), QStringLiteral("\"Data service is running\""));
}

void TestHttpClient::refusedConnectionFails()
{
    QTcpServer server;  // take a free port, then give it back so nobody listens there
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    // Once closed, connecting to that port is refused unless another process takes it in the
    // meantime.
    server.close();

    HttpClient client;
    client.setBaseAddress(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    const HttpError error = expectError([&] { client.get(QStringLiteral("/Categories")); });
    QCOMPARE(error.kind(), HttpError::Kind::Network);
    // The message must name the host and port the client tried.
    QVERIFY2(error.message().contains(QStringLiteral("127.0.0.1:%1").arg(port)), qPrintable(error.message()));
}

void TestHttpClient::deadServiceTimesOut()
{
    ScriptedReply slow{200, QStringLiteral("1")};
    // A 3000 ms delay against a 300 ms timeout. The message spells the bound as "0.3 seconds",
    // showing 300 ms turned into seconds.
    slow.delayMs = 3000;
    QVERIFY(m_fake.script(slow));

    HttpClient client;
    client.setBaseAddress(m_fake.baseUrl());
    client.setTimeout(std::chrono::milliseconds(300));
    const HttpError error = expectError([&] { client.get(QStringLiteral("/Products/1/True")); });
    QCOMPARE(error.kind(), HttpError::Kind::Network);
    // The bound ended it, not the late reply (which would have succeeded).
    QCOMPARE(error.message(),
             QStringLiteral("No reply to GET %1 within 0.3 seconds.")
                 .arg(m_fake.baseUrl(QStringLiteral("/Products/1/True"))));
}

void TestHttpClient::eventLoopTurnsWhileWaiting()
{
    // Repaints are timer and posted events: they must still run while a
    // call waits for its reply.
    ScriptedReply slow{200, QStringLiteral("1")};
    // The reply comes 400 ms after the request, well after the 50 ms timer is due.
    slow.delayMs = 400;
    QVERIFY(m_fake.script(slow));

    bool ranDuringCall = false;
    bool inCall = true;
    // The timer can only fire while the client runs an event loop during get. If it fired only
    // after get returned, inCall would already be false and ranDuringCall would stay false.
    QTimer::singleShot(50, this, [&] { ranDuringCall = inCall; });

    HttpClient client;
    client.setBaseAddress(m_fake.baseUrl());
    QCOMPARE(client.get(QStringLiteral("/Slow")), QStringLiteral("1"));
    inCall = false;
    QVERIFY(ranDuringCall);
}

ZOLT_TEST_GUILESS_MAIN(TestHttpClient)
void TestHttpClient::lostReplyNeverResends_data()
{
    // keepBytes -1 drops the connection right after the request. Any other value is the number of
    // reply bytes the proxy lets through before cutting, as the row names say.
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<int>("keepBytes");
    QTest::newRow("POST, dropped after the request") << QByteArray("POST") << -1;
    QTest::newRow("POST, reply cut after 1 byte") << QByteArray("POST") << 1;
    QTest::newRow("POST, reply cut in the headers") << QByteArray("POST") << 40;
    QTest::newRow("POST, reply cut in the body") << QByteArray("POST") << 160;
    QTest::newRow("PUT, dropped") << QByteArray("PUT") << -1;
    QTest::newRow("DELETE without body, dropped") << QByteArray("DELETE") << -1;
    QTest::newRow("DELETE without body, cut") << QByteArray("DELETE") << 20;
}

void TestHttpClient::lostReplyNeverResends()
{
    QFETCH(QByteArray, verb);
    QFETCH(int, keepBytes);
    // "4711" plus 200 spaces makes the reply long enough that a cut at 160 bytes still falls
    // inside the body. repeat lets every resent request get an answer too, so the request count
    // would catch a resend.
    ScriptedReply reply{200, QStringLiteral("4711") + QString(200, QLatin1Char(' '))};
    reply.repeat = true;
    QVERIFY(m_fake.script(reply));
    // The proxy sits between the client and the fake; the client is pointed at the proxy, never at
    // the fake.
    ZoltTest::CuttingProxy proxy(m_fake.port(), keepBytes);

    HttpClient client;
    client.setBaseAddress(proxy.baseUrl());
    // DELETE rows send a null body; POST and PUT send a small JSON object.
    const QString body = verb == "DELETE" ? QString() : QStringLiteral("{\"CustomerId\":5236}");
    const HttpError error = expectError([&] { client.send(verb, QStringLiteral("/SubmitOrder"), body); });

    // Qt's HTTP layer would have sent it two or three times.
    QCOMPARE(m_fake.requests().size(), 1);
    // One connection at the proxy means the client opened no second one to try again.
    QCOMPARE(proxy.connections(), 1);
    QCOMPARE(error.kind(), HttpError::Kind::Network);
    // The request reached the service before the reply was lost, so the error must say it may have
    // been carried out.
    QVERIFY(error.mayHaveTakenEffect());
    QVERIFY2(error.message().contains(QStringLiteral("may have carried it out")), qPrintable(error.message()));
}

void TestHttpClient::refusedRequestTookNoEffect()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    // As in refusedConnectionFails, nobody listens on this port.
    server.close();

    HttpClient client;
    client.setBaseAddress(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    const HttpError error = expectError([&] { client.post(QStringLiteral("/SubmitOrder"), QStringLiteral("{}")); });
    // A refused connection sent nothing, so even a POST must report that it took no effect.
    QVERIFY(!error.mayHaveTakenEffect());
}

void TestHttpClient::replyOverTheCapFails_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::newRow("GET") << QByteArray("GET");
    QTest::newRow("POST") << QByteArray("POST");
}

void TestHttpClient::replyOverTheCapFails()
{
    QFETCH(QByteArray, verb);
    // The body is 20002 characters, far over the 4096-byte cap set below.
    QVERIFY(m_fake.script(200, QStringLiteral("[") + QString(20000, QLatin1Char(' ')) + QStringLiteral("]")));

    HttpClient client;
    // A new client starts with the class's default cap.
    QCOMPARE(client.maxReplySize(), HttpClient::DefaultMaxReplySize);
    client.setBaseAddress(m_fake.baseUrl());
    client.setMaxReplySize(4096);
    const HttpError error = expectError([&] {
        // GET sends no body (nullopt); POST sends an empty string.
        client.send(verb, QStringLiteral("/Products/1/True"), verb == "GET" ? std::nullopt : std::optional(QString()));
    });
    QCOMPARE(error.kind(), HttpError::Kind::TooLarge);
    // Only the POST reached the service as a change, so only it may have taken effect; the
    // oversized reply does not undo that.
    QCOMPARE(error.mayHaveTakenEffect(), verb != "GET");

    // A reply within the cap still reads.
    QVERIFY(m_fake.script(200, QStringLiteral("[1]")));
    // The same client still works after a TooLarge failure, and a three-byte reply reads normally.
    QCOMPARE(client.get(QStringLiteral("/Products/1/True")), QStringLiteral("[1]"));
}

void TestHttpClient::endlessReplyStaysWithinTheCap_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::newRow("GET") << QByteArray("GET");
    QTest::newRow("POST") << QByteArray("POST");
}

void TestHttpClient::endlessReplyStaysWithinTheCap()
{
    // Qt's network thread reads as fast as the peer sends, whatever this
    // side does with the bytes: a cap checked only here let it reach gigabytes.
    QFETCH(QByteArray, verb);
    // The peer answers with a reply that never ends, so only the client's cap can stop the read.
    HostilePeer peer(HostilePeer::Mode::Endless);
    HttpClient client;
    client.setBaseAddress(peer.baseUrl());
    // The client's default cap is used, so the memory bound below follows it.
    const qint64 cap = client.maxReplySize();
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator holds freed blocks back and pads every block.
    const bool measurable = false;
#else
    // Resets the peak so that VmHWM afterwards shows what this one call added.
    const bool measurable = ResetPeak();
#endif
    if (!measurable)
        QSKIP("the peak memory of this process cannot be measured here");
    // The peak after the call minus the current size before it, in KiB, is turned into bytes
    // below.
    const qint64 before = StatusKiB("VmRSS");
    const HttpError error = expectError([&] {
        client.send(verb, QStringLiteral("/Products/1.13/False"),
                    verb == "GET" ? std::nullopt : std::optional(QStringLiteral("{}")));
    });
    const qint64 grown = (StatusKiB("VmHWM") - before) * 1024;

    QCOMPARE(error.kind(), HttpError::Kind::TooLarge);
    QCOMPARE(error.mayHaveTakenEffect(), verb != "GET");
    // The peer sending more than the cap shows the client stopped reading, not the peer stopping
    // on its own.
    QVERIFY2(peer.bytesSent() > cap, "the peer sent more than the cap");
    qInfo("%s: the peak grew by %lld MiB, the peer sent %lld MiB", verb.constData(), grown / (1024 * 1024),
          peer.bytesSent() / (1024 * 1024));
    // The reply itself up to the cap, and little beside it.
    const qint64 margin = 16LL * 1024 * 1024;
    // With a 64 MiB cap, for example, the peak may grow by less than 80 MiB.
    QVERIFY2(grown < cap + margin,
             qPrintable(QStringLiteral("the peak grew by %1 MiB reading a reply capped at %2 MiB")
                            .arg(grown / (1024 * 1024))
                            .arg(cap / (1024 * 1024))));
}

void TestHttpClient::packedReplyReadsWhole_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::newRow("gzip") << QStringLiteral("gzip");
    QTest::newRow("deflate") << QStringLiteral("deflate");
}

void TestHttpClient::packedReplyReadsWhole()
{
    // Qt asks for packed replies and unpacks them itself; a list of some
    // megabytes comes in many reads.
    QFETCH(QString, encoding);
    // Builds 40000 entries plus a closing "{}]" that follows the last trailing comma. For i = 2
    // the name number is 15838 % 10007 = 5831. The accented and CJK letters check that decoding
    // works after unpacking.
    QString list = QStringLiteral("[");
    for (int i = 0; i < 40000; ++i)
        list += QStringLiteral("{\"ProductId\":%1,\"Name\":\"Crème %2 寿司\"},").arg(i).arg(i * 7919 % 10007);
    list += QStringLiteral("{}]");
    ZoltTest::ScriptedReply reply(200, list);
    // Tells the fake to pack the reply with the row's encoding.
    reply.contentEncoding = encoding;
    QVERIFY(m_fake.script(reply));

    HttpClient client;
    client.setBaseAddress(m_fake.baseUrl());
    // The unpacked, decoded text must equal the list exactly, with nothing dropped between reads.
    QCOMPARE(client.get(QStringLiteral("/Products/1.13/False")), list);
    // value(0) yields an empty request when none was recorded, so the check fails instead of
    // indexing past the end.
    QVERIFY(m_fake.requests().value(0).header("accept-encoding").contains(encoding.toUtf8()));
}

void TestHttpClient::packedBombStaysWithinTheCap_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<int>("ratio");
    // The expected error kind depends on the ratio, as the comment below explains.
    QTest::addColumn<HttpError::Kind>("kind");
    // Nothing but spaces packs about a thousandfold, which Qt itself refuses
    // once 10 MiB are unpacked; 1 in 30 stays under its rule and meets the cap.
    QTest::newRow("gzip, 1:1000") << QByteArray("gzip") << 1000 << HttpError::Kind::Decoding;
    QTest::newRow("gzip, 1:30") << QByteArray("gzip") << 30 << HttpError::Kind::TooLarge;
    QTest::newRow("deflate, 1:1000") << QByteArray("deflate") << 1000 << HttpError::Kind::Decoding;
    QTest::newRow("deflate, 1:30") << QByteArray("deflate") << 30 << HttpError::Kind::TooLarge;
}

void TestHttpClient::packedBombStaysWithinTheCap()
{
    // A few megabytes on the wire that unpack without end, at full loopback
    // speed. A refusal of Qt's used to leave the call waiting for the idle
    // bound, and then say that nothing came.
    QFETCH(QByteArray, encoding);
    QFETCH(int, ratio);
    QFETCH(HttpError::Kind, kind);
    // The peer sends a packed reply with the row's encoding and packing ratio.
    HostilePeer peer(HostilePeer::Mode::Bomb, encoding, ratio);
    // Port 0 means the peer could not listen, and no later step would mean anything.
    QVERIFY(peer.port() != 0);
    HttpClient client;
    // A finite idle bound makes a call that waits instead of failing still end, after ten seconds.
    client.setIdleTimeout(std::chrono::seconds(10));
    client.setBaseAddress(peer.baseUrl());
    const qint64 cap = client.maxReplySize();
#if defined(__SANITIZE_ADDRESS__)
    const bool measurable = false;
#else
    // Unlike the endless test, an unmeasurable peak does not skip the test; only the memory check
    // at the end depends on it.
    const bool measurable = ResetPeak();
#endif
    const qint64 before = StatusKiB("VmRSS");
    const HttpError error = expectError([&] { client.get(QStringLiteral("/Products/1.13/False")); });
    const qint64 grown = (StatusKiB("VmHWM") - before) * 1024;

    QVERIFY2(error.kind() == kind, qPrintable(error.message()));
    // A TooLarge error must name the cap; a Decoding error must say the reply could not be
    // unpacked.
    QVERIFY2(error.message().contains(kind == HttpError::Kind::TooLarge ? QStringLiteral("larger than 64 MB")
                                                                        : QStringLiteral("could not be unpacked")),
             qPrintable(error.message()));
    // The call was a GET, so no row may report an effect.
    QVERIFY(!error.mayHaveTakenEffect());
    qInfo("%s 1:%d: the peak grew by %lld MiB, the peer sent %lld KiB", encoding.constData(), ratio,
          grown / (1024 * 1024), peer.bytesSent() / 1024);
    // The bound is the cap plus 16 MiB, as in the endless test.
    if (measurable)
        QVERIFY2(grown < cap + 16LL * 1024 * 1024,
                 qPrintable(QStringLiteral("the peak grew by %1 MiB").arg(grown / (1024 * 1024))));
}

void TestHttpClient::silentServiceEndsAtTheIdleBound_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<int>("sentBytes");  // of a reply that then stops
    QTest::addColumn<QString>("message");  // %1 = the address
    QTest::addColumn<bool>("mayHaveTakenEffect");
    // sentBytes -1 means the peer never answers; 10 means it sends ten reply bytes and then goes
    // quiet. The POST messages add the sentence about a possible effect.
    QTest::newRow("GET, never answered") << QByteArray("GET") << -1 << "No reply to GET %1 within 1.5 seconds."
                                         << false;
    QTest::newRow("POST, never answered") << QByteArray("POST") << -1
                                          << "No reply to POST %1 within 1.5 seconds. The service may have "
                                             "carried it out."
                                          << true;
    QTest::newRow("GET, stopped in the body")
        << QByteArray("GET") << 10 << "The reply to GET %1 stopped: nothing came for 1.5 seconds." << false;
    QTest::newRow("POST, stopped in the body")
        << QByteArray("POST") << 10
        << "The reply to POST %1 stopped: nothing came for 1.5 seconds. The service may have carried it out." << true;
}

void TestHttpClient::silentServiceEndsAtTheIdleBound()
{
    QFETCH(QByteArray, verb);
    QFETCH(int, sentBytes);
    QFETCH(QString, message);
    QFETCH(bool, mayHaveTakenEffect);
    // Negative sentBytes picks Silent, and qMax passes 0 to it; otherwise Stall gets the byte
    // count.
    HostilePeer peer(sentBytes < 0 ? HostilePeer::Mode::Silent : HostilePeer::Mode::Stall, qMax(0, sentBytes));
    const auto idle = std::chrono::milliseconds(1500);
    // The default is changed only around this construction. This client gets 1.5 seconds, and
    // every later client gets DefaultIdleTimeout again.
    HttpClient::setDefaultIdleTimeout(idle);
    HttpClient client;
    HttpClient::setDefaultIdleTimeout(HttpClient::DefaultIdleTimeout);
    client.setBaseAddress(peer.baseUrl());

    QElapsedTimer clock;
    clock.start();
    const HttpError error = expectError([&] {
        client.send(verb, QStringLiteral("/SubmitOrder"), verb == "GET" ? std::nullopt : std::optional(QString()));
    });
    // Measures the wall time of the whole call, failure included.
    const qint64 waited = clock.elapsed();

    QCOMPARE(error.kind(), HttpError::Kind::Network);
    // The message must match the row's text exactly, with the full request address put in for %1.
    QCOMPARE(error.message(), message.arg(peer.baseUrl(QStringLiteral("/SubmitOrder"))));
    QCOMPARE(error.mayHaveTakenEffect(), mayHaveTakenEffect);
    // The message names the bound that ended the wait; the time only has to
    // be of its order (a missing bound would wait for ever).
    QVERIFY2(waited >= idle.count() * 9 / 10 && waited < idle.count() * 10,
             qPrintable(QStringLiteral("ended after %1 ms").arg(waited)));
}

void TestHttpClient::slowSteadyReplyIsNotCut()
{
    // Each byte comes well within the idle bound; the whole reply takes
    // three times as long as that bound.
    HostilePeer peer(HostilePeer::Mode::Trickle, 20, std::chrono::milliseconds(150));
    // Twenty bytes 150 ms apart take about 3000 ms in all, while each gap stays well under the
    // 1000 ms idle bound.
    HttpClient client;
    client.setIdleTimeout(std::chrono::milliseconds(1000));
    client.setBaseAddress(peer.baseUrl());
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(client.get(QStringLiteral("/Products/1.13/False")), QString(20, QLatin1Char('7')));
    // More than 2500 ms shows the reply really was spread out. A single bound on the whole call at
    // 1000 ms would have cut it.
    QVERIFY(clock.elapsed() > 2500);
}

#include "tst_HttpClient.moc"
