/*
 * Draws the business shell's sidebar and its resize handle. ShellSidebar stacks a logo, a
 * scrolling list of entries and the profile block. It takes a target width, which it animates on
 * itself, and separately a wide flag, which it passes to the logo and entries and turns into the
 * profile's visibility; the owner has to keep the two matching. Logo and entries hold their
 * progress in QuillonAnimatedValue objects whose changes trigger repaints, so painting derives
 * opacity and position from the current values. The handle resizes no sidebar itself: it reports
 * clicks and drags as signals.
 */
#include "modules/business/pages/main_navigation/sidebar_widgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "modules/business/pages/main_navigation/shell_assets.h"
#include "shared/widgets/network_image_view.h"
#include "shared/widgets/quillon_animated_value.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"
#include "shared/widgets/tellumo_desktop_layout.h"

namespace tellumo::app {

namespace {

constexpr int kSidebarLogoLeft = 22;
constexpr double kSidebarLogoHeight = 30;
constexpr double kSidebarMarkSide = 30;
constexpr double kSidebarIcon = 20;
constexpr double kSidebarEntryRadius = 12;
constexpr double kSidebarEntryInset = 14;
constexpr double kSidebarLabelGap = 12;

QColor sidebarForeground(const QWidget* w) { return QuillonTheme::textColor(w); }

// Unselected icons and labels: black at 62 % on light, white at 72 % on dark.
QColor sidebarMuted(const QWidget* w) {
  // The alpha channel runs from 0 to 255, so 62 % becomes 158 and 72 % becomes 184.
  return QuillonTheme::isLight(w) ? QColor(0, 0, 0, qRound(0.62 * 255))
                                  : QColor(255, 255, 255, qRound(0.72 * 255));
}

}  // namespace

// --- Logo ---------------------------------------------------------------------------------

ShellLogo::ShellLogo(QWidget* parent)
    : QWidget(parent),
      _form(new QuillonAnimatedValue(1, 250, QEasingCurve::Linear, this)),
      _align(new QuillonAnimatedValue(1, 200, QEasingCurve::OutCubic, this)) {
  setObjectName(QStringLiteral("sidebar_logo"));
  setFixedHeight(kHeight);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Loaded now: the asset folder is known while the shell is built.
  _fullLight.load(shellAssetPath(QStringLiteral("assets/images/tellumo_logo_dark.png")));
  // The fields are named after the theme they serve, the files the other way round: the dark theme
  // takes the "light" picture and the light theme the "dark" one.
  _fullDark.load(shellAssetPath(QStringLiteral("assets/images/tellumo_logo_light.png")));
  _mark.load(shellAssetPath(QStringLiteral("logo/tellumo_logo.png")));
  // Both values only ask for a repaint; paintEvent() reads them when it runs, so steps that arrive
  // together can share one repaint.
  for (QuillonAnimatedValue* value : {_form, _align}) {
    connect(value, &QuillonAnimatedValue::changed, this, qOverload<>(&QWidget::update));
  }
}

// _wide flips at once while _form (the crossfade) and _align (the horizontal position) run towards
// it at their own pace. Repeated calls with the same state return early and leave running
// animations alone.
void ShellLogo::setWide(bool wide) {
  if (_wide == wide) return;
  _wide = wide;
  _form->setTarget(wide ? 1 : 0);
  _align->setTarget(wide ? 1 : 0);
  update();
}

// The opacity is clamped when painting, but the scale is used as given, so a curve that overshoots
// 1 shows as a brief enlargement.
void ShellLogo::setEntrance(double scale, double opacity) {
  _scale = scale;
  _opacity = opacity;
  update();
}

QString ShellLogo::assetKey() const {
  if (!_wide) return QStringLiteral("logo/tellumo_logo.png");
  return QuillonTheme::isLight(this) ? QStringLiteral("assets/images/tellumo_logo_dark.png")
                                     : QStringLiteral("assets/images/tellumo_logo_light.png");
}

// Answers for the form the logo is heading to, not for the one still fading out, because _wide
// changes before the animation does.
bool ShellLogo::hasImage() const {
  return _wide ? !fullLogo(QuillonTheme::isLight(this)).isNull() : !_mark.isNull();
}

const QPixmap& ShellLogo::fullLogo(bool light) const { return light ? _fullLight : _fullDark; }

// SourceIn keeps the mark's alpha and replaces its colour, so the shape and its soft edges survive
// in the given colour. The work is done on a converted copy, which leaves _mark ready for another
// theme colour. The mark must be loaded; paintEvent() checks that first.
QImage ShellLogo::tintedMark(const QColor& color) const {
  QImage tinted = _mark.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&tinted);
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(tinted.rect(), color);
  return tinted;
}

