// The fast reader and writer of large texts against the library they stand in for: every text
// gives the same value (kinds of number, member order, repeated keys included) or the same
// refusal, and every value the same text. The reader of texts in parts gives what the fast
// reader gives for the whole, wherever the parts are cut.
#include <QTest>
#include <cstring>
#include <random>
#include "support/test_main.h"

#include "tellumo/engine/json_fast_text.h"
#include "tellumo/engine/json_stream_reader.h"

using tellumo::Json;
using tellumo::JsonFailure;
using tellumo::JsonLimits;

namespace {

// Json's own == takes 5 and 5u and 0.0 and -0.0 as equal; the reader must not change either.
bool sameJson(const Json& a, const Json& b) {
  // The type tells signed, unsigned and real numbers apart, so 5 read as signed and 5 read as
  // unsigned already differ here.
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Json::value_t::object: {
      if (a.size() != b.size()) return false;
      // Both objects are walked in step, so a difference in member order counts as a difference.
      // The size check above keeps y from running past the end.
      for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
        if (x.key() != y.key() || !sameJson(x.value(), y.value())) return false;
      }
      return true;
    }
    case Json::value_t::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!sameJson(a[i], b[i])) return false;
      }
      return true;
    }
    case Json::value_t::number_float: {
      const double x = a.get<double>();
      const double y = b.get<double>();
      return std::memcmp(&x, &y, sizeof x) == 0;
    }
    default:
      return a == b;
  }
}

// Empty when both readings agree, else what differs.
// `base` with one to three bytes changed, inserted or removed, the bytes drawn from `bytes`.
std::string mutatedText(const std::string& base, const std::string& bytes, std::mt19937& random) {
  std::string text = base;
  // Gives 1, 2 or 3 changes. A replacement may draw the byte that is already there, so a round can
  // leave the text as it was.
  const int changes = 1 + int(random() % 3);
  for (int c = 0; c < changes; ++c) {
    // The base needs at least three bytes: two erasures may come before the last draw, and taking
    // the remainder by a size of zero is undefined. An insertion goes before an existing byte, so
    // nothing is added at the very end.
    const std::size_t at = random() % text.size();
    switch (random() % 3) {
      case 0:
        text[at] = bytes[random() % bytes.size()];
        break;
      case 1:
        text.insert(at, 1, bytes[random() % bytes.size()]);
        break;
      default:
        text.erase(at, 1);
        break;
    }
  }
  return text;
}

QString disagreement(const std::string& text, JsonLimits limits = {}) {
  const tellumo::ParsedJson fast = tellumo::readJsonText(text, limits);
  // parseJson is the reference here, and both readers get the same limits.
  const tellumo::ParsedJson library = tellumo::parseJson(text, limits);
  if (fast.failure != library.failure) {
    return QStringLiteral("failure %1, library %2").arg(int(fast.failure)).arg(int(library.failure));
  }
  // The failures are equal at this point, so a successful fast reading means the library's
  // succeeded too and both values can be compared.
  if (fast.ok() && !sameJson(fast.value, library.value)) {
    return QStringLiteral("value %1, library %2")
        .arg(QString::fromStdString(fast.value.dump()), QString::fromStdString(library.value.dump()));
  }
  return {};
}

tellumo::ParsedJson readInParts(const std::string& text, const std::vector<std::size_t>& cuts,
                                JsonLimits limits) {
  tellumo::JsonStreamReader reader(limits);
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    // Cuts are offsets into the whole text, not lengths. Cuts 3 and 7 in a text of 10 bytes feed
    // bytes 0 to 2, 3 to 6 and 7 to 9. A cut smaller than the one before would make the length
    // wrap around.
    reader.feed(std::string_view(text).substr(from, cut - from));
    from = cut;
  }
  // Feeds what follows the last cut: the whole text when there are no cuts, or an empty part when
  // the last cut is at the end.
  reader.feed(std::string_view(text).substr(from));
  return reader.finish();
}

