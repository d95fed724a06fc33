// The active-sessions and login-history sheets: both read the account's sign-ins from the
// backend; a session other than the current one can be ended.
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "modules/business/pages/business_account/business_account_page.h"
#include "modules/business/pages/business_account/payment_parts.h"
#include "modules/business/pages/business_account/security_parts.h"
#include "modules/business/pages/business_account/security_rules.h"
#include "shared/services/api_client.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/services/stored_token.h"
#include "shared/utils/clock.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/lazy_rows.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/tellumo_loading_indicator.h"

namespace tellumo::app {

namespace pp = payment_parts;
namespace sp = security_parts;
namespace srules = security_rules;

namespace {

// Used twice for each sheet, as the share given to its SheetBox base and for the maximum height
// when it is shown, so the two stay in step.
constexpr double kSessionSheetShare = 0.8;

// The login-history list of a reply that counts: 200, `success` true and the list present.
std::optional<Json> sessionsHistoryOf(const ApiResponse& reply) {
  // The status and the object shape are tested before a member is read, so an error page or an
  // unanswered request ends here with no value.
  if (reply.status != 200 || !reply.isObject()) return std::nullopt;
  // `success` must be the boolean true. A reply with success 1, or one without the list, counts as
  // failed, which is different from a reply with an empty list.
  if (reply.member("success") != Json(true) || !reply.json.contains("loginHistory")) {
    return std::nullopt;
  }
  return reply.json.at("loginHistory");
}

// Takes the token by value so that the coroutine has its own copy while it is suspended. It does
// not judge the reply; callers pass it to sessionsHistoryOf.
QCoro::Task<ApiResponse> fetchLoginHistory(std::optional<QString> token) {
  ApiRequest request =
      StoredToken::request("GET", QStringLiteral("/api/auth/login-history"), token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  co_return reply;
}

// A centred icon over one or two lines: the empty and failed states of both sheets.
QWidget* sessionsNotice(QuillonGlyph glyph, const QColor& colour, const QString& title,
                        const QString& detail, const char* name) {
  auto* host = new QWidget();
  host->setObjectName(QString::fromLatin1(name));
  QVBoxLayout* column = pp::column(host, 8);
  // One part of stretch above and two below put the notice about a third of the way down the free
  // space instead of in the middle.
  column->addStretch(1);
  column->addWidget(pp::icon(glyph, colour, 44), 0, Qt::AlignHCenter);
  QuillonTextLine* first = pp::line(title, 16, 600, 0.8);
  first->setObjectName(QStringLiteral("sessions_notice_title"));
  first->setAlignment(Qt::AlignCenter);
  column->addWidget(first);
  // Without a detail text no second line is created, so the title is not followed by an empty gap.
  if (!detail.isEmpty()) {
    QuillonTextLine* second = pp::line(detail, 13, 500, 0.5);
    second->setAlignment(Qt::AlignCenter);
    column->addWidget(second);
  }
  column->addStretch(2);
  return host;
}

// Both sheets: the drag handle, the heading, and the body below that each fills.
QVBoxLayout* sessionsSheetBody(QWidget* sheet, QuillonGlyph glyph, const QString& title,
                               const QString& subtitle) {
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(20, 8, 20, 20);
  column->setSpacing(12);
  column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  column->addWidget(sp::sheetHeading(glyph, title, subtitle));
  // The body is a layout of its own so that a sheet can empty and refill it while the handle and
  // heading above stay untouched.
  auto* body = new QVBoxLayout();
  body->setContentsMargins(0, 0, 0, 0);
  column->addLayout(body, 1);
  return body;
}

// Both sheets open at the same share of the window.
void showSessionsSheet(QWidget* sheet, QWidget* anchor) {
  // The window's height is used, not the anchor's, since the anchor may itself be a sheet. A
  // window 1000 high gives a limit of 800.
  const double height = (anchor->window() ? anchor->window()->height() : 900) * kSessionSheetShare;
  (void)QuillonBottomSheet::show(sheet, anchor, QuillonSheetOptions{.maxHeight = height});
}

QWidget* sessionsSpinner() {
  auto* host = new QWidget();
  host->setObjectName(QStringLiteral("sessions_loading"));
  QVBoxLayout* column = pp::column(host, 0);
  column->addStretch(1);
  column->addWidget(new TellumoLoadingIndicator(20), 0, Qt::AlignHCenter);
  column->addStretch(2);
  return host;
}

}  // namespace

// The active-sessions sheet: loading, the failure, or the rows of the first five sign-ins.
class ActiveSessionsSheet final : public sp::SheetBox {
 public:
  // `context` sizes the sheet, while `page` supplies the data and the texts. build() comes before
  // load() so that the spinner is in place while the request runs.
  ActiveSessionsSheet(BusinessAccountPage* page, const QWidget* context, bool isLight)
      : sp::SheetBox(context, kSessionSheetShare), _page(page), _isLight(isLight) {
    setObjectName(QStringLiteral("active_sessions_sheet"));
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(page);
    _body = sessionsSheetBody(this, QuillonGlyph::Laptop, l10n.activeSessions(),
                              l10n.manageSignedIn());
    build();
    (void)load();
  }

