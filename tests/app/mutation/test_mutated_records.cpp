// The readers of backend records on both sides, fed thousands of wrong-shaped forms of each
// stand-in reply they read: members missing, null, empty or of another type, numbers as text,
// huge texts and lists, objects for lists. Every value of each mutated reply goes through the
// area's readers, as records, lists and single values; none may throw, crash or trip the
// sanitizers. TELLUMO_MUTATION_SEEDS sets the forms per reply and TELLUMO_MUTATION_FIRST_SEED
// the first seed (the soak script's batches).
#include <httplib.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "modules/business/pages/business_account/account_edit_rules.h"
#include "modules/business/pages/business_account/account_group_rules.h"
#include "modules/business/pages/business_account/account_profile_rules.h"
#include "modules/business/pages/business_account/payment_method_rules.h"
#include "modules/business/pages/business_account/payment_rules.h"
#include "modules/business/pages/business_account/security_rules.h"
#include "modules/business/pages/business_home_page/dashboard_rules.h"
#include "modules/business/pages/messenger_page/messenger_avatars.h"
#include "modules/business/pages/messenger_page/messenger_rules.h"
#include "modules/business/pages/orders_page/contact_rules.h"
#include "modules/business/pages/orders_page/driver_live_rules.h"
#include "modules/business/pages/orders_page/order_details_rules.h"
#include "modules/business/pages/orders_page/orders_rules.h"
#include "modules/business/pages/orders_page/payment_rules.h"
#include "modules/business/pages/orders_page/revenue_chart_rules.h"
#include "modules/business/pages/orders_page/seller_info_rules.h"
#include "modules/business/pages/products_page/product_list_rules.h"
#include "modules/movexa/navigation_modal/last_mile_rules.h"
#include "modules/movexa/pages/movexa_account_page/account_record.h"
#include "modules/movexa/pages/movexa_account_page/account_rules.h"
#include "modules/movexa/pages/movexa_account_page/carbon/carbon_rules.h"
#include "modules/movexa/pages/movexa_account_page/carbon/mileage_rules.h"
#include "modules/movexa/pages/movexa_account_page/earnings/earnings_rules.h"
#include "modules/movexa/pages/movexa_account_page/earnings/payment_rules.h"
#include "modules/movexa/pages/movexa_account_page/security/login_history_rules.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_record.h"
#include "modules/movexa/pages/movexa_home_page/dashboard_rules.h"
#include "modules/movexa/pages/movexa_home_page/home_data_rules.h"
#include "modules/movexa/pages/movexa_home_page/vehicle_loading_rules.h"
#include "modules/movexa/pages/movexa_main_page/ai_suggestion_rules.h"
#include "modules/movexa/pages/movexa_main_page/profile_rules.h"
#include "modules/movexa/pages/movexa_maps_page/bid_rules.h"
#include "modules/movexa/pages/movexa_maps_page/capacity_rules.h"
#include "modules/movexa/pages/movexa_maps_page/map_auction_rules.h"
#include "modules/movexa/pages/movexa_maps_page/map_cluster_rules.h"
#include "modules/movexa/pages/movexa_maps_page/map_order_rules.h"
#include "modules/movexa/pages/movexa_maps_page/wagon_match_rules.h"
#include "modules/movexa/pages/movexa_messages_page/chat_attachment_rules.h"
#include "modules/movexa/pages/movexa_messages_page/chat_message_record.h"
#include "modules/movexa/pages/movexa_messages_page/messages_rules.h"
#include "modules/movexa/pages/movexa_orders_page/order_board_rules.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/json_read.h"
#include "support/devserver_fixture.h"
#include "support/test_main.h"
#include "tellumo/devserver/json_mutator.h"

using namespace tellumo;
using namespace tellumo::app;
using namespace tellumo::test;

