/*
 * Builds a simple registration page entirely in its constructor: the index selects a glyph and a
 * title, which go above a row with a Back and a Continue button. The two callbacks are moved into
 * those buttons, so pressing them is the only way the page acts on its surroundings.
 */
#include "auth/pages/driver_registration/driver_step_identity_placeholder.h"

#include <QVBoxLayout>

#include "auth/pages/driver_registration/driver_registration_widgets.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/quillon_button.h"

namespace tellumo::app {

namespace {

struct PlaceholderText {
  // `titleKey` is looked up in the translations; `title` is the English text used when there are
  // none to look in.
  QuillonGlyph glyph;
  const char* titleKey;
  const char* title;
};

// Index 5 has no case of its own: it takes the default, as does any index outside 1 to 4, so a
// wrong index shows the selfie page instead of failing.
PlaceholderText placeholderText(int index) {
  switch (index) {
    case 1:
      return {QuillonGlyph::Document, "frontOfId", "Front of ID"};
    case 2:
      return {QuillonGlyph::Document, "backOfId", "Back of ID"};
    case 3:
      return {QuillonGlyph::Car, "frontOfDriversLicense", "Front of Driver's License"};
    case 4:
      return {QuillonGlyph::Car, "backOfDriversLicense", "Back of Driver's License"};
    default:
      return {QuillonGlyph::PersonCircle, "takeASelfie", "Take a Selfie"};
  }
}

}  // namespace

DriverStepIdentityPlaceholder::DriverStepIdentityPlaceholder(int index, DriverRecord initialData,
                                                             std::function<void()> onNext,
                                                             std::function<void()> onBack,
                                                             QWidget* parent)
    : QWidget(parent), _record(std::move(initialData)) {
  const PlaceholderText text = placeholderText(index);
  // The lookup starts from the parent when there is one and falls back to the new widget itself.
  const AppLocalizations* l10n = AppLocalizations::of(parent ? parent : this);
  const auto tr = [l10n](const char* key, const char* english) {
    // The English text stands in only when no localizations object was found; a key is otherwise
    // left to `tr`.
    return l10n ? l10n->tr(QString::fromLatin1(key)) : QString::fromUtf8(english);
  };
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new DriverPageFrame(this);
  outer->addWidget(frame);
  QVBoxLayout* column = frame->column();
  column->addSpacing(24);
  // The index counts from 0 in the pager and the step from 1, so index 1 reads "Step 2 of 10".
  column->addWidget(driverHeader(text.glyph, tr(text.titleKey, text.title),
                                 QStringLiteral("Step %1 of 10").arg(index + 1), frame->body()));
  // The stretch takes the spare height and pushes the buttons down; the fixed 40 below it keeps a
  // gap when no height is left to spare.
  column->addStretch(1);
  column->addSpacing(40);
  _back = driverBackButton(std::move(onBack), nullptr, 52);
  _continue = driverPrimaryButton(tr("continueAction", "Continue"), QuillonGlyph::ArrowRight,
                                  std::move(onNext), frame->body());
  column->addLayout(driverButtonRow(_back, _continue));
}

}  // namespace tellumo::app
