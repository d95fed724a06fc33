// The seller's money: earnings and their history, waiting-charge deductions, the wallet with its
// top-ups, receipts and driver-shipping payments, the payout schedule and instant payouts, and
// the saved bank account and cards. The caller always comes from the token: a request naming
// another seller is refused. Card numbers, CVCs, IBANs and account numbers are checked and
// dropped; a saved method keeps its brand, last four digits, bank name and BIC only.
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "endpoints/endpoints.h"
#include "endpoints/reply_helpers.h"
#include "endpoints/pdf_text_page.h"
#include "request_log.h"
#include "tellumo/devserver/crypto.h"
#include "tellumo/devserver/dev_state.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

constexpr const char* kWalletFile = "wallet.json";
constexpr double kWalletMinimumPayout = 10.0;

// Fixture ids may be numbers while route parameters and generated ids are text, so ids are
// compared in this form: 42 and "42" match. A missing id or one of another type gives an empty
// text.
std::string walletIdText(const Json& id) {
  if (id.is_string()) return id.get<std::string>();
  if (id.is_number_integer()) return std::to_string(id.get<std::int64_t>());
  return {};
}

// Rounds to whole cents, so that repeated additions and subtractions don't pile up binary
// fractions: 10.126 becomes 1012.6, then 1013, then 10.13. Halves round away from zero.
double walletCents(double amount) { return std::round(amount * 100.0) / 100.0; }

// The seller's money records, copied from the fixture on first use.
Json& walletAccount(DevState& state, std::int64_t userId) {
  const auto found = state.walletAccounts.find(userId);
  if (found != state.walletAccounts.end()) return found->second;
  // Starts from a full set of keys, because the handlers read them with at(), which throws on a
  // missing one. A seller the fixture doesn't list keeps these empty values.
  Json account = {{"earnings", Json::object()}, {"payouts", Json::array()},
                  {"history", Json::array()},   {"waiting_charges", Json::array()},
                  {"transactions", Json::array()}, {"default_payment_shipping", "wallet"}};
  const Json& fixture = state.fixtures.file(kWalletFile);
  if (fixture.is_object()) {
    for (const Json& seller : fixture.value("sellers", Json::array())) {
      if (seller.value("user_id", std::int64_t(0)) != userId) continue;
      // A fixture member replaces the default of the same name as a whole; user_id is left out
      // because the map key already holds it.
      for (const auto& [key, value] : seller.items()) {
        if (key != "user_id") account[key] = value;
      }
    }
  }
  // Stored even when nothing was found, so the fixture is read once per seller. Callers get a
  // reference into the state: what they change through it is what later requests see, and the
  // fixture itself stays as loaded.
  return state.walletAccounts[userId] = std::move(account);
}

// `?username=` may only name the caller.
std::optional<Reply> walletRefusedName(const Request& request) {
  // Leaving the name out is allowed, since the identity already decides whose data is returned.
  // Case is ignored, so "Anna" and "anna" are the same caller.
  const std::optional<std::string> name = request.queryValue("username");
  if (name && lowerAscii(*name) != lowerAscii(request.identity().username)) {
    return fail(403, "Access denied");
  }
  return std::nullopt;
}

// For routes with the seller's name in the path: that name must be the caller's, and so must a
// ?username= if one is sent. An empty result means the request may go on.
std::optional<Reply> walletRefusedAccount(const Request& request) {
  if (lowerAscii(request.param("username")) != lowerAscii(request.identity().username)) {
    return fail(403, "Access denied");
  }
  return walletRefusedName(request);
}

// The stored "payouts" list goes out under the name recentPayouts. walletInstantPayout puts new
// entries at its front, so a payout just requested comes first here.
Reply walletEarnings(const Request& request, DevState& state) {
  if (auto refusal = walletRefusedName(request)) return *refusal;
  const Json& account = walletAccount(state, request.identity().userId);
  return ok(Json{{"earnings", account.at("earnings")}, {"recentPayouts", account.at("payouts")}});
}

// Shared by the two history routes, which differ only in the name check they make beforehand. The
// identity passed in picks the account, not a name from the request.
Reply walletHistoryReply(DevState& state, const Identity& me) {
  return ok(Json{{"transactions", walletAccount(state, me.userId).at("history")}});
}

