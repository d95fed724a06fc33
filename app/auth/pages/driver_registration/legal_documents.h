#pragma once

#include <QString>

namespace tellumo::app {

struct AppConfig;

// The three legal documents of the driver registration, fixed English texts in every language.
// Each is a title line, a blank line, "Last Updated: October 25, 2025", then numbered sections
// separated by blank lines, and ends with a contact line whose addresses come from `config`.
namespace legal_documents {

[[nodiscard]] QString termsAndConditions(const AppConfig& config);
[[nodiscard]] QString privacyPolicy(const AppConfig& config);
[[nodiscard]] QString independentContractorAgreement(const AppConfig& config);

}  // namespace legal_documents

}  // namespace tellumo::app