  [[nodiscard]] bool isLoading() const { return _loading; }
  [[nodiscard]] bool failed() const { return _failed; }
  [[nodiscard]] const std::vector<Json>& sessions() const { return _sessions; }

  // A reload after an ended session: a failed one keeps the list shown.
  void showSessions(std::vector<Json> rows) {
    // Leaves _loading and _failed alone: a session can be ended only from a row, and rows are
    // drawn only when both are already false.
    _sessions = std::move(rows);
    build();
  }

 private:
  // Fills the sheet once, started by the constructor. The page does the request, so a page that is
  // already gone leaves nothing to load.
  QCoro::Task<void> load() {
    QPointer<ActiveSessionsSheet> self(this);
    if (!_page) co_return;
    const std::optional<std::vector<Json>> rows = co_await _page->_loadActiveSessions();
    // The sheet can be closed during the request, so its members may be touched only after this
    // test.
    if (!self) co_return;
    _loading = false;
    // No value means the load failed; an empty vector is a good answer with no sessions. build()
    // shows a different notice for each.
    _failed = !rows;
    if (rows) _sessions = *rows;
    build();
  }

  // Empties the body and draws exactly one state, tested in the order loading, failed, empty,
  // list. The order counts: while loading, the list is still empty and would otherwise be shown as
  // having no sessions.
  void build() {
    if (!_page) return;
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page);
    // takeAt() hands over the layout item but not its widget, so the two are released separately.
    // The widget goes through deleteLater() because events for it may still be under way.
    while (QLayoutItem* item = _body->takeAt(0)) {
      if (QWidget* w = item->widget()) w->deleteLater();
      delete item;
    }
    if (_loading) {
      _body->addWidget(sessionsSpinner(), 1);
      return;
    }
    if (_failed) {
      _body->addWidget(sessionsNotice(QuillonGlyph::Exclamation, sp::kSecurityRed,
                                      l10n.failedToLoadSessions(), {}, "sessions_failed"),
                       1);
      return;
    }
    if (_sessions.empty()) {
      _body->addWidget(
          sessionsNotice(QuillonGlyph::Laptop, QColor(0x94, 0xA3, 0xB8), l10n.noActiveSessions(),
                         l10n.noOtherActiveSessions(), "sessions_empty"),
          1);
      return;
    }
    auto* list = new QWidget();
    list->setObjectName(QStringLiteral("sessions_list"));
    QVBoxLayout* rows = pp::column(list, 10);
    QPointer<ActiveSessionsSheet> self(this);
    // Passed to each row and called by the page after a session has ended. It holds the sheet
    // weakly, as the user may have closed it before the fresh list arrives.
    const auto reload = [self](std::vector<Json> fresh) {
      if (self) self->showSessions(std::move(fresh));
    };
    for (const Json& session : _sessions) {
      rows->addWidget(_page->_buildActiveSessionItem(session, _isLight, reload));
    }
    // Takes up the space left below a short list, so the cards keep their height and stay at the
    // top.
    rows->addStretch(1);
    _body->addWidget(sp::scrolling(list), 1);
  }