// Empty when the text read in parts cut at `cuts` (ascending) gives what the whole gives.
QString partsDisagreement(const std::string& text, const std::vector<std::size_t>& cuts,
                          JsonLimits limits = {}) {
  // The reference is the fast reader, which the other tests hold to the library, so agreement here
  // ties the reader of parts to the library as well.
  const tellumo::ParsedJson whole = tellumo::readJsonText(text, limits);
  const tellumo::ParsedJson parts = readInParts(text, cuts, limits);
  if (parts.failure != whole.failure) {
    return QStringLiteral("failure %1, whole %2").arg(int(parts.failure)).arg(int(whole.failure));
  }
  if (whole.ok() && !sameJson(parts.value, whole.value)) {
    return QStringLiteral("value %1, whole %2")
        .arg(QString::fromStdString(parts.value.dump()), QString::fromStdString(whole.value.dump()));
  }
  return {};
}

// Read whole as one part, then cut once at every place (a long text near its ends and at a few
// hundred places between), then cut after every byte.
QString partsDisagreementAnywhere(const std::string& text, JsonLimits limits = {}) {
  QString differs = partsDisagreement(text, {}, limits);
  // A text of 100004 bytes gives a step of 333: the cuts are 0 to 64 one by one, then 397, 730 and
  // so on up to 99964, and from there each place to the end.
  const std::size_t step = text.size() < 4096 ? 1 : text.size() / 300;
  // Cuts at 0 and at the full size are included, so an empty first part and an empty last part are
  // tried too. The loop stops at the first difference, which keeps the reported cut the one that
  // failed.
  for (std::size_t cut = 0; differs.isEmpty() && cut <= text.size();) {
    differs = partsDisagreement(text, {cut}, limits);
    if (!differs.isEmpty()) differs += QStringLiteral(" (cut at %1)").arg(cut);
    const bool nearAnEnd = cut < 64 || cut + 64 > text.size();
    cut += nearAnEnd ? 1 : step;
  }
  if (differs.isEmpty() && text.size() < 4096) {
    std::vector<std::size_t> everyByte;
    // Cuts from 1 to size - 1 make each part a single byte, so every escape, number and multi-byte
    // character is split wherever it can be.
    for (std::size_t cut = 1; cut < text.size(); ++cut) everyByte.push_back(cut);
    differs = partsDisagreement(text, everyByte, limits);
    if (!differs.isEmpty()) differs += QStringLiteral(" (byte by byte)");
  }
  return differs;
}

}  // namespace

// QTest runs each slot once for each row that the slot of the same name ending in _data adds. The
// tests of reading in parts take their rows from the tests of reading whole, so a row added to
// either table is checked both ways.
class TestJsonFastText final : public QObject {
  Q_OBJECT

 private slots:
  void readsAsTheLibraryDoes_data();
  void readsAsTheLibraryDoes();
  void limitsAsTheLibraryDoes_data();
  void limitsAsTheLibraryDoes();
  void mutatedTextsAgree();
  void writesAsDumpDoes();
  void readsInPartsAsWhole_data();
  void readsInPartsAsWhole();
  void readsInPartsWithinLimits_data();
  void readsInPartsWithinLimits();
  void mutatedTextsInPartsAgree();
};