Reply walletHistory(const Request& request, DevState& state) {
  if (auto refusal = walletRefusedName(request)) return *refusal;
  return walletHistoryReply(state, request.identity());
}

Reply walletAccountHistory(const Request& request, DevState& state) {
  if (auto refusal = walletRefusedAccount(request)) return *refusal;
  return walletHistoryReply(state, request.identity());
}

// As with the history, both waiting-charges routes end here once their own name check has passed.
Reply walletChargesReply(DevState& state, const Identity& me) {
  return ok(Json{{"charges", walletAccount(state, me.userId).at("waiting_charges")}});
}

Reply walletWaitingCharges(const Request& request, DevState& state) {
  if (auto refusal = walletRefusedName(request)) return *refusal;
  return walletChargesReply(state, request.identity());
}

Reply walletAccountWaitingCharges(const Request& request, DevState& state) {
  if (auto refusal = walletRefusedAccount(request)) return *refusal;
  return walletChargesReply(state, request.identity());
}

// The balance isn't part of walletAccount: businessWalletBalance hands out the number that top-ups
// and shipping payments change, while the transactions come from the account record. Both must be
// updated together for this reply to add up.
Reply walletOverview(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  const double balance = businessWalletBalance(state, me.userId);
  return ok(Json{{"wallet", {{"balance", walletCents(balance)}, {"currency", "USD"}}},
                 {"transactions", walletAccount(state, me.userId).at("transactions")}});
}

// One counter serves the transaction, payout and payment method ids, so a number isn't repeated
// under another prefix. With the serial at 6, a top-up gets wtx_7 and the next payout po_8.
std::string walletNextId(DevState& state, const char* prefix) {
  return std::string(prefix) + std::to_string(++state.walletSerial);
}

// Inserts at the front, which keeps the list newest first for walletOverview. It doesn't touch the
// balance; the caller changes that itself.
void walletRecord(DevState& state, std::int64_t userId, Json transaction) {
  Json& list = walletAccount(state, userId)["transactions"];
  list.insert(list.begin(), std::move(transaction));
}

// Methods that come from the fixture can't be erased, so removing one means noting its id here for
// that seller. The lookup uses find because the state is const and asking must not create an
// entry.
bool walletHidden(const DevState& state, std::int64_t userId, const std::string& id) {
  const auto it = state.walletHiddenMethods.find(userId);
  return it != state.walletHiddenMethods.end() && it->second.count(id) > 0;
}

// Searches the merged list, so a hidden fixture method counts as unknown. The result is a copy:
// changing it doesn't change the saved method.
std::optional<Json> walletSavedMethod(DevState& state, std::int64_t userId, const std::string& id) {
  for (const Json& method : walletSavedMethods(state, userId)) {
    if (walletIdText(method.value("id", Json())) == id) return method;
  }
  return std::nullopt;
}

// Adds money to the wallet without charging anything: the payment method has to exist, and its id
// is written into the transaction as the reference. Every refusal comes before the balance is
// touched.
Reply walletTopUp(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  const auto amount = request.body.find("amount");
  // Written as !(amount > 0) rather than amount <= 0 so that a NaN is refused as well.
  if (amount == request.body.end() || !amount->is_number() || !(amount->get<double>() > 0)) {
    return fail(400, "amount must be a positive number");
  }
  // The range is tested on the rounded value: 0.004 passes the check above but rounds to 0 and is
  // refused here, while 0.006 counts as 0.01.
  const double value = walletCents(amount->get<double>());
  if (value <= 0 || value > 100000) return fail(400, "amount must be between 0.01 and 100000");
  std::string methodId = text(request.body, "payment_method_id");
  if (!methodId.empty() && !walletSavedMethod(state, me.userId, methodId)) {
    return fail(400, "Unknown payment method");
  }
  // With no method named, the first saved one is taken. walletSavedMethods lists the fixture's
  // methods before those added later, so a visible fixture method wins.
  if (methodId.empty()) {
    const std::vector<Json> methods = walletSavedMethods(state, me.userId);
    if (methods.empty()) {
      Reply reply = fail(402, "no_payment_method");
      reply.body["message"] = "No saved payment method";
      return reply;
    }
    methodId = walletIdText(methods.front().value("id", Json()));
  }
  // A reference into the state, so the assignment below is the actual booking. The sum is rounded
  // again: 10.10 + 0.20 is stored as 10.30 without a binary remainder.
  double& balance = businessWalletBalance(state, me.userId);
  balance = walletCents(balance + value);
  const std::string id = walletNextId(state, "wtx_");
  walletRecord(state, me.userId,
               {{"id", id},
                {"type", "topup"},
                {"amount", value},
                {"description", "Wallet top-up"},
                {"created_at", messengerStamp(0)},
                {"reference_type", "topup"},
                {"reference_id", methodId}});
  return ok(Json{{"balance", balance}, {"amount", value}, {"transaction_id", id}});
}