namespace {

// The localisations are built on the first call and then shared by reference, so the readers that
// need display texts don't construct them again for each value of each form.
const AppLocalizations& english() {
  static const AppLocalizations l10n(Locale(QStringLiteral("en"), QStringLiteral("US")));
  return l10n;
}

// A fixed moment in UTC stands in for the current time in readers of ages, periods and remaining
// times. A seed that fails once then fails the same way on any day.
QDateTime fixedNow() { return QDateTime(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC); }

// Copies the elements out for readers that take a vector. The array check matters because
// iterating a JSON object would yield its member values and iterating a number or text would yield
// the value itself; here all of those give an empty list.
std::vector<Json> listOf(const Json& value) {
  if (!value.is_array()) return {};
  return std::vector<Json>(value.begin(), value.end());
}

// Calls `read` with every list and object of `value`, itself included.
void forEachRecord(const Json& value, const std::function<void(const Json&)>& read) {
  // The value is read before its members and whatever its kind, so a caller may pass a scalar as
  // well. For {"a": 1, "b": {"c": [2]}} there are three reads: the whole, then b, then c.
  read(value);
  // Iterating an object gives its values, not its names. A scalar yields itself once and null
  // yields nothing, and the check below keeps a scalar from recursing into itself without end.
  for (const Json& member : value) {
    // Scalars inside a record are not handed on by themselves; a reader meets them through the
    // list or object that holds them.
    if (member.is_array() || member.is_object()) forEachRecord(member, read);
  }
}

// The edits of the form being read; none for the reply as the stand-in gave it.
const std::vector<std::string>* gEdits = nullptr;

// Calls `read` with the lists and objects a reader takes: all of them for the reply as it came,
// and for a mutated form those an edit can have changed (each on the way from the reply to an
// edited value, and all inside it). The rest reads as it did unmutated.
void forEachValue(const Json& reply, const std::function<void(const Json&)>& read) {
  // An edit can turn the whole reply into a text, a number or null. There is no path to follow
  // then, so the readers get that value once and as it is.
  if (!reply.is_array() && !reply.is_object()) {
    read(reply);
    return;
  }
  // The test clears gEdits outside the reading of a mutated form, and a null pointer here selects
  // the full walk.
  if (!gEdits) {
    forEachRecord(reply, read);
    return;
  }
  // Each edit is followed from the root on its own. Two edits under the same order therefore read
  // their shared ancestors twice, which costs time but changes no result.
  for (const std::string& edit : *gEdits) {
    const Json* node = &reply;
    // The root lies on the way to any edit, so it is read before the first step down.
    read(*node);
    // An edit's text starts with a JSON pointer and goes on after ": ". Of "/orders/3/total: ..."
    // this keeps "/orders/3/total"; without a separator, find() gives npos and the whole text is
    // kept.
    const std::string pointer = edit.substr(0, edit.find(": "));
    // Starting at 1 skips the leading slash. An empty pointer, which means the root, never enters
    // the loop.
    std::size_t at = 1;
    while (at < pointer.size()) {
      // The last token has no slash after it, so npos is cut down to the pointer's length. The
      // position after it then lies past the end and finishes the loop.
      const std::size_t next = std::min(pointer.find('/', at), pointer.size());
      std::string token = pointer.substr(at, next - at);
      at = next + 1;
      // JSON pointers write "/" as "~1" and "~" as "~0". The "~1" must be undone first: "~01"
      // stands for "~1", and in the other order it would turn into "/". So "a~1b~0c" becomes
      // "a/b~c".
      for (std::size_t i; (i = token.find("~1")) != std::string::npos;) token.replace(i, 2, "/");
      for (std::size_t i; (i = token.find("~0")) != std::string::npos;) token.replace(i, 2, "~");
      const Json* child = nullptr;
      // The edit may have removed this very member. Asking contains() first is required, because
      // operator[] on a const object with a missing name is undefined behaviour.
      if (node->is_object() && node->contains(token)) {
        child = &(*node)[token];
      } else if (node->is_array() && !token.empty() &&
                 token.find_first_not_of("0123456789") == std::string::npos &&
                 std::stoull(token) < node->size()) {
        // The conditions above let through only a token of digits below the array's size, so "12"
        // finds nothing in a list of 12 elements and child stays null.
        child = &(*node)[std::stoull(token)];
      }
      // The walk ends where the edited value is gone or is now a scalar, and node stays at the
      // nearest list or object around it. For "/orders/3/total" with total turned into a text,
      // that is order 3.
      if (!child || !(child->is_array() || child->is_object())) break;
      node = child;
      // Only the stations before the last token are read here. The end of the path is left to the
      // walk after the loop, which reads it along with all it holds.
      if (at < pointer.size()) read(*node);
    }
    // Reads the deepest list or object reached, with everything inside it. If the walk never left
    // the reply, that was already read at the start and nothing is added.
    if (node != &reply) forEachRecord(*node, read);
  }
}

// A record reader is handed records: an object, or an empty one where the value is none.
const Json& recordOf(const Json& value) {
  // The empty record is static because the function returns a reference, which has to outlive the
  // call. For the same reason an object is returned as the caller's own value, which must stay
  // alive while the result is used.
  static const Json empty = Json::object();
  return value.is_object() ? value : empty;
}

// Wraps a reply for readers that take a whole response rather than a JSON value. The parsed form
// and the raw body are both made from the same value, so a reader can use either.
ApiResponse responseOf(const Json& body, int status = 200) {
  ApiResponse response;
  response.status = status;
  response.json = body;
  // By default dump() throws on text that is not valid UTF-8. With the replace handler it writes a
  // replacement character instead, so an exception in this helper is not reported as a reader's
  // failure.
  response.body =
      QByteArray::fromStdString(body.dump(-1, ' ', false, Json::error_handler_t::replace));
  response.signedIn = true;
  return response;
}

// A plain function, so its address can be passed as the formatter the price readers ask for. The
// 'f' format avoids exponents for huge amounts: 21783.5 gives "21783.50".
QString currency(double amount) { return QString::number(amount, 'f', 2); }

// --- the seller's side ------------------------------------------------------------------------

void readSellerOrders(const Json& reply) {
  // The full list is taken once from the reply, since each record below is matched against it for
  // its split family. A missing "orders" or one that is not a list leaves it empty.
  const Json* all = json::first(reply, {"orders"});
  const std::vector<Json> allOrders = all ? listOf(*all) : std::vector<Json>{};
  forEachValue(reply, [&](const Json& v) {
    // Throughout the readers, v is the value in whatever shape it came and r is the same value as
    // a record. A list therefore reaches the record readers as an empty object, which tests their
    // handling of missing members.
    const Json& r = recordOf(v);
    (void)orders::orderIdText(r);
    (void)orders::orderIdValue(r);
    (void)orders::toOrderInt(v);
    (void)orders::baseOrderIdFor(r);
    (void)orders::displayOrderNumberFor(r);
    (void)orders::asDouble(v);
    (void)orders::customerText(r, QStringLiteral("Customer"));
    (void)orders::orderAmount(r);
    (void)orders::statusOf(r);
    // These readers take a vector of orders, so they run for lists only. totalsFor also gets the
    // whole reply, whichever nested list is being read.
    if (v.is_array()) {
      const std::vector<Json> list = listOf(v);
      (void)orders::totalsFor(reply, list);
      (void)orders::newOrderIndices({QStringLiteral("1042")}, list);
      (void)orders::acceptedOrderIndices(list, list);
      (void)orders::idTextsOf(list);
      // Goes through the filters the orders page itself defines, so a filter added there is run
      // here without a change to the test.
      for (const auto& filter : orders::filters()) {
        (void)orders::applyFilter(list, QString::fromLatin1(filter.key), {QStringLiteral("1043")});
      }
      (void)orders::needsInfoCount(list);
      (void)orders::figuresOf(orders::computeData(list, QStringLiteral("30d"), fixedNow()));
    }
    // The same filters on a single record. This also runs where v is a list, in which case each
    // filter judges an empty record.
    for (const auto& filter : orders::filters()) {
      (void)orders::passesFilter(r, QString::fromLatin1(filter.key));
    }
    (void)orders::orderNeedsInfo(r);
    (void)orders::isUnread(r, {});
    (void)orders::sellerInfoDotShown(r);
    (void)orders::statusStyle(orders::statusOf(r));
    (void)orders::cardStatus(r);
    (void)orders::payStripText(r, &currency);
    (void)orders::orderDateText(r);
    (void)orders::formatOrderDate(orders::orderDateText(r),
                                  [](const QDate& d) { return d.toString(Qt::ISODate); });
    // The details sheet.
    QString error;
    // itemsOf reports trouble through the error text, which is not checked here: what counts is
    // that it returns and that each item it does return can be read.
    for (const Json& item : orders::itemsOf(r, &error)) {
      (void)orders::itemName(item);
      (void)orders::itemQuantity(item);
      (void)orders::itemPrice(item);
      (void)orders::hasPickupPlace(item);
      (void)orders::pickupLine(item);
    }
    // The family comes from the reply's full list, which may be mutated too, so both the record
    // and its relatives can be in a wrong shape.
    const std::vector<Json> family = orders::splitFamily(r, allOrders);
    (void)orders::currentSplitIndex(r, family);
    (void)orders::customerAddress(r);
    (void)orders::detailSections(r, r);
    (void)orders::securityCodeOf(r);
    (void)orders::waitingChargesOf(r);
    (void)orders::shippingCostOf(r);
    (void)orders::invoiceRows(r, 3600, QDate(2026, 12, 17), &currency);
    (void)orders::invoiceOrderNumber(r);
    (void)orders::customerContact(r, QStringLiteral("Customer"));
    (void)orders::blockingWaitingCharge(r);
    (void)orders::statusAfterSellerInfo(r);
  });
}

void readDriverAcceptance(const Json& reply) {
  // Serves both the acceptance and the location reply of an order, so each set of readers also
  // meets the other reply's members.
  forEachValue(reply, [](const Json& v) {
    const Json& r = recordOf(v);
    // acceptanceRecord may find no record. The plate is read from the extracted record when there
    // is one, and from the raw record in any case.
    if (const auto record = orders::acceptanceRecord(r)) (void)orders::plateText(*record);
    (void)orders::plateText(r);
    (void)orders::acceptanceShippingCost(r);
    (void)orders::driverContact(r);
    (void)orders::liveLocationRecord(r, QStringLiteral("Driver"));
    (void)orders::degreesOf(r);
  });
}

void readDashboard(const Json& reply) {
  // The dashboard readers work on whole responses, so these calls run once per form and outside
  // the walk over its values.
  const ApiResponse response = responseOf(reply);
  // Default figures stand for what was on show before the replies came. The same response fills
  // all three reply slots, so each slot also gets shapes that belong to another.
  const dashboard::Figures shown;
  (void)dashboard::applyReplies(response, response, response, shown);
  (void)dashboard::chartSeries(response);
  forEachValue(reply, [](const Json& v) {
    const Json& r = recordOf(v);
    (void)dashboard::countOf(v);
    // The walk hands on lists and objects, so a text arrives here only when an edit has turned the
    // entire reply into one.
    if (v.is_string())
      (void)dashboard::safeBase64Decode(QString::fromStdString(v.get<std::string>()));
  });
}

void readProducts(const Json& reply) {
  // The walk covers the readers of one product or value. deleteFailure takes a response and is
  // called once after it, with the default status of 200.
  forEachValue(reply, [](const Json& v) {
    const Json& r = recordOf(v);
    (void)products::unitOf(r);
    (void)products::stockOf(r);
    (void)products::minPriceOf(r);
    (void)products::isAlwaysAvailable(r);
    (void)products::isActive(r);
    (void)products::isDraft(r);
    (void)products::stockLine(r);
    (void)products::selectionKey(r);
    (void)products::wholeNumberOf(v);
    (void)products::keptProfile(r);
  });
  (void)products::deleteFailure(responseOf(reply));
}

void readSellerMessages(const Json& reply) {
  // The names by which a message counts as the seller's own: the user name and an id as text. They
  // are set up once and captured by reference, so all values are compared with the same names.
  messenger::SellerNames names;
  names.forms = {QStringLiteral("demo.seller"), QStringLiteral("1001")};
  names.exactForms = names.forms;
  forEachValue(reply, [&](const Json& v) {
    const Json& r = recordOf(v);
    (void)messenger::isDeliveryServiceTraffic(r);
    (void)messenger::toMessageMap(r);
    // The normalised list goes on to the readers of unread counts, groups and removed
    // conversations, so they are tested on what the first step really makes of a wrong shape.
    const Json messages = messenger::normaliseMessages(v);
    (void)messenger::unreadTotal(messages, names);
    // This reader normalises by itself and takes the raw value. Its groups and messages belong
    // together and are used together below.
    const auto grouped = messenger::normaliseAndGroup(v, names, {QStringLiteral("buyer.anna")});
    // The index runs over the records of this very result, so it is valid for grouped.groups; an
    // empty result skips the loop.
    for (std::size_t i = 0; i < grouped.groups.records.size(); ++i) {
      (void)messenger::conversationWithMessages(grouped.groups, i, grouped.messages);
    }
    (void)messenger::groupConversations(messages, names, {});
    (void)messenger::partnerOf(r, names);
    (void)messenger::conversationKey(r, QStringLiteral("buyer.anna"));
    (void)messenger::withoutConversation(messages, QStringLiteral("buyer.anna"), names);
    (void)messenger::driverProfileRecord(r, QStringLiteral("http://127.0.0.1:1"));
    (void)messenger::businessProfileRecord(r, QStringLiteral("http://127.0.0.1:1"));
  });
}

void readSellerAccount(const Json& reply) {
  forEachValue(reply, [](const Json& v) {
    const Json& r = recordOf(v);
    // The edit form is filled from the normalised profile rather than from the raw record, so the
    // two steps are run in sequence.
    const Json profile = account_rules::normaliseBusinessProfile(r);
    (void)account_edit::editStateFromProfile(profile, QStringLiteral("1-10"));
    (void)account_rules::savedPaymentMethodRecord(r);
    (void)account_rules::savedPaymentMethodRecords(v);
    (void)account_rules::infoRowValue(r, "email", QStringLiteral("-"));
    (void)account_rules::profileHandle(r);
    (void)account_rules::profileHasLogo(r);
    (void)payment_method_rules::isBankForSection(r);
    (void)payment_method_rules::isBankForAddSheet(r);
    (void)payment_method_rules::isSepa(r);
    (void)payment_method_rules::bankCardNumberLine(r);
    (void)payment_method_rules::bankCardName(r);
    (void)payment_method_rules::refusalDetail(v);
    (void)payment_rules::isCard(r);
    (void)payment_rules::methodTile(r);
  });
}

void readSellerEarnings(const Json& reply) {
  forEachValue(reply, [](const Json& v) {
    const Json& r = recordOf(v);
    // The summary is combined with the group record taken from the same value, so one damaged
    // record reaches both arguments of availableFigure.
    const Json summary = payment_rules::earningsSummary(r);
    (void)payment_rules::availableFigure(summary, payment_rules::groupEarningsRecord(r));
    (void)payment_rules::recentPayoutRecords(v);
    (void)payment_rules::ordersEarnings(v);
    (void)payment_rules::earningsHistoryRow(r, QStringLiteral("Sale"));
    (void)payment_rules::displayableBalance(v);
    (void)payment_rules::real(v);
    (void)payment_rules::waitingSeconds(r);
    (void)payment_rules::freeMinutesText(r);
    (void)payment_rules::freeMinutes(r);
    (void)payment_rules::ratePerHour(r);
    (void)payment_rules::waitingDate(v);
    (void)payment_rules::waitingTime(v);
    (void)payment_rules::parsesAsDateTime(v);
  });
}

void readSellerSecurity(const Json& reply) {
  // The outcome readers below get fixed statuses (200, 400 and 401), so that across the seeds only
  // the reply's shape changes.
  forEachValue(reply, [](const Json& v) {
    const Json& r = recordOf(v);
    (void)security_rules::sessionRows(v, fixedNow(), english());
    // The rows the reader builds are passed back to sessionId, which is also called with the raw
    // record further down. Both its inputs are covered.
    for (const Json& row :
         security_rules::historyRows(v, QStringLiteral("dd.MM.yyyy"), english())) {
      (void)security_rules::sessionId(row);
    }
    (void)security_rules::sessionId(r);
    (void)security_rules::formatSessionTime(v, fixedNow(), english());
    (void)security_rules::formatLoginTime(v, english());
    (void)security_rules::passwordChangeOutcome(200, v, english());
    (void)security_rules::deletionOutcome(400, v, english());
    (void)security_rules::passwordCheckOutcome(401, v, QStringLiteral("reason"), english());
  });
}

void readSellerGroups(const Json& reply) {
  // The role, handle and summary readers get v untouched, so they face whole lists and objects and
  // not just texts.
  forEachValue(reply, [](const Json& v) {
    const Json& r = recordOf(v);
    (void)group_rules::normalizeGroupRole(v);
    (void)group_rules::groupRoleHeadline(v);
    (void)group_rules::groupRoleBadge(v);
    (void)group_rules::normalizeGroupPayload(r);
    (void)group_rules::normalizeGroupMember(r);
    (void)group_rules::formatUsernameHandle(v);
    (void)group_rules::membersSummary(v);
    (void)group_rules::memberIdText(r);
    (void)group_rules::memberDetailLine(r);
    (void)group_rules::eligibleSuccessors(v, QStringLiteral("demo.seller"));
  });
}

// --- the driver's side ------------------------------------------------------------------------

void readDriverHome(const Json& reply) {
  // Shared by the statistics, monthly and vehicle replies: the statistics readers also get
  // vehicles and the vehicle readers also get statistics.
  forEachValue(reply, [](const Json& v) {
    const Json& r = recordOf(v);
    // Flattened once per value and then queried. earningsAmount takes both the flattened
    // statistics and the raw value.
    const Json stats = home::flattenStats(v);
    (void)home::statOf(stats, "total_deliveries");
    (void)home::earningsAmount(QStringLiteral("2026-11"), stats, v);
    (void)home::parseDouble(v);
    (void)home::countOf(v);
    (void)home::monthText(r);
    // The chart readers run on lists only, since they take the series of months as a whole.
    if (v.is_array()) {
      for (const char* type :
           {home::kDeliveriesType, home::kDistanceType, home::kEarningsType, home::kRatingType}) {
        // Every chart type is drawn for every period the page offers, so a list costs four times
        // the number of periods in series, and one percentage per type.
        for (const QString& period : home::chartPeriodKeys()) {
          (void)home::chartSeries(v, QString::fromLatin1(type), period);
        }
        (void)home::percentChange(v, QString::fromLatin1(type));
      }
    }
    (void)home::vehicleChipLabel(r, 1);
    (void)home::isPrimaryVehicle(r);
    (void)home::selectedVehicleIndex(v);
    (void)home::sectionsOf(r);
    (void)home::occupationOf(v);
    (void)home::sectionShare(r, 3);
    (void)home::tileWeights(v);
    (void)home::vehicleIconFor(r);
    (void)home::cargoCapacity(r);
    (void)home::cargoUnit(r);
    (void)home::sameVehicle(r, r);
    (void)home::activeVehicleTitle(r, english());
    (void)home::activeVehicleSubtitle(r, english());
    (void)home::makeAndModel(r);
    (void)home::selectorTitle(r, english());
    (void)home::selectorSubtitle(r, english());
    (void)home::capacityChipText(r, AppSettings::instance());
    (void)home::sectionsChipText(r);
    (void)home::sectionLoadOf(&v);
    (void)vehicles::isPrimary(r);
    (void)vehicles::asDecimalText(v);
    (void)vehicles::cardTitle(r, english());
    (void)vehicles::cardSubtitle(r, english());
    (void)vehicles::accountVehicle(v);
    (void)vehicles::recordId(r, true);
    (void)movexamap::vehicleSections(v);
    (void)movexamap::sectionShare(r);
    (void)movexamap::sectionListShare(r);
    (void)movexamap::vehicleMatchesWagonType(r, QStringLiteral("Box"));
    (void)movexamap::matchingVehicle(v, QStringLiteral("Box"));
  });
}

void readDriverBoard(const Json& reply) {
  // The requests are unwrapped and parsed once from the whole reply and then serve as the second
  // list for each filter call below.
  const Json requests =
      orderboard::parseDriverRequestsList(orderboard::unwrapRequestsPayload(reply));
  forEachValue(reply, [&](const Json& v) {
    const Json& r = recordOf(v);
    (void)orderboard::orderId(v);
    (void)orderboard::statusOf(r);
    (void)orderboard::idText(v);
    (void)orderboard::idAsInteger(v);
    (void)orderboard::isRunId(v);
    if (v.is_array()) {
      // Indices 0 to 5 are turned into filters by filterForIndex, and both ways of filtering run
      // for each of them.
      for (int i = 0; i < 6; ++i) {
        (void)orderboard::filterOrders(v, orderboard::filterForIndex(i), requests);
        (void)orderboard::filterOrdersByType(v, orderboard::filterForIndex(i), requests);
      }
    }
    (void)orderboard::openOrdersCount(v);
    (void)orderboard::businessName(r, english());
    (void)orderboard::pickupAddress(r, english());
    (void)orderboard::deliveryAddressText(r, english());
    (void)orderboard::sellerPhone(r, english());
    (void)orderboard::earnings(r);
    (void)orderboard::hasIssue(r);
    (void)orderboard::requiresCleaningCertificate(r);
    (void)orderboard::storedSecurityCode(r);
    (void)orderboard::handoffBusinessName(r);
    (void)orderboard::batchMap(1, v);
    (void)orderboard::parseDriverRequestsList(v);
    // A request row is normalised from the raw value, not from r, so the normaliser also has to
    // cope with lists. The request readers that follow get its result.
    const Json row = orderboard::normalizeDriverRequestRow(v);
    (void)orderboard::requestSeller(row, english());
    (void)orderboard::notificationSeller(row, english());
    (void)orderboard::requestProductSummary(row, english());
    (void)orderboard::extractDeliveryLat(row);
    (void)orderboard::extractDeliveryLng(row);
    (void)orderboard::pickupPosition(row);
    (void)orderboard::itemLine(r, false, english());
    (void)orderboard::itemLine(r, true, english());
  });
}

void readDriverMap(const Json& reply) {
  forEachValue(reply, [&](const Json& v) {
    const Json& r = recordOf(v);
    // The list is merged with itself, so each auction meets its own double. For anything but a
    // list the merged result is an empty array, which auctionForOrder then searches without a
    // match.
    const Json merged = v.is_array() ? movexamap::mergedAuctions(v, v) : Json::array();
    // The filter compares auctions with the fixed time, so which ones are left over depends on the
    // form alone and not on when the test runs.
    if (v.is_array()) (void)movexamap::filteredAuctionRecords(merged, v, {}, fixedNow());
    (void)movexamap::toDouble(v);
    (void)movexamap::isSetFlag(v);
    (void)movexamap::idText(v);
    (void)movexamap::syntheticAuctionFromOrder(r);
    (void)movexamap::wagonTypeFromOrderLineItems(v);
    (void)movexamap::orderRequiredVehicleType(r);
    (void)movexamap::orderPrice(r);
    (void)movexamap::firstItemProductId(r);
    (void)movexamap::auctionRemainingMs(r, fixedNow());
    (void)movexamap::auctionPrice(r);
    (void)movexamap::auctionForOrder(merged, movexamap::orderLookupId(r));
    (void)movexamap::isOrderTaken(r, QStringLiteral("available"));
    (void)movexamap::orderHasIssue(r);
    (void)movexamap::orderShowsIssue(r);
    (void)movexamap::orderIsEmergency(r);
    (void)movexamap::auctionLikeRecord(r, QStringLiteral("Pickup"));
    (void)movexamap::auctionIdOf(r);
    (void)movexamap::lenientObject(v);
    (void)movexamap::lenientList(v);
    (void)movexamap::deliveryAddressLine(r);
    (void)movexamap::geocodingQuery(r, QStringLiteral("NL"));
    (void)movexamap::cartItemsText(r, QStringLiteral("?"));
    (void)movexamap::cleaningRequired(r);
    (void)movexamap::resolvedWagonTypeForAuction(v, v);
    (void)lastmile::cardPickupAddress(r);
    (void)lastmile::cardDeliveryAddress(r);
    (void)lastmile::deliveryAddressMap(v);
    (void)ai::orderIdOf(r);
    (void)ai::pickupText(r);
    (void)ai::deliveryText(r);
    (void)ai::vehicleLabel(&v);
    (void)ai::auctionIdFor(reply, r);
  });
}

void readDriverMessages(const Json& reply) {
  // One pinned and one blocked conversation are enough to take the list reader through both sets.
  // They are the same for every value, so they are made once outside the walk.
  const driver_messages::OrderedSet pinned({QStringLiteral("order_7001")});
  const driver_messages::OrderedSet blocked({QStringLiteral("spam.user")});
  forEachValue(reply, [&](const Json& v) {
    const Json& r = recordOf(v);
    (void)driver_messages::orderIdOf(r);
    (void)driver_messages::chatIdOf(r);
    (void)driver_messages::groupChatIdOf(r);
    (void)driver_messages::otherUsername(r);
    (void)driver_messages::unreadCountOf(r);
    (void)driver_messages::listItems(v, v, pinned, blocked);
    (void)driver_messages::unreadTotal(v, blocked);
    (void)driver_messages::formatMessageTime(v, fixedNow());
    (void)driver_messages::isOwnGroupMessage(r, QStringLiteral("2001"),
                                             QStringLiteral("demo.driver"));
    (void)driver_messages::groupMemberName(&v, v);
    (void)driver_messages::groupSenderType(r);
    (void)driver_messages::chatPartnerProfile(r, driver_messages::ProfileTable::drivers,
                                              QStringLiteral("Driver"), QStringLiteral("Business"));
    (void)driver_messages::profilePicture(r, driver_messages::ProfileTable::users);
    (void)driver_messages::displayName(&v, QStringLiteral("driver"), QStringLiteral("?"));
    (void)driver_messages::initials(&v, QStringLiteral("Anna"));
    (void)driver_messages::userHit(r, QStringLiteral("S"), QStringLiteral("D"),
                                   QStringLiteral("B"));
    (void)driver_messages::pinnedChatTitle(QStringLiteral("order_7001"), v, v);
    (void)chat_message_record::idText(r, 0);
    (void)chat_message_record::orderId(r);
    (void)chat_message_record::isDirect(r);
    (void)chat_message_record::sender(r);
    (void)chat_message_record::receiver(r);
    (void)chat_message_record::messageType(r);
    (void)chat_attachments::attachmentUrl(r);
    (void)chat_attachments::pdfFileName(r);
  });
}

void readDriverAccount(const Json& reply) {
  forEachValue(reply, [&](const Json& v) {
    const Json& r = recordOf(v);
    // Not const, because mergeEarnings changes the map in place. The display name is read
    // afterwards and so sees the merged record. The readers below that take &v get a pointer to a
    // present value here, never null.
    Json account = account::accountMapOf(r, QStringLiteral("demo.driver"));
    account::mergeEarnings(account, v);
    (void)account::displayName(account);
    (void)account::rowValue(r, "email");
    (void)account::reviewDate(&v);
    (void)account::reviewDateText(&v, fixedNow(), AppSettings::instance(), english());
    (void)driverListOf(v);
    (void)driverEntryByEmail(v, QStringLiteral("driver@tellumo.example"));
    (void)payment::hasPaymentInfo(&v);
    (void)payment::hasConnectedAccount(&v);
    (void)payment::bankCardData(r);
    (void)payment::storeUserId(r);
    (void)payment::removalUserId(r);
    (void)payment::stripeData(r);
    (void)vehicles::ownerKey(&v);
    (void)mileage::driverIdForMileage(&v);
  });
}

void readDriverEarnings(const Json& reply) {
  // Used for the earnings, payout and waiting charge replies, so each of these readers also sees
  // records of the other two kinds.
  forEachValue(reply, [&](const Json& v) {
    const Json& r = recordOf(v);
    (void)earnings::groupBanner(r);
    (void)earnings::isoDate(v);
    (void)earnings::waitingSeconds(r, "waiting_seconds");
    (void)earnings::waitingMinutes(r);
    (void)earnings::sellerName(r, english());
    (void)earnings::amountOf(r, "amount");
    (void)earnings::orderIdText(r);
    (void)earnings::compensationLine(r, english());
    (void)earnings::totalCharges(v);
    (void)earnings::isPaid(r);
    (void)earnings::payoutStatus(r, true, english());
    (void)earnings::payoutId(r);
    (void)earnings::payoutDateLabel(r, english());
    (void)earnings::deliveriesLine(r);
  });
}

void readDriverHistory(const Json& reply) {
  // The history reader is given the raw value and must cope with an object where its list of
  // entries should be.
  forEachValue(reply, [&](const Json& v) {
    const Json& r = recordOf(v);
    (void)login_history::reduceEntries(v, QStringLiteral("Unknown device"));
  });
}

void readDriverMileage(const Json& reply) {
  // The carbon totals are asked for these two months by key, whether or not the form still has
  // them.
  const QStringList keys = {QStringLiteral("2026-11"), QStringLiteral("2026-12")};
  forEachValue(reply, [&](const Json& v) {
    const Json& r = recordOf(v);
    (void)mileage::distanceOf(r);
    // Only a value recognised as monthly figures goes on. The months are then merged with the raw
    // value as pending figures, and written to the cache format and read back, so the decoder gets
    // what the encoder really makes of odd figures.
    if (const auto months = mileage::backendMonths(v)) {
      (void)mileage::applyPending(*months, v);
      (void)mileage::decodeCache(mileage::encodeCache(*months));
    }
    (void)carbon::sectionTotal(r);
    (void)carbon::monthSummary(r, true);
    (void)carbon::twelveMonthTotal(v, keys);
    (void)carbon::certificateFigures(v, keys);
  });
}

void readLastMile(const Json& reply) {
  // These readers also run in readDriverMap; here they get the last mile reply, whose records are
  // shaped by another route.
  forEachValue(reply, [&](const Json& v) {
    const Json& r = recordOf(v);
    (void)lastmile::cardPickupAddress(r);
    (void)lastmile::cardDeliveryAddress(r);
    (void)lastmile::deliveryAddressMap(v);
    (void)ai::orderIdOf(r);
    (void)ai::pickupText(r);
    (void)ai::deliveryText(r);
  });
}

// One reply and the function that reads it. A new reply is covered by adding a row to sources();
// the test itself needs no change.
struct Source {
  // Names the test row and the timing message, so it should differ from row to row.
  const char* area;
  // Must be one of the accounts initTestCase() gets a token for. Any other name would make the map
  // lookup insert an empty header value.
  const char* account;
  // Requested with GET as written, query included. The route has to answer 200 with an object or
  // list of at least two members, or the row fails before any mutation.
  const char* path;
  // A plain function pointer has no room for captured state, which is why the current edits reach
  // the readers through gEdits.
  void (*read)(const Json& reply);
};

// The replies each area reads, as the stand-in gives them for its demo accounts.
const std::vector<Source>& sources() {
  // Static, so that the rows keep their place and address for the whole run: the test data carries
  // an index into this table and the test holds a reference to the row.
  static const std::vector<Source> all = {
      {"seller orders", "demo.seller", "/api/business/orders", &readSellerOrders},
      {"seller driver acceptance", "demo.seller", "/api/business/orders/1050/driver-acceptance",
       &readDriverAcceptance},
      {"seller driver location", "demo.seller", "/api/business/orders/1050/driver-location",
       &readDriverAcceptance},
      {"seller dashboard stats", "demo.seller", "/api/business/stats", &readDashboard},
      {"seller dashboard followers", "demo.seller", "/api/business/followers", &readDashboard},
      {"seller top products", "demo.seller", "/api/business/products/top", &readDashboard},
      {"seller chart", "demo.seller", "/api/business/analytics/chart?metric=orders&period=7d",
       &readDashboard},
      {"seller products", "demo.seller", "/api/business/products", &readProducts},
      {"seller profile", "demo.seller", "/api/users/profile", &readSellerAccount},
      {"seller payment methods", "demo.seller", "/api/business/payment-methods",
       &readSellerAccount},
      {"seller messages", "demo.seller", "/api/messages/all", &readSellerMessages},
      {"seller partner profile", "demo.seller", "/api/driver/user-data/demo.driver",
       &readSellerMessages},
      {"seller earnings", "demo.seller", "/api/business/earnings", &readSellerEarnings},
      {"seller earnings history", "demo.seller", "/api/business/earnings-history",
       &readSellerEarnings},
      {"seller waiting charges", "demo.seller", "/api/business/waiting-charges",
       &readSellerEarnings},
      {"seller wallet", "demo.seller", "/api/wallet", &readSellerEarnings},
      {"seller login history", "demo.seller", "/api/auth/login-history", &readSellerSecurity},
      {"seller groups", "demo.seller", "/business_groups/current", &readSellerGroups},
      {"driver stats", "demo.driver", "/api/delivery-stats?driverId=501", &readDriverHome},
      {"driver monthly stats", "demo.driver", "/api/delivery-stats/monthly?driverId=501",
       &readDriverHome},
      {"driver vehicles", "demo.driver", "/api/movexa/vehicles/501", &readDriverHome},
      {"driver acceptances", "demo.driver", "/api/movexa/driver-acceptances/501", &readDriverBoard},
      {"driver requests", "demo.driver", "/api/movexa/driver-requests/501", &readDriverBoard},
      {"driver map orders", "demo.driver", "/api/movexa/orders", &readDriverMap},
      {"driver active auctions", "demo.driver", "/api/auctions/active", &readDriverMap},
      {"driver open auctions", "demo.driver", "/api/movexa/auctions?status=open", &readDriverMap},
      {"driver last mile", "demo.driver",
       "/api/movexa/last-mile-opportunities?driver_id=501&lat=52.3731&lng=4.8922&radius=50000",
       &readLastMile},
      {"driver messages", "demo.driver", "/api/messages/all", &readDriverMessages},
      {"driver groups", "demo.driver", "/api/movexa-groups/user/2001", &readDriverMessages},
      {"driver profile", "demo.driver", "/api/movexa/profile/demo.driver", &readDriverAccount},
      {"driver record", "demo.driver", "/api/driver/user-data/demo.driver", &readDriverAccount},
      {"driver all users", "demo.driver", "/api/driver/all-users", &readDriverAccount},
      {"driver reviews", "demo.driver", "/api/reviews/driver/501", &readDriverAccount},
      {"driver earnings", "demo.driver", "/api/movexa/driver/501/earnings", &readDriverEarnings},
      {"driver payouts", "demo.driver", "/api/movexa/payout-history/demo.driver",
       &readDriverEarnings},
      {"driver waiting charges", "demo.driver", "/api/movexa/driver/501/waiting-charges",
       &readDriverEarnings},
      {"driver login history", "demo.driver", "/api/driver/2001/login-history", &readDriverHistory},
      {"driver mileage", "demo.driver", "/api/movexa/driver/501/mileage", &readDriverMileage},
  };
  return all;
}

int seedCount() {
  bool ok = false;
  const int count = qEnvironmentVariableIntValue("TELLUMO_MUTATION_SEEDS", &ok);
  // An unset, unreadable, zero or negative setting falls back to 600 forms; "50" gives 50.
  return ok && count > 0 ? count : 600;
}

// Where the seeds start: the soak script runs batches one after the other.
std::uint64_t firstSeed() {
  // Unset or unreadable text converts to 0. With 600 forms per batch, the batches would start at
  // 0, 600, 1200 and so on.
  return std::uint64_t(qEnvironmentVariable("TELLUMO_MUTATION_FIRST_SEED").toLongLong());
}

}  // namespace