namespace {

// The texts both readers are held to: the library's readings, and those of values inside lists
// that the reader of parts takes apart.
void addJsonTexts() {
  // The text is a QByteArray because one row holds a nul byte, which needs an explicit length: a
  // plain literal would end there. Some literals are split in two after a hex escape, because the
  // escape would otherwise take a following digit or letter such as "b" as part of its number.
  QTest::addColumn<QByteArray>("text");
  const std::pair<const char*, QByteArray> rows[] = {
      {"record", R"( {"id": 301, "title": "Lot", "price": 1.25, "tags": [], "x": {}} )"},
      {"literals", "[true,false,null]"},
      {"literal cut", "[tru]"},
      {"literal case", "[True]"},
      {"unsigned", "[0, 5, 18446744073709551615]"},
      {"past unsigned", "[18446744073709551616]"},
      {"signed", "[-0, -5, -9223372036854775808]"},
      {"past signed", "[-9223372036854775809]"},
      {"reals", "[1.5e3, -0.0, 1E+2, 2e-3, 0.1, 123456789.123456789]"},
      {"past a double", "[1e400]"},
      {"below a double", "[1e-400, -2.5e-330]"},
      {"leading zero", "[01]"},
      {"bare minus", "[-]"},
      {"no fraction digits", "[1.]"},
      {"no integer digits", "[.5]"},
      {"plus sign", "[+1]"},
      {"no exponent digits", "[1e]"},
      {"escapes", R"(["a\"b\\c\/d\b\f\n\r\t", "\u00e9\u20AC", "\ud83d\ude00", "\u0000"])"},
      {"lone high surrogate", R"(["\ud83d"])"},
      {"lone low surrogate", R"(["\ude00"])"},
      {"high then no low", R"(["\ud83d\u0041"])"},
      {"unknown escape", R"(["\x41"])"},
      {"short unicode escape", R"(["\u00e"])"},
      {"raw tab", "[\"a\tb\"]"},
      {"raw delete", "[\"a\x7F" "b\"]"},
      {"utf-8 of every length", "[\"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF\"]"},
      {"overlong", "[\"\xC0\x80\"]"},
      {"overlong three", "[\"\xE0\x80\xAF\"]"},
      {"encoded surrogate", "[\"\xED\xA0\x80\"]"},
      {"past U+10FFFF", "[\"\xF4\x90\x80\x80\"]"},
      {"cut sequence", "[\"\xE2\x82\"]"},
      {"stray continuation", "[\"\x80\"]"},
      {"unterminated", "[\"abcdefghijklmnop"},
      {"repeated key", R"({"a": 1, "b": 2, "a": [3]})"},
      {"blanks", " \t\r\n[ 1 , \n2 ]\r\n "},
      {"trailing comma array", "[1,]"},
      {"trailing comma object", R"({"a":1,})"},
      {"missing colon", R"({"a" 1})"},
      {"key not text", "{1:2}"},
      {"after the value", "[] x"},
      {"two values", "1 2"},
      {"empty", ""},
      {"blank", "  "},
      {"byte-order mark", "\xEF\xBB\xBF{\"a\":1}"},
      {"nul outside", QByteArray("[1,\0 2]", 7)},
      {"long text", "[\"" + QByteArray(100000, 'Q') + "\"]"},
      {"list reply", R"({"success":true,"products":[{"id":1,"images":["a","b"]},{"id":2}],"n":2})"},
      {"root list", R"( [ {"a":[1,[2]]} , "x" , 3 , -4.5e1 , true , null , [] , {} ] )"},
      {"lists in lists", "[[[1,2],[3]],[[]]]"},
      {"list of lists in a record", R"({"a":{"b":[[1],[2,[3]]]},"c":[]})"},
      {"repeated list key", R"({"p":[1,2],"q":0,"p":[3]})"},
      {"repeated key in an element", R"([{"a":1,"a":2}])"},
      {"value runs on", R"([{"a":1}.5])"},
      {"value runs on to a number", "[{}5]"},
      {"value runs on into a digit", "[{},{}0,2,3,4,5,6,7,8,9,10]"},
      {"text runs on", R"(["x"1])"},
      {"number runs on", "[1\"x\"]"},
      {"two values in a list", "[1 2]"},
      {"leading comma", "[,1]"},
      {"colon in a list", "[1:2]"},
      {"object closes a list", R"([{"a":1}})"},
      {"list closes an object", R"({"a":[1})"},
      {"cut in an element", R"([{"a":"b)"},
      {"number at the end", "[1"},
      {"mark inside a list", "[\xEF\xBB\xBF" "1]"},
      {"mark before a list", "\xEF\xBB\xBF[1,{\"a\":[2]}]"},
      {"past a double in a list", R"({"a":[{"r":1e400}]})"},
      {"below a double in a list", R"({"a":[1e-400]})"},
      {"escaped quote before a bracket", R"(["a\"]", "]"])"},
      {"pictures", "{\"products\":[{\"imageUrl\":\"data:image/jpeg;base64," +
                       QByteArray(70000, 'Z') + "\"}]}"},
  };
  for (const auto& [name, text] : rows) QTest::newRow(name) << text;
}

}  // namespace

void TestJsonFastText::readsAsTheLibraryDoes_data() { addJsonTexts(); }

void TestJsonFastText::readsAsTheLibraryDoes() {
  QFETCH(QByteArray, text);
  // Comparing with an empty string makes QTest print the description of the difference when the
  // readers disagree.
  QCOMPARE(disagreement(text.toStdString()), QString());
}