std::string walletMoney(double amount) {
  char text[48];
  std::snprintf(text, sizeof text, "%s$%.2f", amount < 0 ? "-" : "", std::fabs(amount));
  return text;
}

Reply walletPdfReply(std::vector<std::string> lines) {
  return rawReply(200, "application/pdf", pdfTextPage(lines));
}

// Looks through the caller's own transactions alone, so another seller's id gives the same 404 as
// one that doesn't exist.
Reply walletReceipt(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  const std::string id = request.param("id");
  for (const Json& entry : walletAccount(state, me.userId).at("transactions")) {
    if (walletIdText(entry.value("id", Json())) != id) continue;
    // Top-ups are titled as invoices; other types, such as the shipping payments from
    // walletPayShipping, as confirmations. Those carry a negative amount, which walletMoney prints
    // with its minus.
    const bool topUp = entry.value("type", "") == "topup";
    return walletPdfReply({topUp ? "Tellumo wallet invoice" : "Tellumo payment confirmation",
                           "Transaction: " + id, "Date: " + entry.value("created_at", ""),
                           "Amount: " + walletMoney(jsonNumber(entry, "amount")),
                           entry.value("description", "")});
  }
  return fail(404, "Transaction not found");
}

// Decides both what walletPendingShipping lists and what walletPayShipping accepts, so the two
// agree. A payment sets the status to "paid", which takes the order out of the list.
bool walletShippingPending(const Json& order) {
  return order.value("shipping_payment_status", "") == "seller_pays" &&
         jsonNumber(order, "shipping_cost") > 0;
}

// Names an order by its first item. Missing, empty or oddly shaped items give an empty text, which
// the caller leaves out of its reply.
std::string walletProductName(const Json& order) {
  const Json items = order.value("items", Json::array());
  if (items.is_array() && !items.empty() && items.front().is_object()) {
    return items.front().value("product_name", "");
  }
  return {};
}

Reply walletPendingShipping(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  Json pending = Json::array();
  // Orders of all sellers share one list, so the seller check is what keeps other people's orders
  // out of the reply.
  for (const Json& order : state.businessOrders) {
    if (order.value("seller_id", std::int64_t(0)) != me.userId) continue;
    if (!walletShippingPending(order)) continue;
    Json entry = {{"order_id", walletIdText(order.value("id", Json()))},
                  {"shipping_cost", jsonNumber(order, "shipping_cost")},
                  {"incoterm", order.value("incoterm", "EXW")},
                  {"date", order.value("created_at", "")}};
    const std::string name = walletProductName(order);
    if (!name.empty()) entry["product_name"] = name;
    pending.push_back(std::move(entry));
  }
  return ok(Json{{"pending_payments", pending}});
}

Reply walletDefaults(const Request& request, DevState& state) {
  const Json& account = walletAccount(state, request.identity().userId);
  return ok(Json{{"default_payment_shipping", account.at("default_payment_shipping")}});
}

// The value is checked before it is stored, so walletDefaults can return it as it stands. It lives
// in the account record, whose starting value is "wallet" unless the fixture says otherwise.
Reply walletSaveDefaults(const Request& request, DevState& state) {
  const std::string value = text(request.body, "default_payment_shipping");
  if (value != "wallet" && value != "card") {
    return fail(400, "default_payment_shipping must be wallet or card");
  }
  walletAccount(state, request.identity().userId)["default_payment_shipping"] = value;
  return ok(Json{{"default_payment_shipping", value}});
}

