// The driver Messages tab's rules as tables: time labels, chat ids, the pinned-first order and
// counts, partner lookups and their normalised profiles, avatar sources, list titles and hiding.
#include <QtTest>
#include "support/test_main.h"

#include "config/api_config.h"
#include "modules/movexa/pages/movexa_messages_page/chat_attachment_rules.h"
#include "modules/movexa/pages/movexa_messages_page/messages_rules.h"

using namespace tellumo;
namespace dm = tellumo::app::driver_messages;
namespace ca = tellumo::app::chat_attachments;

namespace {

// Exceptions are off, so text that is not valid JSON comes back as a discarded value instead of
// throwing. Table cells therefore have to hold complete JSON; a JSON string needs its own inner
// quotes.
Json parsed(const QString& text) { return Json::parse(text.toStdString(), nullptr, false); }

// Holds no capital B or D, so the second replacement in hostsIn cannot alter an address the first
// one has just filled in.
const QString kBase = QStringLiteral("http://b.test:8080");

// The hosts the attachment tables use: B the base, D the configured default backend.
ca::Hosts testHosts() {
  ca::Hosts hosts;
  hosts.baseUrl = kBase;
  // Read from the configuration rather than written out, so the expected lists follow the
  // configured default.
  hosts.defaultBaseUrl = app::ApiConfig::defaultBaseUrl();
  hosts.firstStore = QStringLiteral("https://s1.test/bucket");
  hosts.secondStore = QStringLiteral("https://s2.test");
  hosts.imageMarkers = {"localhost", "127.0.0.1", "192.168.", "10.0.2.2", "old.test"};
  hosts.pdfMarkers = {"localhost", "192.168.", "10.0.2.2"};
  return hosts;
}

// Fills "B" and "D" in a table's texts.
QString hostsIn(QString text) {
  // The replacement is case-sensitive and hits every capital B and D, not just the leading one.
  // Text passed through here must hold no others: a file name such as D.pdf would be torn apart.
  return text.replace("B", kBase).replace("D", app::ApiConfig::defaultBaseUrl());
}

// The list is taken by value, so the loop edits its own copy in place and the caller's table row
// stays as it was.
QStringList hostsIn(QStringList texts) {
  for (QString& text : texts) text = hostsIn(text);
  return texts;
}

// Reduces the items to their ids in order, so one list comparison checks both which chats are
// shown and their sequence.
QStringList ids(const std::vector<dm::ListItem>& items) {
  QStringList out;
  for (const dm::ListItem& item : items) out << item.id;
  return out;
}

}  // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data; slots without one
// run once. QFETCH and QTEST find a column by its name, so renaming a column means changing both
// slots, and the fetched type must match the one given to addColumn.
class TestMovexaMessagesRules final : public QObject {
  Q_OBJECT

 private slots:
  void messageTime_data() {
    QTest::addColumn<QString>("value");  // JSON
    QTest::addColumn<QString>("expected");
    QTest::addRow("59 s") << R"("2025-03-12T11:59:01Z")"
                          << "Now";
    // A moment in the future has a negative age and is still labelled Now, so a sender's clock
    // running ahead shows no odd number.
    QTest::addRow("10 min ahead") << R"("2025-03-12T12:10:00Z")"
                                  << "Now";
    QTest::addRow("59 min") << R"("2025-03-12T11:01:00Z")"
                            << "59m";
    // Whole units are cut off, not rounded: 23 hours 59 minutes stays 23h.
    QTest::addRow("23 h 59") << R"("2025-03-11T12:01:00Z")"
                             << "23h";
    QTest::addRow("6 d 23 h") << R"("2025-03-05T13:00:00Z")"
                              << "6d";
    // Past the range of day counts the label turns into day and month without leading zeros, so 4
    // March becomes 4.3.
    QTest::addRow("8 days") << R"("2025-03-04T12:00:00Z")"
                            << "4.3";
    // An offset names a moment whose UTC date is shown.
    QTest::addRow("offset, UTC date") << R"("2025-03-01T01:30:00+03:00")"
                                      << "28.2";
    // A blank in place of the T is accepted: 11:30 against noon gives 30m.
    QTest::addRow("with a blank") << R"("2025-03-12 11:30:00Z")"
                                  << "30m";
    QTest::addRow("not a date") << R"("yesterday")"
                                << "";
    // This cell parses to a JSON number, not a string, and gets the same empty label as unreadable
    // text.
    QTest::addRow("a number") << "1741780800"
                              << "";
  }
  void messageTime() {
    QFETCH(QString, value);
    // The current moment is passed in, fixed at noon UTC, so the labels depend neither on the day
    // of the run nor on the machine's time zone.
    const QDateTime now(QDate(2025, 3, 12), QTime(12, 0), Qt::UTC);
    QTEST(dm::formatMessageTime(parsed(value), now), "expected");
  }

