#pragma once
// The main of a test program. QTest ends the whole program when an exception
// escapes a test function (it logs "Caught unhandled exception" and throws it
// on), so the functions after it never run. Here that function counts as one
// failed case and the run goes on with the functions after it, on a fresh
// test object (the one that threw may hold half a fixture).

#include <QObject>
#include <QTest>

#include <functional>
#include <memory>

namespace ZoltTest {

// Runs the test functions of the objects make() gives, as QTest::qExec does
// (same arguments); returns the number of failed cases, at least 1 when an
// exception escaped.
int runTests(const std::function<std::unique_ptr<QObject>()>& make, int argc, char** argv);

template<class T> int runTests(int argc, char** argv)
{
    return runTests([] { return std::unique_ptr<QObject>(new T); }, argc, argv);
}

}  // namespace ZoltTest

// QTEST_MAIN and QTEST_GUILESS_MAIN, going on after an exception.
#ifdef QT_WIDGETS_LIB
#include <QApplication>
#define ZOLT_TEST_APPLICATION QApplication
#elif defined(QT_GUI_LIB)
#include <QGuiApplication>
#define ZOLT_TEST_APPLICATION QGuiApplication
#else
#define ZOLT_TEST_APPLICATION QCoreApplication
#endif

#define ZOLT_TEST_MAIN(TestObject)                         \
    int main(int argc, char** argv)                        \
    {                                                      \
        ZOLT_TEST_APPLICATION app(argc, argv);             \
        app.setAttribute(Qt::AA_Use96Dpi, true);           \
        QTEST_SET_MAIN_SOURCE_PATH                         \
        return ZoltTest::runTests<TestObject>(argc, argv); \
    }

#define ZOLT_TEST_GUILESS_MAIN(TestObject)                 \
    int main(int argc, char** argv)                        \
    {                                                      \
        QCoreApplication app(argc, argv);                  \
        QTEST_SET_MAIN_SOURCE_PATH                         \
        return ZoltTest::runTests<TestObject>(argc, argv); \
    }
