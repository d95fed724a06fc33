/*
 * Turns a SidebarView into the logo, the tab entries and the user card. setView compares the new
 * view with the stored one and remakes the entries and the card's texts when something they show
 * has changed; the logo makes its own comparison. A tap on an entry just reports its index through
 * the callback, and the highlight moves when the owner answers with a new view. The drawing
 * colours follow the view's light flag.
 */
#include "modules/movexa/pages/movexa_main_page/movexa_sidebar.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "shared/widgets/driver_ui.h"
#include "modules/movexa/pages/movexa_main_page/sidebar_avatar.h"
#include "modules/movexa/pages/movexa_main_page/sidebar_model.h"
#include "shared/services/app_localizations.h"
#include "shared/utils/json_read.h"
#include "shared/widgets/frame_scheduler.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_tap.h"
#include "tellumo/engine/engine.h"

namespace tellumo::app {

namespace ui = driverui;

namespace {

// An empty string means no override, and sidebarAsset then asks the running engine for its folder.
QString& sidebarAssetsOverride() {
  static QString directory;
  return directory;
}

// A bundle image by key ("assets/images/x.png"), from the engine's asset folder.
QPixmap sidebarAsset(const QString& key) {
  QString relative = key;
  // The folder stands for "assets/" itself, so "assets/images/x.png" becomes "images/x.png" inside
  // it, while a key without that prefix, such as "logo/tellumo_logo.png", is used as it is.
  if (relative.startsWith(QLatin1String("assets/"))) relative = relative.mid(7);
  QString directory = sidebarAssetsOverride();
  if (directory.isEmpty()) {
    if (auto* engine = FrameScheduler::engine()) directory = engine->assetsDirectory();
  }
  QPixmap picture(directory.isEmpty() ? relative : QDir(directory).filePath(relative));
  return picture;
}

// SourceIn keeps the alpha of what is already painted and replaces its colour, so the picture's
// shape survives in one flat colour. The pixmap must be made transparent first, as a new one has
// undefined contents.
QPixmap sidebarTinted(const QPixmap& source, const QColor& colour) {
  if (source.isNull()) return source;
  QPixmap tinted(source.size());
  tinted.setDevicePixelRatio(source.devicePixelRatio());
  tinted.fill(Qt::transparent);
  QPainter p(&tinted);
  p.drawPixmap(0, 0, source);
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(tinted.rect(), colour);
  return tinted;
}

// One entry: inverted while selected.
class SidebarEntry final : public QWidget {
 public:
  SidebarEntry(const NavItem& item, bool selected, bool wide, bool light, QWidget* parent = nullptr)
      : QWidget(parent), _item(item), _selected(selected), _wide(wide), _light(light) {
    setFixedHeight(46);
    setObjectName(QStringLiteral("sidebar_entry"));
    setProperty("selected", selected);
    // A narrow entry paints just its icon, so the label moves to the tooltip.
    setToolTip(wide ? QString() : item.label);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = ui::foreground(_light);
    // The other theme's foreground serves as this theme's background. It is also what the sidebar
    // fills itself with, so a selected entry's text looks cut out of its rounded block.
    const QColor ground = ui::foreground(!_light);
    if (_selected) {
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawRoundedRect(QRectF(rect()), 14, 14);
    }
    const QColor colour = _selected ? ground : ui::withAlpha(ink, 0.75);
    const double iconSize = 22;
    const QuillonGlyph glyph = _selected ? _item.activeIcon : _item.icon;
    if (!_wide) {
      paintQuillonGlyph(
          p, glyph, QRectF((width() - iconSize) / 2, (height() - iconSize) / 2, iconSize, iconSize),
          colour, 1.8);
      return;
    }
    paintQuillonGlyph(p, glyph, QRectF(14, (height() - iconSize) / 2, iconSize, iconSize), colour,
                      1.8);
    QFont f = font();
    f.setPixelSize(15);
    f.setWeight(_selected ? QFont::Bold : QFont::Medium);
    p.setFont(f);
    p.setPen(colour);
    // The text starts at 50, after margin, icon and gap, and the 64 taken from the width leaves 14
    // free on the right: an entry 240 wide gives the label 176 before it is elided.
    const QRect text(14 + 22 + 14, 0, width() - 64, height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(_item.label, Qt::ElideRight, text.width()));
  }

