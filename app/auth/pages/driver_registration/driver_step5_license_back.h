#pragma once

#include "auth/pages/driver_registration/document_capture_page.h"

namespace tellumo::app {

// Page 5 of the registration: the document side of its table row (identity_capture_rules).
class DriverStep5LicenseBack final : public DocumentCapturePage {
  Q_OBJECT
 public:
  DriverStep5LicenseBack(DriverRecord initialData, std::function<void()> onNext,
                         std::function<void()> onBack, QWidget* parent = nullptr)
      : DocumentCapturePage(5, std::move(initialData), std::move(onNext), std::move(onBack),
                            parent) {}
};

}  // namespace tellumo::app
