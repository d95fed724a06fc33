#pragma once

#include <QWidget>

#include "tellumo/engine/json.h"

namespace tellumo::app {

// The seller's account page of the business shell. The shell creates it without arguments on
// every visit and discards it on leaving.
class BusinessAccountPage final : public QWidget {
  Q_OBJECT

 public:
  explicit BusinessAccountPage(QWidget* parent = nullptr);

  // Verification rules over any business profile record; a null (or non-object) record counts as
  // no profile. The products screen applies them to its own copy of the profile.
  // Name, e-mail, phone and address all filled in.
  [[nodiscard]] static bool hasCompleteBusinessProfile(const Json& profile);
  // A payment-processor customer or account, an IBAN or an account number on the profile.
  [[nodiscard]] static bool hasConnectedPaymentSetup(const Json& profile);
  // 0, 50 or 100: half for the complete profile, half for the payment set-up.
  [[nodiscard]] static int calculateVerificationScore(const Json& profile);
  [[nodiscard]] static bool isFullyVerified(const Json& profile);
};

}  // namespace tellumo::app