  QPointer<BusinessAccountPage> _page;
  bool _isLight;
  // Owned by the sheet's outer layout and set in the constructor before the first build().
  QVBoxLayout* _body;
  std::vector<Json> _sessions;
  // Starts as true so that the first build(), which runs before the request, draws the spinner.
  bool _loading = true;
  bool _failed = false;
};

// The login-history sheet: one row per sign-in, built as they scroll into view.
class LoginHistorySheet final : public sp::SheetBox {
 public:
  // Puts the spinner in directly instead of calling build(), because this sheet's build() has no
  // loading state and would show the empty notice.
  LoginHistorySheet(BusinessAccountPage* page, const QWidget* context, bool isLight)
      : sp::SheetBox(context, kSessionSheetShare), _page(page), _isLight(isLight) {
    setObjectName(QStringLiteral("login_history_sheet"));
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(page);
    _body = sessionsSheetBody(this, QuillonGlyph::Clock, l10n.loginHistory(),
                              l10n.recentLoginActivity());
    _body->addWidget(sessionsSpinner(), 1);
    (void)load();
  }

  [[nodiscard]] bool isLoading() const { return _loading; }
  [[nodiscard]] const std::vector<Json>& entries() const { return _rows; }

  // Shows `rows` at once, as the load would (the benchmark's way in).
  void present(std::vector<Json> rows) {
    // Both ways in, the finished load and a direct call, meet here, so the flag, the rows and the
    // drawn body change together.
    _loading = false;
    _rows = std::move(rows);
    build();
  }

 private:
  // There is no failed state to set: _loadLoginHistory turns a failure into an empty list, and the
  // sheet then shows its empty notice.
  QCoro::Task<void> load() {
    QPointer<LoginHistorySheet> self(this);
    if (!_page) co_return;
    std::vector<Json> rows = co_await _page->_loadLoginHistory();
    if (!self) co_return;
    present(std::move(rows));
  }

  // Builds the card for one entry on request from the lazy list. `index` must be below the size of
  // _rows, which holds because that size is given to the list as its count.
  QWidget* row(int index) const {
    const Json& entry = _rows[std::size_t(index)];
    // A member missing from the entry becomes an empty text, so the row is still built with that
    // part blank.
    const auto text = [&entry](const char* key) {
      return QString::fromStdString(entry.value(key, std::string()));
    };
    auto* content = new QWidget();
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(14, 12, 14, 12);
    line->setSpacing(12);
    line->addWidget(pp::iconTile(QuillonGlyph::CheckCircle, sp::kSecurityGreen, 36));
    auto* texts = new QWidget();
    QVBoxLayout* textColumn = pp::column(texts, 3);
    auto* first = new QHBoxLayout();
    first->setSpacing(8);
    QuillonTextLine* device = pp::line(text("device"), 15, 600);
    device->setObjectName(QStringLiteral("history_device"));
    // The device text takes the stretch, so the date and time beside it keep to the right edge.
    first->addWidget(device, 1);
    QuillonTextLine* when = pp::line(text("date") + u' ' + text("time"), 12, 500, 0.55);
    when->setObjectName(QStringLiteral("history_when"));
    first->addWidget(when);
    textColumn->addLayout(first);
    // The word after the location comes from the translations, not from the entry, so it reads the
    // same on each row.
    const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page.data());
    QuillonTextLine* where =
        pp::line(text("location") + QStringLiteral(" • ") + l10n.successful(), 13, 500, 0.55);
    where->setObjectName(QStringLiteral("history_where"));
    textColumn->addWidget(where);
    line->addWidget(texts, 1);
    auto* card = new QuillonCard(
        content, QuillonCardOptions{
                     .padding = QMargins(),
                     .color = QuillonTheme::withAlpha(
                         _isLight ? QColor(Qt::black) : QColor(Qt::white), _isLight ? 0.04 : 0.08),
                     .borderRadius = 14});
    card->setObjectName(QStringLiteral("history_row"));
    return card;
  }

  // Clears whatever the body holds, which is the constructor's spinner the first time, then shows
  // either the empty notice or the lazy list.
  void build() {
    while (QLayoutItem* item = _body->takeAt(0)) {
      if (QWidget* w = item->widget()) w->deleteLater();
      delete item;
    }
    if (_rows.empty()) {
      const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(_page.data());
      _body->addWidget(sessionsNotice(QuillonGlyph::Clock, QColor(0x94, 0xA3, 0xB8),
                                      l10n.noLoginHistoryAvailable(), {}, "history_empty"),
                       1);
      return;
    }
    // The holder is placed in its scroll area before the rows are made, because the lazy list is
    // given that scroll area when it is constructed.
    auto* holder = new QWidget();
    QScrollArea* scroll = sp::scrolling(holder);
    QVBoxLayout* column = pp::column(holder, 0);
    // Thousands of sign-ins cost what the screen shows: rows are built as they come near it.
    auto* rows =
        new LazyRows(scroll, LazyRowsOptions{.count = int(_rows.size()),
                                             .build = [this](int index) { return row(index); },
                                             .spacing = 8,
                                             .eagerRows = 12});
    // The list's callback keeps a raw `this` and reads _rows when it is called. It depends on the
    // list living inside this sheet's body and on _rows still having the number of entries it was
    // given.
    rows->setObjectName(QStringLiteral("history_rows"));
    column->addWidget(rows);
    column->addStretch(1);
    _body->addWidget(scroll, 1);
  }

