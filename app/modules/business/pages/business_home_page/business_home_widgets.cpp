// The views of the Home dashboard, built again from the page's state on every change.
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "modules/business/pages/business_home_page/business_home_page.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_section_header.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

// The widest the dashboard body gets, in pixels; on a wider page the space left over goes to the
// two sides.
constexpr int kHomeMaxWidth = 1080;

// A line of text in the foreground at `opacity`, re-read at every paint so it follows a theme.
QuillonTextLine* homeText(const QString& text, double size, int weight, double opacity,
                          QWidget* parent = nullptr, std::optional<double> spacing = std::nullopt) {
  // The style is a callback holding only copied numbers, so it can outlive this call. The colour
  // comes from the widget passed in, not from a value fixed here.
  return new QuillonTextLine(
      text,
      [size, weight, opacity, spacing](const QWidget* w) {
        return QuillonTextStyle{size, weight, spacing,
                                QuillonTheme::withAlpha(QuillonTheme::textColor(w), opacity)};
      },
      parent);
}

// One glyph in a square box, in the foreground at an opacity (or a fixed colour).
class HomeGlyph final : public QWidget {
 public:
  HomeGlyph(QuillonGlyph glyph, double size, double opacity, QWidget* parent = nullptr,
            double stroke = 1.8)
      : QWidget(parent), _glyph(glyph), _opacity(opacity), _stroke(stroke) {
    // Rounds up, so a fractional size never cuts the glyph: 16.5 gives a box of 17 by 17.
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The theme colour is looked up while painting rather than stored in the constructor, so a
    // repaint is enough to pick up a new theme.
    paintQuillonGlyph(p, _glyph, QRectF(rect()),
                      QuillonTheme::withAlpha(QuillonTheme::textColor(this), _opacity), _stroke);
  }

 private:
  QuillonGlyph _glyph;
  double _opacity;
  double _stroke;
};

// The layout is installed on `host`, which then owns it. The margins are set even when left at
// their default of zero, because a new layout otherwise starts with the margins of the platform
// style.
QVBoxLayout* homeColumn(QWidget* host, int spacing, QMargins margins = {}) {
  auto* column = new QVBoxLayout(host);
  column->setContentsMargins(margins);
  column->setSpacing(spacing);
  return column;
}

}  // namespace

// Replaces the whole content with new widgets made from the current figures, period and settings;
// nothing is updated in place. While a load is running it only switches the stack to page 0 and
// returns, so the earlier content stays in the scroll area untouched until the load has ended.
void BusinessHomePage::_rebuild() {
  const bool isLight = _appSettings->isLightMode(this);
  if (_isLoading) {
    _stack->setCurrentIndex(0);
    return;
  }
  // Read before the content is swapped, because setWidget() puts the scroll bar back to 0.
  const int scrolled = _scroll->verticalScrollBar()->value();
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("home_content"));
  content->setAutoFillBackground(false);
  auto* centre = new QHBoxLayout(content);
  centre->setContentsMargins(0, 0, 0, 0);
  auto* body = new QWidget(content);
  body->setObjectName(QStringLiteral("home_body"));
  body->setMaximumWidth(kHomeMaxWidth);
  centre->addStretch(1);
  // With weights of 1, 1000 and 1 the body takes nearly all the width until it reaches its
  // maximum; after that the two stretches share the rest equally. On a page 1480 wide the body
  // gets 1080 and each side about 200.
  centre->addWidget(body, 1000);
  centre->addStretch(1);

  // Must be set before the builders below run: they read _builtCompact for their font sizes and
  // paddings, so one rebuild uses a single layout throughout even if the width changes later.
  _builtCompact = isCompact();
  const int side = _builtCompact ? 16 : 32;
  QVBoxLayout* column = homeColumn(body, _builtCompact ? 22 : 28, QMargins(side, 24, side, 40));
  column->addWidget(_buildQuillonHeader(isLight));
  column->addWidget(_buildRevenueSummary(isLight));
  column->addWidget(_buildStatsGrid(isLight));
  column->addWidget(_buildTopProductsSection(isLight));
  column->addStretch(1);

  // The old content is taken out first because setWidget() would delete it at once. deleteLater()
  // keeps it alive until control is back in the event loop, so a rebuild started from a handler of
  // one of its own widgets does not destroy that widget while the handler is still running.
  if (QWidget* old = _scroll->takeWidget()) old->deleteLater();
  _scroll->setWidget(content);
  // setWidget() turns this property on, so it has to be switched off again here for the background
  // behind the content to show through.
  content->setAutoFillBackground(false);
  // The scroll bar limits the value to its new range: a page that stood at 500 and now scrolls
  // only to 300 ends at 300.
  _scroll->verticalScrollBar()->setValue(scrolled);
  _stack->setCurrentIndex(1);
}

