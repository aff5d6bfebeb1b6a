#include "support/TestMain.h"

#include <QFile>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

namespace ZoltTest {

namespace {

// The functions QTest runs as test cases, in its order.
QStringList testFunctions(const QMetaObject* meta)
{
    static const QList<QByteArray> fixtures{"initTestCase", "cleanupTestCase", "init", "cleanup"};
    QStringList names;
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.methodType() != QMetaMethod::Slot || m.access() != QMetaMethod::Private || m.parameterCount() != 0
            || m.returnType() != QMetaType::Void)
            continue;
        const QByteArray name = m.name();
        if (name.endsWith("_data") || fixtures.contains(name))
            continue;
        names << QString::fromLatin1(name);
    }
    return names;
}

// QTest's options that take the next argument as their value.
bool takesValue(const QString& option)
{
    static const QStringList options{QStringLiteral("-o"),
                                     QStringLiteral("-maxwarnings"),
                                     QStringLiteral("-eventdelay"),
                                     QStringLiteral("-keydelay"),
                                     QStringLiteral("-mousedelay"),
                                     QStringLiteral("-iterations"),
                                     QStringLiteral("-minimumvalue"),
                                     QStringLiteral("-minimumtotal"),
                                     QStringLiteral("-seed"),
                                     QStringLiteral("-perfcounter"),
                                     QStringLiteral("-repeat")};
    return options.contains(option);
}

// What QTest logged for the function an exception escaped from: its name,
// and how many cases failed in that run.
struct Interrupted
{
    QString function;
    int failures = 0;
};

Interrupted readLog(const QString& path)
{
    Interrupted found;
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly))
        return found;
    static const QRegularExpression failure(QStringLiteral(R"(^FAIL!\s*:\s*[\w:]+::(\w+)\()"));
    const QList<QByteArray> lines = log.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QString text = QString::fromUtf8(line);
        const QRegularExpressionMatch m = failure.match(text);
        if (!m.hasMatch())
            continue;
        ++found.failures;
        if (text.contains(QLatin1String("Caught unhandled exception")))
            found.function = m.captured(1);
    }
    return found;
}

}  // namespace

int runTests(const std::function<std::unique_ptr<QObject>()>& make, int argc, char** argv)
{
    QStringList options;
    QStringList asked;  // function names (with a data tag) given on the command line
    bool logsChosen = false;
    std::unique_ptr<QObject> test = make();
    const QStringList all = testFunctions(test->metaObject());
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(u'-')) {
            options << arg;
            static const QStringList formats{
                QStringLiteral("-o"),        QStringLiteral("-txt"),      QStringLiteral("-csv"),
                QStringLiteral("-xml"),      QStringLiteral("-lightxml"), QStringLiteral("-junitxml"),
                QStringLiteral("-xunitxml"), QStringLiteral("-teamcity"), QStringLiteral("-tap")};
            logsChosen = logsChosen || formats.contains(arg);
            if (takesValue(arg) && i + 1 < argc)
                options << QString::fromLocal8Bit(argv[++i]);
        } else if (all.contains(arg.section(u':', 0, 0))) {
            asked << arg;
        } else {
            options << arg;  // QTest names what it does not know
        }
    }
    QStringList remaining = asked.isEmpty() ? all : asked;

    // A second log, in QTest's plain form, tells which function the
    // exception escaped from. It goes beside the usual one on standard output
    // unless the command line chose the logs itself.
    QTemporaryDir logs;
    int failures = 0;
    bool first = true;
    for (int run = 0;; ++run) {
        if (!test)
            test = make();
        QStringList args{QString::fromLocal8Bit(argv[0])};
        args << options;
        const QString logPath = logs.filePath(QStringLiteral("run%1.txt").arg(run));
        const bool tracked = logs.isValid() && !logsChosen;
        if (tracked)
            args << QStringLiteral("-o") << QStringLiteral("-,txt") << QStringLiteral("-o")
                 << logPath + QStringLiteral(",txt");
        // The first run takes the command line as it is, so that QTest's own
        // answers (-functions, -help, an unknown name) stay its own.
        args << (first ? asked : remaining);
        first = false;
        try {
            const int failed = QTest::qExec(test.get(), args);
            test.reset();
            return qMin(127, failures + failed);
        } catch (...) {
            // QTest logs no more than "Caught unhandled exception": the
            // message, where there is one, says which.
            try {
                throw;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "The exception: %s\n", e.what());
            } catch (...) {}
            test.reset();
            const Interrupted log = tracked ? readLog(logPath) : Interrupted{};
            failures += qMax(1, log.failures);
            qsizetype next = -1;
            for (qsizetype i = 0; i < remaining.size(); ++i) {
                if (remaining.at(i).section(u':', 0, 0) == log.function) {
                    next = i + 1;
                    break;
                }
            }
            if (next < 0) {
                // In the set-up or tidy-up of the whole object, or not known:
                // nothing else can run.
                std::fprintf(stderr, "An exception ended the run outside a test function.\n");
                return qMin(127, failures);
            }
            remaining = remaining.mid(next);
            if (remaining.isEmpty())
                return qMin(127, failures);
            std::fprintf(stderr, "An exception failed %s; the run goes on with the functions after it.\n",
                         qPrintable(log.function));
        }
    }
}

}  // namespace ZoltTest
