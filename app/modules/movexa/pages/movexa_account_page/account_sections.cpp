// The Account tab's sections: profile summary, reviews, personal, address, account rows, the
// app-settings entry and the sign-out row.
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "config/api_config.h"
#include "modules/movexa/pages/movexa_account_page/account_record.h"
#include "modules/movexa/pages/movexa_account_page/account_rules.h"
#include "modules/movexa/pages/movexa_account_page/account_ui.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/decimal_format.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_tap.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

// One read-only line with the label on the left and the value pushed to the right edge by the
// stretch. `name` goes on the value's text widget, not on the row, so a lookup by that name finds
// the shown value itself.
QWidget* accountInfoRow(QuillonGlyph glyph, const QString& label, const QString& value, bool light,
                        const QString& name) {
  auto* line = ui::row(12);
  line->setContentsMargins(16, 12, 16, 12);
  line->addWidget(new ui::Glyph(
      ui::GlyphStyle{glyph, ui::foreground(light), 18, ui::tint(light, 0.06), 36, 10}));
  line->addWidget(new ui::Text(label, 14, 500, ui::tint(light, 0.6)));
  line->addStretch(1);
  auto* shown = new ui::Text(value, 15, 600, ui::foreground(light));
  shown->setObjectName(name);
  shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  line->addWidget(shown);
  return ui::box(line);
}

}  // namespace

QWidget* MovexaAccountPage::_buildProfileSummary(bool light) {
  const Json& map = *_userData;
  const AppLocalizations& t = l10n();
  auto* column = ui::column(8);
  column->setAlignment(Qt::AlignHCenter);

  auto* avatar = new QWidget();
  avatar->setObjectName(QStringLiteral("account_avatar"));
  // A fixed square, because the image and the badge are placed in it by coordinates and not by a
  // layout.
  avatar->setFixedSize(88, 88);
  auto* image = new NetworkImageView(NetworkImageOptions{.circle = true}, avatar);
  image->setGeometry(0, 0, 88, 88);
  // Uses the same 88 pixel size as the image, with 44 as half of it, so the placeholder matches
  // the round picture it replaces.
  auto* fallback = new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Person, ui::foreground(light), 36,
                                                ui::tint(light, 0.08), 88, 44});
  image->setFallback(fallback);
  if (const std::optional<QString> reference = account::rowValue(map, "profileImage");
      reference && !reference->isEmpty()) {
    image->setUrl(ApiConfig::getImageUrl(*reference));
  }
  auto* badge = new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Plus, light ? Qt::white : Qt::black, 12,
                                             ui::foreground(light), 26, 13},
                              avatar);
  // 62 + 26 = 88, so the badge ends flush with the avatar's lower right corner. A change to either
  // size means changing this offset too.
  badge->setGeometry(62, 62, 26, 26);
  QuillonTapOptions tapOptions;
  // The tap area wraps the whole avatar, not just the plus badge, and the page runs whatever
  // opener is registered under this key.
  tapOptions.onTap = [this] {
    QuillonHaptics::lightImpact();
    runOpener(QStringLiteral("profileImage"));
  };
  auto* tap = new QuillonTap(avatar, std::move(tapOptions));
  tap->setCursor(Qt::PointingHandCursor);
  column->addWidget(tap, 0, Qt::AlignHCenter);

  // Goes through displayName so that a missing first name and an empty last name are handled in
  // one place.
  auto* name = new ui::Text(account::displayName(map), 22, 700, ui::foreground(light));
  name->setObjectName(QStringLiteral("account_name"));
  name->setAlignment(Qt::AlignCenter);
  column->addWidget(name);
  auto* email = new ui::Text(account::rowValue(map, "email").value_or(QString()), 14, 500,
                             ui::tint(light, 0.5));
  email->setObjectName(QStringLiteral("account_email"));
  email->setAlignment(Qt::AlignCenter);
  column->addWidget(email);

  auto* actions = ui::row(12);
  actions->addStretch(1);
  const QColor green(0x34, 0xC7, 0x59);
  // The label is fixed text and reads nothing from the account map, including its verification
  // status.
  actions->addWidget(
      ui::pill(QStringLiteral("●  ") + t.active(), green, ui::withAlpha(green, 0.12), 13, 600));
  QuillonButtonOptions edit;
  edit.label = t.editProfile();
  edit.isSecondary = true;
  edit.height = 36;
  // Uses the same opener key as the edit row in the account section, so both entries lead to the
  // same place.
  edit.onPressed = [this] {
    QuillonHaptics::lightImpact();
    runOpener(QStringLiteral("profileEdit"));
  };
  actions->addWidget(new QuillonButton(edit));
  actions->addStretch(1);
  column->addLayout(actions);
  return ui::box(column);
}

