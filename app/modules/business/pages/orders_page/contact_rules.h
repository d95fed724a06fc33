#pragma once

#include <QString>

#include "tellumo/engine/json.h"

// Who the seller can message about an order, and the message's body.
namespace tellumo::app::orders {

struct ContactPerson {
  QString name;
  QString email;
  QString phone;
};
// The buyer of the record that opened the details sheet.
[[nodiscard]] ContactPerson customerContact(const Json& order, const QString& customerFallback);
// The accepting driver; an empty name when there is none to message.
[[nodiscard]] ContactPerson driverContact(const Json& driverInfo);
// The card's second line: the phone, else the e-mail, else the role.
[[nodiscard]] QString contactSubtitle(const ContactPerson& person, const QString& role);

enum class RecipientType { customer, driver };
// The send-message body in its member order; the typed text is trimmed.
[[nodiscard]] Json messageBody(const QString& recipientName, RecipientType type,
                               const Json& orderId, const QString& regardingOrder,
                               const QString& typed);

}  // namespace tellumo::app::orders