// The server and the tokens are set up once and shared, and each reply is a data row of its own. A
// failing reply ends its row while the others still run.
class TestMutatedRecords final : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before the first row; if it fails, the test functions are not run.
  void initTestCase();
  // Qt Test pairs this with the test function by its _data suffix, so the two names have to change
  // together.
  void readersTakeEveryMutatedReply_data();
  void readersTakeEveryMutatedReply();

 private:
  // Owned by the test object, so the server keeps running between rows.
  std::unique_ptr<DevServerFixture> _server;
  // The complete Authorization header value for each account name.
  std::map<std::string, std::string> _bearers;
};

void TestMutatedRecords::initTestCase() {
  _server = std::make_unique<DevServerFixture>();
  // A failed check returns at once, so no token is asked of a server that did not start.
  QVERIFY(_server->isRunning());
  for (const char* account : {"demo.seller", "demo.driver"}) {
    _bearers[account] = "Bearer " + _server->issueToken(account);
  }
}

void TestMutatedRecords::readersTakeEveryMutatedReply_data() {
  QTest::addColumn<int>("index");
  for (std::size_t i = 0; i < sources().size(); ++i) {
    // Only the index travels as test data. The row itself holds a function pointer and is looked
    // up again in the test.
    QTest::newRow(sources()[i].area) << int(i);
  }
}