// Pays an order's shipping from the wallet in a fixed order: find the order, refuse a second
// payment, check that the seller owes it, check the balance, and only then change anything. A
// refused request therefore leaves balance, order and transactions as they were.
Reply walletPayShipping(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  // A pointer, not a copy, because the status is written back into the shared order list further
  // down.
  Json* order = nullptr;
  for (Json& entry : state.businessOrders) {
    // The seller must match too, so an order of someone else is reported as not found.
    if (walletIdText(entry.value("id", Json())) == request.param("id") &&
        entry.value("seller_id", std::int64_t(0)) == me.userId) {
      order = &entry;
    }
  }
  if (!order) return fail(404, "Order not found");
  // Tested before walletShippingPending, which is false for a paid order as well: the other way
  // round, a repeated payment would get the 400 below instead of this 409 with already_paid.
  if (order->value("shipping_payment_status", "") == "paid") {
    Reply reply = fail(409, "Shipping already paid");
    reply.body["already_paid"] = true;
    return reply;
  }
  if (!walletShippingPending(*order)) return fail(400, "The seller does not pay this shipping");
  const double cost = jsonNumber(*order, "shipping_cost");
  double& balance = businessWalletBalance(state, me.userId);
  // The small allowance lets a balance equal to the cost pass even when the two doubles differ in
  // their last bits. A real shortfall of one cent, 0.01, is far larger and is still refused.
  if (balance + 1e-9 < cost) {
    Reply reply = fail(402, "insufficient_balance");
    reply.body["message"] = "Insufficient wallet balance";
    reply.body["balance"] = balance;
    return reply;
  }
  // From here on nothing is refused. With a balance of 50.00 and a cost of 12.50, 37.50 is stored,
  // the order becomes "paid" and a transaction of -12.50 is recorded.
  balance = walletCents(balance - cost);
  (*order)["shipping_payment_status"] = "paid";
  const std::string orderId = request.param("id");
  walletRecord(state, me.userId,
               {{"id", walletNextId(state, "wtx_")},
                {"type", "payment"},
                {"amount", -cost},
                {"description", "Driver shipping · Order #" + orderId},
                {"created_at", messengerStamp(0)},
                {"reference_type", "shipping_payment"},
                {"reference_id", orderId}});
  return ok(Json{{"balance", balance}, {"amount", cost}});
}

Reply walletPayoutSchedule(const Request& request, DevState& state) {
  const std::string schedule = text(request.body, "schedule");
  if (schedule != "daily" && schedule != "weekly" && schedule != "monthly" &&
      schedule != "manual") {
    return fail(400, "schedule must be daily, weekly, monthly or manual");
  }
  const auto minimum = request.body.find("minimumAmount");
  if (minimum != request.body.end() && !minimum->is_number()) {
    return fail(400, "minimumAmount must be a number");
  }
  // The schedule is kept in the account profile, not in the wallet record. operator[] may just
  // have created the profile as null, so it is made an object before a member is set.
  Json& profile = state.accountProfiles[request.identity().userId];
  if (!profile.is_object()) profile = Json::object();
  profile["payout_schedule"] = schedule;
  return ok(Json{{"schedule", schedule}});
}

// The several type names a bank account may carry, compared without regard to case. The payout,
// the one-account rule and the verification score all depend on this test, so a new bank type must
// be added here.
bool walletIsBank(const Json& method) {
  const std::string type = lowerAscii(method.value("type", ""));
  return type == "us_bank_account" || type == "sepa_debit" || type == "sepa" ||
         type == "bank_account";
}

