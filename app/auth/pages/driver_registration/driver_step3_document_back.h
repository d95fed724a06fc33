#pragma once

#include "auth/pages/driver_registration/document_capture_page.h"

namespace tellumo::app {

// Page 3 of the registration: the document side of its table row (identity_capture_rules).
class DriverStep3DocumentBack final : public DocumentCapturePage {
  Q_OBJECT
 public:
  DriverStep3DocumentBack(DriverRecord initialData, std::function<void()> onNext,
                          std::function<void()> onBack, QWidget* parent = nullptr)
      : DocumentCapturePage(3, std::move(initialData), std::move(onNext), std::move(onBack),
                            parent) {}
};

}  // namespace tellumo::app