QWidget* BusinessHomePage::_buildQuillonHeader(bool) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* header = new QWidget();
  header->setObjectName(QStringLiteral("home_header"));
  QVBoxLayout* column = homeColumn(header, 4);
  column->addWidget(homeText(l10n.welcomeBack(), 15, 500, 0.55));
  // The handle is the first non-empty one of user name, user id and the translated fallback; an
  // unset value and an empty one are treated alike. The '@' is then added only where it is
  // lacking, so "ana" and "@ana" both show as "@ana".
  QString handle = _appSettings->userName().value_or(QString());
  if (handle.isEmpty()) handle = _appSettings->userId().value_or(QString());
  if (handle.isEmpty()) handle = l10n.businessUser();
  if (!handle.startsWith(QLatin1Char('@'))) handle.prepend(QLatin1Char('@'));
  QuillonTextLine* name = homeText(handle, _builtCompact ? 26 : 34, 800, 1.0, nullptr, -0.8);
  name->setObjectName(QStringLiteral("home_handle"));
  column->addWidget(name);
  return header;
}

QWidget* BusinessHomePage::_buildRevenueSummary(bool) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* summary = new QWidget();
  summary->setObjectName(QStringLiteral("home_revenue"));
  QVBoxLayout* column = homeColumn(summary, 6);
  QuillonTextLine* amount = homeText(_appSettings->formatCurrency(totalRevenue()),
                                     _builtCompact ? 36 : 46, 800, 1.0, nullptr, -1.2);
  amount->setObjectName(QStringLiteral("revenue_amount"));
  column->addWidget(amount);
  column->addWidget(homeText(l10n.totalRevenue(), 14, 500, 0.55));
  column->addSpacing(8);

  auto* chipRow = new QWidget();
  auto* row = new QHBoxLayout(chipRow);
  row->setContentsMargins(12, 8, 10, 8);
  row->setSpacing(8);
  row->addWidget(new HomeGlyph(QuillonGlyph::Calendar, 16, 0.8));
  QuillonTextLine* label = homeText(_getPeriodLabel(_selectedPeriod), 14, 600, 1.0);
  label->setObjectName(QStringLiteral("period_label"));
  row->addWidget(label);
  row->addWidget(new HomeGlyph(QuillonGlyph::ChevronDown, 14, 0.6, nullptr, 2.2));
  // The tint is worked out here once, unlike the text colours, which are read when painting. After
  // a theme change it is therefore right only once _rebuild() has run again.
  QuillonCard* chip = new QuillonCard(
      chipRow,
      QuillonCardOptions{.padding = QMargins(),
                         .color = QuillonTheme::withAlpha(QuillonTheme::textColor(this), 0.06),
                         .borderRadius = 12,
                         .onTap = [this] { _showPeriodSelectionModal(); }});
  chip->setObjectName(QStringLiteral("period_chip"));
  // The stretch after the chip takes the spare width, so the chip stays as wide as its contents
  // instead of filling the column.
  auto* chipLine = new QHBoxLayout();
  chipLine->setContentsMargins(0, 0, 0, 0);
  chipLine->addWidget(chip);
  chipLine->addStretch(1);
  column->addLayout(chipLine);
  return summary;
}