// Pays out the whole available balance at once, less a fee; the request can't choose an amount. It
// needs a saved bank account and at least kWalletMinimumPayout, and both are checked before the
// earnings change.
Reply walletInstantPayout(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  const std::vector<Json> methods = walletSavedMethods(state, me.userId);
  if (std::none_of(methods.begin(), methods.end(), walletIsBank)) {
    return refusal(400, "Add a bank account before requesting a payout");
  }
  Json& account = walletAccount(state, me.userId);
  Json& earnings = account["earnings"];
  const double available = jsonNumber(earnings, "availableBalance");
  if (available < kWalletMinimumPayout) {
    return refusal(400, "A payout needs at least $10.00 available");
  }
  // The rate chosen applies to the whole amount, not to the part above a threshold. 1000 costs
  // 1.5%, a fee of 15 and 985 net; 200000 costs 1%, a fee of 2000 and 198000 net. Exactly 500000
  // still falls under 1%, because the first test is a strict one.
  const double rate = available > 500000    ? 0.005
                      : available >= 150000 ? 0.01
                      : available >= 100000 ? 0.0125
                                            : 0.015;
  const double fee = walletCents(available * rate);
  const double net = walletCents(available - fee);
  // The balance drops to zero and the total grows by the gross amount, fee included, while the
  // payout entry below carries the net. A second request straight afterwards fails the minimum
  // check.
  earnings["availableBalance"] = 0.0;
  earnings["totalPaidOut"] = walletCents(jsonNumber(earnings, "totalPaidOut") + available);
  const std::string id = walletNextId(state, "po_");
  const std::string now = messengerStamp(0);
  // New payouts go to the front, the order walletEarnings passes on. The id is what
  // walletPayoutInvoice looks up later.
  Json& payouts = account["payouts"];
  payouts.insert(payouts.begin(), Json{{"id", id},
                                       {"amount", net},
                                       {"payout_date", now},
                                       {"created_at", now},
                                       {"status", "pending"},
                                       {"stripe_transfer_id", "tr_" + id},
                                       {"notes", "Instant payout"}});
  return ok(Json{{"message", "Payout requested"}, {"amount", net}, {"fee", fee},
                 {"payout_id", id}});
}

// Searches the caller's payouts alone; any other id gives a 404. Entries without a payout_date
// show their created_at instead, and the amount printed is the one stored, which for an instant
// payout is after the fee.
Reply walletPayoutInvoice(const Request& request, DevState& state) {
  const std::string id = request.param("id");
  for (const Json& payout : walletAccount(state, request.identity().userId).at("payouts")) {
    if (walletIdText(payout.value("id", Json())) != id) continue;
    return walletPdfReply({"Tellumo payout invoice", "Payout: " + id,
                           "Date: " + payout.value("payout_date", payout.value("created_at", "")),
                           "Amount: " + walletMoney(jsonNumber(payout, "amount"))});
  }
  return fail(404, "Payout not found");
}

