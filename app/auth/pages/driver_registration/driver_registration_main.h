#pragma once

#include <QPointer>
#include <QWidget>

#include "auth/pages/driver_registration/driver_registration_record.h"

class QVariantAnimation;

namespace tellumo::app {

// The driver registration: ten pages over one record, of which only the page in view exists.
// Pages move only through their own buttons (no swipe, drag or wheel paging), sliding over
// 300 ms; a page is built anew whenever it comes into view and restores itself from the record.
class DriverRegistrationMain final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPageCount = 10;

  explicit DriverRegistrationMain(QWidget* parent = nullptr);
  ~DriverRegistrationMain() override;

  [[nodiscard]] int currentStep() const { return _currentStep; }
  // The page in view (during a move: the page moving in).
  [[nodiscard]] QWidget* currentPage() const { return _page; }
  [[nodiscard]] const DriverRecord& record() const { return _record; }
  [[nodiscard]] bool isMoving() const;

  // The value keys of the ten pages, in order ("step_1_personal_info" ...).
  [[nodiscard]] static QString valueKey(int index);

  void _nextStep();
  void _previousStep();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  [[nodiscard]] QWidget* buildPage(int index);
  void showStep(int index, int direction);
  void finishMove();
  void place();

  int _currentStep = 0;
  DriverRecord _record;
  QPointer<QWidget> _page;
  QPointer<QWidget> _leaving;
  int _direction = 1;
  bool _started = false;
  double _progress = 1;
  QVariantAnimation* _move;
};

}  // namespace tellumo::app
