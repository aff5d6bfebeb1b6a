// The tests' own main (support/TestMain.h): an exception that escapes a test
// function fails that function, and the run goes on with the ones after it.

#include "support/TestMain.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <stdexcept>

// What the child runs: functions that pass and functions that throw.
class Throwing : public QObject
{
    Q_OBJECT

private slots:
    void before() { QVERIFY(true); }
    void throwsAnError() { throw std::runtime_error("not expected"); }
    void between() { QVERIFY(true); }
    void throwsSomethingElse() { throw 42; }
    void rowsAfterAThrow_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("fine") << false;
        QTest::newRow("throws") << true;
    }
    void rowsAfterAThrow()
    {
        QFETCH(bool, throws);
        if (throws)
            throw std::logic_error("in a row");
    }
    void fails() { QFAIL("an ordinary failure"); }
    void last() { QVERIFY(true); }
};

class TestTestMain : public QObject
{
    Q_OBJECT

    // Runs the child with these arguments: its output and exit code.
    static std::pair<QString, int> child(const QStringList& args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + args);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
            return {QStringLiteral("(the child crashed or hung) ") + QString::fromUtf8(p.readAll()), -1};
        return {QString::fromUtf8(p.readAll()), p.exitCode()};
    }

private slots:
    void everyFunctionRunsAndEachThrowFailsOne()
    {
        const auto [out, code] = child({});
        QVERIFY2(code >= 4, qPrintable(out));  // three throws and one failure
        for (const char* line :
             {"PASS   : Throwing::before()", "FAIL!  : Throwing::throwsAnError() Caught unhandled exception",
              "PASS   : Throwing::between()", "FAIL!  : Throwing::throwsSomethingElse() Caught unhandled exception",
              "PASS   : Throwing::rowsAfterAThrow(fine)",
              "FAIL!  : Throwing::rowsAfterAThrow() Caught unhandled exception",  // QTest drops the row
              "FAIL!  : Throwing::fails() an ordinary failure", "PASS   : Throwing::last()"})
            QVERIFY2(out.contains(QLatin1String(line)), qPrintable(QLatin1String(line) + u'\n' + out));
        QCOMPARE(out.count(QLatin1String("PASS   : Throwing::between()")), 1);  // nothing runs twice
    }

    void functionsNamedOnTheCommandLineOnly()
    {
        const auto [out, code] = child({QStringLiteral("throwsAnError"), QStringLiteral("last")});
        QVERIFY2(code == 1, qPrintable(out));
        QVERIFY2(out.contains(QLatin1String("PASS   : Throwing::last()")), qPrintable(out));
        QVERIFY2(!out.contains(QLatin1String("Throwing::between()")), qPrintable(out));
    }

    void aRunWithoutThrowsIsQTestsOwn()
    {
        const auto [out, code] = child({QStringLiteral("before"), QStringLiteral("last")});
        QCOMPARE(code, 0);
        QVERIFY2(out.contains(QLatin1String("Totals: 4 passed, 0 failed")), qPrintable(out));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0) {
        // The child's own arguments, without the flag.
        std::vector<char*> args{argv[0]};
        args.insert(args.end(), argv + 2, argv + argc);
        return ZoltTest::runTests<Throwing>(int(args.size()), args.data());
    }
    return ZoltTest::runTests<TestTestMain>(argc, argv);
}

#include "tst_testmain.moc"