void ShellLogo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const bool light = QuillonTheme::isLight(this);
  const double cy = height() / 2.0;

  // The whole block grows from its middle as it fades in.
  p.setOpacity(std::clamp(_opacity, 0.0, 1.0));
  p.translate(width() / 2.0, cy);
  p.scale(_scale, _scale);
  p.translate(-width() / 2.0, -cy);

  const double t = _form->value();
  const bool growing = _wide;
  // The form coming in eases out, the one leaving eases in.
  const QEasingCurve in(QEasingCurve::OutQuad);
  const QEasingCurve out(QEasingCurve::InQuad);
  // At t = 0.5 both forms stand at 0.75, in either direction. The growing and shrinking formulas
  // give equal values for the same t, so a change of direction halfway causes no jump in opacity.
  const double fullOpacity = growing ? in.valueForProgress(t) : 1.0 - out.valueForProgress(1.0 - t);
  const double markOpacity = growing ? 1.0 - out.valueForProgress(t) : in.valueForProgress(1.0 - t);
  const double align = _align->value();

  // Blends between centred (align 0) and the fixed left inset (align 1). For the 30 px mark in a
  // logo 260 px wide, centred is 115, so align 0.5 gives 68.5. It uses the current width and so
  // follows the sidebar while that is resized.
  auto place = [&](double itemWidth) {
    const double left = kSidebarLogoLeft;
    const double centred = (width() - itemWidth) / 2.0;
    return centred + (left - centred) * align;
  };

  const QPixmap& full = fullLogo(light);
  if (fullOpacity > 0.001) {
    p.save();
    p.setOpacity(p.opacity() * fullOpacity);
    if (!full.isNull()) {
      // The height is fixed and the width follows the picture's proportions: 400 x 100 is drawn
      // 120 wide. A null pixmap has height 0, so the check above must come before this division.
      const double w = kSidebarLogoHeight * full.width() / double(full.height());
      p.drawPixmap(QRectF(place(w), cy - kSidebarLogoHeight / 2, w, kSidebarLogoHeight), full,
                   QRectF(full.rect()));
    } else {
      QuillonTextStyle style = QuillonTheme::titleMedium(this);
      p.setFont(style.font(this));
      p.setPen(sidebarForeground(this));
      // Without a picture the name is written instead. The 120 is the width assumed for centring
      // it; the 200 px box leaves the text more room than that.
      p.drawText(QRectF(place(120), 0, 200, height()), Qt::AlignVCenter | Qt::AlignLeft,
                 QStringLiteral("tellumo"));
    }
    p.restore();
  }
  if (markOpacity > 0.001) {
    p.save();
    p.setOpacity(p.opacity() * markOpacity);
    const QRectF box(place(kSidebarMarkSide), cy - kSidebarMarkSide / 2, kSidebarMarkSide,
                     kSidebarMarkSide);
    if (!_mark.isNull()) {
      p.drawImage(box, tintedMark(sidebarForeground(this)));
    } else {
      // A missing mark is replaced by a disc of the same size, so the narrow sidebar still shows
      // something in the logo's place.
      QPainterPath disc;
      disc.addEllipse(box);
      p.fillPath(disc, sidebarForeground(this));
    }
    p.restore();
  }
}

// --- Entry --------------------------------------------------------------------------------

