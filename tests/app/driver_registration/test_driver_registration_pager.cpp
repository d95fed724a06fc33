// The pager of the driver registration: ten pages by value key, only buttons move it, pages
// are built anew from the one record, and back from the first page leaves the route.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include "support/test_main.h"

#include "auth/pages/driver_registration/driver_registration_main.h"
#include "auth/pages/driver_registration/driver_step1_personal_info.h"
#include "auth/pages/driver_registration/driver_step7_consent.h"
#include "auth/pages/driver_registration/driver_step8_company.h"
#include "auth/pages/driver_registration/document_capture_page.h"
#include "auth/pages/driver_registration/driver_step6_face_verification.h"
#include "driver_test_support.h"
#include "shared/services/preference_store.h"
#include "shared/widgets/quillon_tap.h"
#include "support/fake_plugin_host.h"

using namespace tellumo::app;
using tellumo::Json;
namespace tt = tellumo::test;
namespace td = tellumo::test::driver;

// Each case opens the route in a window of its own, moves the pager by its own steps or by a
// pressed button, and reads back the index, the page in view and the record. init() and cleanup()
// run around every case, so no case may rely on what another one left behind.
class TestDriverRegistrationPager final : public QObject {
  Q_OBJECT

  std::unique_ptr<tt::FakePluginHost> _host;
  std::unique_ptr<QTemporaryDir> _prefs;
  // Pointers taken from open() must not be used once this is replaced or reset, or once their
  // route has been left.
  std::unique_ptr<td::DriverWindow> _window;

  // Answers null when the route cannot be shown. The window is stored in the member first, so
  // cleanup() destroys it in that case too.
  DriverRegistrationMain* open() {
    _window = std::make_unique<td::DriverWindow>();
    if (!_window->navigator->showNamed("/driver-registration")) return nullptr;
    return _window->pager();
  }

  // Moves to `index` through the pager's own step.
  void stepTo(DriverRegistrationMain* pager, int index) {
    while (pager->currentStep() < index) pager->_nextStep();
    // A failure here leaves only this helper; the calling case runs on, already marked as failed.
    // `index` may be 9 at most, since the pager does not count past its last page and the loop
    // above would never end.
    QTRY_VERIFY(!pager->isMoving());
  }

 private slots:
  // Every case: no pages moving, fresh preferences, the fake plug-ins.
  void init() {
    _host = std::make_unique<tt::FakePluginHost>();
    _prefs = std::make_unique<QTemporaryDir>();
    PreferenceStore::setDirectoryForTesting(_prefs->path());
    DriverRegistrationTimings timings;
    timings.pageMs = 0;
    // The setting outlives a case, so writing it before each one also undoes the 300 ms of the
    // case that watches a move.
    DriverRegistrationTimings::setForTesting(timings);
    TopNotification::resetForTesting();
  }
  void cleanup() {
    // The window goes first, while the fake plug-ins and the preference directory still exist for
    // whatever its pages do on the way out.
    _window.reset();
    // deleteLater() only queues an object. This destroys the queued ones now, before the host
    // goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    _host.reset();
    PreferenceStore::setDirectoryForTesting({});
  }

