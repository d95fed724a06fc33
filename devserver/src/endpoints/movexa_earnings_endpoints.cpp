// The driver's money: waiting-time credits, past payouts with their invoices as PDF files, and
// the instant payout of the pending balance. Paths and bodies name the caller by user name or
// id; anyone else is refused.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "endpoints/endpoints.h"
#include "endpoints/pdf_text_page.h"
#include "endpoints/reply_helpers.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"
#include "tellumo/devserver/user_store.h"

namespace tellumo::devserver::endpoints {

namespace {

// Throws 403 for other accounts, so callers need no check of the result. earningsRequireCaller
// runs it first, which is why handlers using that function don't call it again.
const Identity& earningsDriver(const Request& request) {
  const Identity& me = request.identity();
  if (!me.isDriver()) throw HttpError(403, "Driver account required");
  return me;
}

// For names taken from a path. It returns nothing; the handlers then work on request.identity(),
// so the name given only decides about access and never selects whose record is read.
void earningsRequireCaller(const Request& request, const std::string& name) {
  const Identity& me = earningsDriver(request);
  if (name.empty() || !(name == me.username || me.owns(Json(name)))) {
    throw HttpError(403, "Access denied");
  }
}

// The caller's record with the fixture's credits and payouts on first use.
Json& earningsRecord(DevState& state, const Identity& me) {
  // The search runs to the end, so if two records carried the same user_id the last one would be
  // used.
  Json* record = nullptr;
  for (Json& driver : state.movexaDrivers) {
    if (driver.value("user_id", Json()) == Json(me.userId)) record = &driver;
  }
  if (!record) {
    state.movexaDrivers.push_back(Json{{"user_id", me.userId}});
    record = &state.movexaDrivers.back();
  }
  // The payouts key marks a record as seeded. Once it exists the fixture isn't read again, so
  // payouts added by earningsInstantPayout are not overwritten. A driver missing from the fixture
  // gets empty arrays, which set the mark too.
  if (!record->contains("payouts")) {
    Json seed = Json::object();
    const Json& fixture = state.fixtures.file("movexa_earnings.json");
    for (const Json& entry : fixture.is_object() ? fixture.value("drivers", Json::array())
                                                 : Json::array()) {
      if (entry.value("user_id", Json()) == Json(me.userId)) seed = entry;
    }
    (*record)["waiting_charges"] = seed.value("waiting_charges", Json::array());
    (*record)["payouts"] = seed.value("payouts", Json::array());
  }
  // Handlers may rely on waiting_charges and payouts being present after this call. Other keys,
  // such as earnings and profile, may be missing, and each handler that needs them creates them.
  return *record;
}

// Gives an empty string for anything but a string or an integer, which earningsInvoice uses to
// pass over payouts without a usable id.
std::string earningsIdText(const Json& id) {
  if (id.is_string()) return id.get<std::string>();
  if (id.is_number_integer()) return std::to_string(id.get<std::int64_t>());
  return std::string();
}

// Always two decimals: 12.5 becomes "12.50". snprintf cuts a longer result to 31 characters and
// still terminates it.
std::string earningsAmount(double amount) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", amount);
  return text;
}

Reply earningsWaitingCharges(const Request& request, DevState& state) {
  earningsRequireCaller(request, request.param("driver"));
  const Json charges = earningsRecord(state, request.identity())["waiting_charges"];
  double total = 0;
  for (const Json& charge : charges) {
    // Charges whose total_charges isn't a number are listed but add nothing: 4.5, "3" and 2 give
    // totalCredits 6.5.
    const Json amount = charge.value("total_charges", Json(0));
    if (amount.is_number()) total += amount.get<double>();
  }
  return ok(Json{{"charges", charges}, {"totalCredits", total}});
}

Reply earningsPayoutHistory(const Request& request, DevState& state) {
  earningsRequireCaller(request, request.param("username"));
  const Json payouts = earningsRecord(state, request.identity())["payouts"];
  // The list sits one level deeper than in the other replies, under data.payouts.
  return ok(Json{{"data", Json{{"payouts", payouts}}}});
}

Reply earningsInvoice(const Request& request, DevState& state) {
  earningsDriver(request);
  const std::string id = request.param("id");
  // Only the caller's own payouts are searched, so another driver's payout id gives 404, just like
  // an unknown one.
  const Json& payouts = earningsRecord(state, request.identity())["payouts"];
  for (const Json& payout : payouts) {
    // payout_id counts only when the id key is absent altogether. The contains() test is needed
    // because operator[] on a const object requires the key to exist.
    const std::string own = payout.contains("id") ? earningsIdText(payout["id"])
                                                  : earningsIdText(payout.value("payout_id", Json()));
    if (own.empty() || own != id) continue;
    // Amounts may be stored as numbers or as text. The text "12.5" prints as "USD 12.50"; atof
    // gives 0 for text that doesn't start with a number, and other types print as 0.00 too.
    const Json amount = payout.value("amount", Json(0));
    const double value = amount.is_number() ? amount.get<double>()
                         : amount.is_string() ? std::atof(amount.get<std::string>().c_str())
                                              : 0.0;
    // Each value is checked for its type before get<std::string>(), which throws on anything else.
    // A status that is missing or isn't text prints as "pending", a date as blank.
    std::vector<std::string> lines{
        "Tellumo Movexa payout invoice",
        "Payout " + id,
        "Driver: " + request.identity().username,
        "Amount: USD " + earningsAmount(value),
        "Status: " + (payout.value("status", Json("pending")).is_string()
                          ? payout.value("status", Json("pending")).get<std::string>()
                          : std::string("pending")),
        "Date: " + (payout.value("created_at", Json("")).is_string()
                        ? payout.value("created_at", Json("")).get<std::string>()
                        : std::string())};
    // The id in the file name has matched a stored payout id by now, so it isn't arbitrary text
    // from the path.
    Reply reply = rawReply(200, "application/pdf", pdfTextPage(lines));
    reply.headers.emplace_back("Content-Disposition",
                               "attachment; filename=\"Payout_" + id + ".pdf\"");
    return reply;
  }
  return fail(404, "Payout not found");
}

// Moves the whole available balance into one completed payout. All refusals come before the
// balance is touched, so a failed call leaves the amount where it was.
Reply earningsInstantPayout(const Request& request, DevState& state) {
  const Identity& me = earningsDriver(request);
  const std::string username = text(request.body, "username");
  if (username.empty()) return fail(400, "username is required");
  // Only the exact user name is accepted here, not the ids that the GET routes allow.
  if (username != me.username) return fail(403, "Access denied");
  Json& driver = earningsRecord(state, me);
  Json& earnings = driver["earnings"];
  // operator[] adds a missing key as null, so earnings and balance are turned into objects before
  // they are read with value(), which throws on null.
  if (!earnings.is_object()) earnings = Json::object();
  Json& balance = earnings["balance"];
  if (!balance.is_object()) balance = Json{{"available", 0.0}, {"total_earned", 0.0}};
  const Json available = balance.value("available", Json(0.0));
  const double amount = available.is_number() ? available.get<double>() : 0.0;
  // Covers a missing, non-numeric, zero or negative balance. As the balance is set to 0 below, a
  // second request straight after a payout ends here.
  if (!(amount > 0)) return fail(400, "No balance available for payout");
  balance["available"] = 0.0;
  Json& payouts = driver["payouts"];
  // Derived from the length of the history before the insert: an empty one gives po_1000, one with
  // three payouts gives po_1003. It relies on payouts not being removed from the list.
  const std::string id = "po_" + std::to_string(1000 + payouts.size());
  Json payout{{"id", id}, {"amount", amount}, {"status", "completed"},
              {"total_deliveries", 0}, {"created_at", messengerStamp(0)}};
  // At the front, so that the newest payout leads the history.
  payouts.insert(payouts.begin(), payout);
  return ok(Json{{"payout", payout}, {"amount", amount}});
}

// The body's userId names the caller: user name, e-mail, user id or driver id.
void earningsRequireBodyCaller(const Request& request, const DevState& state) {
  const Identity& me = earningsDriver(request);
  const Json id = request.body.value("userId", Json());
  if (id.is_string()) {
    const std::string name = id.get<std::string>();
    const User* user = state.users.byId(me.userId);
    // The e-mail is compared only if the account has one; otherwise an empty userId would match an
    // empty e-mail.
    if (name == me.username || (user && !user->email.empty() && name == user->email)) return;
  }
  if ((id.is_string() || id.is_number_integer()) && me.owns(id)) return;
  if (id.is_null()) throw HttpError(400, "userId is required");
  throw HttpError(403, "Access denied");
}

// Counts digits anywhere and ignores the rest, so "1234-5678" counts as 8. Callers that allow
// nothing but digits must compare the length as well.
std::size_t earningsDigits(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }));
}