  void chatIds_data() {
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("expected");
    // An order id wins over the partner's name when both are present.
    QTest::addRow("order") << R"({"order_id":58,"other_username":"a"})"
                           << "order_58";
    // The id gives the same chat id as text or as a number, so a pin matches whichever form the
    // record carries.
    QTest::addRow("order as text") << R"({"order_id":"58"})"
                                   << "order_58";
    QTest::addRow("null order") << R"({"order_id":null,"other_username":"anna"})"
                                << "direct_anna";
    // Zero counts as no order, just like null, and the id falls back to the partner's name.
    QTest::addRow("order 0") << R"({"order_id":0,"other_username":"anna"})"
                             << "direct_anna";
    QTest::addRow("no partner") << R"({})"
                                << "direct_unknown";
  }
  void chatIds() {
    QFETCH(QString, summary);
    QTEST(dm::chatIdOf(parsed(summary)), "expected");
  }

  void listOrderAndCounts() {
    const Json groups = parsed(R"([{"groupId":"g1"},{"groupId":"g2"}])");
    // The counts come as a number, as text, as a negative number and not at all, which the totals
    // below have to cope with.
    const Json conversations = parsed(R"([
      {"order_id":1,"other_username":"a","message_count":2},
      {"order_id":null,"other_username":"b","message_count":"3"},
      {"order_id":2,"other_username":"blocked.one","message_count":5},
      {"order_id":3,"other_username":"a","message_count":-1},
      {"order_id":null,"other_username":"c"}])");
    // Only membership matters, not the order of pinning: direct_c is listed first here but comes
    // third in the result, after g2 and order_3.
    const dm::OrderedSet pinned(QStringList{"direct_c", "g2", "order_3"});
    const dm::OrderedSet blocked(QStringList{"blocked.one"});
    // Pinned first in list order, the rest keep theirs; the blocked partner is left out.
    QCOMPARE(ids(dm::listItems(groups, conversations, pinned, blocked)),
             (QStringList{"g2", "order_3", "direct_c", "g1", "order_1", "direct_b"}));
    // 2 from the first record plus 3 read from text; the negative and the missing count add
    // nothing, and the blocked partner's 5 is left out. Adding the -1 as it stands would give 4.
    QCOMPARE(dm::unreadTotal(conversations, blocked), 5);
    // With nobody blocked the 5 comes back in: 2 + 3 + 5.
    QCOMPARE(dm::unreadTotal(conversations, dm::OrderedSet()), 10);
    QCOMPARE(dm::entranceDurationMs(0), 400);
    // The duration has reached its ceiling of 800 ms by index 7, and index 20 gets no more.
    QCOMPARE(dm::entranceDurationMs(7), 800);
    QCOMPARE(dm::entranceDurationMs(20), 800);
  }

  void orderedSetKeepsFirstPlace() {
    // The second b is dropped and the first keeps its place, so the entries read b, a.
    dm::OrderedSet set(QStringList{"b", "a", "b"});
    QCOMPARE(set.entries(), (QStringList{"b", "a"}));
    QVERIFY(!set.insert("a"));
    QVERIFY(set.remove("b"));
    // Removing and inserting again does not restore the old place: b now goes behind a. The return
    // values tell whether the set changed.
    QVERIFY(set.insert("b"));
    QCOMPARE(set.entries(), (QStringList{"a", "b"}));
  }

  void profileRequests_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("paths");
    // The requests are ordered: the table that fits the type comes first, the other one second. An
    // e-mail address uses the by-email paths, with the at sign escaped as %40.
    QTest::addRow("e-mail") << "a@b.example"
                            << "business"
                            << QStringList{"/api/users/profile-by-email/a%40b.example",
                                           "/api/driver/user-data-by-email/a%40b.example"};
    QTest::addRow("driver") << "sanne"
                            << "movexa"
                            << QStringList{"/api/driver/user-data/sanne",
                                           "/api/users/profile/sanne"};
    // The slash in the name is escaped as %2F; left bare it would split the name into two path
    // segments.
    QTest::addRow("customer") << "x/y"
                              << "customer"
                              << QStringList{"/api/users/profile/x%2Fy",
                                             "/api/driver/user-data/x%2Fy"};
  }
  void profileRequests() {
    QFETCH(QString, name);
    QFETCH(QString, type);
    QStringList paths;
    for (const dm::ProfileRequest& r : dm::profileRequests(name, type)) paths << r.path;
    QTEST(paths, "paths");
    // The key holds the type as well as the name, so the same name under two types gives two keys,
    // such as movexa_sanne and customer_sanne.
    QCOMPARE(dm::profileKey(name, type), type + "_" + name);
  }

  void pictures_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("driverTable");
    QTest::addColumn<QString>("expected");  // "-" for absent
    QTest::addRow("users: logo first")
        << R"({"businessLogo":"l.png","profilePic":"p.png"})" << false << "l.png";
    // A value with data:image inside a path is not usable as a picture, so the search goes on to
    // the next field.
    QTest::addRow("users: embedded path skipped")
        << R"({"profilePic":"/x/data:image/png","profilePicture":"f.png"})" << false << "f.png";
    QTest::addRow("users: empty pic skipped")
        << R"({"profilePic":"","profile_image":"i.png"})" << false << "i.png";
    // An empty logo stops the search with no picture, although profilePic is filled. This differs
    // from an empty profilePic in the row above, which is skipped.
    QTest::addRow("users: empty logo ends")
        << R"({"businessLogo":"","profilePic":"p.png"})" << false << "-";
    QTest::addRow("drivers: empty image ends")
        << R"({"profileImage":"","profilePic":"p.png"})" << true << "-";
    // Null counts as a missing field and the search goes on, whereas the empty text in the row
    // above ends it.
    QTest::addRow("drivers: null skipped")
        << R"({"profileImage":null,"profilePic":"p.png"})" << true << "p.png";
    QTest::addRow("nothing") << R"({})" << true << "-";
  }
  void pictures() {
    QFETCH(QString, data);
    QFETCH(bool, driverTable);
    QFETCH(QString, expected);
    const std::optional<QString> picture = dm::profilePicture(
        parsed(data), driverTable ? dm::ProfileTable::drivers : dm::ProfileTable::users);
    // The dash marks an absent picture, which keeps it distinct from a picture that is present but
    // empty.
    QCOMPARE(picture.value_or("-"), expected);
  }

  void partnerProfile_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("expected");
    // Snake case and camel case field names are both read, and the number 1 counts as a true flag.
    // Missing texts become empty strings, while a missing picture becomes null.
    QTest::addRow("snake case, flag 1")
        << R"({"first_name":"Anna","lastName":"K","user_id":"anna","business_company":"Co","isBusiness":1})"
        << R"({"profilePicture":null,"firstName":"Anna","lastName":"K","username":"anna","businessName":"Co","userType":"Business","isBusiness":true})";
    // first_name is present, so its empty text wins over the X in firstName. The flag given as the
    // text "1" stays false, unlike the number 1.
    QTest::addRow("empty first ends, flag text")
        << R"({"first_name":"","firstName":"X","username":"u","isBusiness":"1"})"
        << R"({"profilePicture":null,"firstName":"","lastName":"","username":"u","businessName":"","userType":"Business","isBusiness":false})";
    QTest::addRow("flag true")
        << R"({"isBusiness":true,"profilePicture":"p.png"})"
        << R"({"profilePicture":"p.png","firstName":"","lastName":"","username":"","businessName":"","userType":"Business","isBusiness":true})";
  }
  void partnerProfile() {
    QFETCH(QString, data);
    QFETCH(QString, expected);
    // The userType follows the table and the label passed for it, not the business flag: the row
    // with a false flag still expects Business.
    QCOMPARE(dm::chatPartnerProfile(parsed(data), dm::ProfileTable::users, "Driver", "Business"),
             parsed(expected));
    QCOMPARE(dm::chatPartnerProfile(parsed(data), dm::ProfileTable::drivers, "Driver", "Business")
                 .value("userType", ""),
             std::string("Driver"));
  }

  void namesAndLetters_data() {
    QTest::addColumn<QString>("profile");  // empty: none yet
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("letters");
    // Without a profile the name is the fallback text, and the letter C comes from the type
    // customer passed to initials.
    QTest::addRow("no profile") << ""
                                << "business"
                                << "fallback"
                                << "C";
    // The shown name and the letters have different sources: the name is the business name, the
    // letters are the upper-cased first letters of karl and meyer.
    QTest::addRow("business name")
        << R"({"businessName":"Hof","username":"hof","firstName":"karl","lastName":"meyer"})"
        << "business"
        << "Hof"
        << "KM";
    // For the type user the business name is ignored and the user name is shown with an at sign.
    // With an empty last name only one letter remains.
    QTest::addRow("buyer with user name")
        << R"({"businessName":"Hof","username":"hof","firstName":"anna","lastName":""})"
        << "user"
        << "@hof"
        << "A";
    QTest::addRow("full name") << R"({"username":"","firstName":"Anna","lastName":"Koster"})"
                               << "user"
                               << "Anna Koster"
                               << "AK";
    QTest::addRow("nothing") << R"({"username":"","firstName":"","lastName":""})"
                             << "user"
                             << "fallback"
                             << "C";
  }
  void namesAndLetters() {
    QFETCH(QString, profile);
    QFETCH(QString, type);
    const Json p = parsed(profile);
    // No profile is passed as a null pointer. The empty cell parses to a discarded value, which
    // must not be handed on as if it were a profile.
    const Json* shown = profile.isEmpty() ? nullptr : &p;
    QTEST(dm::displayName(shown, type, "fallback"), "name");
    // The type is fixed here and not taken from the row, so the letters column does not depend on
    // the type column.
    QTEST(dm::initials(shown, "customer"), "letters");
    if (!shown) QCOMPARE(dm::initials(nullptr, ""), QString("U"));
  }

  void avatarSources_data() {
    QTest::addColumn<QString>("url");
    // The kind is stored as an int because a column of the enum type would need that type
    // registered with Qt's meta-type system.
    QTest::addColumn<int>("kind");
    QTest::addRow("data URI") << "data:image/png;base64,aGVsbG8="
                              << int(dm::AvatarSource::Kind::bytes);
    // The comma separates the header from the payload; without it there is nothing to decode.
    QTest::addRow("data URI without comma")
        << "data:image/png;base64" << int(dm::AvatarSource::Kind::none);
    // Characters outside the base64 alphabet reject the whole source rather than yielding empty or
    // partial bytes.
    QTest::addRow("bad base64") << "data:image/png;base64,@@@" << int(dm::AvatarSource::Kind::none);
    QTest::addRow("https") << "https://img.example/a.png" << int(dm::AvatarSource::Kind::network);
    QTest::addRow("ftp") << "ftp://img.example/a.png" << int(dm::AvatarSource::Kind::none);
    QTest::addRow("empty") << "" << int(dm::AvatarSource::Kind::none);
  }
  void avatarSources() {
    QFETCH(QString, url);
    const dm::AvatarSource source = dm::avatarSource(url);
    QTEST(int(source.kind), "kind");
    // The bytes are checked only for the one row that decodes to something; the other kinds carry
    // no payload to compare.
    if (source.kind == dm::AvatarSource::Kind::bytes) QCOMPARE(source.bytes, QByteArray("hello"));
  }

  void titlesAndHiding() {
    // Not const, because removeChat edits both arrays in place. The titles are therefore read
    // first, and each removal below starts from what the previous one left.
    Json conversations = parsed(R"([
      {"order_id":58,"customer_name":"Hof Meyer","other_username":"hof"},
      {"order_id":58,"customer_name":"Second","other_username":"hof"},
      {"order_id":null,"other_username":"anna"},
      {"order_id":null,"other_username":"sanne"}])");
    Json groups = parsed(R"([{"groupId":"g1","name":"Night Riders"},{"groupId":"g2"}])");
    // Two records share order 58; the title is taken from the first.
    QCOMPARE(dm::pinnedChatTitle("order_58", conversations, groups), QString("Hof Meyer"));
    // When no record matches, the chat id itself is the title, so the row is never blank.
    QCOMPARE(dm::pinnedChatTitle("order_59", conversations, groups), QString("order_59"));
    QCOMPARE(dm::pinnedChatTitle("order_x", conversations, groups), QString("order_x"));
    QCOMPARE(dm::pinnedChatTitle("g1", conversations, groups), QString("Night Riders"));
    // The group is found but has no name, so its id is shown.
    QCOMPARE(dm::pinnedChatTitle("g2", conversations, groups), QString("g2"));
    // Needs no records: the order_ prefix is swapped for the given label, and other ids are shown
    // unchanged.
    QCOMPARE(dm::hiddenChatTitle("order_58", "Order #"), QString("Order #58"));
    QCOMPARE(dm::hiddenChatTitle("direct_anna", "Order #"), QString("direct_anna"));

    // No number follows the prefix, so nothing is removed, not even the two records whose order_id
    // is null.
    dm::removeChat("order_x", conversations, groups);
    QCOMPARE(conversations.size(), std::size_t(4));
    // Both records of order 58 go at once, taking the size from 4 to 2.
    dm::removeChat("order_58", conversations, groups);
    QCOMPARE(conversations.size(), std::size_t(2));
    dm::removeChat("direct_anna", conversations, groups);
    QCOMPARE(conversations.size(), std::size_t(1));
    QCOMPARE(conversations[0].value("other_username", ""), std::string("sanne"));
    // Removing a group leaves the conversations alone, hence the second size check.
    dm::removeChat("g1", conversations, groups);
    QCOMPARE(groups.size(), std::size_t(1));
    QCOMPARE(conversations.size(), std::size_t(1));
  }

  void groupMessages_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("profile");  // "" none
    QTest::addColumn<bool>("mine");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    // The sender matches the first identity passed in. With no sender_name or sender_type the name
    // becomes Member and the type customer.
    QTest::addRow("current user") << R"({"sender_id":"demo.driver"})"
                                  << "" << true << "Member"
                                  << "customer";
    // The second identity is compared without regard to case: Jonas.B matches jonas.b.
    QTest::addRow("user name in another case")
        << R"({"sender_id":"Jonas.B","sender_type":"movexa"})"
        << "" << true << "Member"
        << "movexa";
    QTest::addRow("numeric sender") << R"({"sender_id":2011,"sender_name":"Sanne"})"
                                    << "" << false << "Sanne"
                                    << "customer";
    // A message without a sender is never the user's own, so a missing id must not match by
    // default.
    QTest::addRow("no sender is nobody's") << R"({"message_text":"hi"})"
                                           << "" << false << "Member"
                                           << "customer";
    QTest::addRow("full name") << R"({"sender_id":"x","sender_name":"S"})"
                               << R"({"firstName":"Eva","lastName":"Bakker"})" << false
                               << "Eva Bakker"
                               << "customer";
    // A first name alone is shown without a trailing blank.
    QTest::addRow("first name only") << R"({"sender_id":"x","sender_name":"S"})"
                                     << R"({"firstName":"Eva","lastName":""})" << false << "Eva"
                                     << "customer";
    // A last name alone is not enough; the message's own sender_name is used instead.
    QTest::addRow("last name only") << R"({"sender_id":"x","sender_name":"S"})"
                                    << R"({"firstName":"","lastName":"Bakker"})" << false << "S"
                                    << "customer";
  }
  void groupMessages() {
    QFETCH(QString, message);
    QFETCH(QString, profile);
    const Json record = parsed(message);
    const Json person = profile.isEmpty() ? Json() : parsed(profile);
    QTEST(dm::isOwnGroupMessage(record, "demo.driver", QString("jonas.b")), "mine");
    QTEST(dm::groupMemberName(profile.isEmpty() ? nullptr : &person, record), "name");
    QTEST(dm::groupSenderType(record), "type");
  }

  void attachmentUrls_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("url");  // "" none
    QTest::addRow("file_url") << R"({"file_url":"/a.png","fileUrl":"/b.png"})"
                              << "/a.png";
    // An empty file_url is passed over for fileUrl, so here an empty text counts as missing.
    QTest::addRow("empty file_url uses fileUrl") << R"({"file_url":"","fileUrl":"/b.png"})"
                                                 << "/b.png";
    // The address found in the text ends at the next blank, leaving out the word that follows.
    QTest::addRow("address in the text")
        << "{\"message_text\":\"📷 Image: https://x.test/u/1.png seen\"}"
        << "https://x.test/u/1.png";
    QTest::addRow("nothing") << R"({"message_text":"no address"})"
                             << "";
  }
  void attachmentUrls() {
    QFETCH(QString, message);
    QFETCH(QString, url);
    const std::optional<QString> found = ca::attachmentUrl(parsed(message));
    // A null QString equals an empty one, so an absent address matches the rows that expect "".
    QCOMPARE(found.value_or(QString()), url);
  }

  void imageCandidates_data() {
    // B is the base URL, D the default backend; P the chat attachment path of N.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("candidates");
    // The order is the order of the candidates: both stores, which have no uploads folder, then
    // the base, then the default backend. The backend folder comes first on the base but last on
    // the default backend.
    const QStringList example{"https://s1.test/bucket/chat-attachments/n.png",
                              "https://s2.test/chat-attachments/n.png",
                              "B/backend/uploads/chat-attachments/n.png",
                              "B/uploads/chat-attachments/n.png",
                              "D/uploads/chat-attachments/n.png",
                              "D/backend/uploads/chat-attachments/n.png"};
    QTest::addRow("on the base") << R"({"file_url":"B/uploads/chat-attachments/n.png"})" << example;
    // A file directly under uploads is first moved into chat-attachments, which is why it yields
    // the same six candidates as the row above.
    QTest::addRow("flat upload on the base") << R"({"file_url":"B/uploads/n.png"})" << example;
    QTest::addRow("relative flat upload") << R"({"file_url":"/uploads/n.png"})" << example;
    // old.test is among the image markers, so its host and port are dropped and only the path is
    // used for building candidates.
    QTest::addRow("retired host") << R"({"file_url":"http://old.test:3000/uploads/n.png"})"
                                  << example;
    QTest::addRow("labelled address in the text")
        << "{\"message_text\":\"🖼️ Image: http://localhost:3006/uploads/n.png\"}" << example;
    // This folder is neither renamed nor looked up in the stores, so only the four base and
    // default backend addresses remain.
    QTest::addRow("chat images keep their place")
        << R"({"file_url":"B/uploads/chat-images/c.jpg"})"
        << QStringList{"B/backend/uploads/chat-images/c.jpg", "B/uploads/chat-images/c.jpg",
                       "D/uploads/chat-images/c.jpg", "D/backend/uploads/chat-images/c.jpg"};
    // An address already in the backend folder is tried without it first, and no default backend
    // addresses are added.
    QTest::addRow("the backend folder")
        << R"({"file_url":"B/backend/uploads/files/f.jpg"})"
        << QStringList{"B/uploads/files/f.jpg", "B/backend/uploads/files/f.jpg"};
    // A host that matches no marker and is not the base is left as it is, as the only candidate.
    QTest::addRow("outside host") << R"({"file_url":"https://cdn.test/p/q.jpg"})"
                                  << QStringList{"https://cdn.test/p/q.jpg"};
    QTest::addRow("no address") << R"({"message_type":"image"})" << QStringList{};
  }
  void imageCandidates() {
    QFETCH(QString, message);
    QFETCH(QStringList, candidates);
    app::ApiConfig::setBaseUrlForTesting(kBase);
    const QStringList got = ca::imageCandidates(parsed(hostsIn(message)), testHosts());
    // Reset before the comparison: a failing QCOMPARE returns from the slot at once, and the
    // overridden base URL would leak into later rows and slots.
    app::ApiConfig::resetForTesting();
    QStringList expected = hostsIn(candidates);
    // If the configured default equals the base, the B and D entries coincide. Keeping the first
    // of each matches a result without repeats.
    expected.removeDuplicates();
    QCOMPARE(got, expected);
  }

  void legacyPaths_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normalized");
    QTest::addRow("flat") << "/uploads/a.jpg"
                          << "/uploads/chat-attachments/a.jpg";
    QTest::addRow("kept folder") << "/uploads/files/a.jpg"
                                 << "/uploads/files/a.jpg";
    // Any further folder means the file is not flat, so the path stays even when the folder is not
    // a known one.
    QTest::addRow("nested") << "/uploads/x/a.jpg"
                            << "/uploads/x/a.jpg";
    QTest::addRow("empty rest") << "/uploads/"
                                << "/uploads/";
    // Only the path changes; host, port, query and fragment are carried over.
    QTest::addRow("full address keeps query")
        << "http://h.test:9/uploads/a.jpg?v=2#f"
        << "http://h.test:9/uploads/chat-attachments/a.jpg?v=2#f";
    // The folder name alone, without a file behind it, must not be taken for a flat file, or it
    // would become chat-attachments/chat-images.
    QTest::addRow("full address, kept folder") << "http://h.test/uploads/chat-images"
                                               << "http://h.test/uploads/chat-images";
  }
  void legacyPaths() {
    QFETCH(QString, text);
    QTEST(ca::normalizeLegacyChatFileUrl(text), "normalized");
  }

  void pdfAddresses_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    QTest::addRow("relative")
        << R"({"file_url":"/uploads/chat-attachments/d.pdf","file_name":"D.pdf"})"
        << "B/uploads/chat-attachments/d.pdf"
        << "D.pdf";
    // The private address is replaced by the base, port included. With no file_name the name falls
    // back to Document.pdf.
    QTest::addRow("retired host")
        << R"({"file_url":"http://192.168.1.4:3006/uploads/chat-attachments/d.pdf"})"
        << "B/uploads/chat-attachments/d.pdf"
        << "Document.pdf";
    QTest::addRow("labelled") << "{\"message_text\":\"📄 PDF: https://files.test/d.pdf\"}"
                              << "https://files.test/d.pdf"
                              << "Document.pdf";
  }
  void pdfAddresses() {
    QFETCH(QString, message);
    QFETCH(QString, url);
    // The message is parsed without hostsIn, since its D.pdf would be altered; only the expected
    // address is filled in.
    const Json record = parsed(message);
    QCOMPARE(ca::pdfUrl(record, testHosts()).value_or(QString()), hostsIn(url));
    QTEST(ca::pdfFileName(record), "name");
  }

  void failuresAndProgress() {
    // The network flag outranks the status text: even with a 404 the detail is Network error.
    QCOMPARE(ca::imageFailureDetail(ca::imageFailure(true, "HTTP status 404"), "Failed to load"),
             QString("Network error"));
    QCOMPARE(ca::imageFailureDetail(ca::imageFailure(false, "HTTP status 404"), "Failed to load"),
             QString("Image not found"));
    // A status other than 404 has no text of its own, so the caller's text is shown.
    QCOMPARE(ca::imageFailureDetail(ca::imageFailure(false, "HTTP status 500"), "Failed to load"),
             QString("Failed to load"));
    QCOMPARE(ca::loadingText(512, 1024, "Loading..."), QString("50%"));
    // Rounded to the nearest percent, not cut off: 2 of 3 is 66.7, shown as 67%.
    QCOMPARE(ca::loadingText(2, 3, "Loading..."), QString("67%"));
    // Qt reports a total of -1 when the size is unknown; no share can be worked out, so the
    // caller's text stays.
    QCOMPARE(ca::loadingText(2, -1, "Loading..."), QString("Loading..."));
    QCOMPARE(ca::downloadFileName(1700000000123), QString("Tellumo_Image_1700000000123.jpg"));
  }

  void uploadNamesTypesAndLimits_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("diskName");
    QTest::addColumn<QString>("contentType");
    QTest::addRow("jpg") << "image"
                         << "/tmp/a.jpg"
                         << "a.jpg"
                         << "a.jpg"
                         << "image/jpeg";
    // The upload name is lower-cased, while the disk name keeps the spelling in the path. The
    // content type ignores case.
    QTest::addRow("jpeg") << "image"
                          << "/tmp/a.JPEG"
                          << "a.jpeg"
                          << "a.JPEG"
                          << "image/jpeg";
    QTest::addRow("upper-case PNG") << "image"
                                    << "/tmp/Shot.PNG"
                                    << "shot.png"
                                    << "Shot.PNG"
                                    << "image/png";
    QTest::addRow("webp") << "image"
                          << "/tmp/a.webp"
                          << "a.webp"
                          << "a.webp"
                          << "image/webp";
    // A gif has no type of its own here and is announced as JPEG, though its name keeps the gif
    // ending.
    QTest::addRow("gif goes as JPEG") << "image"
                                      << "/tmp/a.gif"
                                      << "a.gif"
                                      << "a.gif"
                                      << "image/jpeg";
    // Backslashes separate folders too, whatever platform the test runs on.
    QTest::addRow("backslashes") << "image"
                                 << "C:\\Users\\me\\Pic.png"
                                 << "pic.png"
                                 << "Pic.png"
                                 << "image/png";
    QTest::addRow("upper-case PDF") << "pdf"
                                    << "/tmp/Note.PDF"
                                    << "note.pdf"
                                    << "Note.PDF"
                                    << "application/pdf";
  }
  void uploadNamesTypesAndLimits() {
    QFETCH(QString, kind);
    QFETCH(QString, path);
    QTEST(ca::uploadFileName(path), "fileName");
    QTEST(ca::diskFileName(path), "diskName");
    QTEST(ca::uploadContentType(kind, path), "contentType");
    // The limit is inclusive: 10 * 1024 * 1024 = 10485760 bytes still fits, one byte more does
    // not.
    QVERIFY(ca::fitsSizeLimit(10485760));
    QVERIFY(!ca::fitsSizeLimit(10485761));
  }

  void userHits_data() {
    QTest::addColumn<QString>("hit");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("picture");
    // user_id is preferred to the user name as the id, and a business name is shown without an at
    // sign.
    QTest::addRow("seller")
        << R"({"user_id":"s1","username":"hof","business_name":"Hof","user_type":"business","businessLogo":"l.png"})"
        << "s1"
        << "Hof"
        << "Seller"
        << "business"
        << "l.png";
    QTest::addRow("seller without a business name")
        << R"({"username":"hof","business_name":"","user_type":"business"})"
        << "hof"
        << "@hof"
        << "Seller"
        << "business"
        << "";
    // The numeric id is turned into text and, with no user name, also serves as the title behind
    // the at sign.
    QTest::addRow("driver") << R"({"id":7,"user_type":"movexa","profileImage":"p.png"})"
                            << "7"
                            << "@7"
                            << "Driver"
                            << "movexa"
                            << "p.png";
    // A missing type becomes user, which gets the buyer label.
    QTest::addRow("buyer without a type") << R"({"username":"anna","profile_picture":"data:x"})"
                                          << "anna"
                                          << "@anna"
                                          << "Buyer"
                                          << "user"
                                          << "data:x";
    // With neither a name nor an id the title is the label, not a lone at sign.
    QTest::addRow("nothing") << R"({"user_type":"business"})"
                             << ""
                             << "Seller"
                             << "Seller"
                             << "business"
                             << "";
  }
  void userHits() {
    QFETCH(QString, hit);
    const dm::UserHit shown = dm::userHit(parsed(hit), "Seller", "Driver", "Buyer");
    QTEST(shown.id, "id");
    QTEST(shown.title, "title");
    QTEST(shown.subtitle, "subtitle");
    QTEST(shown.userType, "type");
    QTEST(shown.picture, "picture");
  }

  void groupBubbleEntrance() {
    // Ten messages: counted from the newest, 300 ms and 50 ms more per step, at most 500 ms.
    const QList<int> expected{300, 350, 400, 450, 500, 500, 500, 500, 500, 500};
    // Index 4 reaches 300 + 4 * 50 = 500 ms; index 5 would give 550 and is held at 500.
    for (int i = 0; i < expected.size(); ++i) QCOMPARE(dm::bubbleEntranceMs(i), expected[i]);
  }
};

// The class with Q_OBJECT is declared in this source file, so the generated moc code has to be
// included here, after the class it refers to. Without it the meta-object would be missing at link
// time.
TELLUMO_TEST_MAIN(TestMovexaMessagesRules)
#include "test_movexa_messages_rules.moc"