ShellSidebarEntry::ShellSidebarEntry(int index, QuillonGlyph outline, QuillonGlyph filled,
                                     QWidget* parent)
    : QWidget(parent),
      _index(index),
      _outline(outline),
      _filled(filled),
      _fill(new QuillonAnimatedValue(0, 200, QEasingCurve::OutCubic, this)),
      _icon(new QuillonAnimatedValue(0, 200, QEasingCurve::Linear, this)),
      _padding(new QuillonAnimatedValue(1, 200, QEasingCurve::OutCubic, this)) {
  setObjectName(QStringLiteral("sidebar_entry_%1").arg(index));
  setFixedHeight(kHeight);
  setCursor(Qt::PointingHandCursor);
  for (QuillonAnimatedValue* value : {_fill, _icon, _padding}) {
    connect(value, &QuillonAnimatedValue::changed, this, qOverload<>(&QWidget::update));
  }
}

// The tooltip carries the label as well, which keeps the entry readable when the narrow form draws
// no text.
void ShellSidebarEntry::setLabel(const QString& label) {
  if (_label == label) return;
  _label = label;
  setToolTip(label);
  update();
}

// The background and icon colour follow _fill, the change from outline to filled glyph follows
// _icon. Both last 200 ms but use different curves. The label's weight follows _selected and
// switches at once.
void ShellSidebarEntry::setSelected(bool selected) {
  if (_selected == selected) return;
  _selected = selected;
  _fill->setTarget(selected ? 1 : 0);
  _icon->setTarget(selected ? 1 : 0);
  update();
}

void ShellSidebarEntry::setWide(bool wide) {
  if (_wide == wide) return;
  _wide = wide;
  _padding->setTarget(wide ? 1 : 0);
  update();
}

void ShellSidebarEntry::setEntrance(double progress) {
  _entrance = std::clamp(progress, 0.0, 1.0);
  update();
}

// Names the glyph that dominates the crossfade. While it runs, paintEvent() draws both.
QuillonGlyph ShellSidebarEntry::shownGlyph() const {
  return _icon->value() >= 0.5 ? _filled : _outline;
}

QColor ShellSidebarEntry::contentColor() const {
  // The selected background is painted in the foreground colour, so the content moves to the
  // surface colour at the same rate to stand out against it.
  return lerpColor(sidebarMuted(this), QuillonTheme::surfaceColor(this), _fill->value());
}