// The account's fields as the driver profile carries them, or the refusal's reason.
std::string earningsBankFields(const Json& info, Json& fields) {
  const std::string holder = text(info, "accountHolder");
  if (holder.empty()) return "accountHolder is required";
  const std::string iban = text(info, "iban");
  // A given iban decides the kind: the account and routing numbers are then not looked at, even if
  // sent.
  if (!iban.empty()) {
    std::string compact;
    for (const char c : iban) {
      if (c != ' ') compact += c;
    }
    // The length is taken without spaces: 34 characters typed in groups of four contain 8 spaces
    // and are 42 long, yet pass. What gets stored is the iban as typed.
    if (compact.size() < 15 || compact.size() > 34) return "iban must have 15 to 34 characters";
    if (text(info, "bic").empty()) return "bic is required";
    fields = Json{{"account_holder_name", holder}, {"iban", iban},
                  {"swift_bic", text(info, "bic")},  {"routing_number", ""},
                  {"account_number", ""},           {"account_type", ""},
                  {"bank_type", "SEPA"}};
    return {};
  }
  const std::string number = text(info, "accountNumber");
  const std::string routing = text(info, "routingNumber");
  if (earningsDigits(number) < 6 || earningsDigits(number) > 17) {
    return "accountNumber must have 6 to 17 digits";
  }
  // Length and digit count together mean nine digits and nothing else. The account number above is
  // looser and may hold separators.
  if (routing.size() != 9 || earningsDigits(routing) != 9) return "routingNumber must have 9 digits";
  fields = Json{{"account_holder_name", holder}, {"iban", ""},
                {"swift_bic", ""},               {"routing_number", routing},
                {"account_number", number},      {"account_type", text(info, "accountType")},
                {"bank_type", "ACH"}};
  return {};
}

