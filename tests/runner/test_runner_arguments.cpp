/*
 * Checks the conversion of UTF-16 text to UTF-8 and the reading of the process's arguments as
 * UTF-8 strings. The argument tests first hand an argv of their own to CaptureProcessArguments and
 * then call ReadCommandLineArguments, which works on what was captured, so that order matters.
 */
#include "support/test_main.h"
#include <QTest>

#include "platform/win32_shim.h"
#include "utils.h"

using namespace tellumo::runner;

Q_DECLARE_METATYPE(std::u16string)
Q_DECLARE_METATYPE(std::vector<std::string>)

class TestRunnerArguments final : public QObject {
  Q_OBJECT

 private slots:
  void toUtf8_data() {
    QTest::addColumn<std::u16string>("text");
    QTest::addColumn<QByteArray>("utf8");
    QTest::newRow("empty") << std::u16string() << QByteArray();
    QTest::newRow("ascii") << std::u16string(u"--flag=1") << QByteArray("--flag=1");
    // The literal is split after \x9f because the following e is a hex digit and would be read as
    // part of the escape.
    QTest::newRow("non-ascii") << std::u16string(u"Grüße €") << QByteArray("Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac");
    // U+1F69A is the pair D83D DE9A in UTF-16 and must become one four-byte sequence, not two of
    // three bytes.
    QTest::newRow("surrogate pair") << std::u16string(u"a\U0001F69A") << QByteArray("a\xf0\x9f\x9a\x9a");
    // One unpaired surrogate empties the whole result, so the valid a and b are lost too.
    QTest::newRow("unpaired high") << std::u16string(u"a\xD83D" u"b") << QByteArray();
    QTest::newRow("high at end") << std::u16string(u"ab\xD83D") << QByteArray();
    QTest::newRow("unpaired low") << std::u16string(u"\xDE9A") << QByteArray();
    QTest::newRow("reversed pair") << std::u16string(u"\xDE9A\xD83D") << QByteArray();
  }
  void toUtf8() {
    QFETCH(std::u16string, text);
    QFETCH(QByteArray, utf8);
    QCOMPARE(QByteArray::fromStdString(ToUtf8(&text)), utf8);
  }

  void toUtf8OfNothingIsEmpty() { QCOMPARE(ToUtf8(nullptr), std::string()); }

  void readCommandLineArguments_data() {
    QTest::addColumn<QByteArrayList>("argv");
    QTest::addColumn<QByteArrayList>("expected");
    // The program name is not among the arguments returned.
    QTest::newRow("none") << QByteArrayList{"tellumo_business"} << QByteArrayList{};
    QTest::newRow("empty quoted") << QByteArrayList{"prog", "a", "", "b"}
                                  << QByteArrayList{"a", "", "b"};
    QTest::newRow("space inside") << QByteArrayList{"prog", "two words"}
                                  << QByteArrayList{"two words"};
    QTest::newRow("non-ascii") << QByteArrayList{"prog", "Müller", "\xe6\x9d\xb1"}
                               << QByteArrayList{"Müller", "\xe6\x9d\xb1"};
    // Bytes that are no UTF-8 decode to unpaired surrogates, which cannot be converted back.
    QTest::newRow("invalid bytes keep their place") << QByteArrayList{"prog", "ok", "\xff\xfe", "z"}
                                                    << QByteArrayList{"ok", "", "z"};
    // ED A0 BD is the three-byte form of the surrogate D83D, which UTF-8 forbids. The argument
    // becomes empty but is not dropped.
    QTest::newRow("encoded surrogate") << QByteArrayList{"prog", "\xed\xa0\xbd"}
                                       << QByteArrayList{""};
    QTest::newRow("truncated sequence") << QByteArrayList{"prog", "ab\xe2\x82"}
                                        << QByteArrayList{""};
  }
  void readCommandLineArguments() {
    QFETCH(QByteArrayList, argv);
    QFETCH(QByteArrayList, expected);
    std::vector<char*> raw;
    // The pointers refer into argv's own byte arrays, so argv must stay alive and unchanged until
    // the arguments are read.
    for (QByteArray& a : argv) raw.push_back(a.data());
    platform::CaptureProcessArguments(int(raw.size()), raw.data());
    const std::vector<std::string> args = ReadCommandLineArguments();
    QByteArrayList got;
    for (const auto& a : args) got << QByteArray::fromStdString(a);
    QCOMPARE(got, expected);
  }

  void noCommandLineGivesNoArguments() {
    // With a count of zero there is not even a program name to skip.
    platform::CaptureProcessArguments(0, nullptr);
    QVERIFY(ReadCommandLineArguments().empty());
  }
};

TELLUMO_TEST_GUILESS_MAIN(TestRunnerArguments)
#include "test_runner_arguments.moc"