  QPointer<BusinessAccountPage> _page;
  bool _isLight;
  QVBoxLayout* _body;
  // Kept for as long as the list is shown, because rows are built from it later, during scrolling.
  std::vector<Json> _rows;
  bool _loading = true;
};

// Builds one session card. Just the sessions that are not current get an end button, so the
// session in use cannot be ended from its own row. `reload` is passed through to _terminateSession
// and is not called here.
QWidget* BusinessAccountPage::_buildActiveSessionItem(
    const Json& session, bool isLight, std::function<void(std::vector<Json>)> reload) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // A missing member, or a number instead of the boolean true, counts as not current, and the row
  // then gets the end button. `isMobile` is read in the same strict way and decides the icon.
  const bool current = session.value("current", Json()) == Json(true);
  const bool mobile = session.value("isMobile", Json()) == Json(true);
  const QString device = QString::fromStdString(session.value("device", std::string()));
  const QString os = QString::fromStdString(session.value("os", std::string()));
  const QString lastActive = QString::fromStdString(session.value("lastActive", std::string()));
  const QColor muted(0x64, 0x74, 0x8B);

  auto* content = new QWidget();
  auto* line = new QHBoxLayout(content);
  line->setContentsMargins(14, 12, 10, 12);
  line->setSpacing(12);
  line->addWidget(pp::iconTile(mobile ? QuillonGlyph::Phone : QuillonGlyph::Laptop,
                               current ? sp::kSecurityGreen : muted, 40),
                  0, Qt::AlignTop);
  auto* texts = new QWidget();
  QVBoxLayout* textColumn = pp::column(texts, 3);
  auto* first = new QHBoxLayout();
  first->setSpacing(8);
  QuillonTextLine* title = pp::line(device, 15, 600);
  title->setObjectName(QStringLiteral("session_device"));
  first->addWidget(title);
  if (current) {
    QuillonTextLine* badge = pp::line(l10n.current(), 12, 700, 1.0, sp::kSecurityGreen);
    badge->setObjectName(QStringLiteral("session_current"));
    first->addWidget(badge);
  }
  first->addStretch(1);
  textColumn->addLayout(first);
  textColumn->addWidget(pp::line(device + QStringLiteral(" • ") + os, 13, 500, 0.6));
  QuillonTextLine* active =
      pp::line(l10n.lastActive() + QStringLiteral(": ") + lastActive, 12, 500, 0.5);
  active->setObjectName(QStringLiteral("session_last_active"));
  textColumn->addWidget(active);
  line->addWidget(texts, 1);
  if (!current) {
    QPointer self(this);
    QuillonTapOptions options;
    // The id is copied in its raw form, since `session` is a reference that may be gone when the
    // tap comes. Whether it is usable is decided in _terminateSession.
    const Json id = session.value("id", Json());
    options.onTap = [self, id, reload] {
      QuillonHaptics::lightImpact();
      if (self) (void)self->_terminateSession(id, reload);
    };
    auto* end = new QuillonTap(pp::icon(QuillonGlyph::ExitSquare, sp::kSecurityRed, 22),
                               std::move(options));
    end->setObjectName(QStringLiteral("session_end"));
    end->setCursor(Qt::PointingHandCursor);
    line->addWidget(end, 0, Qt::AlignVCenter);
  }
  // The current session gets a green tint; the others get black at 4% in light mode or white at 8%
  // in dark mode.
  const QColor ground =
      current ? QuillonTheme::withAlpha(sp::kSecurityGreen, 0.08)
              : QuillonTheme::withAlpha(isLight ? QColor(Qt::black) : QColor(Qt::white),
                                        isLight ? 0.04 : 0.08);
  auto* card = new QuillonCard(
      content, QuillonCardOptions{.padding = QMargins(), .color = ground, .borderRadius = 14});
  card->setObjectName(current ? QStringLiteral("session_row_current")
                              : QStringLiteral("session_row"));
  return card;
}