// Digits only, with both bounds included, so a number typed with spaces or dashes is refused. The
// unsigned char parameter matters: isdigit is undefined for negative values, which plain char can
// give for non-ASCII bytes.
bool walletDigits(const std::string& text, std::size_t min, std::size_t max) {
  return text.size() >= min && text.size() <= max &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A text of four characters or fewer comes back whole, since the subtraction would wrap around
// below four.
std::string walletLast4(const std::string& text) {
  return text.size() <= 4 ? text : text.substr(text.size() - 4);
}

// A well-formed number that a processor's test mode declines.
constexpr const char* kWalletDeclinedCard = "4000000000000002";

// Saves a card, a US bank account or, for anything else, a SEPA account read from an IBAN. The
// method is built up locally and joins the seller's list once its checks have passed, with nothing
// but the last four digits of the full number copied into it.
Reply walletCreateMethod(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  // Either spelling of the key is accepted, payment_data first. If both are missing the result is
  // null, which the object check refuses.
  const Json data = request.body.contains("payment_data") ? request.body.at("payment_data")
                                                          : request.body.value("paymentData", Json());
  if (!data.is_object()) return fail(400, "payment_data is required");
  Json method = Json::object();
  // Drawn before the checks, so a refused request uses up a number and the ids may have gaps.
  const std::string id = walletNextId(state, "pm_");
  method["id"] = id;
  if (text(data, "type") == "card") {
    const std::string number = text(data, "card_number");
    const Json month = data.value("exp_month", Json());
    const Json year = data.value("exp_year", Json());
    if (!walletDigits(number, 12, 19)) return fail(400, "Invalid card number");
    // The type test must stand before get<int>, which throws on a text or null; the || stops at
    // the first failed condition.
    if (!month.is_number_integer() || month.get<int>() < 1 || month.get<int>() > 12 ||
        !year.is_number_integer()) {
      return fail(400, "Invalid expiry date");
    }
    if (!walletDigits(text(data, "cvc"), 3, 4)) return fail(400, "Invalid CVC");
    // Comes after the format checks, so this number gets a 402 like a real decline, where a
    // malformed one gets a 400.
    if (number == kWalletDeclinedCard) return fail(402, "Your card was declined.");
    const char first = number.front();
    method["type"] = "card";
    // The brand is taken from the first digit alone: 4, 5 and 3 have names, anything else is just
    // "card".
    method["brand"] = first == '4' ? "visa" : first == '5' ? "mastercard" : first == '3' ? "amex" : "card";
    method["last4"] = walletLast4(number);
    method["account_holder_name"] = text(data, "cardholder_name");
    method["label"] = "Card •••• " + walletLast4(number);
  } else if (text(data, "payment_system") == "USA") {
    const std::string account = text(data, "account_number");
    if (!walletDigits(text(data, "routing_number"), 9, 9)) return fail(400, "Invalid routing number");
    if (!walletDigits(account, 4, 17)) return fail(400, "Invalid account number");
    method["type"] = "us_bank_account";
    method["bank_name"] = "US Bank Account";
    method["last4"] = walletLast4(account);
    method["account_holder_name"] = text(data, "account_holder_name");
    method["label"] = "Checking •••• " + walletLast4(account);
  } else {
    const std::string iban = text(data, "iban");
    // The length is tested first, so iban[0] is known to exist. The cast keeps isalpha within the
    // values it is defined for.
    if (iban.size() < 15 || iban.size() > 34 || !std::isalpha(static_cast<unsigned char>(iban[0]))) {
      return fail(400, "Invalid IBAN");
    }
    method["type"] = "sepa_debit";
    method["bank_name"] = text(data, "bank_name");
    method["bic"] = text(data, "bic");
    method["last4"] = walletLast4(iban);
    method["account_holder_name"] = text(data, "account_holder_name");
    method["label"] = "SEPA •••• " + walletLast4(iban);
  }
  // A reference to the list of methods added while the server runs; walletSavedMethods returns
  // copies that also include the fixture's.
  std::vector<Json>& methods = businessSavedMethods(state, me.userId);
  if (walletIsBank(method)) {
    // One bank account per seller: a new one replaces the old, the fixture's too.
    for (const Json& held : walletSavedMethods(state, me.userId)) {
      if (walletIsBank(held)) state.walletHiddenMethods[me.userId].insert(walletIdText(held.value("id", Json())));
    }
    methods.erase(std::remove_if(methods.begin(), methods.end(), walletIsBank), methods.end());
  }
  // Must follow the clean-up above, which would otherwise remove the new bank account along with
  // the old.
  methods.push_back(method);
  Json& profile = state.accountProfiles[me.userId];
  if (!profile.is_object()) profile = Json::object();
  // Derived from the user id, so saving a second method gives the same customer again: user 7 is
  // cus_7 each time.
  profile["stripeCustomerId"] = "cus_" + std::to_string(me.userId);
  return ok(Json{{"customer_id", "cus_" + std::to_string(me.userId)},
                 {"payment_method_id", id}});
}

Reply walletUpdateVerification(const Request& request, DevState& state) {
  const Identity& me = request.identity();
  const Json& name = request.body.contains("username") ? request.body.at("username") : Json();
  // Unlike ?username= on the read routes, the name is required here: a missing one becomes null,
  // fails is_string and is refused.
  if (!name.is_string() || lowerAscii(name.get<std::string>()) != lowerAscii(me.username)) {
    return fail(403, "Access denied");
  }
  const std::string type = text(request.body, "verificationType");
  if (type != "card" && type != "bank_account") return fail(400, "Unknown verificationType");
  // The score depends on what is saved now, not on verificationType, which is merely checked: a
  // bank account gives 50, a card 50, both 100. It is worked out afresh each time and not stored.
  const std::vector<Json> methods = walletSavedMethods(state, me.userId);
  const bool bank = std::any_of(methods.begin(), methods.end(), walletIsBank);
  const bool card = std::any_of(methods.begin(), methods.end(), [](const Json& m) {
    return lowerAscii(m.value("type", "")) == "card";
  });
  const int score = (bank ? 50 : 0) + (card ? 50 : 0);
  return ok(Json{{"verificationScore", score}});
}

Reply walletDeleteBankAccount(const Request& request, DevState& state) {
  const std::int64_t userId = request.identity().userId;
  const std::string id = request.param("id");
  // The merged list decides whether the id exists, so deleting the same method twice gives a 404
  // the second time, for hidden fixture entries as well.
  if (!walletSavedMethod(state, userId, id)) return fail(404, "Payment method not found");
  std::vector<Json>& methods = businessSavedMethods(state, userId);
  const auto it = std::find_if(methods.begin(), methods.end(), [&id](const Json& m) {
    return walletIdText(m.value("id", Json())) == id;
  });
  // An added method is erased for good. One not found in that list must have come from the
  // fixture, since the check above saw it, so its id is hidden instead.
  if (it != methods.end()) {
    methods.erase(it);
  } else {
    state.walletHiddenMethods[userId].insert(id);
  }
  return ok(Json{{"message", "Payment method removed"}});
}

}  // namespace

