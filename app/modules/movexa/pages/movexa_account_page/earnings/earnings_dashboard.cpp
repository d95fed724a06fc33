// The Account tab's earnings section: the group payout banner, three figures, the next payout
// and the waiting-time compensations, each opening its receipt.
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "modules/movexa/pages/movexa_account_page/account_ui.h"
#include "modules/movexa/pages/movexa_account_page/earnings/earnings_rules.h"
#include "modules/movexa/pages/movexa_account_page/movexa_account_page.h"
#include "shared/widgets/driver_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_tap.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

// Colours the compensation block's heading icon, total and amounts; the same green at low alpha
// fills the panels behind them.
const QColor kEarningsGreen(0x34, 0xC7, 0x59);

// Builds one figure card: icon and caption on top, the large value, then the period beneath. The
// value arrives already formatted, so currency, distance and plain counts share this one layout.
// The card has no parent yet; the layout it is added to takes it over.
QWidget* buildEarningsCard(const QString& period, const QString& value, QuillonGlyph icon,
                           const QString& caption, bool light, const QString& name) {
  auto* card = new ui::Panel(ui::PanelStyle{light ? QColor(Qt::white) : QColor(Qt::black), 20,
                                            ui::tint(light, 0.1), 1, QMargins(16, 16, 16, 16)});
  card->setObjectName(name);
  QVBoxLayout* column = card->column();
  column->setSpacing(6);
  auto* head = ui::row(8);
  head->addWidget(new ui::Glyph(ui::GlyphStyle{icon, ui::foreground(light), 18}));
  head->addWidget(new ui::Text(caption, 13, 500, ui::tint(light, 0.6)), 1);
  column->addLayout(head);
  auto* shown = new ui::Text(value, 26, 700, ui::foreground(light));
  // Derived from the card's name so that card and figure can be looked up apart: earnings_pending
  // holds earnings_pending_value.
  shown->setObjectName(name + QStringLiteral("_value"));
  column->addWidget(shown);
  column->addWidget(new ui::Text(period, 12, 600, ui::tint(light, 0.5)));
  return card;
}

// The host flag picks accent, icon and heading together: amber with a star for the host, blue with
// an info sign for a member. The sentence comes finished from earnings::groupBanner, while the
// heading is translated here.
QWidget* buildGroupBanner(const earnings::GroupBanner& banner, bool light,
                          const AppLocalizations& t) {
  const QColor accent = banner.host ? QColor(0xFF, 0xB3, 0x00) : QColor(0x0A, 0x84, 0xFF);
  auto* panel = new ui::Panel(ui::PanelStyle{ui::withAlpha(accent, 0.12), 16});
  panel->setObjectName(QStringLiteral("earnings_group_banner"));
  auto* line = ui::row(12);
  line->addWidget(new ui::Glyph(ui::GlyphStyle{
      banner.host ? QuillonGlyph::StarFilled : QuillonGlyph::Info, accent, 22}));
  auto* texts = ui::column(2);
  texts->addWidget(new ui::Text(t.tr(banner.host ? QStringLiteral("groupHost")
                                                 : QStringLiteral("groupMember")),
                                15, 700, ui::foreground(light)));
  auto* sentence = new ui::Text(banner.text, 13, 500, ui::tint(light, 0.7));
  sentence->setObjectName(QStringLiteral("earnings_group_text"));
  // The member's sentence ends in a host name or id of unknown length, so it has to be able to
  // break over several lines.
  sentence->setWordWrap(true);
  texts->addWidget(sentence);
  line->addLayout(texts, 1);
  panel->column()->addLayout(line);
  return panel;
}

}  // namespace

QString MovexaAccountPage::_getNextPayoutDate() const {
  return AppSettings::instance().formatDate(earnings::nextPayoutDate(Clock::now().date()));
}

