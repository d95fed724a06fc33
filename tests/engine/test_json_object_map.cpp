// The object type of Json: insertion order, lookups and erasure across the size at which
// an object gets its hash index, and the text reading path's depth count.
#include <QTest>
#include <algorithm>
#include <random>
#include "support/test_main.h"

#include "tellumo/engine/json_text.h"

using tellumo::Json;

// Holds the ordered object type of Json against plain lists of names, and the depth count of JSON
// text against worked depths. The edit test fills an object, erases and adds members, then does
// the same lookups on the object and on a copy, so both must keep order and lookups in step. The
// other tests work on text: one repeats a key, one counts brackets. They share no state and can
// run in any order.
class TestJsonObjectMap final : public QObject {
  Q_OBJECT

 private slots:
  void editsKeepOrderAndLookups_data();
  void editsKeepOrderAndLookups();
  void repeatedKeysKeepTheirFirstPlace();
  void depthIsCountedOutsideTextsOnly_data();
  void depthIsCountedOutsideTextsOnly();
};

void TestJsonObjectMap::editsKeepOrderAndLookups_data() {
  QTest::addColumn<int>("count");
  QTest::newRow("empty") << 0;
  QTest::newRow("linear, full") << 8;
  // Nine names lose those at 0, 3 and 6, which leaves six, and the added member makes seven, so
  // this row crosses the boundary upwards and back down.
  QTest::newRow("first indexed size") << 9;
  QTest::newRow("thousand") << 1000;
}

// Every edit is checked against a plain list of the expected members in order.
void TestJsonObjectMap::editsKeepOrderAndLookups() {
  QFETCH(int, count);
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("member" + std::to_string(i));
  // The fixed seed gives the same order on each run, and shuffled names keep an object that sorts
  // its keys from passing by luck.
  std::shuffle(names.begin(), names.end(), std::mt19937(7));

  Json object = Json::object();
  for (std::size_t i = 0; i < names.size(); ++i) object[names[i]] = int(i);
  // Every third member goes; the object may shrink back below the indexed size.
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i % 3 == 0) {
      QCOMPARE(object.erase(names[i]), std::size_t(1));
    } else {
      expected.push_back(names[i]);
    }
  }
  QCOMPARE(object.erase("absent"), std::size_t(0));
  object["added.after"] = "x";
  expected.push_back("added.after");
  const Json copy = object;

  for (const Json* value : std::initializer_list<const Json*>{&object, &copy}) {
    std::vector<std::string> order;
    for (const auto& item : value->items()) order.push_back(item.key());
    QVERIFY(order == expected);
    for (std::size_t i = 0; i < names.size(); ++i) {
      QCOMPARE(value->contains(names[i]), i % 3 != 0);
      if (i % 3 != 0) QCOMPARE(value->at(names[i]).get<int>(), int(i));
    }
    QCOMPARE(value->value("added.after", std::string()), std::string("x"));
  }
  QVERIFY(copy == object);
  // Equality, like the order, is by position.
  Json reordered = Json::object();
  for (auto it = expected.rbegin(); it != expected.rend(); ++it) reordered[*it] = object[*it];
  // With count 0 just added.after is left, and one member reversed is still the same order; with 8
  // there are six, so the objects must differ.
  QCOMPARE(reordered == object, expected.size() < 2);
  // Text round trip keeps the order.
  QVERIFY(tellumo::parseJsonValue(object.dump()) == object);
}

void TestJsonObjectMap::repeatedKeysKeepTheirFirstPlace() {
  std::string text = "{";
  for (int i = 0; i < 20; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += "\"k3\":\"again\"}";
  const Json value = tellumo::parseJsonValue(text);
  QCOMPARE(value.size(), std::size_t(20));
  QCOMPARE(value["k3"].get<std::string>(), std::string("again"));
  // The late value replaces the one at k3, so the size stays 20 and the key stays at position 3,
  // after k0, k1 and k2.
  QCOMPARE(std::next(value.begin(), 3).key(), std::string("k3"));
}

void TestJsonObjectMap::depthIsCountedOutsideTextsOnly_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<int>("depth");
  QTest::newRow("scalar") << QByteArray("12") << 0;
  QTest::newRow("mixed") << QByteArray(R"({"a":[{"b":[]}],"c":{}})") << 4;
  QTest::newRow("brackets in a text") << QByteArray(R"(["[[[{{{"])") << 1;
  QTest::newRow("escaped quote in a text") << QByteArray(R"(["\"[[[", [1]])") << 2;
  QTest::newRow("escaped backslash ends the text") << QByteArray(R"(["\\", [[1]]])") << 3;
  // Three closers leave the count at 0, so the two openers after them give 2; going down to -3
  // would end at -1.
  QTest::newRow("stray closers do not go below zero") << QByteArray("]]][[") << 2;
}

void TestJsonObjectMap::depthIsCountedOutsideTextsOnly() {
  QFETCH(QByteArray, text);
  QFETCH(int, depth);
  QCOMPARE(tellumo::jsonTextDepth(std::string_view(text.constData(), std::size_t(text.size())),
                                  tellumo::kJsonMaxDepth),
           depth);
}

TELLUMO_TEST_APPLESS_MAIN(TestJsonObjectMap)
#include "test_json_object_map.moc"