// The context may be null, in which case the page serves as the anchor for both the sheet's size
// and its place.
void BusinessAccountPage::_showActiveSessionsModal(QWidget* context, bool isLight) {
  QWidget* anchor = context ? context : this;
  showSessionsSheet(new ActiveSessionsSheet(this, anchor, isLight), anchor);
}

// The sessions are derived from the login history, so this uses the same request as
// _loadLoginHistory. A missing token, a failed reply and a page that has gone all give no value,
// which lets the caller tell failure from an empty list.
QCoro::Task<std::optional<std::vector<Json>>> BusinessAccountPage::_loadActiveSessions() {
  QPointer self(this);
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self || !token) co_return std::nullopt;
  const ApiResponse reply = co_await fetchLoginHistory(token);
  // Tested again after the second wait, because the last line needs the page for its translations.
  if (!self) co_return std::nullopt;
  const std::optional<Json> history = sessionsHistoryOf(reply);
  if (!history) co_return std::nullopt;
  co_return srules::sessionRows(*history, Clock::now(), AppLocalizations::ofOrEnglish(this));
}

// Ends one session on the backend, then loads the list again and hands it to `reload`. The id and
// the callback are taken by value, as the row that started this may be deleted while the request
// runs.
QCoro::Task<void> BusinessAccountPage::_terminateSession(
    Json id, std::function<void(std::vector<Json>)> reload) {
  QPointer self(this);
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self) co_return;
  if (!token) {
    _showSafeNotification(l10n.authRequired(), true);
    ++_securityChangesFinished;
    co_return;
  }
  // Only an integer id names a session; anything else sends nothing.
  const std::optional<qint64> session = srules::sessionId(Json{{"id", id}});
  // Leaves without a banner, but the attempt is still counted as finished.
  if (!session) {
    ++_securityChangesFinished;
    co_return;
  }
  // The id becomes the last segment of the path: 42 leads to /api/auth/active-sessions/42.
  ApiRequest request = StoredToken::request(
      "DELETE",
      QStringLiteral("/api/auth/active-sessions/") + ApiClient::segment(QString::number(*session)),
      token);
  const ApiResponse reply = co_await ApiClient::send(std::move(request));
  if (!self) co_return;
  if (reply.status == 200) {
    _showSafeNotification(l10n.sessionTerminated());
    // The list is fetched afresh instead of removing the row locally, so what is shown afterwards
    // is what the backend reports.
    const std::optional<std::vector<Json>> rows = co_await _loadActiveSessions();
    if (!self) co_return;
    // An empty result is passed on and shows the empty notice. A failed load is not, so the old
    // rows remain although the session has ended.
    if (rows && reload) reload(*rows);
  } else if (reply.answered()) {
    _showSafeNotification(l10n.failedTerminateSession(), true);
  } else {
    // No answer came at all, so the banner adds the transport's error text, which a refused
    // request does not get.
    _showSafeNotification(l10n.errorTerminatingSession() + QStringLiteral(": ") + reply.error,
                          true);
  }
  // Counted last, after the reload, so by the time the number rises the new rows have already been
  // handed over.
  ++_securityChangesFinished;
}

// Works as _showActiveSessionsModal does, including the page as anchor when no context is given.
void BusinessAccountPage::_showLoginHistoryModal(QWidget* context, bool isLight) {
  QWidget* anchor = context ? context : this;
  showSessionsSheet(new LoginHistorySheet(this, anchor, isLight), anchor);
}

// Gives an empty list for a missing token, a failed reply and a history without entries alike, so
// a caller cannot tell these apart. _loadActiveSessions keeps failure separate.
QCoro::Task<std::vector<Json>> BusinessAccountPage::_loadLoginHistory() {
  QPointer self(this);
  const std::optional<QString> token = co_await _getStoredToken();
  if (!self || !token) co_return {};
  const ApiResponse reply = co_await fetchLoginHistory(token);
  if (!self) co_return {};
  const std::optional<Json> history = sessionsHistoryOf(reply);
  if (!history) co_return {};
  // The date format is read after the waits, so a setting changed while the request ran is already
  // applied to the rows.
  co_return srules::historyRows(*history, _appSettings->effectiveDateFormat(),
                                AppLocalizations::ofOrEnglish(this));
}

}  // namespace tellumo::app