// Builds a fresh widget tree from the profile and credits as they are at the call. The labels are
// not bound to the data, so newer figures need another build.
QWidget* MovexaAccountPage::_buildEarningsDashboard(bool light) {
  // Without a profile an empty object takes its place, and the section still appears with zero
  // figures.
  const Json map = _userData ? *_userData : Json::object();
  const AppLocalizations& t = l10n();
  const AppSettings& settings = AppSettings::instance();
  // The profile may hold something other than an object, and value() with a key needs one, hence
  // the check. A missing or non-numeric field becomes 0.0, which the formatters can print.
  const auto number = [&map](const char* key) {
    return json::number(map.is_object() ? map.value(key, Json()) : Json()).value_or(0.0);
  };

  auto* body = ui::column(16);
  auto* card = new ui::Panel(ui::PanelStyle{light ? QColor(Qt::white) : QColor(Qt::black), 24,
                                            ui::tint(light, 0.08), 1, QMargins(16, 16, 16, 16)});
  card->column()->setSpacing(12);
  // A missing groupAggregation is passed on as null, for which the rule returns no banner, so a
  // driver outside a group sees the figures first.
  if (const std::optional<earnings::GroupBanner> banner =
          earnings::groupBanner(map.is_object() ? map.value("groupAggregation", Json()) : Json())) {
    card->column()->addWidget(buildGroupBanner(*banner, light, t));
  }
  // Reads pendingPayout, the same field from which the instant payout takes its amount, so both
  // start from one balance.
  card->column()->addWidget(buildEarningsCard(
      t.tr(QStringLiteral("thisMonth")), settings.formatCurrency(number("pendingPayout")),
      QuillonGlyph::BarChart, t.tr(QStringLiteral("pendingPayout")), light,
      QStringLiteral("earnings_pending")));
  // Both cards get stretch 1 and so share the spare width equally.
  auto* pair = ui::row(12);
  pair->addWidget(buildEarningsCard(t.tr(QStringLiteral("distance")),
                                    settings.formatDistance(number("totalDistance")),
                                    QuillonGlyph::Map, t.tr(QStringLiteral("totalDriven")), light,
                                    QStringLiteral("earnings_distance")),
                  1);
  // Taken as text instead of through number(), because a count needs neither unit nor currency
  // formatting. With no entry the card shows 0.
  const Json* accepted = json::first(map, {"totalAccepted"});
  pair->addWidget(buildEarningsCard(t.tr(QStringLiteral("orders")),
                                    accepted ? json::textOr(accepted) : QStringLiteral("0"),
                                    QuillonGlyph::Box, t.tr(QStringLiteral("acceptedLabel")),
                                    light, QStringLiteral("earnings_accepted")),
                  1);
  card->column()->addLayout(pair);

  auto* next = new ui::Panel(ui::PanelStyle{ui::tint(light, 0.04), 16});
  auto* nextLine = ui::row(12);
  nextLine->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Clock, ui::foreground(light), 20,
                                                   ui::tint(light, 0.06), 40, 12}));
  auto* nextTexts = ui::column(2);
  nextTexts->addWidget(new ui::Text(t.tr(QStringLiteral("nextPayout")), 13, 500,
                                    ui::tint(light, 0.6)));
  // A date sent with the profile is shown exactly as it came, without parsing or reformatting; the
  // calculation runs only when there is none.
  const std::optional<QString> given = json::firstText(map, {"nextPayoutDate"});
  auto* date = new ui::Text(given ? *given : _getNextPayoutDate(), 17, 700, ui::foreground(light));
  date->setObjectName(QStringLiteral("earnings_next_payout"));
  nextTexts->addWidget(date);
  nextLine->addLayout(nextTexts, 1);
  next->column()->addLayout(nextLine);
  card->column()->addWidget(next);
  body->addWidget(card);

  // The array check and the emptiness check together keep the heading and a zero total from
  // appearing with no rows under them. The block goes into the body, below the card and not inside
  // it.
  if (_waitingChargeCredits.is_array() && !_waitingChargeCredits.empty()) {
    body->addWidget(buildCompensationBlock(light));
  }
  return accountui::section(t.tr(QStringLiteral("earnings")), ui::box(body), light);
}