// Merges the two sources into copies: the fixture's methods for this seller, minus the hidden
// ones, then those added at run time. Their order matters, because walletTopUp falls back on the
// first. Removal has to go through businessSavedMethods or the hidden set, as changes to this
// result are lost.
std::vector<Json> walletSavedMethods(DevState& state, std::int64_t userId) {
  std::vector<Json> methods;
  const Json& fixture = state.fixtures.file("business_account.json");
  if (fixture.is_object()) {
    for (const Json& entry : fixture.value("payment_methods", Json::array())) {
      // contains stands before at, which would throw on an entry without a method.
      if (entry.value("user_id", std::int64_t(0)) == userId && entry.contains("method") &&
          !walletHidden(state, userId, walletIdText(entry.at("method").value("id", Json())))) {
        methods.push_back(entry.at("method"));
      }
    }
  }
  for (const Json& method : businessSavedMethods(state, userId)) methods.push_back(method);
  return methods;
}

// Registers the wallet routes. Handlers that read the request body are registered with
// BodyRule::Required; paying shipping and the instant payout take their input from the path and
// the identity, so they go without.
void addWallet(Router& router) {
  const RouteOptions required{.body = BodyRule::Required};
  // The loaders' candidates are recorded (path, query, whether a token came) for tests.
  const auto recorded = [&router](Reply (*handler)(const Request&, DevState&)) {
    // The returned handler keeps a reference to the router, which must outlive it, and its own
    // copy of the function pointer.
    return [&router, handler](const Request& request, DevState& state) {
      RecordedRequest record;
      record.path = request.path;
      record.userAgent = request.header("User-Agent");
      // raw may be null, so the query and the Authorization flag are read only when it is set. The
      // query is what follows the first "?": "/a?b=1" gives "b=1", and a target without one leaves
      // it unset here.
      if (request.raw) {
        const std::string& target = request.raw->target;
        const auto mark = target.find('?');
        if (mark != std::string::npos) record.query = target.substr(mark + 1);
      }
      record.authorization = request.raw && request.raw->has_header("Authorization");
      // Recorded before the handler runs, so a request refused with a 403 appears in the record
      // too.
      recordRequest(router, std::move(record));
      return handler(request, state);
    };
  };
  router.get("/api/business/earnings", recorded(&walletEarnings));
  router.get("/api/business/earnings-history", recorded(&walletHistory));
  router.get("/api/business/account/:username/earnings-history", recorded(&walletAccountHistory));
  router.get("/api/business/waiting-charges", recorded(&walletWaitingCharges));
  router.get("/api/business/account/:username/waiting-charges",
             recorded(&walletAccountWaitingCharges));
  router.get("/api/wallet", &walletOverview);
  router.post("/api/wallet/topup-checkout", required, &walletTopUp);
  router.get("/api/wallet/receipt/:id", &walletReceipt);
  router.get("/api/wallet/pending-shipping", &walletPendingShipping);
  router.get("/api/wallet/defaults", &walletDefaults);
  router.put("/api/wallet/defaults", required, &walletSaveDefaults);
  router.post("/api/wallet/pay-shipping/:id", &walletPayShipping);
  router.post("/business_groups/update-payout-schedule", required, &walletPayoutSchedule);
  router.post("/api/business/instant-payout", &walletInstantPayout);
  router.get("/api/business/payout/:id/invoice", &walletPayoutInvoice);
  router.post("/api/stripe/create-customer-payment-method", required, &walletCreateMethod);
  router.post("/api/business-groups/update-verification", required, &walletUpdateVerification);
  router.del("/api/stripe/bank-account/:id", &walletDeleteBankAccount);
}

}  // namespace tellumo::devserver::endpoints