 private:
  NavItem _item;
  bool _selected;
  bool _wide;
  bool _light;
};

}  // namespace

void SidebarLogo::setAssetsDirectoryForTesting(const QString& directory) {
  sidebarAssetsOverride() = directory;
}

SidebarLogo::SidebarLogo(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sidebar_logo"));
  setFixedHeight(64);
  _crossFade = new QVariantAnimation(this);
  _crossFade->setDuration(250);
  _crossFade->setStartValue(0.0);
  _crossFade->setEndValue(1.0);
  connect(_crossFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _fade = v.toDouble();
    update();
  });
}

// The word mark has a separate file for each theme, the dark one going with the light theme; the
// small mark is a single file tinted black or white.
QPixmap SidebarLogo::pictureFor(bool wide, bool light) const {
  if (wide) {
    return sidebarAsset(light ? QStringLiteral("assets/images/tellumo_logo_dark.png")
                              : QStringLiteral("assets/images/tellumo_logo_light.png"));
  }
  return sidebarTinted(sidebarAsset(QStringLiteral("logo/tellumo_logo.png")),
                       light ? QColor(Qt::black) : QColor(Qt::white));
}

void SidebarLogo::setLogo(bool wide, bool light) {
  // The owner may send views in which nothing about the logo changed; returning here leaves a
  // running fade undisturbed.
  if (_set && wide == _wide && light == _light) return;
  // The first logo appears without a fade, and a change of theme alone does not start one.
  const bool animate = _set && wide != _wide;
  _wide = wide;
  _light = light;
  _from = _set ? _to : QPixmap();
  _to = pictureFor(wide, light);
  _set = true;
  if (animate) {
    _fade = 0;
    _crossFade->stop();
    _crossFade->start();
  } else {
    _fade = 1;
  }
  update();
}

void SidebarLogo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  auto draw = [&](const QPixmap& picture, double opacity, bool wide) {
    if (picture.isNull() || opacity <= 0) return;
    const double h = wide ? 30 : 30;
    // The size is taken in logical pixels so that high-density files keep their proportions: 600 x
    // 120 at ratio 2 counts as 300 x 60 and is drawn 150 x 30. The source rectangle below stays in
    // the file's own pixels.
    const QSizeF natural = QSizeF(picture.size()) / picture.devicePixelRatio();
    const double w = natural.height() > 0 ? natural.width() * h / natural.height() : h;
    const double x = wide ? 14 : (width() - w) / 2;
    p.setOpacity(opacity);
    p.drawPixmap(QRectF(x, (height() - h) / 2, w, h), picture,
                 QRectF(QPointF(0, 0), picture.size()));
  };
  // A fade runs between the wide and the narrow form, so the outgoing picture is placed by the
  // rule for the opposite width. At _fade 1 its opacity is 0 and it is skipped.
  draw(_from, 1 - _fade, !_wide);
  draw(_to, _fade, _wide);
}

