#pragma once

#include <QString>
#include <memory>

#include "tellumo/engine/json.h"

namespace tellumo::app {

// The one record a driver fills in across the registration: text, true/false or null values
// by key. Every page holds the same object, so a write by one page is seen by all later ones.
// It lives in memory only and never goes to a log.
using DriverRecord = std::shared_ptr<Json>;

namespace driver_record {

// A new empty record.
[[nodiscard]] DriverRecord create();

// A value as text: texts as they are, true/false as "true"/"false", empty for a missing key
// or null.
[[nodiscard]] QString text(const Json& record, const char* key);
// True only for the boolean true.
[[nodiscard]] bool isTrue(const Json& record, const char* key);
// Whether the key is present (also with a null value).
[[nodiscard]] bool has(const Json& record, const char* key);

void setText(Json& record, const char* key, const QString& value);
void setFlag(Json& record, const char* key, bool value);
// The key present with no value.
void setNull(Json& record, const char* key);

// "MM/dd/yyyy" as "yyyy-MM-dd" with month and day padded to two digits; any other form is
// left as it is.
[[nodiscard]] QString birthdateForServer(const QString& birthdate);

// The body of the submission: a copy of the record with the birth date rewritten for the
// server; texts stay texts (also empty ones), true/false booleans, null stays null.
[[nodiscard]] Json submissionBody(const Json& record);

}  // namespace driver_record

// How long the registration waits; tests shorten them.
struct DriverRegistrationTimings {
  int pageMs = 300;
  int debounceMs = 800;
  int checkTimeoutMs = 10000;
  int submitTimeoutMs = 30000;
  int codeTimeoutMs = 10000;
  int loginTimeoutMs = 30000;
  int loginPauseMs = 100;
  // Delays before the e-mail code page's three animations start, and their lengths.
  int scaleDelayMs = 300;
  int checkDelayMs = 500;
  int confettiDelayMs = 800;
  int scaleMs = 600;
  int checkMs = 800;
  int confettiMs = 2000;

  static void setForTesting(const DriverRegistrationTimings& timings);
  [[nodiscard]] static const DriverRegistrationTimings& current();
};

}  // namespace tellumo::app
