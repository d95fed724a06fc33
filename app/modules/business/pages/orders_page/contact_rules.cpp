/*
 * Gathers name, e-mail and phone of an order's buyer or driver from loosely shaped JSON, and
 * builds the body of a message to one of them. Missing contact fields become empty strings, which
 * the subtitle skips when it picks its text.
 */
#include "modules/business/pages/orders_page/contact_rules.h"

#include "modules/business/pages/orders_page/orders_rules.h"
#include "shared/utils/json_read.h"

namespace tellumo::app::orders {

ContactPerson customerContact(const Json& order, const QString& customerFallback) {
  ContactPerson person;
  person.name = customerText(order, customerFallback);
  const Json* raw = json::first(order, {"address"});
  if (!raw) return person;
  // The address may be an object or JSON text holding one. Parsing runs with exceptions off, so
  // bad text yields a discarded value instead of throwing.
  Json decoded = *raw;
  bool readable = true;
  if (raw->is_string()) {
    decoded = Json::parse(raw->get<std::string>(), nullptr, false);
    readable = !decoded.is_discarded() && decoded.is_object();
  } else if (!raw->is_object()) {
    // Neither an address object nor its text: no e-mail or phone.
    return person;
  }
  // The order's own fields serve only when the address text is unreadable: "Main St 5" leads to
  // customer_email, while "{}" leaves both fields empty.
  if (readable) {
    person.email = json::firstText(decoded, {"email"}).value_or(QString());
    person.phone = json::firstText(decoded, {"phone"}).value_or(QString());
  } else {
    person.email = json::firstText(order, {"customer_email", "email"}).value_or(QString());
    person.phone = json::firstText(order, {"customer_phone", "phone"}).value_or(QString());
  }
  return person;
}

ContactPerson driverContact(const Json& info) {
  ContactPerson person;
  if (!info.is_object()) return person;
  person.name = json::firstText(info, {"driver_name", "driverName"}).value_or(QString());
  person.phone = json::firstText(info, {"driver_phone", "phone"}).value_or(QString());
  person.email = json::firstText(info, {"driver_email", "email"}).value_or(QString());
  return person;
}

QString contactSubtitle(const ContactPerson& person, const QString& role) {
  if (!person.phone.isEmpty()) return person.phone;
  if (!person.email.isEmpty()) return person.email;
  return role;
}

Json messageBody(const QString& recipientName, RecipientType type, const Json& orderId,
                 const QString& regardingOrder, const QString& typed) {
  const QString idText = json::text(orderId).value_or(QStringLiteral("N/A"));
  Json body = Json::object();
  body["recipient_name"] = recipientName.toStdString();
  // The backend reads the role in English whatever the seller's language.
  body["recipient_type"] = type == RecipientType::customer ? "customer" : "driver";
  // The id keeps its JSON type, so a number stays a number; only null is replaced.
  body["order_id"] = orderId.is_null() ? Json("N/A") : orderId;
  // With "Order", id 42 and typed " Hi " the message is "Order #42", a blank line, then "Hi".
  body["message"] =
      (regardingOrder + QStringLiteral(" #") + idText + QStringLiteral("\n\n") + typed.trimmed())
          .toStdString();
  return body;
}

}  // namespace tellumo::app::orders