void ShellSidebarEntry::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(_entrance);
  // The entry slides in from 20 px to the left as it fades in: at progress 0.5 it sits 10 px left
  // at half opacity.
  p.translate(-20.0 * (1.0 - _entrance), 0);

  const QRectF box(rect());
  if (_fill->value() > 0.001) {
    QPainterPath shape;
    shape.addRoundedRect(box, kSidebarEntryRadius, kSidebarEntryRadius);
    p.fillPath(shape, QuillonTheme::withAlpha(sidebarForeground(this), _fill->value()));
  }

  const QColor ink = contentColor();
  const double centred = (width() - kSidebarIcon) / 2.0;
  // The same blend as the logo's, towards an inset of 14. An entry 235 px wide has its icon
  // centred at 107.5, so a padding value of 0.5 puts it at 60.75.
  const double x = centred + (kSidebarEntryInset - centred) * _padding->value();
  const QRectF icon(x, (height() - kSidebarIcon) / 2.0, kSidebarIcon, kSidebarIcon);
  const double cross = _icon->value();
  if (cross < 0.999) {
    p.save();
    // Multiplied with the opacity already set, so the crossfade stays within the entrance fade.
    // The save and restore keep this factor from reaching the second glyph.
    p.setOpacity(p.opacity() * (1.0 - cross));
    paintQuillonGlyph(p, _outline, icon, ink, 1.8);
    p.restore();
  }
  if (cross > 0.001) {
    p.save();
    p.setOpacity(p.opacity() * cross);
    paintQuillonGlyph(p, _filled, icon, ink, 1.8);
    p.restore();
  }

  // The label disappears as soon as setWide(false) is called, while the icon is still moving to
  // the middle.
  if (!_wide || _label.isEmpty()) return;
  const QuillonTextStyle style{12.5, _selected ? 700 : 500, std::nullopt, ink};
  const QFont font = style.font(this);
  p.setFont(font);
  p.setPen(ink);
  const double textLeft = icon.right() + kSidebarLabelGap;
  // With the icon at rest in an entry 235 px wide, the text starts at 14 + 20 + 12 = 46 and has
  // 175 px. The lower bound of 0 matters while the entry is too narrow for text and the difference
  // turns negative.
  const int room = std::max(0, int(width() - textLeft - kSidebarEntryInset));
  const QString shown = QFontMetrics(font).elidedText(_label, Qt::ElideRight, room);
  p.drawText(QRectF(textLeft, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

// --- Profile block ------------------------------------------------------------------------

// The avatar's fallback: the initial in the surface colour on a disc of the foreground colour.
class ShellInitialAvatar final : public QWidget {
 public:
  explicit ShellInitialAvatar(QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("profile_initial"));
  }
  void setInitial(const QString& initial) {
    _initial = initial;
    update();
  }
  [[nodiscard]] QString initial() const { return _initial; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the diameter, so the disc stays round and centred in a box that is not
    // square.
    const double side = std::min(width(), height());
    const QRectF disc((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QPainterPath path;
    path.addEllipse(disc);
    p.fillPath(path, QuillonTheme::textColor(this));
    const QuillonTextStyle style{14, 700, std::nullopt, QuillonTheme::surfaceColor(this)};
    p.setFont(style.font(this));
    p.setPen(style.color);
    p.drawText(disc, Qt::AlignCenter, _initial);
  }

 private:
  QString _initial = QStringLiteral("B");
};

namespace {

class SidebarChevron final : public QWidget {
 public:
  explicit SidebarChevron(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintQuillonGlyph(p, QuillonGlyph::ChevronRight, QRectF(rect()),
                      QuillonTheme::withAlpha(QuillonTheme::textColor(this), 0.4), 2.2);
  }
};

}  // namespace

ShellProfileBlock::ShellProfileBlock(QWidget* parent)
    : QWidget(parent),
      _avatar(new NetworkImageView({.circle = true}, this)),
      _initial(new ShellInitialAvatar()),
      _handle(new QuillonTextLine(
          {},
          [](const QWidget* w) {
            // The style is a function of the widget, not a finished value, so the colour is taken
            // from the theme that applies when it is called.
            return QuillonTextStyle{14, 600, std::nullopt, QuillonTheme::textColor(w)};
          },
          this)),
      _business(new QuillonTextLine(
          {},
          [](const QWidget* w) {
            return QuillonTextStyle{12, 400, std::nullopt,
                                    QuillonTheme::withAlpha(QuillonTheme::textColor(w), 0.5)};
          },
          this)) {
  setObjectName(QStringLiteral("sidebar_profile"));
  _avatar->setObjectName(QStringLiteral("profile_avatar"));
  _avatar->setFixedSize(34, 34);
  // The initial is created without a parent and handed over here as what the avatar shows when it
  // has no picture.
  _avatar->setFallback(_initial);
  _handle->setObjectName(QStringLiteral("profile_handle"));
  _business->setObjectName(QStringLiteral("profile_business"));

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 10, 10, 10);
  row->setSpacing(10);
  row->addWidget(_avatar, 0, Qt::AlignVCenter);
  auto* lines = new QVBoxLayout();
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(2);
  lines->addWidget(_handle);
  lines->addWidget(_business);
  row->addLayout(lines, 1);
  row->addWidget(new SidebarChevron(this), 0, Qt::AlignVCenter);
}

// Texts and initial are set on every call, but the picture only when its key differs from the last
// one. The key of a network picture uses the final imageUrl and not avatar.path, so a changed host
// counts as a new picture. The prefixes keep the three kinds apart.
void ShellProfileBlock::setProfile(const QString& handle, const QString& business,
                                   const QString& initial, const shell_profile::Avatar& avatar,
                                   const QString& imageUrl) {
  _handle->setText(handle);
  _business->setText(business);
  _initial->setInitial(initial);
  using Kind = shell_profile::Avatar::Kind;
  // The same picture is not fetched again on every rebuild of the frame.
  const QString key = avatar.kind == Kind::Network ? QStringLiteral("url:") + imageUrl
                      : avatar.kind == Kind::Bytes
                          ? QStringLiteral("bytes:") + QString::number(qHash(avatar.bytes))
                          : QStringLiteral("initial");
  if (key == _avatarKey) return;
  _avatarKey = key;
  switch (avatar.kind) {
    case Kind::Initial:
      // Needed when a profile loses its picture: the earlier image has to go before the initial
      // can show.
      _avatar->clear();
      break;
    case Kind::Bytes:
      _avatar->setImageBytes(avatar.bytes);
      break;
    case Kind::Network:
      _avatar->setUrl(imageUrl);
      break;
  }
}

QString ShellProfileBlock::handle() const { return _handle->text(); }

QString ShellProfileBlock::business() const { return _business->text(); }

// True for every state other than Loaded, so the initial also counts as shown while a picture is
// still on its way.
bool ShellProfileBlock::showsInitial() const {
  return _avatar->state() != NetworkImageView::State::Loaded;
}

void ShellProfileBlock::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  card.addRoundedRect(QRectF(rect()), 14, 14);
  p.fillPath(card, QuillonTheme::withAlpha(QuillonTheme::textColor(this), 0.05));
}

// --- Resize handle ------------------------------------------------------------------------

class ShellHandleFace final : public QWidget {
 public:
  explicit ShellHandleFace(const ShellResizeHandle* handle, QWidget* parent = nullptr)
      : QWidget(parent), _handle(handle) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Width and colour are read from the handle at each paint, so the face keeps no copy that
    // could go stale. Half the width as radius gives the bar round ends.
    const double w = _handle->barWidth();
    const QRectF bar((width() - w) / 2.0, 0, w, height());
    QPainterPath path;
    path.addRoundedRect(bar, w / 2.0, w / 2.0);
    p.fillPath(path, _handle->barColor());
  }

 private:
  const ShellResizeHandle* _handle;
};

