// The driver's Account tab in the program's own window: the root view, its page stack, the
// driver frame and its tabs, with the sheets over the window as the program shows them, against
// the stand-in on loopback.
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>
#include "support/test_main.h"

#include "auth/pages/login_page.h"
#include "modules/movexa/pages/movexa_account_page/account_sheet_parts.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "modules/movexa/pages/movexa_account_page/security/account_settings_modal.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/add_vehicle_modal.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_list.h"
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_management_modal.h"
#include "modules/movexa/pages/movexa_main_page/movexa_notifiers.h"
#include "modules/movexa/pages/movexa_messages_page/group_chat_page.h"
#include "modules/movexa/pages/movexa_messages_page/movexa_messages_page.h"
#include "movexa_test_support.h"
#include "my_app.h"
#include "shared/navigation/navigator.h"
#include "shared/widgets/driver_ui.h"
#include "shared/widgets/quillon_bottom_sheet_side.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_text_field.h"
#include "shared/widgets/quillon_text_line.h"

using namespace tellumo;
using namespace tellumo::test;
namespace ds = tellumo::devserver;

namespace {

// Empty when the label shows its whole text inside its rect and inside every widget it sits in
// up to `top`; else what is cut.
QString cutText(const QLabel* label, const QWidget* top) {
  const QRect area = label->contentsRect();
  const QFontMetrics metrics(label->font());
  const int flags = label->wordWrap() ? int(Qt::TextWordWrap) : int(Qt::TextSingleLine);
  const QRect needed =
      metrics.boundingRect(QRect(0, 0, std::max(1, area.width()), 100000), flags, label->text());
  if (needed.width() > area.width() || needed.height() > area.height()) {
    return QString("\"%1\" needs %2x%3 in %4x%5")
        .arg(label->text())
        .arg(needed.width())
        .arg(needed.height())
        .arg(area.width())
        .arg(area.height());
  }
  for (const QWidget* outer = label->parentWidget(); outer; outer = outer->parentWidget()) {
    const QRect placed(label->mapTo(outer, area.topLeft()), area.size());
    if (placed.left() < 0 || placed.right() > outer->rect().right()) {
      return QString("\"%1\" at %2..%3 runs out of %4 %5 (%6 wide)")
          .arg(label->text())
          .arg(placed.left())
          .arg(placed.right())
          .arg(outer->metaObject()->className(), outer->objectName())
          .arg(outer->width());
    }
    if (outer == top) break;
  }
  return {};
}

}  // namespace

class TestMovexaAccountInWindow final : public QObject {
  Q_OBJECT

  std::unique_ptr<DriverEnvironment> _env;
  // As the engine hosts it: the root view inside a window, whose sheets lie beside the view.
  std::unique_ptr<QWidget> _window;
  std::unique_ptr<app::MyApp> _app;

  ds::DevServer& server() { return _env->server.server(); }

  // The page a route shows, inside whatever the stack wraps it in.
  template <typename Page>
  static Page* routePage(app::Navigator* navigator) {
    QWidget* current = navigator ? navigator->currentPage() : nullptr;
    if (!current) return nullptr;
    if (auto* page = qobject_cast<Page*>(current)) return page;
    return current->findChild<Page*>();
  }

  // The window as the program starts it with the driver's stored session.
  app::MovexaAccountPage* openAccountTab() {
    _window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    _app = std::make_unique<app::MyApp>();
    layout->addWidget(_app.get());
    _window->resize(1400, 900);
    _window->show();
    app::MovexaMainPage* frame = nullptr;
    app::MovexaAccountPage* page = nullptr;
    [&] {
      // The stored session starts at the automatic sign-in, which leads on to the frame.
      QTRY_VERIFY_WITH_TIMEOUT(!_app->isLoading(), 20000);
      QTRY_VERIFY_WITH_TIMEOUT(frame = routePage<app::MovexaMainPage>(_app->navigator()), 20000);
      // The frame may still be settling its first tab; ask until the Account tab shows.
      QTRY_VERIFY_WITH_TIMEOUT((frame->currentIndex() == 4 || (frame->_navigateToPage(4), false)) &&
                                   (page = frame->findChild<app::MovexaAccountPage*>()) &&
                                   !page->isLoading() && page->accountMap() &&
                                   page->findChild<QWidget*>("account_row_settings"),
                               20000);
    }();
    return page;
  }