void TestJsonFastText::limitsAsTheLibraryDoes_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<int>("maxBytes");
  QTest::addColumn<int>("expected");
  // The depth limit is not a column: both tests that use these rows set it to 5.
  const int none = int(JsonFailure::None);
  const int deep = int(JsonFailure::TooDeep);
  // Three lists, an object and a list inside it make five levels, exactly the limit. The next row
  // has one list more and is refused.
  QTest::newRow("at the depth") << QByteArray("[[[{\"a\":[]}]]]") << 100 << none;
  QTest::newRow("past the depth") << QByteArray("[[[[{\"a\":[]}]]]]") << 100 << deep;
  // Brackets inside a text do not count as levels.
  QTest::newRow("past it in a text") << QByteArray("[\"[[[[[[\"]") << 100 << none;
  QTest::newRow("deep and broken") << QByteArray("[[[[[[ x") << 100 << deep;
  // The stray x comes before the text is too deep, yet TooDeep is expected: depth is judged over
  // the whole text and goes before a syntax error.
  QTest::newRow("broken before deep") << QByteArray("[ x [[[[[") << 100 << deep;
  // The text has 9 bytes, one more than its limit of 8.
  QTest::newRow("too large") << QByteArray("[1, 2, 3]") << 8 << int(JsonFailure::TooLarge);
}

void TestJsonFastText::limitsAsTheLibraryDoes() {
  QFETCH(QByteArray, text);
  QFETCH(int, maxBytes);
  QFETCH(int, expected);
  const JsonLimits limits{.maxBytes = std::size_t(maxBytes), .maxDepth = 5};
  // Agreement alone would also pass if both readers gave the same wrong failure, so the expected
  // one is checked separately.
  QCOMPARE(int(tellumo::readJsonText(text.toStdString(), limits).failure), expected);
  QCOMPARE(disagreement(text.toStdString(), limits), QString());
}

// Single-byte changes to a text holding every kind of value, texts crossing the eight-byte
// steps of the string scan at every offset, escapes and multi-byte characters among them.
void TestJsonFastText::mutatedTextsAgree() {
  const std::string base =
      R"({"id":301,"n":-12,"r":-1.5e-3,"ok":true,"no":null,"list":[1,2.5,"x",{"k":[]}],)"
      R"("t":"abcdefgh\"ijklmnop\\qrstuv\u00e9wxyz0123456789","u":"caf)"
      "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"
      R"( end","big":18446744073709551615})";
  QCOMPARE(disagreement(base), QString());
  // The base itself must be readable. If it were refused, the changed texts would mostly test
  // refusals.
  QVERIFY(tellumo::readJsonText(base).ok());
  // Holds the characters of JSON's syntax, its numbers and its literals, along with control bytes
  // and pieces of multi-byte characters, so that many changes land close to valid JSON.
  const std::string bytes = "\"\\{}[],:0123456789-+.eEtrufalsn \t\n\x01\x7F\x80\xBF\xC3\xE2\xED\xF0\xF4";
  // The fixed seed gives the same texts in every run, so a failure can be repeated.
  std::mt19937 random(16);
  for (int round = 0; round < 4000; ++round) {
    const std::string text = mutatedText(base, bytes, random);
    const QString differs = disagreement(text);
    if (!differs.isEmpty()) QFAIL(qPrintable(QString::fromStdString(text) + ": " + differs));
  }
}

