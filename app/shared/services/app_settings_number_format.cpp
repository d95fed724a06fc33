/*
 * Formats numbers in one of two grouping styles, chosen by a single process-wide flag.
 */
#include "shared/services/app_settings_number_format.h"

#include <cmath>

#include "shared/utils/decimal_format.h"

namespace tellumo::app {

namespace {
bool& germanFlag() {
  static bool flag = false;
  return flag;
}
}  // namespace

bool useGermanNumberFormat() { return germanFlag(); }

void setUseGermanNumberFormat(bool on) { germanFlag() = on; }

QString formatNumberUS(int decimals, double value) {
  const bool german = useGermanNumberFormat();
  const QString grouped =
      formatGrouped(std::fabs(value), decimals, german ? u'.' : u',', german ? u',' : u'.');
  // The sign is added last because grouping got the absolute value; -0.0 is not below zero and
  // gets none.
  return value < 0 ? u'-' + grouped : grouped;
}

}  // namespace tellumo::app
