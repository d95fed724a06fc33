/*
 * Runs the frame of a six-step product editor: a header with title and progress, the current
 * step's content, and a bar with the buttons floating over it. The step number and the variant
 * records are the lasting state, while the widgets are thrown away and built again by rebuild().
 * Moving between steps, changing the publish status and a change of language all go through that
 * one method. The bar is outside the layout, so it has to be placed by hand after each rebuild and
 * each resize. On the last step the forward button starts the save instead of moving on.
 */
#include "modules/business/pages/products_page/multi_step_product_modal.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "modules/business/pages/products_page/product_editor_rules.h"
#include "modules/business/pages/products_page/product_ui.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_localizations_scope.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

// The step's progress: a rounded track filled to step / 6.
class EditorProgressBar final : public QWidget {
 public:
  // The fraction is fixed for the life of the bar; every rebuild of the header makes a new one. At
  // step 3 of 6 it is 0.5, so a bar 300 wide is filled to 150.
  explicit EditorProgressBar(double fraction) : _fraction(fraction) {
    setFixedHeight(6);
    setObjectName(QStringLiteral("editor_progress"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Read at each paint rather than stored, so a repaint after a theme change uses the new
    // colour.
    const QColor ink = QuillonTheme::textColor(this);
    p.setBrush(QuillonTheme::withAlpha(ink, 0.1));
    p.drawRoundedRect(QRectF(rect()), 3, 3);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(0, 0, width() * _fraction, height()), 3, 3);
  }

 private:
  double _fraction;
};

// The floating bar's panel: 85 % of the sheet's ground with a soft shadow above it.
class EditorBarPanel final : public QWidget {
 public:
  explicit EditorBarPanel(bool isLight) : _isLight(isLight) {
    setObjectName(QStringLiteral("editor_bar"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient shadow(0, 0, 0, 10);
    shadow.setColorAt(0, QColor(0, 0, 0, 0));
    // The shadow runs from clear at the top to its darkest at y = 10, where the panel begins. A
    // dark ground needs the stronger alpha of 40 to show it at all.
    shadow.setColorAt(1, QColor(0, 0, 0, _isLight ? 18 : 40));
    p.fillRect(QRect(0, 0, width(), 10), shadow);
    const QColor ground = _isLight ? QColor(Qt::white) : QColor(Qt::black);
    // Starts below the 10 pixel shadow strip. The widget is therefore taller than the panel seen,
    // and the row of buttons allows for that in its top margin.
    p.fillRect(QRect(0, 10, width(), height() - 10), QuillonTheme::withAlpha(ground, 0.85));
  }

 private:
  bool _isLight;
};

}  // namespace

MultiStepProductModal::MultiStepProductModal(Inputs inputs, QWidget* parent)
    : QWidget(parent),
      _isLight(inputs.isLight),
      _productId(inputs.productId),
      _onSaved(std::move(inputs.onSaved)) {
  setObjectName(QStringLiteral("product_editor"));
  // After this choice there is at least one variant, which firstShipping() relies on. A missing
  // list and an empty one are treated alike: one default variant, with the status left at "draft".
  if (inputs.variants && !inputs.variants->empty()) {
    _variants = std::move(*inputs.variants);
    for (Json& variant : _variants) product_editor::takeStoredDescription(variant);
    _publishStatus = inputs.publishStatus.value_or(QStringLiteral("draft"));
  } else {
    _variants.push_back(product_editor::defaultVariant());
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Added once and not touched by rebuild(), so it stays the first item, and the header and
  // content are appended after it.
  column->addWidget(new DragHandle());
  rebuild();
}

QString MultiStepProductModal::_getStepTitle() const {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  switch (_currentStep) {
    case 1:
      return l10n.step1ProductVariants();
    case 2:
      return l10n.step2ImagesMedia();
    case 3:
      return l10n.step3PricingStock();
    case 4:
      return l10n.step4NutritionDetails();
    case 5:
      return l10n.step5ShippingLocation();
    default:
      return l10n.reviewAndPublish();
  }
}

void MultiStepProductModal::rebuild() {
  // The cast holds because the constructor installs a QVBoxLayout before its first call to
  // rebuild(); replacing that layout with another kind would break it.
  auto* column = static_cast<QVBoxLayout*>(layout());
  // A rebuild of the same step keeps where the seller had scrolled to.
  if (auto* scroll = _content ? _content->findChild<QScrollArea*>() : nullptr) {
    _scrollValue = scroll->verticalScrollBar()->value();
  }
  for (QWidget* old : {_header, _content}) {
    if (!old) continue;
    column->removeWidget(old);
    // Out of the tree at once (a button of it may be running this); deleted afterwards.
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
  }
  // The bar is not in the layout, so there is nothing to remove there; otherwise it goes the same
  // way as the header and the content.
  if (_bar) {
    _bar->hide();
    _bar->setParent(nullptr);
    _bar->deleteLater();
  }
  _header = _buildProgressHeader();
  _content = _buildStepContent();
  column->addWidget(_header);
  // The content takes all the height the handle and the header leave.
  column->addWidget(_content, 1);
  if (auto* scroll = _content->findChild<QScrollArea*>()) {
    scroll->verticalScrollBar()->setValue(_scrollValue);
  }
  _bar = _buildFloatingBottomNavigation();
  // A parent without a place in the layout lets the bar lie over the content. Setting a parent
  // leaves a widget hidden, hence the show() below, after it has its geometry.
  _bar->setParent(this);
  layOutBar();
  _bar->show();
  // Keeps the bar above the content, which would otherwise be able to cover the buttons.
  _bar->raise();
}

QWidget* MultiStepProductModal::_buildProgressHeader() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* header = new QWidget();
  header->setObjectName(QStringLiteral("editor_header"));
  QBoxLayout* column = product_ui::column(header, 10, QMargins(24, 4, 24, 12));
  QWidget* title = product_ui::text(l10n.addNewProduct(), 24, 700);
  column->addWidget(title, 0, Qt::AlignHCenter);
  QWidget* stepTitle = product_ui::text(_getStepTitle(), 15, 600, 0.8);
  stepTitle->setObjectName(QStringLiteral("editor_step_title"));
  QWidget* percent = product_ui::text(
      QStringLiteral("%1%").arg(product_editor::stepPercent(_currentStep)), 15, 700);
  percent->setObjectName(QStringLiteral("editor_percent"));
  column->addWidget(product_ui::row({stepTitle, percent}, 12, 0));
  // The cast matters: as whole numbers 2 / 6 would be 0 and the bar would stay empty up to the
  // last step.
  column->addWidget(new EditorProgressBar(double(_currentStep) / product_editor::kStepCount));
  return header;
}

QWidget* MultiStepProductModal::_buildStepContent() {
  switch (_currentStep) {
    case 1:
      return _buildStep1Content();
    case 2:
      return _buildStep2Content();
    case 3:
      return _buildStep3Content();
    case 4:
      return _buildStep4Content();
    case 5:
      return _buildStep5Content();
    default:
      return _buildStep6Content();
  }
}

// Wraps a step's body in a vertical scroll area. The floating bar covers the lower edge of the
// content, so the bottom margin must be at least as high as the bar if the last row is to scroll
// clear of it.
QScrollArea* MultiStepProductModal::stepScroll(QWidget* body, QMargins margins) {
  auto* holder = new QWidget();
  QBoxLayout* column = product_ui::column(holder, 0, margins);
  column->addWidget(body);
  // Holds a short step at the top instead of stretching it over the whole height.
  column->addStretch(1);
  auto* scroll = new QScrollArea();
  scroll->setObjectName(QStringLiteral("editor_step_scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  applyQuillonScrollBars(scroll);
  scroll->setWidget(holder);
  scroll->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  holder->setAutoFillBackground(false);
  return scroll;
}

QWidget* MultiStepProductModal::_buildFloatingBottomNavigation() {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* bar = new EditorBarPanel(_isLight);
  auto* row = new QHBoxLayout(bar);
  // The top margin of 26 is the 10 pixel shadow strip plus the 16 used on the other sides, so the
  // buttons sit evenly within the visible panel.
  row->setContentsMargins(16, 26, 16, 16);
  row->setSpacing(16);
  // The first step has nothing to go back to, so the forward button fills the row alone. On later
  // steps both have a stretch of 1 and share the width.
  if (_currentStep > 1) {
    auto* previous = new QuillonButton(QuillonButtonOptions{
        .label = l10n.previous(), .onPressed = [this] { goPrevious(); }, .isSecondary = true});
    previous->setObjectName(QStringLiteral("editor_previous"));
    row->addWidget(previous, 1);
  }
  const bool last = _currentStep == product_editor::kStepCount;
  auto* primary = new QuillonButton(
      QuillonButtonOptions{.label = last ? l10n.saveProduct() : l10n.continueAction(),
                           .onPressed = [this] { goNext(); }});
  primary->setObjectName(QStringLiteral("editor_next"));
  row->addWidget(primary, 1);
  return bar;
}

void MultiStepProductModal::layOutBar() {
  if (!_bar) return;
  const int h = _bar->sizeHint().height();
  // Pins the bar to the bottom edge over the full width: in an editor 800 high, a bar with a hint
  // of 90 starts at y = 710.
  _bar->setGeometry(0, height() - h, width(), h);
}

QSize MultiStepProductModal::sizeHint() const {
  QSize hint = QWidget::sizeHint();
  // Inside another window the hint is raised to 95 % of that window's height, for example 950 of
  // 1000, but not lowered if the layout asks for more. When the editor is its own window it has
  // nothing to measure against and keeps the plain hint.
  if (const QWidget* top = window(); top != this) {
    hint.setHeight(std::max(hint.height(), int(top->height() * 0.95)));
  }
  return hint;
}

bool MultiStepProductModal::event(QEvent* event) {
  // These are the moments when the editor may have come under a different tree, and so under a
  // different language. The event still goes on to QWidget afterwards.
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
    _followLocalization();
  }
  return QWidget::event(event);
}

void MultiStepProductModal::_followLocalization() {
  // What the seller typed is already in the variant maps, so a rebuild keeps it.
  LocalizationScope::follow(this, _scope, [this] { rebuild(); });
}

void MultiStepProductModal::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The layout does not know the bar, so without this it would keep its old place and width when
  // the sheet changes size.
  layOutBar();
}

void MultiStepProductModal::goPrevious() {
  if (_currentStep <= 1) return;
  --_currentStep;
  _scrollValue = 0;
  rebuild();
}

void MultiStepProductModal::goNext() {
  // The last step does not advance. The save is started without waiting for it, and the step
  // number stays at 6 meanwhile.
  if (_currentStep == product_editor::kStepCount) {
    _isStep5Valid();
    (void)_saveProduct();
    return;
  }
  if (_currentStep == 5) _isStep5Valid();
  ++_currentStep;
  _scrollValue = 0;
  rebuild();
}

bool MultiStepProductModal::_isStep5Valid() {
  _validationErrors.clear();
  return true;
}

void MultiStepProductModal::setPublishStatus(const QString& status) {
  _publishStatus = status;
  // Draws the current step again, so that it is built with the new status.
  rebuild();
}

void MultiStepProductModal::_showValidationBottomSheet(const QString& title, const QString& message,
                                                       QuillonGlyph icon) {
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("editor_notice_sheet"));
  QBoxLayout* column = product_ui::column(sheet, 16, QMargins(8, 0, 8, 16));
  column->addWidget(new DragHandle());
  column->addWidget(
      product_ui::row({new product_ui::Glyph(icon, 22), product_ui::text(title, 22, 700)}, 10, 1));
  column->addWidget(product_ui::paragraph(message, 16, 400, 1.0, Qt::AlignHCenter));
  // The button holds a guarded pointer, so a press after the notice has been destroyed does
  // nothing.
  QPointer<QWidget> guard(sheet);
  auto* ok = new QuillonButton(
      QuillonButtonOptions{.label = AppLocalizations::ofOrEnglish(this).ok(),
                           .onPressed =
                               [guard] {
                                 if (!guard) return;
                                 // Found from the sheet at the press, since the sheet is placed in
                                 // its scope only by the show() call at the end.
                                 if (auto* scope = QuillonBottomSheetScope::of(guard))
                                   scope->closeSheet();
                               },
                           .backgroundColor = QColor::fromRgba(product_ui::kRed),
                           .foregroundColor = QColor(Qt::white)});
  ok->setObjectName(QStringLiteral("editor_notice_ok"));
  column->addWidget(ok);
  column->addStretch(1);
  (void)QuillonBottomSheet::show(sheet, this);
}

// Gives write access to the shipping data, which is kept on the first variant. The list must not
// be empty, and the reference must not be held across adding or removing variants, as that can
// move the records.
Json& MultiStepProductModal::firstShipping() {
  Json& first = _variants.front();
  // A missing entry, a null or any other value that is not an object is replaced by an empty
  // object, so callers can set keys on the result at once. An existing object is returned
  // unchanged.
  if (!first.contains("shipping") || !first["shipping"].is_object()) {
    first["shipping"] = Json::object();
  }
  return first["shipping"];
}

}  // namespace tellumo::app

#include "moc_multi_step_product_modal.cpp"