// Builds one tappable line of the stats card. `value` arrives already formatted, and the caller
// names the returned tile.
QuillonListTile* BusinessHomePage::_buildStatRow(const QString& title, const QString& value,
                                                 QuillonGlyph icon, bool,
                                                 std::function<void()> onTap) {
  auto* trailing = new QWidget();
  auto* row = new QHBoxLayout(trailing);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  QuillonTextLine* number = homeText(value, 17, 700, 1.0);
  // This name repeats in each stat row, so a lookup by name has to start from the row's own tile,
  // whose name is unique.
  number->setObjectName(QStringLiteral("stat_value"));
  row->addWidget(number);
  row->addWidget(new HomeGlyph(QuillonGlyph::BarChart, 16, 0.45, nullptr, 2.2));
  auto* tile = new QuillonListTile(QuillonListTileOptions{
      .title = title,
      .leadingIcon = QuillonIcon{icon},
      .trailing = trailing,
      .onTap = std::move(onTap),
      .padding = _builtCompact ? QMargins(8, 12, 8, 12) : QMargins(14, 14, 14, 14)});
  return tile;
}

QWidget* BusinessHomePage::_buildStatsGrid(bool isLight) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* rows = new QWidget();
  QVBoxLayout* column = homeColumn(rows, 0, QMargins(0, 4, 0, 4));
  // One row of the card. `key` is independent of the language and serves twice: to look up the
  // count and to form the tile's object name, such as "stat_row_total_orders".
  struct StatRow {
    QString title;
    const char* key;
    QuillonGlyph icon;
  };
  const StatRow stats[] = {{l10n.orders(), "total_orders", QuillonGlyph::Bag},
                           {l10n.followers(), "followers_count", QuillonGlyph::Persons},
                           {l10n.productViews(), "total_views", QuillonGlyph::Eye}};
  bool first = true;
  for (const StatRow& stat : stats) {
    // The divider goes before each row except the first, so three rows get two dividers and none
    // at the edges of the card.
    if (!first)
      column->addWidget(
          new QuillonDivider(QuillonDividerOptions{.margin = QMargins(14, 0, 14, 0)}));
    first = false;
    // Read once for both the row and its chart sheet, so the sheet opens with the number the row
    // shows, even if the figures have changed since the row was built.
    const qint64 value = count(stat.key);
    const QString title = stat.title;
    // The tap handler outlives this function and with it the local `stats` array, so it captures
    // copies of the title, count and theme flag rather than a reference to `stat`.
    QuillonListTile* tile =
        _buildStatRow(title, QString::number(value), stat.icon, isLight,
                      [this, title, value, isLight] { _showChartModal(title, value, isLight); });
    tile->setObjectName(QStringLiteral("stat_row_%1").arg(QString::fromLatin1(stat.key)));
    column->addWidget(tile);
  }
  auto* card = new QuillonCard(rows, QuillonCardOptions{.padding = QMargins(4, 4, 4, 4),
                                                        .color = QuillonTheme::withAlpha(
                                                            QuillonTheme::textColor(this), 0.04),
                                                        .borderRadius = 18});
  card->setObjectName(QStringLiteral("stats_card"));
  return card;
}

QWidget* BusinessHomePage::_buildTopProductsSection(bool isLight) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* section = new QWidget();
  section->setObjectName(QStringLiteral("top_products"));
  QVBoxLayout* column = homeColumn(section, 12);
  column->addWidget(new QuillonSectionHeader(QuillonSectionHeaderOptions{
      .title = l10n.topProducts(),
      .subtitle = QString::number(_figures.topProducts.size()) + QLatin1Char(' ') + l10n.items()}));
  // Without products the section keeps its header, which then counts 0, and the message takes the
  // place of the card.
  if (_figures.topProducts.isEmpty()) {
    column->addWidget(_buildEmptyTopProducts());
    return section;
  }
  auto* rows = new QWidget();
  QVBoxLayout* list = homeColumn(rows, 0);
  // Products are shown in the order in which the figures hold them; nothing is sorted here. The
  // rank is the position plus one, so the product at index 0 is number 1.
  for (int i = 0; i < _figures.topProducts.size(); ++i) {
    const bool last = i == _figures.topProducts.size() - 1;
    list->addWidget(_buildTopProductRow(_figures.topProducts[i], i + 1, isLight, last));
    if (!last)
      list->addWidget(new QuillonDivider(QuillonDividerOptions{.margin = QMargins(16, 0, 16, 0)}));
  }
  auto* card = new QuillonCard(rows, QuillonCardOptions{.padding = QMargins(4, 4, 4, 4),
                                                        .color = QuillonTheme::withAlpha(
                                                            QuillonTheme::textColor(this), 0.04),
                                                        .borderRadius = 18});
  card->setObjectName(QStringLiteral("top_products_card"));
  column->addWidget(card);
  return section;
}