void TestMutatedRecords::readersTakeEveryMutatedReply() {
  QFETCH(int, index);
  const Source& source = sources()[std::size_t(index)];
  httplib::Client client("127.0.0.1", _server->server().port());
  // The reply is fetched once per row. All mutation happens on local copies afterwards, so the
  // number of seeds adds no requests.
  const auto answer = client.Get(source.path, {{"Authorization", _bearers[source.account]}});
  // The result is empty when no response came at all, so this has to be checked before the status
  // is read through it.
  QVERIFY(answer);
  QVERIFY2(answer->status == 200, qPrintable(QString::number(answer->status)));
  // With exceptions turned off, a body that is not JSON gives a discarded value. That is neither
  // object nor array, so the next check reports it.
  const Json reply = Json::parse(answer->body, nullptr, false);
  QVERIFY(reply.is_object() || reply.is_array());
  // A reply with hardly any content would leave little to mutate and let the row pass without
  // testing much. The body is printed to show what came instead.
  QVERIFY2(reply.size() > 1, answer->body.c_str());

  // The unmutated reply first: a reader that fails on it is no finding of the mutator.
  source.read(reply);
  // Caps the edits per form and the size of the oversized texts and lists, so that hundreds of
  // forms can go through all the area's readers in one row.
  const devserver::MutationLimits limits{
      .maxEdits = 3, .hugeStringBytes = 2048, .hugeArrayBytes = 32 * 1024, .hugeArrayItems = 40};
  const std::uint64_t first = firstSeed();
  // The end is exclusive: first 600 with 600 forms covers 600 to 1199, and a following batch can
  // begin at 1200 without a gap or an overlap.
  const std::uint64_t end = first + std::uint64_t(seedCount());
  QElapsedTimer clock;
  clock.start();
  for (std::uint64_t seed = first; seed < end; ++seed) {
    // Each seed starts from a fresh copy. Edits therefore do not pile up, and a seed from a
    // failure message can be run alone.
    Json mutated = reply;
    const auto edits = devserver::mutateJson(mutated, seed, limits);
    // Points at a vector that lives for this pass of the loop only, so it must be cleared before
    // the pass ends on either way out.
    gEdits = &edits;
    try {
      source.read(mutated);
      // Without this, the full read of the next row's unmutated reply would follow a dangling
      // pointer.
      gEdits = nullptr;
    } catch (const std::exception& error) {
      // An exception skips the reset above, so it is repeated here before QFAIL leaves the
      // function.
      gEdits = nullptr;
      QString where;
      for (const std::string& edit : edits) where += QString::fromStdString(edit) + "; ";
      // The row stops at its first failing seed and names the edits that led to it. Passing both
      // texts in one arg() call fills them in a single pass, so a "%3" inside an edit's text is
      // not taken for a placeholder.
      QFAIL(qPrintable(QStringLiteral("seed %1 (%2): %3").arg(seed).arg(where, error.what())));
    }
  }
  // Reached only when every form was read without an exception. The time helps in choosing how
  // many seeds a batch can take.
  qInfo("%s: %d forms in %lld ms", source.area, seedCount(), clock.elapsed());
}

TELLUMO_TEST_MAIN(TestMutatedRecords)
#include "test_mutated_records.moc"
