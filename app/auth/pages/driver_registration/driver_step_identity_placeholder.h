#pragma once

#include <QWidget>

#include <functional>

#include "auth/pages/driver_registration/driver_registration_record.h"

namespace tellumo::app {

class QuillonButton;

// Pages 2 to 6 (identity documents and selfie) until their capture screens exist: the page's
// title and Back and Continue, nothing written to the record.
class DriverStepIdentityPlaceholder final : public QWidget {
  Q_OBJECT

 public:
  // `index`: the page's place in the pager, 1 to 5.
  DriverStepIdentityPlaceholder(int index, DriverRecord initialData, std::function<void()> onNext,
                                std::function<void()> onBack, QWidget* parent = nullptr);

  [[nodiscard]] QuillonButton* continueButton() const { return _continue; }
  [[nodiscard]] QuillonButton* backButton() const { return _back; }

 private:
  DriverRecord _record;
  QuillonButton* _continue = nullptr;
  QuillonButton* _back = nullptr;
};

}  // namespace tellumo::app
