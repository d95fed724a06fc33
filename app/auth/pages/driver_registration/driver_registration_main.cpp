/*
 * Shows one registration page at a time and slides to its neighbour when a page calls the next or
 * back function it was given. Both functions lead to showStep, which builds the new page over the
 * shared record, keeps the old one as _leaving and starts the animation. The animation feeds
 * _progress, from which place() works out the position of both pages, and finishMove removes the
 * old one at the end. Because pages are built anew, whatever must survive a move has to be in the
 * record before the page calls on.
 */
#include "auth/pages/driver_registration/driver_registration_main.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVariantAnimation>
#include <cmath>

#include "auth/pages/driver_registration/driver_step10_success.h"
#include "auth/pages/driver_registration/driver_step1_personal_info.h"
#include "auth/pages/driver_registration/driver_step7_consent.h"
#include "auth/pages/driver_registration/driver_step8_company.h"
#include "auth/pages/driver_registration/driver_step9_verification.h"
#include "auth/pages/driver_registration/driver_step2_document_upload.h"
#include "auth/pages/driver_registration/driver_step3_document_back.h"
#include "auth/pages/driver_registration/driver_step4_license_front.h"
#include "auth/pages/driver_registration/driver_step5_license_back.h"
#include "auth/pages/driver_registration/driver_step6_face_verification.h"
#include "shared/platform/camera/capture_files.h"
#include "shared/navigation/navigator.h"
#include "shared/widgets/quillon_bottom_sheet_easing.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

DriverRegistrationMain::DriverRegistrationMain(QWidget* parent)
    : QWidget(parent), _record(driver_record::create()), _move(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("driver_registration_main"));
  _move->setStartValue(0.0);
  _move->setEndValue(1.0);
  _move->setEasingCurve(sheet_easing::bezier(0.42, 0, 0.58, 1));
  // The animation only supplies a number from 0 to 1; the geometry comes from place(), which a
  // resize uses as well.
  connect(_move, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _progress = value.toDouble();
    place();
  });
  connect(_move, &QVariantAnimation::finished, this, &DriverRegistrationMain::finishMove);
}

void DriverRegistrationMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The first page waits until the pager stands in the application, so that it finds the
  // user's language and theme around it.
  if (!_page && !_started) {
    _started = true;
    _page = buildPage(0);
    _page->show();
    place();
  }
}

DriverRegistrationMain::~DriverRegistrationMain() {
  // The pictures of identity documents and faces do not outlive the registration.
  capture_files::clear();
}

// The order must match the cases in buildPage, which uses the key as the page's object name. An
// index out of range gives an empty text.
QString DriverRegistrationMain::valueKey(int index) {
  static const char* const keys[kPageCount] = {"step_1_personal_info", "step_2_document_front",
                                               "step_3_document_back", "step_4_license_front",
                                               "step_5_license_back",  "step_6_face_verification",
                                               "step_7_consent",       "step_8_company",
                                               "step_9_verification",  "step_10_success"};
  return index >= 0 && index < kPageCount ? QString::fromLatin1(keys[index]) : QString();
}

bool DriverRegistrationMain::isMoving() const {
  return _move->state() == QAbstractAnimation::Running;
}

// The pages are children of the pager, and their callbacks hold a plain pointer to it. An index
// outside 0 to 9 would give an empty widget, but _nextStep and _previousStep stop before that.
QWidget* DriverRegistrationMain::buildPage(int index) {
  const auto next = [this] { _nextStep(); };
  const auto back = [this] { _previousStep(); };
  QWidget* page = nullptr;
  switch (index) {
    case 0:
      page = new DriverStep1PersonalInfo(_record, next, this);
      break;
    case 1:
      page = new DriverStep2DocumentUpload(_record, next, back, this);
      break;
    case 2:
      page = new DriverStep3DocumentBack(_record, next, back, this);
      break;
    case 3:
      page = new DriverStep4LicenseFront(_record, next, back, this);
      break;
    case 4:
      page = new DriverStep5LicenseBack(_record, next, back, this);
      break;
    case 5:
      page = new DriverStep6FaceVerification(_record, next, back, this);
      break;
    case 6:
      page = new DriverStep7Consent(_record, next, back, this);
      break;
    case 7:
      page = new DriverStep8Company(_record, next, back, this);
      break;
    case 8:
      page = new DriverStep9Verification(_record, back, this);
      break;
    case 9:
      page = new DriverStep10Success(_record, this);
      break;
    default:
      page = new QWidget(this);
      break;
  }
  page->setObjectName(valueKey(index));
  return page;
}

void DriverRegistrationMain::_nextStep() {
  // 9 is the last index, kPageCount - 1, and has to change along with the number of pages.
  if (_currentStep >= 9) return;
  showStep(_currentStep + 1, 1);
}

void DriverRegistrationMain::_previousStep() {
  if (_currentStep <= 0) {
    // Back from the first page leaves the registration; the record goes with it.
    if (Navigator* navigator = Navigator::of(this)) navigator->pop();
    return;
  }
  showStep(_currentStep - 1, -1);
}

// Direction 1 brings the new page in from the right, -1 from the left.
void DriverRegistrationMain::showStep(int index, int direction) {
  // The step changes before the animation starts, so a second move during it goes on from
  // the new index; a page that is still leaving from an earlier move goes at once.
  _currentStep = index;
  if (_leaving) {
    _leaving->hide();
    _leaving->deleteLater();
  }
  _leaving = _page;
  _direction = direction;
  _page = buildPage(index);
  _page->show();
  const int duration = DriverRegistrationTimings::current().pageMs;
  // Without a duration the move ends at once, through the same finishMove as an animated one.
  if (duration <= 0) {
    _move->stop();
    _progress = 1;
    finishMove();
    return;
  }
  // Stopping a running animation does not emit finished, so finishMove does not remove the page
  // that has just become _leaving.
  _move->stop();
  _progress = 0;
  _move->setDuration(duration);
  place();
  _move->start();
}

void DriverRegistrationMain::finishMove() {
  // deleteLater is needed because a move usually starts in a button handler of the leaving page,
  // which may still be running when there is no animation.
  _progress = 1;
  // Not kept alive: what a page held only in its view is gone with it.
  if (_leaving) _leaving->deleteLater();
  _leaving = nullptr;
  place();
}

void DriverRegistrationMain::place() {
  const int w = width();
  // With a width of 400, direction 1 and progress 0.25, the new page stands at 300 and the old one
  // at -100; going back, they stand at -300 and 100. The two stay exactly one width apart, so no
  // gap shows between them.
  const int offset = static_cast<int>(std::lround((1.0 - _progress) * w)) * _direction;
  if (_page) _page->setGeometry(offset, 0, w, height());
  if (_leaving) _leaving->setGeometry(offset - _direction * w, 0, w, height());
}

void DriverRegistrationMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // No layout holds the pages, so they are placed by hand; the current _progress keeps a running
  // move where it was.
  place();
}

void DriverRegistrationMain::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QuillonTheme::isLight(this) ? QColor(Qt::white) : QColor(Qt::black));
}

}  // namespace tellumo::app

#include "moc_driver_registration_main.cpp"