  void pagesCarryTheirValueKeys() {
    DriverRegistrationMain* pager = open();
    QVERIFY(pager);
    QCOMPARE(pager->currentStep(), 0);
    const QStringList keys{"step_1_personal_info", "step_2_document_front",
                           "step_3_document_back", "step_4_license_front",
                           "step_5_license_back",  "step_6_face_verification",
                           "step_7_consent",       "step_8_company",
                           "step_9_verification",  "step_10_success"};
    // Ten checks and ten steps: the tenth step is asked for on index 9 and must leave it there.
    for (int i = 0; i < 10; ++i) {
      QTRY_VERIFY(pager->currentPage());
      QCOMPARE(pager->currentPage()->objectName(), keys.at(i));
      pager->_nextStep();
      // Destroys the page just left at once; one still queued for deletion would be counted by
      // findChildren() below.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // No step beyond the last; only the page in view exists.
    QCOMPARE(pager->currentStep(), 9);
    QCOMPARE(pager->findChildren<DriverStep1PersonalInfo*>().size(), 0);
    QCOMPARE(pager->findChildren<DocumentCapturePage*>().size(), 0);
  }

  void movesTakeTheirTimeAndGoOnFromTheNewIndex() {
    DriverRegistrationTimings timings;
    // Long enough that the check 100 ms after the second step still falls inside the move.
    timings.pageMs = 300;
    DriverRegistrationTimings::setForTesting(timings);
    DriverRegistrationMain* pager = open();
    QTRY_VERIFY(pager->currentPage());
    pager->_nextStep();
    // The index runs ahead of the movement: it already reads 1 while the pages are still on their
    // way.
    QVERIFY(pager->isMoving());
    QCOMPARE(pager->currentStep(), 1);
    // A second step during the move goes on from the new index.
    pager->_nextStep();
    QCOMPARE(pager->currentStep(), 2);
    QTest::qWait(100);
    QVERIFY(pager->isMoving());
    QTRY_VERIFY(!pager->isMoving());
    QCOMPARE(pager->currentPage()->objectName(), QString("step_3_document_back"));
    // The page must end exactly over the pager, with no offset left from the move.
    QCOMPARE(pager->currentPage()->geometry(), pager->rect());
  }

  void wheelAndDragDoNotPage() {
    DriverRegistrationMain* pager = open();
    QTRY_VERIFY(pager->currentPage());
    // Index 1 has a neighbour on both sides, so a turn in either direction would show.
    stepTo(pager, 1);
    QWidget* page = pager->currentPage();
    const QPointF at(page->width() / 2.0, page->height() / 2.0);
    // An angle delta of 120 is one notch of a common wheel, so this is two notches sideways, sent
    // straight to the page.
    QWheelEvent wheel(at, page->mapToGlobal(at), QPoint(), QPoint(-240, 0), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(page, &wheel);
    QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    QTest::mouseMove(page, QPoint(20, page->height() / 2));
    QTest::mouseRelease(page, Qt::LeftButton, Qt::NoModifier, QPoint(20, page->height() / 2));
    QCOMPARE(pager->currentStep(), 1);
    QVERIFY(!pager->isMoving());
  }

  void backFromTheFirstPageLeavesAndANewOpeningStartsEmpty() {
    DriverRegistrationMain* pager = open();
    QTRY_VERIFY(pager->currentPage());
    QCOMPARE(_window->routes(), QStringList({"/login", "/driver-registration"}));
    (*pager->record())["firstName"] = "Anna";
    auto* first = qobject_cast<DriverStep1PersonalInfo*>(pager->currentPage());
    td::press(first->backButton());
    // Once the route is gone, `pager` and `first` must not be touched any more.
    QTRY_COMPARE(_window->routes(), QStringList({"/login"}));
    QVERIFY(_window->navigator->showNamed("/driver-registration"));
    DriverRegistrationMain* again = _window->pager();
    QTRY_VERIFY(again->currentPage());
    // The name written into the first opening's record must turn up neither here nor in the field
    // below.
    QVERIFY(again->record()->empty());
    auto* page = qobject_cast<DriverStep1PersonalInfo*>(again->currentPage());
    QCOMPARE(page->input(DriverStep1PersonalInfo::FirstName)->text(), QString());
  }

  void documentPagesWaitForAPhotoAndGoBack() {
    DriverRegistrationMain* pager = open();
    QTRY_VERIFY(pager->currentPage());
    stepTo(pager, 3);
    auto* license = qobject_cast<DocumentCapturePage*>(pager->currentPage());
    QVERIFY(license);
    // The index counts from 0 and the step in the traits from 1, so index 3 is step 4.
    QCOMPARE(license->traits().step, 4);
    // Without a photo Continue reads "Upload Required" and does nothing.
    QCOMPARE(license->continueButton()->options().label, QString("Upload Required"));
    QVERIFY(!license->continueButton()->isActive());
    td::press(license->backButton());
    QTRY_COMPARE(pager->currentStep(), 2);
    QTRY_VERIFY(!pager->isMoving());
    QCOMPARE(qobject_cast<DocumentCapturePage*>(pager->currentPage())->traits().step, 3);
    // _nextStep() does not ask for photos, so the document pages can be passed without one, and
    // the record is still empty at the end.
    stepTo(pager, 5);
    auto* selfie = qobject_cast<DriverStep6FaceVerification*>(pager->currentPage());
    QVERIFY(selfie);
    td::press(selfie->backButton());
    QTRY_COMPARE(pager->currentStep(), 4);
    QVERIFY(pager->record()->empty());
  }

  void aSecondContinueOnPageSevenOverwritesTheTaxKeys() {
    DriverRegistrationMain* pager = open();
    QTRY_VERIFY(pager->currentPage());
    (*pager->record())["country"] = "Germany";
    stepTo(pager, 6);
    auto* tax = qobject_cast<DriverStep7Consent*>(pager->currentPage());
    QVERIFY(tax);
    QTest::mouseClick(tax->consentCard(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    td::press(tax->continueButton());
    QTRY_COMPARE(pager->currentStep(), 7);
    QVERIFY((*pager->record())["taxCountry"] == Json("Germany"));
    // Back to page 7, a new country meanwhile, and forward again.
    auto* company = qobject_cast<DriverStep8Company*>(pager->currentPage());
    td::press(company->findChild<QuillonButton*>("back_button"));
    QTRY_COMPARE(pager->currentStep(), 6);
    (*pager->record())["country"] = "Switzerland";
    // The page in view was built before the country changed. One page back and one forward builds
    // page 7 again, and its Continue then writes Switzerland and CHF over Germany's values.
    pager->_previousStep();
    pager->_nextStep();
    QTRY_VERIFY(!pager->isMoving());
    tax = qobject_cast<DriverStep7Consent*>(pager->currentPage());
    // The consent of the first Continue comes back with the page.
    QVERIFY(tax->agreesToTerms());
    td::press(tax->continueButton());
    QTRY_COMPARE(pager->currentStep(), 7);
    QVERIFY((*pager->record())["taxCountry"] == Json("Switzerland"));
    QVERIFY((*pager->record())["taxCurrency"] == Json("CHF"));
  }
};

// The .moc file has to follow because the Q_OBJECT class is declared in a .cpp; without it the
// class has no meta-object code to link.
TELLUMO_TEST_MAIN(TestDriverRegistrationPager)
#include "test_driver_registration_pager.moc"
