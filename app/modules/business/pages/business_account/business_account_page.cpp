/*
 * Assembles the account page from its sections and supplies token lookup and renewal,
 * notifications and the session-expired sheet. The constructor sets up a stack of three pages,
 * draws it once and starts six loads without waiting; _refreshData starts the same six and waits
 * for them. _rebuild reads _isLoading and _userData, picks the stack page and, for a loaded
 * profile, replaces the whole content; changes of settings, language and palette lead to it too.
 * The entrance animation shares _contentProgress and _animatedSections with _rebuild, so a redraw
 * halfway through carries on from the current progress.
 */
#include "modules/business/pages/business_account/business_account_page.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "shared/navigation/navigator.h"
#include "shared/platform/secure_storage_client.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_localizations_scope.h"
#include "shared/services/app_settings.h"
#include "shared/services/app_settings_keys.h"
#include "shared/services/console_log.h"
#include "shared/services/preference_store.h"
#include "shared/utils/json_read.h"
#include "shared/utils/shown_text.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/tellumo_loading_indicator.h"
#include "shared/widgets/tellumo_sliver_refresh_control.h"
#include "shared/widgets/top_notification.h"

namespace tellumo::app {

namespace {

constexpr int kAccountMaxWidth = 1080;

// Draws its widget faded, scaled and shifted for the entrance; removed once the entrance ends
// so that the section is drawn as it is.
class AccountEntranceEffect final : public QGraphicsEffect {
 public:
  AccountEntranceEffect(int index, bool fromBelow) : _index(index), _fromBelow(fromBelow) {}

  void setValue(double value) {
    _value = value;
    update();
  }

 protected:
  void draw(QPainter* painter) override {
    const BusinessAccountPage::SectionPose pose =
        BusinessAccountPage::sectionPose(_value, _index, _fromBelow);
    // A section whose turn has not come draws nothing but still takes up its place, since an
    // effect does not alter the layout.
    if (pose.opacity <= 0.0) return;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
    // The pixmap's size is taken in logical units, so on a high-density screen the box still
    // matches the painter's coordinates.
    const QRectF box(offset, pixmap.deviceIndependentSize());
    painter->save();
    painter->setOpacity(pose.opacity);
    // The edge that stays put while the section grows: the bottom one when it enters from below,
    // otherwise the top one.
    const QPointF pivot(box.center().x(), _fromBelow ? box.bottom() : box.top());
    // The painter applies these to a point from last to first: move the pivot to the origin,
    // scale, move back, then shift. The shift is therefore not scaled, and the pivot moves by
    // exactly that amount.
    painter->translate(0, pose.shift);
    painter->translate(pivot);
    painter->scale(pose.scale, pose.scale);
    painter->translate(-pivot);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
  }

