/*
 * Keeps a form's answers as keyed JSON values and turns them into the body that is sent. The
 * readers cope with a value that is not an object and with missing keys, while the setters write
 * straight through operator[]. submissionBody changes a copy, so the shared record keeps the birth
 * date as typed. Apart from that, one process-wide set of waiting times lives here.
 */
#include "auth/pages/driver_registration/driver_registration_record.h"

#include <QStringList>

namespace tellumo::app {

namespace driver_record {

DriverRecord create() { return std::make_shared<Json>(Json::object()); }

QString text(const Json& record, const char* key) {
  if (!record.is_object()) return {};
  const auto it = record.find(key);
  if (it == record.end() || it->is_null()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  if (it->is_boolean()) return it->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  // Numbers, arrays and objects come out as JSON text, so a stored 5 reads "5".
  return QString::fromStdString(it->dump());
}

bool isTrue(const Json& record, const char* key) {
  if (!record.is_object()) return false;
  const auto it = record.find(key);
  return it != record.end() && it->is_boolean() && it->get<bool>();
}

bool has(const Json& record, const char* key) {
  return record.is_object() && record.find(key) != record.end();
}

void setText(Json& record, const char* key, const QString& value) {
  record[key] = value.toStdString();
}

void setFlag(Json& record, const char* key, bool value) { record[key] = value; }

void setNull(Json& record, const char* key) { record[key] = nullptr; }

QString birthdateForServer(const QString& birthdate) {
  if (birthdate.isEmpty() || !birthdate.contains(QLatin1Char('/'))) return birthdate;
  const QStringList parts = birthdate.split(QLatin1Char('/'));
  if (parts.size() != 3) return birthdate;
  // "3/7/1990" splits into 3, 7 and 1990 and becomes "1990-03-07".
  return parts.at(2) + QLatin1Char('-') + parts.at(0).rightJustified(2, QLatin1Char('0')) +
         QLatin1Char('-') + parts.at(1).rightJustified(2, QLatin1Char('0'));
}

Json submissionBody(const Json& record) {
  Json body = record.is_object() ? record : Json::object();
  const auto it = body.find("birthdate");
  // A birth date that is null stays null.
  if (it != body.end() && it->is_string()) {
    *it = birthdateForServer(QString::fromStdString(it->get<std::string>())).toStdString();
  }
  return body;
}

}  // namespace driver_record

namespace {

DriverRegistrationTimings& driverTimingsStore() {
  // Built on first use and later assigned in place, so references from current() see new values
  // too.
  static DriverRegistrationTimings timings;
  return timings;
}

}  // namespace

void DriverRegistrationTimings::setForTesting(const DriverRegistrationTimings& timings) {
  driverTimingsStore() = timings;
}

const DriverRegistrationTimings& DriverRegistrationTimings::current() {
  return driverTimingsStore();
}

}  // namespace tellumo::app
