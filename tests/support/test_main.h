#pragma once
// Suites of one test area share one executable; the suite to run is named on its command line.
// A suite file ends with TELLUMO_TEST_MAIN(Class) (or the GUILESS / APPLESS forms) in place of
// QTEST_MAIN, and keeps its own application object type.
#include <QtTest/qtest.h>
// Complete, so that QCOMPARE's qfloat16 overload rules a Json value out instead of failing to
// build.
#include <QtCore/qfloat16.h>

namespace tellumo::test {

using SuiteEntry = int (*)(int argc, char* argv[]);

// Registers the suite under the base name of its source file ("test_x" for ".../test_x.cpp").
bool registerSuite(const char* sourceFile, SuiteEntry entry);

}  // namespace tellumo::test

#define TELLUMO_TEST_WRAPPER(TestObject, ...)                                             \
  namespace {                                                                             \
  int tellumoRunSuite_##TestObject(int argc, char* argv[]) {                              \
    QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                    \
    __VA_ARGS__                                                                           \
    TestObject tc;                                                                        \
    QTEST_SET_MAIN_SOURCE_PATH                                                            \
    return QTest::qExec(&tc, argc, argv);                                                 \
  }                                                                                       \
  [[maybe_unused]] const bool tellumoSuiteRegistered_##TestObject =                       \
      ::tellumo::test::registerSuite(__FILE__, &tellumoRunSuite_##TestObject);            \
  }

#define TELLUMO_TEST_MAIN(TestObject) TELLUMO_TEST_WRAPPER(TestObject, QTEST_MAIN_SETUP())
#define TELLUMO_TEST_GUILESS_MAIN(TestObject) \
  TELLUMO_TEST_WRAPPER(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
#define TELLUMO_TEST_APPLESS_MAIN(TestObject) TELLUMO_TEST_WRAPPER(TestObject)

// A suite with a main of its own: `int entry(int argc, char* argv[])`.
#define TELLUMO_TEST_ENTRY(entry)                                                        \
  namespace {                                                                             \
  [[maybe_unused]] const bool tellumoSuiteRegistered_##entry =                            \
      ::tellumo::test::registerSuite(__FILE__, &entry);                                   \
  }