Reply earningsStorePayment(const Request& request, DevState& state) {
  earningsRequireBodyCaller(request, state);
  const Json info = request.body.value("paymentInfo", Json());
  // stripeData only has to be an object; none of its fields are read here.
  if (!info.is_object() || !request.body.value("stripeData", Json()).is_object()) {
    return fail(400, "paymentInfo and stripeData are required");
  }
  Json fields;
  // Checked before the record is fetched, so a refused account changes nothing in the stored
  // profile.
  if (const std::string refusal = earningsBankFields(info, fields); !refusal.empty()) {
    return fail(400, refusal);
  }
  Json& driver = earningsRecord(state, request.identity());
  Json& profile = driver["profile"];
  if (!profile.is_object()) profile = Json::object();
  // Merges key by key, so the profile's other entries, such as profile_image, survive. This is the
  // same object that the driver's profile route returns.
  for (const auto& [key, value] : fields.items()) profile[key] = value;
  // The serial stays when the account is removed, so an id isn't handed out twice: user 7 gets
  // ba_7_1, and after removing and storing again ba_7_2.
  const std::int64_t serial = driver.value("bank_account_serial", std::int64_t{0}) + 1;
  driver["bank_account_serial"] = serial;
  const std::string account =
      "ba_" + std::to_string(request.identity().userId) + "_" + std::to_string(serial);
  driver["stripe_bank_account_id"] = account;
  return ok(Json{{"stripeAccountId", account}, {"stripeStatus", "verified"}});
}

Reply earningsRemovePayment(const Request& request, DevState& state) {
  earningsRequireBodyCaller(request, state);
  Json& driver = earningsRecord(state, request.identity());
  Json& profile = driver["profile"];
  if (profile.is_object()) {
    // Must list the same keys that earningsBankFields writes; one missing here would stay in the
    // profile after removal. Erasing an absent key does nothing, so repeating the request
    // succeeds.
    for (const char* key : {"account_holder_name", "iban", "swift_bic", "routing_number",
                            "account_number", "account_type", "bank_type"}) {
      profile.erase(key);
    }
  }
  driver.erase("stripe_bank_account_id");
  return ok(Json{{"message", "Payment method removed"}});
}

}  // namespace

// The DELETE route requires a body too, because userId travels there and not in the path.
void addMovexaEarnings(Router& router) {
  router.patch("/api/driver/stripe-payment", {.body = BodyRule::Required}, &earningsStorePayment);
  router.del("/api/driver/stripe-payment", {.body = BodyRule::Required}, &earningsRemovePayment);
  router.get("/api/movexa/driver/:driver/waiting-charges", &earningsWaitingCharges);
  router.get("/api/movexa/payout-history/:username", &earningsPayoutHistory);
  router.get("/api/movexa/payout/:id/invoice", &earningsInvoice);
  router.post("/api/movexa/payout/instant", {.body = BodyRule::Required}, &earningsInstantPayout);
}

}  // namespace tellumo::devserver::endpoints