// Like the summary, this needs `_userData` to be set. The placeholder text appears for values that
// rowValue reports as none, while an empty string is shown as it is.
QWidget* MovexaAccountPage::_buildPersonalInfoSection(bool light) {
  const Json& map = *_userData;
  const AppLocalizations& t = l10n();
  const QString na = t.naValue();
  // Kept as an optional so that the "@" is put only before a real username and never before the
  // placeholder.
  const std::optional<QString> username = account::rowValue(map, "username");
  QList<QWidget*> rows{
      accountInfoRow(QuillonGlyph::At, t.username(),
                     username ? QStringLiteral("@") + *username : na, light,
                     QStringLiteral("account_username")),
      accountInfoRow(QuillonGlyph::Mail, t.email(), account::rowValue(map, "email").value_or(na),
                     light, QStringLiteral("account_personal_email")),
      accountInfoRow(QuillonGlyph::Phone, t.phone(), account::rowValue(map, "phone").value_or(na),
                     light, QStringLiteral("account_phone"))};
  return accountui::section(t.personal(), accountui::card(rows, light), light);
}

// The street row shows the line that accountMapOf joined from street and number, so there is no
// separate row for the number.
QWidget* MovexaAccountPage::_buildAddressInfoSection(bool light) {
  const Json& map = *_userData;
  const AppLocalizations& t = l10n();
  const QString na = t.naValue();
  // `value` may be called only on an object, hence the test. A missing address becomes an empty
  // object, and then all four rows show the placeholder.
  const Json address = map.is_object() ? map.value("address", Json::object()) : Json::object();
  QList<QWidget*> rows{accountInfoRow(QuillonGlyph::Pin, t.street(),
                                      account::rowValue(address, "street").value_or(na), light,
                                      QStringLiteral("account_street")),
                       accountInfoRow(QuillonGlyph::Buildings, t.city(),
                                      account::rowValue(address, "city").value_or(na), light,
                                      QStringLiteral("account_city")),
                       accountInfoRow(QuillonGlyph::Mail, t.zipCode(),
                                      account::rowValue(address, "zipCode").value_or(na), light,
                                      QStringLiteral("account_zip")),
                       accountInfoRow(QuillonGlyph::Globe, t.country(),
                                      account::rowValue(address, "country").value_or(na), light,
                                      QStringLiteral("account_country"))};
  return accountui::section(t.address(), accountui::card(rows, light), light);
}

QWidget* MovexaAccountPage::_buildAccountManagementSection(bool light) {
  const AppLocalizations& t = l10n();
  // Each row only names an opener, and runOpener resolves the key when the row is tapped. A
  // renamed key has to change at its registration as well.
  QList<QWidget*> rows{
      QuillonListTile::navigation(
          {QuillonGlyph::Pencil}, t.editProfile(), [this] { runOpener("profileEdit"); },
          t.updateYourPersonalInformation()),
      QuillonListTile::navigation(
          {QuillonGlyph::Car}, t.vehicleManagement(), [this] { runOpener("vehicles"); },
          t.manageYourVehiclesAndAddNewOnes()),
      QuillonListTile::navigation(
          {QuillonGlyph::Settings}, t.accountSettings(), [this] { runOpener("accountSettings"); },
          t.privacyAndSecuritySettings())};
  // The names are assigned by position, so reordering or inserting a row above means adjusting
  // these indexes too.
  rows[0]->setObjectName(QStringLiteral("account_row_edit"));
  rows[1]->setObjectName(QStringLiteral("account_row_vehicles"));
  rows[2]->setObjectName(QStringLiteral("account_row_settings"));
  return accountui::section(t.account(), accountui::card(rows, light), light);
}

