#include "modules/business/pages/business_account/business_account_page.h"
#include "shared/utils/json_read.h"

namespace tellumo::app {

namespace {

// The first present, non-null key among the two as trimmed text; a first key that holds a blank
// text decides alone (the second is read only when the first is absent or null).
QString accountVerificationValue(const Json& profile, std::string_view key,
                                 std::string_view fallbackKey = {}) {
  const Json* value =
      fallbackKey.empty() ? json::first(profile, {key}) : json::first(profile, {key, fallbackKey});
  return json::textOr(value).trimmed();
}

}  // namespace

bool BusinessAccountPage::hasCompleteBusinessProfile(const Json& profile) {
  if (!profile.is_object()) return false;
  return !accountVerificationValue(profile, "businessName", "companyName").isEmpty() &&
         !accountVerificationValue(profile, "businessEmail", "email").isEmpty() &&
         !accountVerificationValue(profile, "businessPhone", "phone").isEmpty() &&
         !accountVerificationValue(profile, "businessAddress").isEmpty();
}

bool BusinessAccountPage::hasConnectedPaymentSetup(const Json& profile) {
  if (!profile.is_object()) return false;
  return !accountVerificationValue(profile, "stripeCustomerId", "stripe_customer_id").isEmpty() ||
         !accountVerificationValue(profile, "stripeAccountId", "stripe_account_id").isEmpty() ||
         !accountVerificationValue(profile, "iban").isEmpty() ||
         !accountVerificationValue(profile, "account_number").isEmpty();
}

int BusinessAccountPage::calculateVerificationScore(const Json& profile) {
  if (!profile.is_object()) return 0;
  return (hasCompleteBusinessProfile(profile) ? 50 : 0) +
         (hasConnectedPaymentSetup(profile) ? 50 : 0);
}

bool BusinessAccountPage::isFullyVerified(const Json& profile) {
  return calculateVerificationScore(profile) > 99;
}

}  // namespace tellumo::app