ShellResizeHandle::ShellResizeHandle(QWidget* parent)
    : QWidget(parent), _bar(new QuillonAnimatedValue(1, 150, QEasingCurve::OutQuad, this)) {
  setObjectName(QStringLiteral("sidebar_resize_handle"));
  setFixedWidth(6);
  setCursor(Qt::SplitHCursor);
  // `this` fills the handle parameter here, not the parent. The face goes into _tap below, which
  // covers the whole handle and receives the gestures.
  _face = new ShellHandleFace(this);
  QuillonTapOptions options;
  options.onTap = [this] { emit clicked(); };
  options.gestures.onHorizontalDragUpdate = [this](double dx) { emit dragUpdated(dx); };
  // The value delivered with the end of a drag is dropped; listeners learn only that it ended and
  // rely on the dragUpdated() steps before it.
  options.gestures.onHorizontalDragEnd = [this](double) { emit dragEnded(); };
  options.gestures.onEnter = [this] { setHovered(true); };
  options.gestures.onExit = [this] { setHovered(false); };
  _tap = new QuillonTap(_face, std::move(options), this);
  _tap->setCursor(Qt::SplitHCursor);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_tap);
  connect(_bar, &QuillonAnimatedValue::changed, _face, qOverload<>(&QWidget::update));
}

double ShellResizeHandle::barWidth() const { return _bar->value(); }

// The colour switches at once on hover, whereas barWidth() takes 150 ms to follow.
QColor ShellResizeHandle::barColor() const {
  if (!_hovered) return QuillonTheme::withAlpha(QuillonTheme::textColor(this), 0.08);
  return QuillonTheme::isLight(this) ? QColor(0, 0, 0, qRound(0.25 * 255))
                                     : QColor(255, 255, 255, qRound(0.40 * 255));
}