void TestJsonFastText::writesAsDumpDoes() {
  Json record = Json::object();
  record["plain"] = std::string(1000, 'A');
  record["quote \" key"] = "a\"b\\c/d";
  // The nul is added as a single character because a literal would stop at it.
  record["controls"] = std::string("tab\tnew\nnul") + '\0' + "\x01\x1F";
  record["delete"] = "a\x7F" "b";
  record["utf-8"] = "caf\xC3\xA9 \xF0\x9F\x98\x80";
  // Covers signed, unsigned and real numbers, with the largest unsigned 64-bit value and negative
  // zero among them.
  record["numbers"] = Json::array({0, -7, std::uint64_t(18446744073709551615ULL), 1.5, -0.0, 1e300});
  record["empty"] = Json::object({{"a", Json::array()}, {"b", Json::object()}});
  record["literals"] = Json::array({true, false, nullptr});
  for (const auto handler : {Json::error_handler_t::strict, Json::error_handler_t::replace}) {
    // The prefix must survive, which shows that the writer appends to the string instead of
    // replacing it.
    std::string text = "prefix:";
    tellumo::appendJsonText(text, record, handler);
    QCOMPARE(QByteArray::fromStdString(text),
             QByteArray::fromStdString("prefix:" + record.dump(-1, ' ', false, handler)));
  }

  // Bad UTF-8 is replaced as dump() replaces it, or refused as dump() refuses it.
  const Json broken = Json::array({"ok", "bad \xC0\x80 bytes"});
  std::string replaced;
  tellumo::appendJsonText(replaced, broken, Json::error_handler_t::replace);
  QCOMPARE(replaced, broken.dump(-1, ' ', false, Json::error_handler_t::replace));
  std::string strict;
  // The call passes no error handler, so this also fixes that the default is to refuse bad UTF-8.
  QVERIFY_THROWS_EXCEPTION(nlohmann::json::type_error, tellumo::appendJsonText(strict, broken));

  // The hint reserves at least the text of a record with nothing to escape.
  const Json row = Json::object({{"id", 50001}, {"imageUrl", std::string(5000, 'B')},
                                 {"variants", Json::array({Json::object({{"price", 1.25}})})}});
  std::string rowText;
  tellumo::appendJsonText(rowText, row);
  // The hint may be larger than the text but not smaller. This row has nothing to escape, and
  // escaping would make the written text longer.
  QVERIFY(tellumo::jsonTextSizeHint(row) >= rowText.size());
}

void TestJsonFastText::readsInPartsAsWhole_data() { addJsonTexts(); }

void TestJsonFastText::readsInPartsAsWhole() {
  QFETCH(QByteArray, text);
  QCOMPARE(partsDisagreementAnywhere(text.toStdString()), QString());
}

void TestJsonFastText::readsInPartsWithinLimits_data() { limitsAsTheLibraryDoes_data(); }

void TestJsonFastText::readsInPartsWithinLimits() {
  QFETCH(QByteArray, text);
  QFETCH(int, maxBytes);
  QFETCH(int, expected);
  const JsonLimits limits{.maxBytes = std::size_t(maxBytes), .maxDepth = 5};
  // The cut after byte 3 checks that the counts carry over between parts. The row of 9 bytes
  // arrives as 3 and 6, neither of them over the limit of 8, and must still be refused as too
  // large.
  QCOMPARE(int(readInParts(text.toStdString(), {3}, limits).failure), expected);
  QCOMPARE(partsDisagreementAnywhere(text.toStdString(), limits), QString());
}

// The changes of mutatedTextsAgree to a list reply, read in parts cut at random places.
void TestJsonFastText::mutatedTextsInPartsAgree() {
  // Some texts in the lists hold a closing bracket or an escaped quote, which must not be taken
  // for the end of a list or of a text.
  const std::string base =
      R"({"success":true,"products":[{"id":301,"r":-1.5e-3,"ok":true,"no":null,)"
      R"("images":["data:image/jpeg;base64,QUJD","x\"]\u00e9"],"v":[{"k":[]}]},)"
      R"(12,"t",[1,[2,{"a":"]"}]],{}],"caf)" "\xC3\xA9" R"(":[false,18446744073709551615]})";
  QCOMPARE(partsDisagreementAnywhere(base), QString());
  // The agreement check would also pass if both readers refused the base, so this makes sure it is
  // accepted. Cuts 40 and 41 leave a part of one byte.
  QVERIFY(readInParts(base, {40, 41, 90}, {}).ok());
  const std::string bytes = "\"\\{}[],:0123456789-+.eEtrufalsn \t\n\x01\x7F\x80\xBF\xC3\xEF";
  std::mt19937 random(16);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = mutatedText(base, bytes, random);
    std::vector<std::size_t> cuts;
    // The first cut falls at 0 to 8 and each later one 1 to 23 bytes further on, so the cuts
    // ascend as readInParts needs and stay inside the text. The same generator also makes the
    // changes, so altering either draw alters the rounds that follow.
    for (std::size_t at = random() % 9; at < text.size(); at += 1 + random() % 23) {
      cuts.push_back(at);
    }
    const QString differs = partsDisagreement(text, cuts);
    if (!differs.isEmpty()) QFAIL(qPrintable(QString::fromStdString(text) + ": " + differs));
  }
}

TELLUMO_TEST_APPLESS_MAIN(TestJsonFastText)
#include "test_json_fast_text.moc"