// Expects _waitingChargeCredits to be a non-empty array, which _buildEarningsDashboard checks
// before calling. One pass over it gives the total, a second one the rows, in the order of the
// array.
QWidget* MovexaAccountPage::buildCompensationBlock(bool light) {
  const AppLocalizations& t = l10n();
  const AppSettings& settings = AppSettings::instance();
  auto* block = ui::column(10);
  auto* heading = ui::row(10);
  heading->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Hourglass, kEarningsGreen, 20}));
  auto* titles = ui::column(2);
  titles->addWidget(new ui::Text(t.tr(QStringLiteral("waitingTimeCompensation")), 16, 700,
                                 ui::foreground(light)));
  titles->addWidget(new ui::Text(t.tr(QStringLiteral("compensationForSellerWaiting")), 13, 500,
                                 ui::tint(light, 0.55)));
  heading->addLayout(titles, 1);
  block->addLayout(heading);

  auto* summary = new ui::Panel(ui::PanelStyle{ui::withAlpha(kEarningsGreen, 0.12), 14});
  auto* summaryLine = ui::row(8);
  summaryLine->addWidget(
      new ui::Text(t.tr(QStringLiteral("totalReceived")), 14, 600, ui::foreground(light)), 1);
  // Sums the same total_charges field that the rows print, so credits of 4.50 and 3.00 stand under
  // a total of 7.50. The plus sign is plain text put before the formatted amount.
  auto* total = new ui::Text(
      u'+' + settings.formatCurrency(earnings::totalCharges(_waitingChargeCredits)), 16, 700,
      kEarningsGreen);
  total->setObjectName(QStringLiteral("compensation_total"));
  summaryLine->addWidget(total);
  summary->column()->addLayout(summaryLine);
  block->addWidget(summary);

  for (const Json& record : _waitingChargeCredits) {
    auto* row = new ui::Panel(ui::PanelStyle{ui::tint(light, 0.04), 14, std::nullopt, 1,
                                             QMargins(12, 10, 12, 10)});
    auto* line = ui::row(12);
    line->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Hourglass, kEarningsGreen, 18,
                                                 ui::withAlpha(kEarningsGreen, 0.14), 40, 20}));
    auto* texts = ui::column(2);
    // Label and id are joined without a blank, so any separator has to be part of the translated
    // label.
    auto* order = new ui::Text(t.tr(QStringLiteral("orderNumber")) + earnings::orderIdText(record),
                               14, 700, ui::foreground(light));
    order->setObjectName(QStringLiteral("compensation_order"));
    texts->addWidget(order);
    auto* seller =
        new ui::Text(earnings::compensationLine(record, t), 12, 500, ui::tint(light, 0.6));
    seller->setObjectName(QStringLiteral("compensation_seller"));
    texts->addWidget(seller);
    // An absent or unreadable order_date leaves the line out and the row becomes one line shorter;
    // the receipt rows show a dash in that case.
    if (const std::optional<QDate> day =
            earnings::isoDate(record.is_object() ? record.value("order_date", Json()) : Json())) {
      auto* date = new ui::Text(earnings::dottedDate(*day), 12, 500, ui::tint(light, 0.45));
      date->setObjectName(QStringLiteral("compensation_date"));
      texts->addWidget(date);
    }
    line->addLayout(texts, 1);
    auto* right = ui::column(4);
    auto* amount = new ui::Text(
        u'+' + settings.formatCurrency(earnings::amountOf(record, "total_charges")), 15, 700,
        kEarningsGreen);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->addWidget(amount);
    right->addWidget(new ui::Glyph(ui::GlyphStyle{QuillonGlyph::Document, ui::tint(light, 0.4), 14}),
                     0, Qt::AlignRight);
    line->addLayout(right);
    row->column()->addLayout(line);
    QuillonTapOptions tap;
    // The record is captured by value. The loop variable refers into _waitingChargeCredits, and a
    // captured reference would dangle once that array is replaced while the row is still on
    // screen.
    tap.onTap = [this, record, light] { _showWaitingChargeInvoice(record, light); };
    // The wrapper, not the panel, carries the name and the pointing cursor. The name is the same
    // for each row, so a lookup by it finds as many widgets as there are credits.
    auto* tappable = new QuillonTap(row, std::move(tap));
    tappable->setObjectName(QStringLiteral("compensation_row"));
    tappable->setCursor(Qt::PointingHandCursor);
    block->addWidget(tappable);
  }
  QWidget* box = ui::box(block);
  box->setObjectName(QStringLiteral("earnings_compensation"));
  return box;
}

}  // namespace tellumo::app