 private slots:
  // A signed-in demo driver, the bundle's logos, no entrances.
  void init() {
    _env = std::make_unique<DriverEnvironment>();
    _env->signIn();
    app::MyApp::setAssetsDirectoryForTesting(qEnvironmentVariable("TELLUMO_BUILD_DIR") +
                                             "/data/assets");
    app::MovexaAccountPage::setEntranceDurationForTesting(0);
    app::accountsheet::setEntranceScaleForTesting(0);
    app::bottomSheetOpenNotifier().setValue(false);
  }
  void cleanup() {
    app::AppSettings::instance().setSelectedLanguage("System");
    for (app::SideSheetRoute* sheet : app::SideSheetRoute::openSheets()) delete sheet;
    _app.reset();
    _window.reset();
    app::MyApp::setAssetsDirectoryForTesting({});
    app::accountsheet::setEntranceScaleForTesting(1);
    _env.reset();
  }

  // The vehicle cards in the window's own fonts: every button has the room its label needs.
  void vehicleCardButtonsKeepTheirLabels() {
    app::MovexaAccountPage* page = openAccountTab();
    QVERIFY(page);
    click(page->findChild<QWidget*>("account_row_vehicles"));
    app::VehicleManagementModal* sheet = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (sheet = topSheet<app::VehicleManagementModal>("vehicle_management_sheet")) &&
            !sheet->list()->isLoading() && sheet->findChild<QWidget*>("vehicle_set_primary"),
        20000);
    QTest::qWait(50);
    for (const char* name :
         {"vehicle_primary", "vehicle_set_primary", "vehicle_edit", "vehicle_delete"}) {
      for (app::QuillonButton* button : sheet->findChildren<app::QuillonButton*>(name)) {
        const QFontMetrics metrics(button->labelFont());
        const int label = metrics.horizontalAdvance(button->options().label);
        QVERIFY2(button->width() >= label + 20,
                 qPrintable(QString("%1: %2 for %3").arg(name).arg(button->width()).arg(label)));
      }
    }
  }

  // A group founded on the Account tab opens its chat once the driver turns to Messages, also
  // when the group list arrives after the tab's pause; the hand-over is gone after it.
  void aNewGroupOpensItsChatOnMessages() {
    server().withState([](ds::DevState& state) {
      Json& group = state.movexaGroups.front();
      Json members = Json::array();
      for (const Json& m : group["members"]) {
        if (m["userId"] != Json("demo.driver")) members.push_back(m);
      }
      members[0]["isHost"] = true;
      group["members"] = members;
      group["hostUserId"] = "2011";
    });
    app::MovexaAccountPage* page = openAccountTab();
    QVERIFY(page);
    auto* frame = routePage<app::MovexaMainPage>(_app->navigator());
    QVERIFY(frame);
    // Messages seen once before, as a driver looks round the tabs.
    frame->_navigateToPage(3);
    QTRY_VERIFY_WITH_TIMEOUT(frame->findChild<app::MovexaMessagesPage*>(), 20000);
    QTest::qWait(300);
    frame->_navigateToPage(4);
    QTRY_VERIFY_WITH_TIMEOUT((page = frame->findChild<app::MovexaAccountPage*>()) &&
                                 !page->isLoading() && page->accountMap() &&
                                 page->findChild<QWidget*>("groups_create"),
                             20000);
    click(page->findChild<QWidget*>("groups_create"));
    QWidget* sheet = waitForTopSheet("create_group_sheet");
    auto* name = sheet->findChild<app::QuillonTextField*>("group_name_field");
    QVERIFY(name);
    name->lineEdit()->setFocus();
    QTest::keyClicks(name->lineEdit(), "Dairy Dawn");
    auto* create = sheet->findChild<app::QuillonButton*>("create_group_button");
    QTRY_VERIFY_WITH_TIMEOUT(create->options().onPressed, 20000);
    click(create);
    QTRY_VERIFY_WITH_TIMEOUT(!topSheet<QWidget>("create_group_sheet"), 20000);
    const QString created = QString::fromStdString(server().withState([](ds::DevState& state) {
      return state.movexaGroups.back()["groupId"].get<std::string>();
    }));
    QTRY_COMPARE_WITH_TIMEOUT(page->groups().size(), std::size_t(1), 20000);

    // A backend slower than the tab's pause before it opens the group: the list comes later.
    server().setFault("/api/movexa-groups/user/:user", ds::Fault{.delayMs = 2500});
    frame->_navigateToPage(3);
    app::Navigator* navigator = _app->navigator();
    app::GroupChatPage* chat = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(chat = routePage<app::GroupChatPage>(navigator), 20000);
    QCOMPARE(chat->groupId(), created);
    QTRY_VERIFY(chat->isVisible());
    QCOMPARE(chat->displayName(), QString("Dairy Dawn"));
    QVERIFY(!app::PreferenceStore::instance().containsKey("new_group_to_open"));
  }

  // The vehicle cards and the plate step in the narrow sheet, in English and German: titles,
  // subtitles, region chips and photo tiles show all their text.
  void vehicleTextsShowWhole_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "en_US";
    QTest::newRow("German") << "de_DE";
  }
  void vehicleTextsShowWhole() {
    QFETCH(QString, language);
    QVERIFY(app::AppSettings::instance().setSelectedLanguage(language));
    app::MovexaAccountPage* page = openAccountTab();
    QVERIFY(page);
    click(page->findChild<QWidget*>("account_row_vehicles"));
    app::VehicleManagementModal* sheet = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (sheet = topSheet<app::VehicleManagementModal>("vehicle_management_sheet")) &&
            !sheet->list()->isLoading() && sheet->findChild<QWidget*>("vehicle_set_primary"),
        20000);
    QTest::qWait(50);
    QStringList titles;
    for (const char* name : {"vehicle_title", "vehicle_subtitle"}) {
      for (QLabel* label : sheet->findChildren<QLabel*>(name)) {
        titles << label->text();
        const QString cut = cutText(label, sheet);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
      }
    }
    QVERIFY(titles.contains("2022 Mercedes-Benz Sprinter 316 CDI"));
    click(sheet->findChildren<QWidget*>("vehicle_edit").value(0));
    app::AddVehicleModal* wizard = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((wizard = topSheet<app::AddVehicleModal>("add_vehicle_modal")) &&
                                 !wizard->state()._vehicleSections.empty(),
                             20000);
    click(wizard->findChild<QWidget*>("wizard_next"));
    QTRY_COMPARE_WITH_TIMEOUT(wizard->state()._currentStep, 2, 20000);
    QTest::qWait(50);
    QStringList chips;
    for (const char* code : {"USA", "EU", "CA", "MX", "RU"}) {
      auto* chip = wizard->findChild<QWidget*>(QString("region_chip_%1").arg(code));
      QVERIFY2(chip && chip->isVisible(), code);
      auto* text = chip->findChild<QLabel*>("region_chip_text");
      QVERIFY(text);
      chips << text->text();
      const QString cut = cutText(text, wizard);
      QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }
    QCOMPARE(chips.size(), 5);
    QVERIFY(chips.last().endsWith("Russia"));
    const QList<QLabel*> photoTexts = wizard->findChildren<QLabel*>("photo_subtitle");
    QCOMPARE(photoTexts.size(), 2);
    for (QLabel* label : photoTexts) {
      const QString cut = cutText(label, wizard);
      QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }
  }

  // The sheets the Account tab makes in a German session speak German from their first build,
  // as the tab that opens them does (made before they had a place, they read English).
  void theAccountSheetsSpeakTheSessionsLanguage_data() {
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QStringList>("german");
    QTest::addColumn<QString>("english");
    QTest::newRow("bank form") << ""
                               << QStringList{"Bankkonto einrichten", "Automatische Auszahlungen",
                                              "Name des Kontoinhabers", "Sicherheit auf Bankniveau"}
                               << "Bank Account Setup";
    QTest::newRow("profile edit") << "account_row_edit" << QStringList{"Persönlich"} << "Personal";
    QTest::newRow("account settings")
        << "account_row_settings"
        << QStringList{"Kontoeinstellungen", "SICHERHEIT & AUTHENTIFIZIERUNG",
                       "Biometrische Authentifizierung", "Passwort ändern"}
        << "Account Settings";
    QTest::newRow("carbon") << "carbon_row" << QStringList{"CO₂-Bilanz"} << "CO₂ Balance";
  }
  void theAccountSheetsSpeakTheSessionsLanguage() {
    QFETCH(QString, opener);
    QFETCH(QStringList, german);
    QFETCH(QString, english);
    QVERIFY(app::AppSettings::instance().setSelectedLanguage("de_DE"));
    app::MovexaAccountPage* page = openAccountTab();
    QVERIFY(page);
    if (opener.isEmpty()) {
      page->_showAddPaymentMethodModal(true);
    } else {
      click(page->findChild<QWidget*>(opener));
    }
    QTRY_VERIFY_WITH_TIMEOUT(openSheetCount() > 0, 20000);
    QWidget* sheet = app::SideSheetRoute::openSheets().last();
    // The rows are built again when the sheet's own loads answer, by then in its place.
    if (auto* settings = sheet->findChild<app::AccountSettingsModal*>()) {
      QTRY_COMPARE_WITH_TIMEOUT(settings->loadsPending(), 0, 20000);
      QTest::qWait(50);
    }
    QStringList texts;
    for (const QLabel* label : sheet->findChildren<QLabel*>()) texts << label->text();
    for (const auto* line : sheet->findChildren<app::QuillonTextLine*>()) texts << line->text();
    for (const QString& text : german) {
      QVERIFY2(texts.contains(text), qPrintable(text + " not in: " + texts.join(" | ")));
    }
    QVERIFY(!texts.contains(english));
  }

  // Every sheet the Account tab opens, in each of the nine languages, in the window's narrow
  // sheet: the titles (20 px and larger) show their whole text, on two lines where they need it.
  void sheetTitlesShowWholeInEveryLanguage_data() {
    QTest::addColumn<QString>("language");
    for (const char* code :
         {"en_US", "de_DE", "fr_FR", "es_ES", "it_IT", "pt_PT", "nl_NL", "pl_PL", "ru_RU"}) {
      QTest::newRow(code) << code;
    }
  }
  void sheetTitlesShowWholeInEveryLanguage() {
    QFETCH(QString, language);
    QVERIFY(app::AppSettings::instance().setSelectedLanguage(language));
    app::SideSheetRoute::setAnimationScaleForTesting(0);
    app::MovexaAccountPage* page = openAccountTab();
    QVERIFY(page);
    QStringList cuts;
    int titles = 0;
    const auto check = [&](const QString& opener, QWidget* sheet) {
      QTest::qWait(100);
      // A sheet that is still loading lays its texts out again; a cut that lasts is the fault.
      int found = 0;
      QStringList sheetCuts;
      QTest::qWaitFor(
          [&] {
            found = 0;
            sheetCuts.clear();
            for (auto* text : sheet->findChildren<app::driverui::Text*>()) {
              if (text->pixelSize() < 20 || !text->isVisibleTo(sheet) || text->text().isEmpty()) {
                continue;
              }
              ++found;
              const QString cut = cutText(text, sheet);
              if (!cut.isEmpty()) sheetCuts << opener + ": " + cut;
            }
            return sheetCuts.isEmpty();
          },
          5000);
      titles += found;
      cuts << sheetCuts;
      for (app::SideSheetRoute* route : app::SideSheetRoute::openSheets()) route->closeWith(Json());
      QTRY_COMPARE_WITH_TIMEOUT(openSheetCount(), 0, 20000);
    };
    for (const char* opener : {"account_row_edit", "account_row_vehicles", "account_row_settings",
                               "app_settings_row", "reviews_row", "carbon_row", "sign_out_row"}) {
      QWidget* row = page->findChild<QWidget*>(opener);
      QVERIFY2(row, opener);
      click(row);
      QTRY_VERIFY2_WITH_TIMEOUT(openSheetCount() > 0, opener, 10000);
      QTest::qWait(400);
      check(opener, app::SideSheetRoute::openSheets().last());
    }
    page->_showAddPaymentMethodModal(true);
    check("bank form", waitForTopSheet("bank_account_form"));
    app::SideSheetRoute::setAnimationScaleForTesting(1);
    QVERIFY(titles >= 8);
    QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join("\n")));
  }

  // A confirmed deletion leaves the deleted account's screens for the sign-in, which is then
  // the only page of the window.
  void aConfirmedDeletionOpensTheSignIn() {
    app::MovexaAccountPage* page = openAccountTab();
    QVERIFY(page);
    click(page->findChild<QWidget*>("account_row_settings"));
    app::AccountSettingsModal* sheet = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (sheet = topSheet<app::AccountSettingsModal>("account_settings_sheet")) &&
            sheet->loadsPending() == 0,
        20000);
    clickChild(sheet, "settings_delete_account");
    QWidget* confirm = waitForTopSheet("delete_account_sheet");
    auto* field = confirm->findChild<app::QuillonTextField*>("delete_password");
    QVERIFY(field);
    field->lineEdit()->setFocus();
    QTest::keyClicks(field->lineEdit(), "DriverDemo#2025");
    click(confirm->findChild<QWidget*>("delete_confirm"));
    app::Navigator* navigator = _app->navigator();
    QTRY_VERIFY_WITH_TIMEOUT(routePage<app::LoginPage>(navigator), 20000);
    QCOMPARE(navigator->depth(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(openSheetCount(), 0, 20000);
    QTRY_VERIFY(!_app->findChild<app::MovexaAccountPage*>());
    QVERIFY(routePage<app::LoginPage>(navigator)->isVisible());
    QVERIFY(!app::AppSettings::instance().isLoggedIn());
    QVERIFY(!_env->plugins.secureStorage().count("auth_token"));
  }
};

TELLUMO_TEST_MAIN(TestMovexaAccountInWindow)
#include "test_movexa_account_in_window.moc"