MovexaSidebar::MovexaSidebar(std::function<void(int)> onChoose, QWidget* parent)
    : QWidget(parent), _onChoose(std::move(onChoose)) {
  setObjectName(QStringLiteral("movexa_sidebar"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 8, 10, 14);
  column->setSpacing(8);
  _logo = new SidebarLogo(this);
  column->addWidget(_logo);

  auto* scroll = new QScrollArea(this);
  applyQuillonScrollBars(scroll);
  scroll->setObjectName(QStringLiteral("sidebar_entries"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Without a fill of its own the viewport lets the background from paintEvent show through.
  scroll->viewport()->setAutoFillBackground(false);
  _entries = new QWidget();
  _entries->setAutoFillBackground(false);
  _entriesLayout = new QVBoxLayout(_entries);
  _entriesLayout->setContentsMargins(0, 0, 0, 0);
  _entriesLayout->setSpacing(4);
  scroll->setWidget(_entries);
  column->addWidget(scroll, 1);

  _userCard = new QWidget(this);
  _userCard->setObjectName(QStringLiteral("sidebar_user_card"));
  column->addWidget(_userCard);
  auto* cardLayout = new QHBoxLayout(_userCard);
  cardLayout->setContentsMargins(10, 10, 10, 10);
  cardLayout->setSpacing(10);
  // The avatar stays at index 0 of the card's layout for good; rebuildUserCard relies on that and
  // replaces just what follows it.
  _avatar = new SidebarAvatar(_userCard);
  cardLayout->addWidget(_avatar);
}

void MovexaSidebar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Entry labels are fixed when the entries are made, so a new language needs new entries.
  // _language is left alone here, so the next setView still notices the change and renews the card
  // too.
  if (event->type() == QEvent::LanguageChange) rebuildEntries();
}

void MovexaSidebar::setView(const SidebarView& view) {
  const QString language = AppLocalizations::ofOrEnglish(this).locale().languageCode();
  // _built forces the first build even if the view equals the default one. The language is
  // compared separately because the labels depend on it but the view does not carry it.
  const bool entriesChanged = !_built || view.currentIndex != _view.currentIndex ||
                              view.wide != _view.wide || view.light != _view.light ||
                              language != _language;
  const bool cardChanged = !_built || entriesChanged || view.userData != _view.userData ||
                           view.settingsName != _view.settingsName || view.baseUrl != _view.baseUrl;
  // The view has to be stored before the rebuilds, which read _view and not the argument.
  _view = view;
  _language = language;
  _built = true;
  _logo->setLogo(view.wide, view.light);
  if (entriesChanged) rebuildEntries();
  if (cardChanged) rebuildUserCard();
  update();
}

void MovexaSidebar::rebuildEntries() {
  // The call may come from a tap on one of these very entries, through _onChoose and the owner's
  // setView, so the widgets are hidden now and deleted later, once their event handler has
  // returned. The closing stretch has no widget, and just its layout item is deleted.
  while (QLayoutItem* item = _entriesLayout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  const QList<NavItem> items = movexaNavItems(AppLocalizations::ofOrEnglish(this));
  for (int i = 0; i < items.size(); ++i) {
    auto* entry = new SidebarEntry(items.at(i), i == _view.currentIndex, _view.wide, _view.light);
    QuillonTapOptions options;
    // The index is captured by value, so each entry keeps its own after the loop has moved on.
    options.onTap = [this, i] {
      if (_onChoose) _onChoose(i);
    };
    auto* tap = new QuillonTap(entry, std::move(options));
    tap->setObjectName(QStringLiteral("sidebar_item_%1").arg(i));
    tap->setCursor(Qt::PointingHandCursor);
    _entriesLayout->addWidget(tap);
  }
  // The stretch takes the spare height and keeps the entries together at the top.
  _entriesLayout->addStretch(1);
}

void MovexaSidebar::rebuildUserCard() {
  _userCard->setVisible(_view.wide);
  // A hidden card keeps its old contents. Widening the sidebar counts as a change of the entries,
  // which also sets cardChanged, so the card is renewed before it is seen again.
  if (!_view.wide) return;
  auto* layout = static_cast<QHBoxLayout*>(_userCard->layout());
  // The card takes no taps, so its old texts can go at once.
  while (layout->count() > 1) {
    // Later items move down after each removal, so taking index 1 repeatedly empties everything
    // behind the avatar.
    QLayoutItem* item = layout->takeAt(1);
    delete item->widget();
    delete item;
  }
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // This stays empty when there is no user record, the record is not an object, or its picture
  // field is missing or null; the avatar is given the letter from the settings name in any case.
  QString reference;
  if (_view.userData && _view.userData->is_object()) {
    const auto it = _view.userData->find("profile_image");
    if (it != _view.userData->end() && !it->is_null())
      reference = json::text(*it).value_or(QString());
  }
  _avatar->setSource(reference, _view.baseUrl, avatarLetter(_view.settingsName), _view.light);
  auto* texts = ui::column(1);
  auto* title = new ui::Text(userCardTitle(_view.userData, _view.settingsName, l10n.driverLabel()),
                             14, 700, ui::foreground(_view.light));
  title->setObjectName(QStringLiteral("user_card_title"));
  title->setElided(true);
  texts->addWidget(title);
  auto* subtitle = new ui::Text(l10n.driverLabel(), 12, 500, ui::tint(_view.light, 0.5));
  subtitle->setElided(true);
  texts->addWidget(subtitle);
  layout->addWidget(ui::box(texts), 1);
  layout->addWidget(
      new ui::Glyph(ui::GlyphStyle{QuillonGlyph::ChevronRight, ui::tint(_view.light, 0.35), 14}));
}

void MovexaSidebar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ui::foreground(!_view.light));
  if (_view.wide && _userCard->isVisible()) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::tint(_view.light, 0.05));
    // The card's rounded ground is painted here, behind the card. As the card is a direct child,
    // its geometry is already in the sidebar's coordinates.
    p.drawRoundedRect(QRectF(_userCard->geometry()), 16, 16);
  }
}

}  // namespace tellumo::app

#include "moc_movexa_sidebar.cpp"