void ShellResizeHandle::setHovered(bool hovered) {
  if (_hovered == hovered) return;
  _hovered = hovered;
  // The widget widens together with the bar, which keeps 2.5 px free on either side at rest in
  // both states: (6 - 1) / 2 and (8 - 3) / 2.
  setFixedWidth(hovered ? 8 : 6);
  _bar->setTarget(hovered ? 3 : 1);
  // Repaints for the new colour right away, without waiting for the first step of the width
  // animation.
  _face->update();
  emit hoverChanged(hovered);
}

// --- Sidebar ------------------------------------------------------------------------------

ShellSidebar::ShellSidebar(QWidget* parent)
    : QWidget(parent),
      _logo(new ShellLogo(this)),
      _scroll(new QScrollArea(this)),
      _profile(new ShellProfileBlock(this)),
      _width(new QuillonAnimatedValue(260, kWidthAnimationMs, QEasingCurve::OutCubic, this)) {
  setObjectName(QStringLiteral("shell_sidebar"));
  // The same 260 that _width starts from, so the first animation begins at the width on screen.
  setFixedWidth(260);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  applyQuillonScrollBars(_scroll);
  _scroll->setAutoFillBackground(false);
  _scroll->viewport()->setAutoFillBackground(false);
  auto* list = new QWidget();
  list->setAutoFillBackground(false);
  _list = new QVBoxLayout(list);
  _list->setContentsMargins(12, 8, 12, 8);
  _list->setSpacing(4);
  // The stretch stays the last item and takes up the spare height, which keeps the entries at the
  // top.
  _list->addStretch(1);
  _scroll->setWidget(list);
  // QScrollArea::setWidget() turns automatic background filling on for its widget, so it has to be
  // switched off again after that call. Otherwise the list would cover the surface colour painted
  // by paintEvent().
  list->setAutoFillBackground(false);

  auto* column = new QVBoxLayout(this);
  // The 1 px on the right is kept free for the dividing line that paintEvent() draws there;
  // children would hide it.
  column->setContentsMargins(0, 0, 1, 0);
  column->setSpacing(0);
  column->addWidget(_logo);
  column->addWidget(_scroll, 1);
  auto* foot = new QVBoxLayout();
  foot->setContentsMargins(12, 8, 12, 16);
  foot->addWidget(_profile);
  column->addLayout(foot);

  // Each step sets a fixed width, so the surrounding layout moves along with the animation.
  // Rounding gives whole pixels: 165.5 becomes 166.
  connect(_width, &QuillonAnimatedValue::changed, this,
          [this](double value) { setFixedWidth(int(std::lround(value))); });
}

void ShellSidebar::addEntry(ShellSidebarEntry* entry, std::function<void()> onTap) {
  QuillonTapOptions options;
  options.onTap = std::move(onTap);
  options.borderRadius = kSidebarEntryRadius;
  auto* tap = new QuillonTap(entry, std::move(options));
  tap->setObjectName(QStringLiteral("sidebar_tap_%1").arg(entry->index()));
  tap->setCursor(Qt::PointingHandCursor);
  // Inserted just before the stretch, so entries appear in the order of the calls. The entry's own
  // index only names the tap and does not place it.
  _list->insertWidget(_list->count() - 1, tap);
  _entries.append(entry);
  _taps.append(tap);
}

void ShellSidebar::setTargetWidth(double width) { _width->setTarget(width); }

double ShellSidebar::targetWidth() const { return _width->target(); }

// Leaves the width alone, which setTargetWidth() handles, and reaches only the entries added so
// far. Hiding the profile block keeps its texts and picture for when it is shown again.
void ShellSidebar::setWide(bool wide) {
  _logo->setWide(wide);
  for (ShellSidebarEntry* entry : _entries) entry->setWide(wide);
  _profile->setVisible(wide);
}

void ShellSidebar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QuillonTheme::surfaceColor(this));
  p.fillRect(QRect(width() - 1, 0, 1, height()), TellumoDesktopLayout::hairlineColor(this));
}

}  // namespace tellumo::app

#include "moc_sidebar_widgets.cpp"