// Always yields the row that opens the reviews, with the summary panel above it only when there is
// something to sum up.
QWidget* MovexaAccountPage::_buildReviewsSection(bool light) {
  const AppLocalizations& t = l10n();
  auto* column = ui::column(12);
  // A failed load leaves an empty list, so it looks the same as having no reviews: the panel is
  // absent and just the row below remains.
  if (!_isLoadingReviews && !_reviews.empty()) {
    auto* summary = new ui::Panel(ui::PanelStyle{ui::tint(light, 0.04), 20});
    summary->setObjectName(QStringLiteral("reviews_summary"));
    auto* line = ui::row(20);
    auto* box = new ui::Panel(ui::PanelStyle{ui::tint(light, 0.06), 16});
    // Shown with one decimal while the stars use the rounded value: an average of 4.3 reads "4.3"
    // beside four filled stars.
    auto* average = new ui::Text(toFixed(_averageRating, 1), 48, 700, ui::foreground(light));
    average->setObjectName(QStringLiteral("reviews_average"));
    average->setAlignment(Qt::AlignCenter);
    box->column()->addWidget(average);
    box->column()->addWidget(
        accountui::stars([this](int i) { return account::averageStarFilled(i, _averageRating); },
                         20, QStringLiteral("reviews_average_stars")));
    line->addWidget(box);
    auto* texts = ui::column(4);
    // This stretch and the one after the texts share the spare height, which centres the two lines
    // beside the taller average box.
    texts->addStretch(1);
    texts->addWidget(new ui::Text(t.averageRating(), 18, 700, ui::foreground(light)));
    // The count is the length of the loaded list, whereas the average is a separate field of the
    // reply; neither is worked out from the other.
    texts->addWidget(new ui::Text(
        t.basedOnReviews() + QStringLiteral(" (") + QString::number(_reviews.size()) + u')', 14,
        500, ui::tint(light, 0.6)));
    texts->addStretch(1);
    line->addLayout(texts, 1);
    summary->column()->addLayout(line);
    column->addWidget(summary);
  }
  // Present during loading and with no reviews too; its subtitle tells these states apart. The tap
  // starts the modal and drops the result, so the handler does not wait for it to close.
  auto* row = QuillonListTile::navigation(
      {QuillonGlyph::StarFilled, 22}, t.customerReviews(),
      [this] {
        QuillonHaptics::lightImpact();
        (void)_showReviewsModal();
      },
      account::reviewsSubtitle(_isLoadingReviews, static_cast<int>(_reviews.size()), t));
  row->setObjectName(QStringLiteral("reviews_row"));
  column->addWidget(accountui::card({row}, light));
  return accountui::section(t.reviews(), ui::box(column), light);
}

// Reads nothing from `_userData`, so unlike the profile sections it can be built before an account
// map exists.
QWidget* MovexaAccountPage::_buildAppSettingsSection(bool light) {
  const AppLocalizations& t = l10n();
  auto* row = QuillonListTile::navigation(
      {QuillonGlyph::Settings}, t.appSettings(), [this] { (void)_showAppSettingsModal(); },
      t.themeLanguageUnitsPreferences());
  row->setObjectName(QStringLiteral("app_settings_row"));
  return accountui::section(t.settings(), accountui::card({row}, light), light);
}

// A single card without a section heading, in the destructive style and the leave colour. The tap
// hands over to _handleSignOut and discards its result, so nothing here runs after the sign-out.
QWidget* MovexaAccountPage::_buildSignOutRow(bool light) {
  auto* row = QuillonListTile::destructive({QuillonGlyph::LeaveSquare, {}, accountui::kLeaveRed},
                                           l10n().signOut(), [this] { (void)_handleSignOut(); });
  row->setObjectName(QStringLiteral("sign_out_row"));
  return accountui::card({row}, light);
}

}  // namespace tellumo::app
