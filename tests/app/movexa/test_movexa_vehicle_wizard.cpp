// The vehicle wizard over the stand-in on loopback: opened from the list sheet, driven through
// its four steps with the picker's fixture pictures, and saved for real; an edit; the uploads
// with their form, their failures and their retry at the save.
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>
#include "support/test_main.h"

#include <algorithm>

#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/add_vehicle_modal.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_documents.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_list.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_management_modal.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "shared/utils/clock.h"
#include "movexa_test_support.h"
#include "shared/constants/wagon_types.h"
#include "shared/services/api_client.h"
#include "shared/services/image_picker.h"
#include "shared/widgets/quillon_text_field.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/wizard_motion.h"
#include "shared/widgets/driver_ui.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/quillon_animated_value.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_value_slider.h"
#include "shared/widgets/quillon_zoom_view.h"
#include "shared/widgets/top_notification.h"

using namespace tellumo;
using namespace tellumo::test;
namespace ds = tellumo::devserver;

namespace {

// Route that the tests put faults on and count requests for. Plates and documents are both
// uploaded through it, so a test that wants one group to succeed and the other to fail works with
// timing (set the fault after the plates) or with a fault that skips the first requests.
constexpr const char* kWizardUploadPath = "/api/documents/upload-document";

// Sends real key events, so the field's own formatting and rules run as they do for a user. It
// does not clear the field first: text already there stays, and a test that replaces a value has
// to empty the field before calling this. A failed check returns from this helper alone; the
// calling test goes on.
void wizardType(QWidget* root, const char* name, const QString& text) {
  QVERIFY(root);
  auto* field = root->findChild<app::QuillonTextField*>(QString::fromLatin1(name));
  QVERIFY2(field, name);
  QLineEdit* line = field->lineEdit();
  QVERIFY(line);
  line->setFocus();
  QTest::keyClicks(line, text);
}

// The look animation a view of the wizard carries.
app::QuillonAnimatedValue* wizardMotion(const QWidget* view) {
  // The search is recursive and takes the first match, so pass the single dot, chip or row rather
  // than a container of several. After a click, look the view up again before calling this,
  // because the wizard may have built it anew.
  return view ? view->findChild<app::QuillonAnimatedValue*>("look_motion") : nullptr;
}

// The progress dot of `step` now shown.
app::driverui::Panel* wizardDot(const QWidget* wizard, int step) {
  // A panel without the property reads as step 0, and steps count from 1, so such a panel does not
  // match. The name prefix keeps out other panels that might carry a step of their own.
  for (auto* dot : wizard->findChildren<app::driverui::Panel*>()) {
    if (dot->property("step").toInt() == step && dot->objectName().startsWith("wizard_dot")) {
      return dot;
    }
  }
  return nullptr;
}

// A null widget gives an invalid QColor, which equals no valid colour, so a label that was not
// found fails a comparison with a real one instead of crashing.
QColor wizardTextColor(const QWidget* text) {
  return text ? text->palette().color(QPalette::WindowText) : QColor();
}

// The tap target around `view`, which its clicks reach.
QWidget* wizardTapAround(QWidget* view) {
  while (view && !qobject_cast<app::QuillonTap*>(view)) view = view->parentWidget();
  // Null when no ancestor is a tap target. A view that is a tap target itself is returned as it
  // is, since the test starts with the view and not with its parent.
  return view;
}

// Delivers one wheel turn over the centre of the widget. A delta of 120 is one notch of an
// ordinary wheel, positive for away from the user. sendEvent handles the event before it returns,
// which is why it can live on the stack and why callers read the new scale on the next line.
void wizardWheel(QWidget* w, int delta, Qt::KeyboardModifiers mods) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

// Texts of the labels below root that carry this object name, at any depth. A null name becomes a
// null QString, which findChildren takes as no filter, so the call then collects the text of every
// label; the photo viewer check uses that.
QStringList wizardLabels(const QWidget* root, const char* name) {
  QStringList texts;
  for (const QLabel* label : root->findChildren<QLabel*>(QString::fromLatin1(name))) {
    texts << label->text();
  }
  return texts;
}

}  // namespace