 private:
  int _index;
  bool _fromBelow;
  double _value = 0.0;
};

// The text is cut to a bounded length and shown as plain text, so any markup in it appears
// literally.
QLabel* accountCentredText(const QString& text, QWidget* parent = nullptr) {
  auto* label = new QLabel(shown_text::bounded(text, shown_text::kBlock), parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

BusinessAccountPage::SectionPose BusinessAccountPage::sectionPose(double value, int index,
                                                                  bool fromBelow) {
  const double delay = index * 0.08;
  const double progress = std::clamp(value - delay, 0.0, 1.0);
  // Dividing by the time left after the delay makes the late sections finish at value 1 together
  // with the first. The floor of 0.1 keeps the divisor from reaching zero; the highest index in
  // _rebuild is 9, which leaves 0.28.
  const double span = std::clamp(1.0 - delay, 0.1, 1.0);
  const double t = progress > 0 ? std::clamp(progress / span, 0.0, 1.0) : 0.0;
  const double e = 1.0 - std::pow(1.0 - t, 3.0);
  const double shift = (1.0 - e) * 30.0;
  return SectionPose{e, 0.95 + 0.05 * e, fromBelow ? shift : -shift};
}

BusinessAccountPage::BusinessAccountPage(QWidget* parent)
    : QWidget(parent),
      _appSettings(&AppSettings::instance()),
      _stack(new QStackedWidget(this)),
      _emptyText(accountCentredText(QString())),
      _scroll(new QScrollArea()),
      _contentAnimController(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("business_account_page"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_stack);

  // The order in which the pages are added matters, since _rebuild selects them by number: 0 is
  // the spinner, 1 the "unable to load" text, 2 the scrolled content.
  addSpinnerPage(_stack, new TellumoLoadingIndicator(80));

  _emptyText->setObjectName(QStringLiteral("account_unavailable"));
  _stack->addWidget(_emptyText);

  _scroll->setObjectName(QStringLiteral("account_scroll"));
  setUpPageScroll(_scroll);
  _stack->addWidget(_scroll);
  _refresh = new TellumoSliverRefreshControl(_scroll, [this] { return _refreshData(); });

  _contentAnimController->setDuration(kEntranceDurationMs);
  _contentAnimController->setStartValue(0.0);
  _contentAnimController->setEndValue(1.0);
  connect(_contentAnimController, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) {
            _contentProgress = value.toDouble();
            for (const QPointer<QWidget>& section : _animatedSections) {
              // A section replaced by a redraw was deleted with the old content, and its guarded
              // pointer is null by now.
              if (!section) continue;
              if (auto* effect = dynamic_cast<AccountEntranceEffect*>(section->graphicsEffect())) {
                if (_contentProgress >= 1.0) {
                  // Setting a null effect deletes the old one, so effect must not be used after
                  // this line.
                  section->setGraphicsEffect(nullptr);
                } else {
                  effect->setValue(_contentProgress);
                }
              }
            }
          });
  // The timer belongs to the page: a page gone within the delay never starts the entrance.
  QTimer::singleShot(kEntranceDelayMs, this, &BusinessAccountPage::_startEntrance);

  connect(_appSettings, &AppSettings::changed, this, &BusinessAccountPage::_rebuild);
  // Draws the first state before the loads below are started, so the page has something to show
  // from the outset.
  _rebuild();
  // Started without awaiting: each load catches its own failures.
  _loadUserData();
  _loadFollowers();
  _loadCurrentGroup();
  _loadEarningsData();
  _loadEarningsHistory();
  _loadWaitingChargeDeductions();
}

// Cuts the link to the settings object, which outlives the page, before any member is destroyed.
// QObject would drop the connection by itself, but only after the members are gone.
BusinessAccountPage::~BusinessAccountPage() { disconnect(_appSettings, nullptr, this, nullptr); }

void BusinessAccountPage::_startEntrance() { _contentAnimController->start(); }

// All six tasks are started before the first is awaited, so they overlap and the refresh takes
// about as long as the slowest one. Awaiting each at its start would add their times up.
QCoro::Task<void> BusinessAccountPage::_refreshData() {
  QCoro::Task<void> profile = _loadUserData();
  QCoro::Task<void> followers = _loadFollowers();
  QCoro::Task<void> group = _loadCurrentGroup();
  QCoro::Task<void> earnings = _loadEarningsData();
  QCoro::Task<void> history = _loadEarningsHistory();
  QCoro::Task<void> waiting = _loadWaitingChargeDeductions();
  co_await profile;
  co_await followers;
  co_await group;
  co_await earnings;
  co_await history;
  co_await waiting;
}

// While the entrance is unfinished, the section gets an effect set to the current progress, so a
// redraw does not send it back to the start. Once progress has reached 1, sections are returned as
// they are. The child owns its effect.
QWidget* BusinessAccountPage::_buildAnimatedSection(QWidget* child, int index, bool fromBelow) {
  if (_contentProgress < 1.0) {
    auto* effect = new AccountEntranceEffect(index, fromBelow);
    effect->setValue(_contentProgress);
    child->setGraphicsEffect(effect);
    _animatedSections.emplace_back(child);
  }
  return child;
}

// Ends on one of three stack pages and emits rebuilt on each path. Sections are not updated in
// place: the content is built anew from the current members, so a change to a member shows only
// after another call.
void BusinessAccountPage::_rebuild() {
  const bool isLight = _appSettings->isLightMode(this);
  if (_isLoading) {
    _stack->setCurrentIndex(0);
    emit rebuilt();
    return;
  }
  if (!_userData.is_object()) {
    _emptyText->setText(AppLocalizations::ofOrEnglish(this).unableToLoadAccountData());
    _stack->setCurrentIndex(1);
    emit rebuilt();
    return;
  }
  // Read before the content is swapped, so that a redraw does not throw the reader back to the
  // top.
  const int scrolled = _scroll->verticalScrollBar()->value();
  _animatedSections.clear();
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("account_content"));
  content->setAutoFillBackground(false);
  auto* centre = new QHBoxLayout(content);
  centre->setContentsMargins(0, 0, 0, 0);
  auto* body = new QWidget(content);
  body->setObjectName(QStringLiteral("account_body"));
  body->setMaximumWidth(kAccountMaxWidth);
  centre->addStretch(1);
  // The stretch of 1000 against 1 on either side gives the body almost all the width until it
  // meets its maximum; the rest is then shared by the sides. At a width of 1480 the body gets 1080
  // and each side about 200.
  centre->addWidget(body, 1000, Qt::AlignTop);
  centre->addStretch(1);

  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(32, 32, 32, 32 + 80);
  column->setSpacing(24);
  const auto place = [&](QWidget* section, int index, bool fromBelow) {
    // A builder may return null for a section that has nothing to show; it then takes no place in
    // the column.
    if (section) column->addWidget(_buildAnimatedSection(section, index, fromBelow));
  };
  place(_buildQuillonHeader(isLight), 0, false);
  column->addSpacing(8);
  // The profile summary gives way as soon as any one of these four panels is open.
  if (!_isAppSettingsOpen && !_isEditingPersonal && !_isPaymentSettingsOpen &&
      !_isSecuritySettingsOpen) {
    place(_buildBusinessProfileSummary(isLight), 0, false);
  }
  place(_buildGroupOverviewDashboard(isLight), 1, true);
  place(_buildBusinessInfoSection(isLight), 2, false);
  place(_buildAccountSettingsSection(isLight), 3, false);
  place(_buildVerificationStatusButton(isLight), 4, true);
  // The index sets only the entrance delay, not the position. Going from 4 to 6 makes this section
  // start 0.16 after the previous one instead of 0.08.
  place(_buildSecurityPrivacySection(), 6, true);
  place(_buildSocialCommunitySection(isLight), 7, false);
  place(_buildAccountManagementSection(isLight), 9, true);
  column->addStretch(1);

  // The old content is taken out first because setWidget would delete it on the spot. A redraw can
  // be set off by a button inside that very content, so its deletion waits for the event loop.
  if (QWidget* old = _scroll->takeWidget()) old->deleteLater();
  _scroll->setWidget(content);
  _scroll->verticalScrollBar()->setValue(scrolled);
  _stack->setCurrentIndex(2);
  emit rebuilt();
}

QWidget* BusinessAccountPage::_buildQuillonHeader(bool) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* header = new QWidget();
  header->setObjectName(QStringLiteral("account_header"));
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(new QuillonTextLine(l10n.account(), [](const QWidget* w) {
    return QuillonTextStyle{34, 800, -0.8, QuillonTheme::textColor(w)};
  }));
  column->addWidget(new QuillonTextLine(l10n.manageBusinessProfile(), [](const QWidget* w) {
    return QuillonTextStyle{15, 500, std::nullopt,
                            QuillonTheme::withAlpha(QuillonTheme::textColor(w), 0.5)};
  }));
  return header;
}

// The first key that exists wins, even if its value is empty, and the token held in memory serves
// only when none of the three is stored. No member of the page is used, so there is no guard after
// the waits.
QCoro::Task<std::optional<QString>> BusinessAccountPage::_getStoredToken() {
  const SecureStorage storage;
  for (const char* key : {"auth_token", "business_auth_token", "token"}) {
    const QString name = QString::fromLatin1(key);
    const std::optional<QString> token = co_await storage.read(name);
    if (token) co_return token;
  }
  co_return AppSettings::instance().authToken();
}

// Trades the current token for a new one. Null is returned when there is no session, no user to
// name, no usable answer, or when the page went away during a wait.
QCoro::Task<std::optional<QString>> BusinessAccountPage::_refreshToken() {
  QPointer self(this);
  const SecureStorage storage;
  const QString key = QString::fromLatin1(settings_keys::kAuthToken);
  const std::optional<QString> current = co_await storage.read(key);
  if (!self) co_return std::nullopt;
  // Nothing to renew without a session: an unsigned renewal would only be refused.
  if (!current || current->isEmpty()) co_return std::nullopt;
  const PreferenceStore& prefs = PreferenceStore::instance();
  // The profile may not have arrived yet (or failed): the stored names serve then. Reading a
  // member of a record that is not an object would throw and end the waiting load silently.
  const Json* name = json::first(_userData, {"username"});
  // The profile's username is what goes out as userId. A username that is absent or yields no text
  // falls back to the stored user id.
  std::optional<QString> userId = name ? json::text(*name) : std::nullopt;
  if (!userId) userId = prefs.getString(QString::fromLatin1(settings_keys::kUserId));
  const Json* mail = json::first(_userData, {"email"});
  std::optional<QString> email = mail ? json::text(*mail) : std::nullopt;
  if (!email) email = prefs.getString(QString::fromLatin1(settings_keys::kUserEmail));
  // One of the two is enough; the missing one is sent as null.
  if (!userId && !email) co_return std::nullopt;

  ApiRequest request;
  request.method = "POST";
  request.path = QStringLiteral("/api/auth/refresh-token");
  request.token = current;
  request.body = Json{{"userId", userId ? Json(userId->toStdString()) : Json()},
                      {"email", email ? Json(email->toStdString()) : Json()}};
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return std::nullopt;
  const Json token = reply.member("token");
  if (reply.status != 200 || !token.is_string()) co_return std::nullopt;
  const QString fresh = QString::fromStdString(token.get<std::string>());
  const bool stored = co_await AppSettings::instance().updateAuthToken(fresh);
  // A failed store is only logged. The new token is still returned, so the caller can go on with
  // it.
  if (!stored) consoleLine(QStringLiteral("⚠️ Renewed session token could not be stored"));
  co_return fresh;
}

void BusinessAccountPage::_showSafeNotification(const QString& message, bool isError, bool isInfo) {
  // On a hidden page the message goes to the console instead of popping up over whatever is shown
  // in its place.
  if (!isVisible() || !window()) {
    consoleLine(QStringLiteral("[Account] %1").arg(message));
    return;
  }
  // An error takes precedence if both flags are set; with neither, the message counts as a
  // success.
  if (isError) {
    TopNotification::error(this, message);
  } else if (isInfo) {
    TopNotification::info(this, message);
  } else {
    TopNotification::success(this, message);
  }
}

// Shows a sheet that cannot be dismissed, so the button is the way on: it closes the sheet and
// leaves the login page as the only route.
void BusinessAccountPage::_showSessionExpiredDialog() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("session_expired_sheet"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 32, 24, 24);
  column->setSpacing(14);
  auto* padlock = new QLabel();
  padlock->setPixmap(quillonIcon(QuillonGlyph::Lock, QColor(0xFF9500)).pixmap(56, 56));
  column->addWidget(padlock, 0, Qt::AlignHCenter);
  auto* title = new QuillonTextLine(l10n.sessionExpired(), [](const QWidget* w) {
    return QuillonTextStyle{22, 700, std::nullopt, QuillonTheme::textColor(w)};
  });
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  column->addWidget(accountCentredText(l10n.sessionExpiredDesc()));
  column->addSpacing(8);
  QPointer page(this);
  QPointer<QWidget> sheet(content);
  auto* button = new QuillonButton(QuillonButtonOptions{
      .label = l10n.logInAgain(),
      .onPressed =
          [page, sheet] {
            // Looked up before the sheet closes, so the navigation no longer depends on the page
            // afterwards. If the page is already gone, the sheet closes without navigating.
            Navigator* navigator = page ? Navigator::rootOf(page) : nullptr;
            if (sheet) {
              if (auto* scope = QuillonBottomSheetScope::of(sheet)) scope->closeSheet(Json());
            }
            if (navigator) {
              navigator->showNamedAndRemoveUntil(QStringLiteral("/login"),
                                                 [](const RouteSettings&) { return false; });
            }
          },
      .width = std::numeric_limits<double>::infinity()});
  button->setObjectName(QStringLiteral("log_in_again"));
  column->addWidget(button);
  (void)QuillonBottomSheet::show(content, this, QuillonSheetOptions{.isDismissible = false});
}

void BusinessAccountPage::_watchLocalization() {
  LocalizationScope::follow(this, _scope, [this] { _rebuild(); });
}

void BusinessAccountPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ParentChange) _watchLocalization();
  // Sections take their colours and the light or dark flag while being built, so a new palette
  // calls for a redraw.
  if (event->type() == QEvent::PaletteChange) _rebuild();
}

// Qt sends ParentChange only to the widget that is moved itself, not when one of its ancestors is.
// Looking again on each show catches that case.
void BusinessAccountPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  _watchLocalization();
}

}  // namespace tellumo::app

#include "moc_business_account_page.cpp"