// Builds one line from the raw JSON of a product. Each field may be missing or of an unexpected
// type, so each is read through a check with its own fallback and a bad entry still gives a
// complete row.
QWidget* BusinessHomePage::_buildTopProductRow(const Json& product, int rank, bool, bool) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* row = new QWidget();
  row->setObjectName(QStringLiteral("top_product_row"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(_builtCompact ? 8 : 14, 12, _builtCompact ? 10 : 16, 12);
  line->setSpacing(_builtCompact ? 10 : 14);
  QuillonTextLine* rankText = homeText(QString::number(rank), 15, 700, 0.45);
  rankText->setAlignment(Qt::AlignCenter);
  // A fixed width keeps the thumbnails and titles in one vertical line when the ranks go from one
  // digit to two.
  rankText->setFixedWidth(22);
  line->addWidget(rankText);

  auto* thumb = new NetworkImageView({.cornerRadius = 10, .spinner = false});
  thumb->setObjectName(QStringLiteral("product_thumbnail"));
  thumb->setFixedSize(48, 48);
  auto* fallback = new QWidget();
  auto* fallbackLayout = new QVBoxLayout(fallback);
  fallbackLayout->setContentsMargins(0, 0, 0, 0);
  fallbackLayout->addWidget(new HomeGlyph(QuillonGlyph::CubeBox, 24, 0.4), 0, Qt::AlignCenter);
  thumb->setFallback(fallback);
  // The type is checked before get<std::string>(), which would throw on a number or an object. A
  // missing image, one that is not a string and one that does not decode all end as an empty
  // optional.
  const Json* image = json::first(product, {"imageUrl"});
  const std::optional<QByteArray> bytes =
      image && image->is_string()
          ? dashboard::safeBase64Decode(QString::fromStdString(image->get<std::string>()))
          : std::nullopt;
  if (bytes) {
    thumb->setImageBytes(*bytes);
  } else {
    thumb->clear();
  }
  line->addWidget(thumb);

  // The translated "unknown" name is used only when no title value is found. A value that is found
  // but gives no text leaves the title empty.
  const Json* titleValue = json::first(product, {"title"});
  QString title = titleValue ? json::text(*titleValue).value_or(QString()) : QString();
  if (!titleValue) title = l10n.unknownProduct();
  QuillonTextLine* name = homeText(title, 15, 600, 1.0);
  name->setObjectName(QStringLiteral("product_title"));
  // The only item of the row with a stretch factor: the title takes the spare width and pushes the
  // view count to the right edge.
  line->addWidget(name, 1);

  line->addWidget(new HomeGlyph(QuillonGlyph::Eye, 16, 0.45));
  // A missing count and one that cannot be turned into text both show as "0".
  const Json* views = json::first(product, {"views"});
  QuillonTextLine* viewsText = homeText(
      views ? json::text(*views).value_or(QStringLiteral("0")) : QStringLiteral("0"), 14, 600, 0.7);
  viewsText->setObjectName(QStringLiteral("product_views"));
  line->addWidget(viewsText);
  return row;
}

// Each text line centres its own text, because the column stretches it over the full width; the
// glyph has a fixed size and is centred by the layout instead.
QWidget* BusinessHomePage::_buildEmptyTopProducts() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* empty = new QWidget();
  empty->setObjectName(QStringLiteral("top_products_empty"));
  QVBoxLayout* column = homeColumn(empty, 8, QMargins(0, 24, 0, 24));
  column->addWidget(new HomeGlyph(QuillonGlyph::CubeBox, 56, 0.3, nullptr, 1.4), 0,
                    Qt::AlignHCenter);
  column->addSpacing(6);
  QuillonTextLine* title = homeText(l10n.noProductsYet(), 17, 700, 1.0);
  title->setAlignment(Qt::AlignHCenter);
  column->addWidget(title);
  QuillonTextLine* hint = homeText(l10n.addFirstProductToGetStarted(), 14, 400, 0.55);
  hint->setAlignment(Qt::AlignHCenter);
  column->addWidget(hint);
  return empty;
}

}  // namespace tellumo::app