// Each test starts from a new environment made in init() and dropped in cleanup(), so vehicles,
// uploads, faults and request counts do not carry over from one test to the next. The two picture
// files are the exception: they are written once and shared. Helpers that wait inside a lambda do
// so because the QTRY macros contain a bare return, which does not compile in a function with a
// result.
class TestMovexaVehicleWizard final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;
  // Lives as long as the test object and deletes its folder when destroyed, so the two paths below
  // stay valid through every test.
  QTemporaryDir _pictures;
  // The two pictures differ in format on purpose of comparison: with a JPEG as front plate and a
  // PNG as rear plate, the content type found on the server shows which file arrived where.
  QString _jpeg;
  QString _png;
  // What the picker answers next, in order; an empty path is a picker left without a picture.
  QStringList _nextPicks;
  // Every request made to the picker, in order, including those answered without a picture. It
  // shows that the picker was asked even when nothing else changes, and whether camera or gallery
  // was wanted.
  QList<app::ImageSource> _sources;

  // Returns once the page has stopped loading and holds its account map. A timeout leaves the
  // lambda and not this function, so the page is handed back in either case and the test is
  // already marked as failed. The caller owns the page and has to keep it while it uses the wizard
  // opened over it.
  std::unique_ptr<app::MovexaAccountPage> openAccount() {
    auto page = std::make_unique<app::MovexaAccountPage>();
    page->resize(1100, 950);
    page->show();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading() && page->accountMap(), 20000); }();
    return page;
  }

  // Goes the way a user goes: list sheet, then the button named by the caller, "vehicle_add" or
  // "vehicle_edit". The rows must have loaded before the button is looked up. The wizard counts as
  // ready when its state has vehicle sections, not as soon as its sheet exists. Null means a sheet
  // did not appear, so callers check the result first.
  app::AddVehicleModal* openWizard(app::MovexaAccountPage& page, const char* button) {
    (void)app::showVehicleManagementModal(&page);
    app::VehicleManagementModal* list = nullptr;
    [&] {
      QTRY_VERIFY_WITH_TIMEOUT(
          (list = topSheet<app::VehicleManagementModal>("vehicle_management_sheet")) &&
              !list->list()->isLoading(),
          20000);
    }();
    if (!list) return nullptr;
    click(list->findChild<QWidget*>(QString::fromLatin1(button)));
    app::AddVehicleModal* wizard = nullptr;
    [&] {
      QTRY_VERIFY_WITH_TIMEOUT((wizard = topSheet<app::AddVehicleModal>("add_vehicle_modal")) &&
                                   !wizard->state()._vehicleSections.empty(),
                               20000);
    }();
    return wizard;
  }

  // Taps a row of the picker sheet that is open now.
  void choose(const char* sheetName, const QString& label) {
    // The assignment sits inside the polled condition, so each round looks for the sheet again and
    // the variable ends up with the one that was found.
    QWidget* sheet = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(sheet = topSheet<QWidget>(QString::fromLatin1(sheetName)), 20000);
    for (QWidget* option : sheet->findChildren<QWidget*>()) {
      // Rows are recognised by the prefix of their object name and chosen by the exact text of a
      // label inside them. The click goes to the row, not to the label.
      if (!option->objectName().startsWith(QLatin1String("option"))) continue;
      const QList<QLabel*> labels = option->findChildren<QLabel*>();
      for (const QLabel* text : labels) {
        if (text->text() == label) {
          click(option);
          // Waits for the sheet to close, so the caller can read the wizard's new state, and then
          // returns at once: both loops run over pointers into a sheet that is now gone.
          QTRY_VERIFY_WITH_TIMEOUT(!topSheet<QWidget>(QString::fromLatin1(sheetName)), 20000);
          return;
        }
      }
    }
    QFAIL(qPrintable("no option " + label));
  }

  // Presses Next and checks nothing. A step that is incomplete keeps the wizard where it is and
  // shows a message, so the caller waits either for the new step number or for the message it
  // expects.
  void next(app::AddVehicleModal* wizard) { click(wizard->findChild<QWidget*>("wizard_next")); }

  // Copies the vehicles of driver 2001 out of the server's state. The account begins with two, so
  // a successful creation makes the size 3 and puts the new vehicle at index 2, while an edit
  // leaves the size at 2. The result is a null Json when the driver is not found.
  Json storedVehicles() {
    return _env->server.server().withState([](ds::DevState& state) {
      for (const Json& driver : state.movexaDrivers) {
        if (driver.value("user_id", Json()) == Json(2001)) return driver.value("vehicles", Json());
      }
      return Json();
    });
  }

  // Turns an upload's address into the key the server stores it under. A path of
  // /uploads/vehicle-documents/x.png loses its first 9 characters and becomes
  // vehicle-documents/x.png. An unknown key gives an empty string, and find is used so that asking
  // does not add an entry.
  std::string storedUploadType(const QString& url) {
    const std::string path = QUrl(url).path().mid(int(strlen("/uploads/"))).toStdString();
    return _env->server.server().withState([&path](ds::DevState& state) {
      const auto it = state.accountUploads.find(path);
      return it == state.accountUploads.end() ? std::string() : it->second.contentType;
    });
  }

  // Steps 1 to 3 of a new refrigerated Ford, its plates photographed while uploads answer.
  void fillFirstThreeSteps(app::AddVehicleModal* wizard) {
    // The make has to come first, because the model field does nothing until one is chosen. The
    // model list then offers the models to pick from.
    click(wizard->findChild<QWidget*>("wizard_make"));
    choose("picker_make", "Ford");
    click(wizard->findChild<QWidget*>("wizard_model"));
    choose("picker_model", "F-350 Reefer");
    wizardType(wizard, "wizard_year", "2021");
    click(wizard->findChild<QWidget*>("wizard_type"));
    choose("picker_type", "Refrigerated Truck");
    next(wizard);
    QTRY_COMPARE_WITH_TIMEOUT(wizard->state()._currentStep, 2, 20000);
    // Choosing the EU region sets the country code to DE without a country being picked. The
    // creation test later finds this vehicle stored under Germany.
    click(wizard->findChild<QWidget*>("region_chip_EU"));
    QCOMPARE(wizard->state()._euCountryCode, QString("DE"));
    wizardType(wizard, "wizard_plate", "B-TK-2021");
    // Queues both answers before the first click. The picker takes them from the front, so the
    // order of the two clicks decides that the front plate is the JPEG and the rear plate the PNG.
    _nextPicks << _jpeg << _png;
    click(wizard->findChild<QWidget*>("wizard_front_photo"));
    // The field first may hold a local path and ends as a web address once the upload was
    // answered. Waiting for "http" therefore waits for the upload and not just for the picker.
    QTRY_VERIFY_WITH_TIMEOUT(
        wizard->state()._frontLicensePlatePhoto.value_or("").startsWith("http"), 20000);
    {
      // The taken row turns green over 200 ms; the other keeps its look.
      app::QuillonAnimatedValue* front = wizardMotion(wizard->findChild<QWidget*>("wizard_front_photo"));
      app::QuillonAnimatedValue* rear = wizardMotion(wizard->findChild<QWidget*>("wizard_rear_photo"));
      QVERIFY(front && rear);
      QCOMPARE(front->durationMs(), 200);
      QCOMPARE(front->curve(), app::vehicles::captureRowMotion().curve);
      // Waits for the end of the run before the panel colours are read further down; in the middle
      // of it the fill would be a blend of the two looks.
      QTRY_COMPARE_WITH_TIMEOUT(front->value(), 1.0, 20000);
      QCOMPARE(rear->value(), 0.0);
      QVERIFY(!rear->isRunning());
      // The animated value is a child of the panel it paints, so its parent leads to the style
      // being shown.
      const auto* frontPanel = qobject_cast<app::driverui::Panel*>(front->parent());
      const auto* rearPanel = qobject_cast<app::driverui::Panel*>(rear->parent());
      QVERIFY(frontPanel && rearPanel);
      QVERIFY(frontPanel->style().fill != rearPanel->style().fill);
      // The exact shade is left open: more green than red is enough to tell the taken look.
      QVERIFY(frontPanel->style().fill.green() > frontPanel->style().fill.red());
    }
    click(wizard->findChild<QWidget*>("wizard_rear_photo"));
    QTRY_VERIFY_WITH_TIMEOUT(wizard->state()._rearLicensePlatePhoto.value_or("").startsWith("http"),
                             20000);
    wizardType(wizard, "wizard_vin", "1FTRF3B61LEC12345");
    // This field takes plain digits and places the decimal point itself, two digits from the
    // right: 2550 becomes 25.50. The cargo field below works the same way, while the three
    // dimensions are typed with their own point.
    wizardType(wizard, "wizard_fuel", "2550");
    QCOMPARE(wizard->state()._fuelEconomyController, QString("25.50"));
    next(wizard);
    QTRY_COMPARE_WITH_TIMEOUT(wizard->state()._currentStep, 3, 20000);
    wizardType(wizard, "wizard_cargo", "120000");
    wizardType(wizard, "wizard_payload", "300000");
    // Pressed early on purpose, with the dimensions still empty. The message shows that step 3
    // refuses to go on, and the same wizard is then completed, so each test using this helper
    // passes through that refusal.
    next(wizard);
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Please fill in all cargo dimensions"), 20000);
    wizardType(wizard, "wizard_length", "6");
    wizardType(wizard, "wizard_width", "2.4");
    wizardType(wizard, "wizard_height", "2.2");
    auto* low = wizard->findChild<app::QuillonValueSlider*>("temperature_min_slider");
    QVERIFY(low);
    // Calls the slider's change callback directly instead of dragging its handle, which gives an
    // exact value without depending on the slider's width. The maximum is not touched and keeps
    // its starting value of 5.
    low->options().onChanged(-18);
    next(wizard);
    QTRY_COMPARE_WITH_TIMEOUT(wizard->state()._currentStep, 4, 20000);
  }

  void captureDocuments(app::AddVehicleModal* wizard) {
    // The registration asks for a source first and is answered with the gallery; the insurance
    // proof goes straight to the picker. Each wait ends when the picture is held locally, which
    // also happens when uploads fail. A test that needs the uploaded address has to wait for the
    // URL field on its own.
    _nextPicks << _png;
    click(wizard->findChild<QWidget*>("wizard_registration"));
    click(topSheetWait("image_source_sheet")->findChild<QWidget*>("source_gallery"));
    QTRY_VERIFY_WITH_TIMEOUT(wizard->state()._vehicleRegistrationImage.has_value(), 20000);
    _nextPicks << _jpeg;
    click(wizard->findChild<QWidget*>("wizard_insurance"));
    QTRY_VERIFY_WITH_TIMEOUT(wizard->state()._insuranceProofImage.has_value(), 20000);
  }

  // On a timeout the test is marked as failed and null comes back.
  QWidget* topSheetWait(const char* name) {
    QWidget* sheet = nullptr;
    [&] {
      QTRY_VERIFY_WITH_TIMEOUT(sheet = topSheet<QWidget>(QString::fromLatin1(name)), 20000);
    }();
    return sheet;
  }

 private slots:
  void initTestCase() {
    // Runs once before all tests, and a failure here makes Qt Test skip them. The files must be
    // real encoded pictures: the server checks the content and refuses anything else, and the
    // previews have to be able to decode them.
    QVERIFY(_pictures.isValid());
    _jpeg = _pictures.filePath("plate.jpg");
    _png = _pictures.filePath("scan.png");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(0x1E, 0x88, 0xE5));
    QVERIFY(picture.save(_jpeg, "JPEG", 90));
    QVERIFY(picture.save(_png, "PNG"));
  }

  // Runs before every test and before every data row. The delays and the sheet flag are static
  // state that outlives a page, so they are set again each time. The zero delays make the sheets
  // follow each other without a pause.
  void init() {
    _env = std::make_unique<DriverEnvironment>();
    _env->signIn();
    app::MovexaAccountPage::setEntranceDurationForTesting(0);
    app::bottomSheetOpenNotifier().setValue(false);
    app::VehicleList::setBannerDelayForTesting(0);
    app::VehicleManagementModal::setHandOverDelayForTesting(0);
    _nextPicks.clear();
    _sources.clear();
    // Answers at once in place of a real picker. The source is recorded before anything else, so a
    // refused or empty answer still counts as a request. An empty queue gives an empty path, the
    // same answer as leaving the picker without a photo.
    app::ImagePicker::setHandlerForTesting([this](app::ImageSource source,
                                                  app::ImagePickOptions options) {
      _sources << source;
      // A request with another quality gets an error and no picture. If the wizard stopped asking
      // for 90, every test that takes a photo would fail at its wait for that photo.
      if (options.quality != 90) return app::ImagePickResult{{}, QStringLiteral("quality")};
      return app::ImagePickResult{_nextPicks.isEmpty() ? QString() : _nextPicks.takeFirst(), {}};
    });
  }
  // No picker answers, no wizard stays registered, and the chain's flag is back at rest.
  void cleanup() {
    // The handler captures this object, so it must not stay installed. A delay of -1 takes back
    // the override from init(). The environment goes last; the page was a local variable of the
    // test and has been destroyed by then.
    app::ImagePicker::setHandlerForTesting(nullptr);
    app::VehicleManagementModal::setWizardFactory(nullptr);
    app::VehicleManagementModal::setSubSheetOpen(false);
    app::VehicleManagementModal::setHandOverDelayForTesting(-1);
    app::VehicleList::setBannerDelayForTesting(-1);
    _env.reset();
  }

  // Each Next is pressed with one more rule satisfied than before, so the message names the first
  // rule still broken: make and model, then the year, then the plate photos.
  void stepsStopWithTheirMessages() {
    auto page = openAccount();
    app::AddVehicleModal* wizard = openWizard(*page, "vehicle_add");
    QVERIFY(wizard);
    QCOMPARE(wizardLabels(wizard, "wizard_title"), QStringList{"Basic Info"});
    QCOMPARE(wizardLabels(wizard, "wizard_counter"), QStringList{"Step 1 of 4"});
    // The first step has no Back button at all; it is not merely hidden.
    QVERIFY(!wizard->findChild<QWidget*>("wizard_back"));
    next(wizard);
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Please select vehicle make and model"), 20000);
    // Without a make the model field does nothing.
    click(wizard->findChild<QWidget*>("wizard_model"));
    // That nothing opens cannot be waited for, so the test gives a sheet some time to appear and
    // then looks for it. The other fixed waits here have the same reason.
    QTest::qWait(100);
    QVERIFY(!topSheet<QWidget>("picker_model"));
    click(wizard->findChild<QWidget*>("wizard_make"));
    choose("picker_make", "Timpte");
    // Choosing a make does not preselect a model: the field still shows its prompt, now ready to
    // open.
    QCOMPARE(wizardLabels(wizard->findChild<QWidget*>("wizard_model"), "dropdown_text"),
             QStringList{"Select Vehicle Model"});
    click(wizard->findChild<QWidget*>("wizard_model"));
    choose("picker_model", "Grain Hopper");
    next(wizard);
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Please enter the vehicle year"), 20000);
    wizardType(wizard, "wizard_year", "2019");
    click(wizard->findChild<QWidget*>("wizard_type"));
    choose("picker_type", "Grain Hopper");
    QCOMPARE(wizardLabels(wizard->findChild<QWidget*>("wizard_type"), "dropdown_text"),
             QStringList{"Grain Hopper"});
    next(wizard);
    QTRY_COMPARE_WITH_TIMEOUT(wizard->state()._currentStep, 2, 20000);
    // A camera left without a photo changes nothing and says nothing.
    const QString before = app::TopNotification::latestMessageForTesting();
    click(wizard->findChild<QWidget*>("wizard_front_photo"));
    // The recorded request is the one visible sign that the picker was opened and left again, so
    // the checks below wait for it. Without this wait they would pass before anything had
    // happened.
    QTRY_COMPARE_WITH_TIMEOUT(_sources.size(), 1, 20000);
    QCOMPARE(_sources.first(), app::ImageSource::camera);
    QVERIFY(!wizard->state()._frontLicensePlatePhoto);
    QCOMPARE(app::TopNotification::latestMessageForTesting(), before);
    next(wizard);
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Please take photos of the front and rear license plates"),
                              20000);
    // Back keeps what was entered.
    click(wizard->findChild<QWidget*>("wizard_back"));
    QTRY_COMPARE_WITH_TIMEOUT(wizard->state()._currentStep, 1, 20000);
    // Read from the wizard's state and not from the fields, so it covers the values the save will
    // use.
    QCOMPARE(wizard->state()._selectedModel, std::optional<QString>("Grain Hopper"));
    QCOMPARE(wizard->state()._yearController, QString("2019"));
  }

  void aFullCreationIsStoredWithItsPictures() {
    auto page = openAccount();
    app::AddVehicleModal* wizard = openWizard(*page, "vehicle_add");
    QVERIFY(wizard);
    fillFirstThreeSteps(wizard);
    QCOMPARE(wizardLabels(wizard, "wizard_title"), QStringList{"Documents"});
    captureDocuments(wizard);
    // The documents upload after they are shown. Waiting for the address keeps this test on the
    // path where nothing is left to send again at the save.
    QTRY_VERIFY_WITH_TIMEOUT(wizard->state()._insuranceProofImageUrl.has_value(), 20000);
    QCOMPARE(_sources,
             (QList<app::ImageSource>{app::ImageSource::camera, app::ImageSource::camera,
                                      app::ImageSource::gallery, app::ImageSource::camera}));
    // The two consents are checked in a fixed order. With neither given, the terms message
    // appears; with the terms accepted, the accuracy message follows.
    next(wizard);
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Please accept the Terms & Conditions and Privacy Policy"),
                              20000);
    // The link opens its page and leaves the box as it was.
    click(wizard->findChild<QWidget*>("wizard_terms_link"));
    QTest::qWait(100);
    QVERIFY(!wizard->state()._termsAccepted);
    click(wizard->findChild<QWidget*>("wizard_terms"));
    QTRY_VERIFY_WITH_TIMEOUT(wizard->state()._termsAccepted, 20000);
    next(wizard);
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Please confirm the accuracy of the provided data"), 20000);
    click(wizard->findChild<QWidget*>("wizard_accuracy"));
    QTRY_VERIFY_WITH_TIMEOUT(wizard->state()._dataAccuracyConfirmed, 20000);
    next(wizard);
    // Polls the server, since the save is a request of its own. The sheet is expected to close by
    // itself afterwards.
    QTRY_COMPARE_WITH_TIMEOUT(storedVehicles().size(), std::size_t(3), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!topSheet<app::AddVehicleModal>("add_vehicle_modal"), 20000);
    const Json stored = storedVehicles()[2];
    QCOMPARE(stored["vehicle_make"], Json("Ford"));
    QCOMPARE(stored["vehicle_model"], Json("F-350 Reefer"));
    // The picker showed "Refrigerated Truck", but the record holds the catalogue id. The country
    // goes the other way: the code DE is stored as a name.
    QCOMPARE(stored["vehicle_type"], Json("refrigerated"));
    QCOMPARE(stored["license_plate"], Json("B-TK-2021"));
    QCOMPARE(stored["country"], Json("Germany"));
    // Typed as 120000, shown with two decimals and stored as 1200.0. The fuel figure below keeps
    // both decimals as text, so the two numbers are not written in the same form.
    QCOMPARE(stored["cargo_capacity"], Json("1200.0"));
    // The range moved once: the new minimum and the untouched maximum, sent as numbers.
    QVERIFY2(stored["min_temperature"] == Json("-18.0"), stored.dump().c_str());
    QCOMPARE(stored["max_temperature"], Json("5.0"));
    QCOMPARE(stored["average_fuel_consumption"], Json("25.50"));
    // Nothing was changed in the sections, so this is the number a new vehicle starts with.
    QCOMPARE(stored["number_of_sections"], Json(2));
    QCOMPARE(stored["is_primary_vehicle"], Json(0));
    // Every picture is an address of the stand-in, each stored under its real type.
    const QString origin = QString::fromStdString(_env->server.baseUrl().toStdString());
    for (const char* key : {"front_license_plate_photo", "rear_license_plate_photo",
                            "vehicle_registration_image_url", "insurance_proof_image_url"}) {
      // A key that is absent yields an empty string, which fails the check below and names the key
      // in the message.
      const QString url = QString::fromStdString(stored.value(key, std::string()));
      QVERIFY2(url.startsWith(origin + "/uploads/vehicle-documents/"), key);
    }
    // Two different types for two plates: the type follows the file and is not one fixed value for
    // all uploads.
    QCOMPARE(storedUploadType(QString::fromStdString(stored["rear_license_plate_photo"])),
             std::string("image/png"));
    QCOMPARE(storedUploadType(QString::fromStdString(stored["front_license_plate_photo"])),
             std::string("image/jpeg"));
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Vehicle added successfully!"), 20000);
  }

  void anEditKeepsTheRecordAndChangesWhatWasTyped() {
    auto page = openAccount();
    app::AddVehicleModal* wizard = openWizard(*page, "vehicle_edit");
    QVERIFY(wizard);
    // The first checks show that the form was filled from the stored record before anything is
    // typed. Step 1 is then passed without any entry.
    QCOMPARE(wizard->state()._selectedMake, std::optional<QString>("Mercedes-Benz"));
    QCOMPARE(wizard->state()._cargoCapacityController, QString("14.50"));
    // Neither the record nor the account map names a country: a US plate.
    QCOMPARE(wizard->state()._euCountryCode, QString("USA"));
    QCOMPARE(wizard->state()._vehicleSections.size(), std::size_t(3));
    next(wizard);
    QTRY_COMPARE_WITH_TIMEOUT(wizard->state()._currentStep, 2, 20000);
    // Picks the second header on the step. value() gives an empty string when there are fewer, so
    // the comparison fails with a readable result instead of stopping the program.
    QCOMPARE(wizardLabels(wizard, "wizard_section_header").value(1),
             QString("Fuel Economy (optional)"));
    _nextPicks << _jpeg << _jpeg;
    click(wizard->findChild<QWidget*>("wizard_front_photo"));
    QTRY_VERIFY_WITH_TIMEOUT(
        wizard->state()._frontLicensePlatePhoto.value_or("").startsWith("http"), 20000);
    click(wizard->findChild<QWidget*>("wizard_rear_photo"));
    QTRY_VERIFY_WITH_TIMEOUT(wizard->state()._rearLicensePlatePhoto.value_or("").startsWith("http"),
                             20000);
    // Typing adds to what is in the field, so the stored VIN matching this text exactly, checked
    // below, also shows that the record came without one.
    wizardType(wizard, "wizard_vin", "WDB9066331S123456");
    next(wizard);
    QTRY_COMPARE_WITH_TIMEOUT(wizard->state()._currentStep, 3, 20000);
    wizardType(wizard, "wizard_length", "4.3");
    wizardType(wizard, "wizard_width", "1.8");
    wizardType(wizard, "wizard_height", "1.9");
    next(wizard);
    QTRY_COMPARE_WITH_TIMEOUT(wizard->state()._currentStep, 4, 20000);
    captureDocuments(wizard);
    QTRY_VERIFY_WITH_TIMEOUT(wizard->state()._insuranceProofImageUrl.has_value(), 20000);
    click(wizard->findChild<QWidget*>("wizard_terms"));
    click(wizard->findChild<QWidget*>("wizard_accuracy"));
    QTRY_VERIFY_WITH_TIMEOUT(wizard->state()._dataAccuracyConfirmed, 20000);
    next(wizard);
    // The number of vehicles stays at 2 through an edit and cannot show that the save is done. The
    // message can, so the store is read after it.
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Vehicle updated successfully!"), 20000);
    const Json stored = storedVehicles();
    QCOMPARE(stored.size(), std::size_t(2));
    // Same id and same position: the record was changed in place. Fuel, payload unit and section
    // name were not touched in the wizard, and their stored values show that the save sends them
    // along instead of dropping them.
    QCOMPARE(stored[0]["id"], Json(71));
    QCOMPARE(stored[0]["vin"], Json("WDB9066331S123456"));
    QCOMPARE(stored[0]["cargo_length"], Json("4.3"));
    QCOMPARE(stored[0]["payload_unit"], Json("kg"));
    QCOMPARE(stored[0]["country"], Json("United States"));
    QCOMPARE(stored[0]["average_fuel_consumption"], Json("9.80"));
    QCOMPARE(stored[0]["vehicle_sections"][0]["name"], Json("Front compartment"));
    // The edited vehicle was the primary one and stays so.
    QCOMPARE(stored[0]["is_primary_vehicle"], Json(1));
  }

  // The type picker speaks in names and sentences, never in catalogue ids.
  void theTypePickerShowsNoIds() {
    auto page = openAccount();
    app::AddVehicleModal* wizard = openWizard(*page, "vehicle_add");
    QVERIFY(wizard);
    click(wizard->findChild<QWidget*>("wizard_type"));
    QWidget* picker = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(picker = topSheet<QWidget>("picker_type"), 20000);
    QStringList shown;
    for (const QLabel* label : picker->findChildren<QLabel*>()) shown << label->text();
    QVERIFY(shown.contains("Refrigerated Truck"));
    // Compares whole labels. The id "refrigerated" must not stand alone as a label, while a name
    // or sentence containing the word is fine.
    for (const app::WagonTypeRecord& record : app::WagonTypesCatalog::localized(nullptr)) {
      QVERIFY2(!shown.contains(record.id), qPrintable(record.id));
    }
  }

  // The section panel's total and its rows follow the cargo capacity as it is typed.
  void theSectionPanelFollowsTheCapacity() {
    auto page = openAccount();
    app::AddVehicleModal* wizard = openWizard(*page, "vehicle_edit");
    QVERIFY(wizard);
    next(wizard);
    QTRY_COMPARE_WITH_TIMEOUT(wizard->state()._currentStep, 2, 20000);
    // Photos and VIN serve to get past step 2 here; the capacity and the section panel are on step
    // 3.
    _nextPicks << _jpeg << _jpeg;
    click(wizard->findChild<QWidget*>("wizard_front_photo"));
    QTRY_VERIFY_WITH_TIMEOUT(
        wizard->state()._frontLicensePlatePhoto.value_or("").startsWith("http"), 20000);
    click(wizard->findChild<QWidget*>("wizard_rear_photo"));
    QTRY_VERIFY_WITH_TIMEOUT(wizard->state()._rearLicensePlatePhoto.value_or("").startsWith("http"),
                             20000);
    wizardType(wizard, "wizard_vin", "WDB9066331S123456");
    next(wizard);
    QTRY_COMPARE_WITH_TIMEOUT(wizard->state()._currentStep, 3, 20000);
    const QString unit = wizard->state()._cargoUnit;
    // Looks the label up on every call, because the panel and its label are replaced when the
    // capacity changes. The fallback text makes a failed check print something readable when there
    // is no label.
    const auto total = [wizard] {
      const auto* label = wizard->findChild<QLabel*>("sections_total");
      return label ? label->text() : QStringLiteral("<none>");
    };
    // The record's capacity is 14.50, and the panel shows it rounded to a whole number, 15.
    QVERIFY2(total().contains(": 15 " + unit + " ("), qPrintable(total()));
    // A QPointer turns null when its widget is destroyed. That makes the check after the typing
    // meaningful: a field built again would leave it empty.
    QPointer<app::QuillonTextField> cargo =
        wizard->findChild<app::QuillonTextField*>("wizard_cargo");
    QVERIFY(cargo);
    cargo->lineEdit()->setFocus();
    // Emptied by keys, as a user would do it, because typing over 14.50 without this would add
    // digits to it. Then 4000 becomes 40.00 and the total follows to 40.
    cargo->lineEdit()->selectAll();
    QTest::keyClick(cargo->lineEdit(), Qt::Key_Backspace);
    wizardType(wizard, "wizard_cargo", "4000");
    QCOMPARE(cargo->text(), QString("40.00"));
    QTRY_VERIFY2(total().contains(": 40 " + unit + " ("), qPrintable(total()));
    // Only the panel is built again: the field being typed in stays.
    QVERIFY(cargo);
    QCOMPARE(wizard->findChild<app::QuillonTextField*>("wizard_cargo"), cargo.data());
  }

  void uploadsThatFailAreRetriedAtTheSave() {
    auto page = openAccount();
    app::AddVehicleModal* wizard = openWizard(*page, "vehicle_add");
    QVERIFY(wizard);
    // Steps 1 to 3 with answering uploads, then the backend's document store goes away.
    fillFirstThreeSteps(wizard);
    // Set after the first three steps, so the plates already have web addresses and the two
    // documents are the uploads that fail.
    _env->server.server().setFault(kWizardUploadPath, ds::Fault{.status = 503});
    captureDocuments(wizard);
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Photo saved locally — server unavailable"), 20000);
    QVERIFY(!wizard->state()._insuranceProofImageUrl);
    // Both documents still show a preview even though neither reached the server, since the
    // pictures are read from the local files.
    QCOMPARE(wizard->findChildren<QWidget*>("picture_preview").size(), 2);
    click(wizard->findChild<QWidget*>("wizard_terms"));
    click(wizard->findChild<QWidget*>("wizard_accuracy"));
    QTRY_VERIFY_WITH_TIMEOUT(wizard->state()._dataAccuracyConfirmed, 20000);
    // Taken before the save and compared as a difference, so the number of earlier requests does
    // not matter. With two documents to send again and two plates already uploaded, the count must
    // rise by exactly 2; a 4 would mean the plates were sent once more.
    const int failed = _env->server.server().requestCount(kWizardUploadPath);
    _env->server.server().clearFault(kWizardUploadPath);
    next(wizard);
    QTRY_COMPARE_WITH_TIMEOUT(storedVehicles().size(), std::size_t(3), 20000);
    // Both documents went again, the plates (already addresses) did not.
    QCOMPARE(_env->server.server().requestCount(kWizardUploadPath), failed + 2);
    const Json stored = storedVehicles()[2];
    QVERIFY(QString::fromStdString(stored.value("insurance_proof_image_url", ""))
                .contains("/uploads/vehicle-documents/"));
  }

  void aPlatePhotoStillLocalStopsTheSave() {
    auto page = openAccount();
    app::AddVehicleModal* wizard = openWizard(*page, "vehicle_add");
    QVERIFY(wizard);
    // The first two uploads pass and every later one gets a 500. The helper below uploads exactly
    // the two plates, so it succeeds, and whatever is photographed afterwards stays local.
    _env->server.server().setFault(kWizardUploadPath, ds::Fault{.status = 500, .skip = 2});
    fillFirstThreeSteps(wizard);
    // The plates went up; the documents stay local, and so does a new rear photo.
    app::AddVehicleModal* same = topSheet<app::AddVehicleModal>("add_vehicle_modal");
    QCOMPARE(same, wizard);
    // The helper ended on step 4; two steps back lead to the plates.
    click(wizard->findChild<QWidget*>("wizard_back"));
    click(wizard->findChild<QWidget*>("wizard_back"));
    QTRY_COMPARE_WITH_TIMEOUT(wizard->state()._currentStep, 2, 20000);
    _nextPicks << _jpeg;
    click(wizard->findChild<QWidget*>("wizard_rear_photo"));
    // The new local path replaces the address of the earlier rear photo. From here on the wizard
    // has no uploaded rear plate to fall back on.
    QTRY_COMPARE_WITH_TIMEOUT(wizard->state()._rearLicensePlatePhoto.value_or(""), _jpeg, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(app::TopNotification::latestMessageForTesting(),
                              QString("Photo saved locally — server unavailable"), 20000);
    // A local photo is enough for the check of step 2, so the wizard goes on to the documents. It
    // is the save that insists on an uploaded plate.
    next(wizard);
    next(wizard);
    QTRY_COMPARE_WITH_TIMEOUT(wizard->state()._currentStep, 4, 20000);
    captureDocuments(wizard);
    click(wizard->findChild<QWidget*>("wizard_terms"));
    click(wizard->findChild<QWidget*>("wizard_accuracy"));
    QTRY_VERIFY_WITH_TIMEOUT(wizard->state()._dataAccuracyConfirmed, 20000);
    next(wizard);
    // The same message was already shown for the failed photos, so alone it would not prove that
    // the save ran. The saving flag is checked with it.
    QTRY_VERIFY_WITH_TIMEOUT(
        !wizard->state()._isSaving && app::TopNotification::latestMessageForTesting() ==
                                          QString("Photo saved locally — server unavailable"),
        20000);
    QTest::qWait(200);
    QCOMPARE(topSheet<app::AddVehicleModal>("add_vehicle_modal"), wizard);
    // The decisive check: no vehicle request left the wizard. The sheet stays open and keeps the
    // local photo, so the user can try again.
    QCOMPARE(_env->server.server().requestCount("/api/movexa/vehicle"), 0);
    QCOMPARE(wizard->state()._rearLicensePlatePhoto.value_or(""), _jpeg);
  }

  // A photo kept on this computer shows its picture, whether the picker named it by path or by
  // file address.
  void aLocalPhotoShowsItsPicture_data() {
    // Each row is a run of its own, with init() and cleanup() around it. The prefix is put in
    // front of the same picture path.
    QTest::addColumn<QString>("prefix");
    QTest::addRow("path") << "";
    QTest::addRow("file address") << "file://";
  }
  void aLocalPhotoShowsItsPicture() {
    QFETCH(QString, prefix);
    auto page = openAccount();
    app::AddVehicleModal* wizard = openWizard(*page, "vehicle_add");
    QVERIFY(wizard);
    // Lets the front and rear plates through and fails the third upload, the new rear photo, which
    // must then be shown from disk.
    _env->server.server().setFault(kWizardUploadPath, ds::Fault{.status = 500, .skip = 2});
    fillFirstThreeSteps(wizard);
    click(wizard->findChild<QWidget*>("wizard_back"));
    click(wizard->findChild<QWidget*>("wizard_back"));
    QTRY_COMPARE_WITH_TIMEOUT(wizard->state()._currentStep, 2, 20000);
    _nextPicks << prefix + _jpeg;
    click(wizard->findChild<QWidget*>("wizard_rear_photo"));
    // The state keeps the picker's answer as given, prefix included. Turning it into a readable
    // file is left to the preview.
    QTRY_COMPARE_WITH_TIMEOUT(wizard->state()._rearLicensePlatePhoto.value_or(""), prefix + _jpeg,
                              20000);
    // The uploaded front photo loads from the stand-in; the rear one is read from disk.
    QTRY_VERIFY_WITH_TIMEOUT(
        [wizard] {
          // Looks the previews up in every round of the wait. The size is checked first, because
          // all_of is true for an empty list and would pass before any preview exists.
          const auto views = wizard->findChildren<app::NetworkImageView*>("picture_preview");
          return views.size() == 2 && std::all_of(views.begin(), views.end(), [](auto* view) {
                   return !view->image().isNull();
                 });
        }(),
        20000);
  }

  void theUploadFormAndTheStandInsRules() {
    // A file part streamed from disk, under the account's user name.
    const auto upload = [](const QString& path) {
      // Needs no page: the upload function is called directly. A task that gave no result and an
      // upload that gave no address both end as an empty optional, so the checks need a single
      // test.
      return waitForTask(
                 app::vehicles::uploadDocumentToServer(path, "insurance_proof", "demo.driver"))
          .value_or(std::nullopt);
    };
    std::optional<QString> url = upload(_png);
    QVERIFY(url);
    QCOMPARE(storedUploadType(*url), std::string("image/png"));
    const std::string path = QUrl(*url).path().mid(int(strlen("/uploads/"))).toStdString();
    // Compares the stored bytes with the file on disk, which shows that the upload neither
    // re-encodes nor cuts the picture.
    QFile original(_png);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const std::string bytes = original.readAll().toStdString();
    QCOMPARE(_env->server.server().withState(
                 [&path](ds::DevState& state) { return state.accountUploads[path].bytes; }),
             bytes);
    // The name the server made is not the client's.
    QVERIFY(!url->contains("scan"));
    // Someone else's name, an unknown document type, a file that is no picture, too many bytes.
    const auto send = [](QString user, QString type, QByteArray data, QString name) {
      // Builds the form by hand to send values the wizard would not. The part always claims to be
      // image/jpeg, so the answers show that the server judges by the content. Each call below
      // breaks one rule and expects that rule's status.
      return waitForTask(app::ApiClient::upload(
                             "/api/documents/upload-document",
                             {app::MultipartPart::field("username", user),
                              app::MultipartPart::field("documentType", type),
                              app::MultipartPart::file("image", name, data, "image/jpeg")}))
          .value_or(app::ApiResponse{});
    };
    QCOMPARE(
        send("other.driver", "insurance_proof", QByteArray::fromStdString(bytes), "a.png").status,
        403);
    QCOMPARE(send("demo.driver", "passport", QByteArray::fromStdString(bytes), "a.png").status,
             400);
    QCOMPARE(send("demo.driver", "insurance_proof", "<?php ?>", "../../x.php").status, 415);
    // 11 MiB of zeros, beginning with the two bytes that open a JPEG. It passes as a picture, so
    // the refusal is about its size and not its kind.
    QByteArray big(11 * 1024 * 1024, '\0');
    big[0] = char(0xFF);
    big[1] = char(0xD8);
    QCOMPARE(send("demo.driver", "insurance_proof", big, "big.jpg").status, 413);
    // Answers the wizard does not take (an error status, an error page, a cut-off body), and a
    // file that is gone.
    for (const ds::Fault& fault :
         {ds::Fault{.status = 500}, ds::Fault{.replaceBody = std::string("<html>busy</html>")},
          ds::Fault{.truncateBody = true}}) {
      // Each round replaces the fault of the round before. The file itself is good, so the empty
      // result comes from the answer alone.
      _env->server.server().setFault(kWizardUploadPath, fault);
      QVERIFY(!upload(_jpeg));
    }
    // Cleared first, so that the last check fails because of the file that does not exist and not
    // because of a leftover fault.
    _env->server.server().clearFault(kWizardUploadPath);
    QVERIFY(!upload(_pictures.filePath("gone.jpg")));
  }
  // The dots and the chips ease from the look shown before over their own time and curve; the
  // year and VIN rules speak under their fields without changing the step checks.
  void looksEaseAndFieldRulesSpeak() {
    auto page = openAccount();
    app::AddVehicleModal* wizard = openWizard(*page, "vehicle_add");
    QVERIFY(wizard);
    wizardType(wizard, "wizard_year", "1985");
    // The field may be built again when the make is chosen, so the pointer is fetched a second
    // time below.
    auto* year = wizard->findChild<app::QuillonTextField*>("wizard_year");
    QCOMPARE(year->errorText().value_or(""), QString("Enter valid year"));
    click(wizard->findChild<QWidget*>("wizard_make"));
    choose("picker_make", "Ford");
    // A rebuilt field keeps the message of what was typed.
    year = wizard->findChild<app::QuillonTextField*>("wizard_year");
    QCOMPARE(year->errorText().value_or(""), QString("Enter valid year"));
    year->lineEdit()->clear();
    // The year after this one is the last that passes.
    QTest::keyClicks(year->lineEdit(), QString::number(app::Clock::now().date().year() + 1));
    QVERIFY(!year->errorText());
    click(wizard->findChild<QWidget*>("wizard_model"));
    choose("picker_model", "F-350 Reefer");
    click(wizard->findChild<QWidget*>("wizard_type"));
    choose("picker_type", "Grain Hopper");

    // The number of a dot not reached yet is drawn in the accent colour. When the dot becomes
    // active the colours swap: accent fills it and the number takes the colour used on dot 1.
    const QColor accent = wizardTextColor(wizardDot(wizard, 2)->findChild<QWidget*>("wizard_dot_number"));
    QCOMPARE(wizardMotion(wizardDot(wizard, 1))->value(), 1.0);
    QVERIFY(!wizardMotion(wizardDot(wizard, 2))->isRunning());
    next(wizard);
    // Read without waiting, like the running checks below: the animation takes 300 ms, and a wait
    // could let it finish before it is seen running.
    QCOMPARE(wizard->state()._currentStep, 2);
    app::QuillonAnimatedValue* dot2 = wizardMotion(wizardDot(wizard, 2));
    QVERIFY(dot2);
    QCOMPARE(dot2->durationMs(), app::vehicles::stepDotMotion().durationMs);
    QCOMPARE(dot2->durationMs(), 300);
    QCOMPARE(dot2->curve(), app::vehicles::stepDotMotion().curve);
    // A quarter of the way in, a straight line would be at 0.25. A value below 0.2 shows a slow
    // start.
    QVERIFY(dot2->curve().valueForProgress(0.25) < 0.2);
    // It starts from the empty look, and only the dot that changed moves.
    QVERIFY(dot2->isRunning());
    QCOMPARE(dot2->value(), 0.0);
    QVERIFY(!wizardMotion(wizardDot(wizard, 1))->isRunning());
    QVERIFY(!wizardMotion(wizardDot(wizard, 3))->isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(dot2->value(), 1.0, 20000);
    QCOMPARE(wizardDot(wizard, 2)->style().fill, accent);
    QCOMPARE(wizardTextColor(wizardDot(wizard, 2)->findChild<QWidget*>("wizard_dot_number")),
             wizardDot(wizard, 1)->findChild<app::driverui::Text*>()->palette().color(
                 QPalette::WindowText));
    QVERIFY(wizardTextColor(wizardDot(wizard, 2)->findChild<QWidget*>("wizard_dot_number")) !=
            accent);

    // The highlight moves from the USA chip to the EU chip, both ways at once.
    QWidget* usa = wizard->findChild<QWidget*>("region_chip_USA");
    QCOMPARE(wizardMotion(usa)->value(), 1.0);
    click(wizard->findChild<QWidget*>("region_chip_EU"));
    // Both chips are looked up after the click, since the earlier pointer may belong to a view
    // that has been replaced.
    app::QuillonAnimatedValue* eu = wizardMotion(wizard->findChild<QWidget*>("region_chip_EU"));
    app::QuillonAnimatedValue* wasOn = wizardMotion(wizard->findChild<QWidget*>("region_chip_USA"));
    QVERIFY(eu && wasOn);
    QCOMPARE(eu->durationMs(), 200);
    QCOMPARE(eu->curve(), app::vehicles::regionChipMotion().curve);
    QVERIFY(eu->curve().valueForProgress(0.25) > 0.25);  // eases out: fast, then slow
    QVERIFY(eu->isRunning() && wasOn->isRunning());
    // The new chip starts at 0 and the old one at 1, each from the look it had. The third chip
    // took no part and must not move.
    QCOMPARE(eu->value(), 0.0);
    QCOMPARE(wasOn->value(), 1.0);
    QVERIFY(!wizardMotion(wizard->findChild<QWidget*>("region_chip_MX"))->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!eu->isRunning() && !wasOn->isRunning(), 20000);
    const auto* euPanel = qobject_cast<app::driverui::Panel*>(eu->parent());
    const auto* usaPanel = qobject_cast<app::driverui::Panel*>(wasOn->parent());
    const auto* mxPanel = qobject_cast<app::driverui::Panel*>(
        wizardMotion(wizard->findChild<QWidget*>("region_chip_MX"))->parent());
    QVERIFY(euPanel && usaPanel && mxPanel);
    // The old chip ends with the same fill as one that was never chosen, so no trace of the
    // highlight is left.
    QCOMPARE(usaPanel->style().fill, mxPanel->style().fill);
    QCOMPARE(euPanel->style().fill, accent);
    QCOMPARE(wizardTextColor(euPanel->findChild<QWidget*>("region_chip_text")),
             wizardTextColor(wizardDot(wizard, 1)->findChild<QWidget*>("wizard_dot_number")));
    QCOMPARE(wizardTextColor(usaPanel->findChild<QWidget*>("region_chip_text")), accent);
    // A tap on the highlighted chip keeps it still.
    click(wizard->findChild<QWidget*>("region_chip_EU"));
    QVERIFY(!wizardMotion(wizard->findChild<QWidget*>("region_chip_EU"))->isRunning());

    // This has 17 characters, yet it is refused because of the lower case letters. The next one
    // also counts 17 with its two dashes and is refused too. Both get the message about length,
    // and the plain upper case form passes.
    wizardType(wizard, "wizard_vin", "1ftrf3b61lec12345");
    auto* vin = wizard->findChild<app::QuillonTextField*>("wizard_vin");
    QCOMPARE(vin->errorText().value_or(""), QString("VIN must be exactly 17 characters"));
    vin->lineEdit()->clear();
    QTest::keyClicks(vin->lineEdit(), "1FTRF-3B61L-EC123");
    QCOMPARE(vin->errorText().value_or(""), QString("VIN must be exactly 17 characters"));
    vin->lineEdit()->clear();
    QTest::keyClicks(vin->lineEdit(), "1FTRF3B61LEC12345");
    QVERIFY(!vin->errorText());
    // Going back eases dot 2 out again.
    click(wizard->findChild<QWidget*>("wizard_back"));
    app::QuillonAnimatedValue* back = wizardMotion(wizardDot(wizard, 2));
    QVERIFY(back->isRunning());
    QCOMPARE(back->value(), 1.0);
    QTRY_COMPARE_WITH_TIMEOUT(back->value(), 0.0, 20000);
    // Fully transparent: the dot is back to its empty look, not merely close to it.
    QCOMPARE(wizardDot(wizard, 2)->style().fill.alpha(), 0);
  }

  // The check boxes and their rows ease together; the photo viewer zooms within its limits
  // with the wheel and Ctrl+wheel and drags only as far as the picture reaches.
  void checkBoxesEaseAndThePhotoViewerZooms() {
    auto page = openAccount();
    app::AddVehicleModal* wizard = openWizard(*page, "vehicle_add");
    QVERIFY(wizard);
    fillFirstThreeSteps(wizard);
    QWidget* terms = wizard->findChild<QWidget*>("wizard_terms");
    QCOMPARE(wizardMotion(terms)->value(), 0.0);
    click(terms);
    QVERIFY(wizard->state()._termsAccepted);
    // Fetched again after the tap, because the row may have been built anew; the old pointer would
    // then show the old look.
    terms = wizard->findChild<QWidget*>("wizard_terms");
    app::QuillonAnimatedValue* tick = wizardMotion(terms);
    QVERIFY(tick);
    QCOMPARE(tick->durationMs(), app::vehicles::checkBoxMotion().durationMs);
    QCOMPARE(tick->durationMs(), 200);
    QCOMPARE(tick->curve().type(), QEasingCurve::Linear);
    QVERIFY(tick->isRunning());
    QCOMPARE(tick->value(), 0.0);
    QVERIFY(!wizardMotion(wizard->findChild<QWidget*>("wizard_accuracy"))->isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(tick->value(), 1.0, 20000);
    // The glyph's name depends on the state, check_ticked or check_open, so finding it already
    // confirms which one is shown.
    auto* box = terms->findChild<app::driverui::Glyph*>("check_ticked");
    QVERIFY(box);
    auto* open = wizard->findChild<QWidget*>("wizard_accuracy")
                     ->findChild<app::driverui::Glyph*>("check_open");
    QVERIFY(open);
    // alphaF returns a float in this Qt, and QCOMPARE wants both sides of one type, hence 1.0f.
    // The open box hides its tick with an alpha of 0 and still draws its tile.
    QCOMPARE(box->style().color.alphaF(), 1.0f);
    QCOMPARE(open->style().color.alpha(), 0);
    // Kept as the reference for later: after unticking, the tile must return to exactly this
    // colour.
    const QColor openTile = open->style().tile.value_or(QColor());
    QVERIFY(box->style().tile != openTile);
    const auto* row = qobject_cast<app::driverui::Panel*>(tick->parent());
    QVERIFY(row && row->style().fill.alpha() > 0);
    // Unticking eases back to the open look.
    click(terms);
    tick = wizardMotion(wizard->findChild<QWidget*>("wizard_terms"));
    QCOMPARE(tick->value(), 1.0);
    QTRY_COMPARE_WITH_TIMEOUT(tick->value(), 0.0, 20000);
    QCOMPARE(wizard->findChild<QWidget*>("wizard_terms")
                 ->findChild<app::driverui::Glyph*>("check_open")
                 ->style()
                 .tile.value_or(QColor()),
             openTile);

    // The plate photos were uploaded: the viewer loads the address into the zoom view.
    click(wizard->findChild<QWidget*>("wizard_back"));
    click(wizard->findChild<QWidget*>("wizard_back"));
    QTRY_COMPARE_WITH_TIMEOUT(wizard->state()._currentStep, 2, 20000);
    QWidget* preview = wizard->findChild<QWidget*>("picture_preview");
    QVERIFY(preview);
    click(wizardTapAround(preview));
    app::QuillonZoomView* zoom = nullptr;
    // Waits for more than the sheet: the picture must be loaded and the view laid out, because the
    // positions and sizes used below are taken from its final geometry.
    QTRY_VERIFY_WITH_TIMEOUT((zoom = topSheet<app::QuillonZoomView>("viewer_picture")) &&
                                 zoom->isVisible() && !zoom->image().isNull() &&
                                 zoom->width() > 100,
                             20000);
    // The viewer fits its sheet: no scroll bar beside the picture, which takes most of the room.
    QScrollArea* sheetArea = nullptr;
    // Climbs from the picture to the nearest scroll area around it, which is the sheet's own.
    for (QWidget* w = zoom; w && !sheetArea; w = w->parentWidget())
      sheetArea = qobject_cast<QScrollArea*>(w);
    QVERIFY(sheetArea);
    QTRY_VERIFY_WITH_TIMEOUT(!sheetArea->verticalScrollBar()->isVisible(), 5000);
    QVERIFY(zoom->height() > sheetArea->viewport()->height() / 2);
    QCOMPARE(zoom->style().minScale, 0.5);
    QCOMPARE(zoom->style().maxScale, 4.0);
    QCOMPARE(zoom->scale(), 1.0);
    wizardWheel(zoom, 120, Qt::ControlModifier);
    QVERIFY(zoom->scale() > 1.0);
    // Far more notches than needed, so the scale runs into its limit. It must stop at exactly 4.0
    // and not a little past it.
    for (int i = 0; i < 30; ++i) wizardWheel(zoom, 120, Qt::ControlModifier);
    QCOMPARE(zoom->scale(), 4.0);
    // Dragged far towards the bottom right, the picture's top left corner stops at the view's.
    const QPoint from(zoom->width() / 2, zoom->height() / 2);
    QTest::mousePress(zoom, Qt::LeftButton, {}, from);
    // Built by hand so that the left button counts as held and the target can lie far outside the
    // widget. The move of 5000 pixels each way is much more than the picture can give.
    QMouseEvent move(QEvent::MouseMove, QPointF(from) + QPointF(5000, 5000),
                     zoom->mapToGlobal(QPointF(from) + QPointF(5000, 5000)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zoom, &move);
    QTest::mouseRelease(zoom, Qt::LeftButton, {}, from);
    const QRectF drawn = zoom->pictureRect();
    // The corner check has a meaning only while the picture is larger than the view in both
    // directions, so that is made sure of first.
    QVERIFY(drawn.width() > zoom->width() && drawn.height() > zoom->height());
    QCOMPARE(drawn.topLeft(), QPointF(0, 0));
    // Without Ctrl the wheel zooms as well. Going down from 4.0 it stops at 0.5, where the picture
    // is smaller than the view and is centred again, whatever the drag left behind.
    for (int i = 0; i < 40; ++i) wizardWheel(zoom, -120, Qt::NoModifier);
    QCOMPARE(zoom->scale(), 0.5);
    QCOMPARE(zoom->pictureRect().center(), QRectF(zoom->rect()).center());
    QVERIFY(wizardLabels(topSheet<QWidget>("vehicle_image_viewer"), nullptr)
                .contains("Pinch to zoom • Drag to move"));
  }
};

// The class with Q_OBJECT is defined in this source file, so its moc code has to be included after
// the definition, as the last line does.
TELLUMO_TEST_MAIN(TestMovexaVehicleWizard)
#include "test_movexa_vehicle_wizard.moc"
