#pragma once

#include "auth/pages/driver_registration/document_capture_page.h"

namespace tellumo::app {

// Page 2 of the registration: the document side of its table row (identity_capture_rules).
class DriverStep2DocumentUpload final : public DocumentCapturePage {
  Q_OBJECT
 public:
  DriverStep2DocumentUpload(DriverRecord initialData, std::function<void()> onNext,
                            std::function<void()> onBack, QWidget* parent = nullptr)
      : DocumentCapturePage(2, std::move(initialData), std::move(onNext), std::move(onBack),
                            parent) {}
};

}  // namespace tellumo::app
