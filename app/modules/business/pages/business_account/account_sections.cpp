// The tab's read-only sections: the profile summary, the business information rows and the
// verification card with its sheet.
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "modules/business/pages/business_account/account_profile_rules.h"
#include "modules/business/pages/business_account/business_account_page.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_settings.h"
#include "shared/utils/json_read.h"
#include "shared/utils/shown_text.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_section_header.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_line.h"
#include "shared/widgets/quillon_theme.h"

namespace tellumo::app {

namespace {

// Green marks what is active or met. The orange below colours the verification badge while a
// requirement is still open.
const QColor kAccountGreen(0x34, 0xC7, 0x59);
const QColor kAccountOrange(0xFF, 0x95, 0x00);

// The line has no parent when it is returned; the caller has to put it into a layout, which gives
// it one.
QuillonTextLine* accountLine(const QString& text, double size, int weight, double opacity,
                             std::optional<QColor> colour = std::nullopt) {
  // The style is a function of the widget, so the theme's text colour is looked up from the line
  // itself and not from the page that builds it. The captures are copies because the function
  // outlives this call.
  return new QuillonTextLine(text, [size, weight, opacity, colour](const QWidget* w) {
    const QColor ink = colour ? *colour : QuillonTheme::textColor(w);
    return QuillonTextStyle{size, weight, std::nullopt, QuillonTheme::withAlpha(ink, opacity)};
  });
}

// A paragraph that wraps, in the foreground of its tree (or a fixed colour).
QLabel* accountParagraph(const QString& text, double size, int weight, double opacity,
                         const QWidget* context) {
  // The text is cut to the block limit before the label gets it. Plain text format then shows any
  // markup in it literally; a caller that wants markup has to switch the format afterwards.
  auto* label = new QLabel(shown_text::bounded(text, shown_text::kBlock));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  QFont font = label->font();
  // The pixel size is a whole number, so a fraction is cut off: 13.5 would become 13.
  font.setPixelSize(int(size));
  font.setWeight(QFont::Weight(weight));
  label->setFont(font);
  QPalette palette = label->palette();
  // The new label has no parent yet, so the colour comes from `context`. It is read once, here;
  // unlike accountLine, the label does not look it up again by itself after a change of theme.
  palette.setColor(QPalette::WindowText,
                   QuillonTheme::withAlpha(QuillonTheme::textColor(context), opacity));
  label->setPalette(palette);
  return label;
}

// A glyph in a box, optionally on a round or rounded ground.
class AccountGlyph final : public QWidget {
 public:
  // `box` is the side of the square widget and `glyphSize` the side of the glyph centred in it. A
  // negative `radius` asks for a round ground, and without `ground` nothing is painted behind the
  // glyph.
  AccountGlyph(QuillonGlyph glyph, int box, int glyphSize,
               std::function<QColor(const QWidget*)> ink,
               std::optional<QColor> ground = std::nullopt, double radius = -1)
      : _glyph(glyph),
        _glyphSize(glyphSize),
        _ink(std::move(ink)),
        _ground(ground),
        _radius(radius) {
    setFixedSize(box, box);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The ground has to be painted before the glyph, which would otherwise be covered by it.
    if (_ground) {
      p.setPen(Qt::NoPen);
      p.setBrush(*_ground);
      // Half the width turns the square into a circle: a box of 44 gets a radius of 22. An
      // explicit 10 on a box of 36 gives a rounded square.
      const double r = _radius < 0 ? width() / 2.0 : _radius;
      p.drawRoundedRect(QRectF(rect()), r, r);
    }
    // The glyph keeps equal space on both sides: 24 in a box of 44 starts at 10 and ends at 34.
    const QRectF box((width() - _glyphSize) / 2.0, (height() - _glyphSize) / 2.0, _glyphSize,
                     _glyphSize);
    // The ink function runs on each paint, so a colour taken from the theme is current whenever
    // the widget repaints.
    paintQuillonGlyph(p, _glyph, box, _ink(this), 1.9);
  }

 private:
  QuillonGlyph _glyph;
  int _glyphSize;
  std::function<QColor(const QWidget*)> _ink;
  std::optional<QColor> _ground;
  double _radius;
};

// The open requirement's mark: an empty circle in the muted colour.
class AccountEmptyCircle final : public QWidget {
 public:
  // The same 24 pixel box as the check mark that _buildVerificationItem shows for a met
  // requirement, so the texts beside it get the same width in both states.
  AccountEmptyCircle() { setFixedSize(24, 24); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QuillonTheme::withAlpha(QuillonTheme::textColor(this), 0.35), 2));
    // The inset of 2 leaves room for the pen, which reaches 1 pixel to either side of its path. In
    // the box of 24 the path runs from 2 to 22 and the stroke from 1 to 23, so nothing is clipped.
    p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
  }
};

// Returns a function and not a colour, because the text colour is to be looked up from the glyph
// that is being painted. The opacity is captured by value, as the function lives on in that glyph.
std::function<QColor(const QWidget*)> accountMutedInk(double opacity = 0.5) {
  return [opacity](const QWidget* w) {
    return QuillonTheme::withAlpha(QuillonTheme::textColor(w), opacity);
  };
}

// For a colour that does not follow the theme; it has the same signature as accountMutedInk, so
// AccountGlyph takes either.
std::function<QColor(const QWidget*)> accountFixedInk(QColor colour) {
  return [colour](const QWidget*) { return colour; };
}

// A null entry stands for a stretch that takes the free space. The sheet's title row ends with
// one, which keeps its icon and text together at the left.
QWidget* accountRow(std::initializer_list<QWidget*> widgets, int spacing, QMargins margins = {}) {
  auto* host = new QWidget();
  auto* row = new QHBoxLayout(host);
  row->setContentsMargins(margins);
  row->setSpacing(spacing);
  for (QWidget* w : widgets) {
    if (w) {
      // The layout already belongs to `host`, so adding a widget also makes `host` its parent and
      // owner.
      row->addWidget(w);
    } else {
      row->addStretch(1);
    }
  }
  return host;
}

}  // namespace

// Copies the texts out of `_userData` while building, so a later change of the data does not reach
// a summary that already exists. Lines without text are left out, not shown empty.
QWidget* BusinessAccountPage::_buildBusinessProfileSummary(bool isLight) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  auto* summary = new QWidget();
  summary->setObjectName(QStringLiteral("profile_summary"));
  auto* column = new QVBoxLayout(summary);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);

  QWidget* avatar = _buildSmartAvatar(isLight);
  // The tap handler holds a guarded pointer, which turns null when the page is destroyed, so a
  // late tap does nothing.
  QPointer self(this);
  auto* tap = new QuillonTap(avatar, QuillonTapOptions{.onTap = [self, isLight] {
                               if (self) self->_showProfilePictureModal(isLight);
                             }});
  tap->setObjectName(QStringLiteral("profile_avatar"));
  column->addWidget(tap, 0, Qt::AlignHCenter);
  column->addSpacing(8);

  // Trimmed before the test, so a name made of blanks adds no line.
  const QString businessName = json::textOr(json::first(_userData, {"businessName"})).trimmed();
  if (!businessName.isEmpty()) {
    QuillonTextLine* name = accountLine(businessName, 24, 800, 1.0);
    name->setObjectName(QStringLiteral("summary_business_name"));
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
  }
  const Json first = _userData.value("firstname", Json());
  const Json last = _userData.value("lastname", Json());
  // normaliseBusinessProfile writes null for a name it cannot find, and null cannot be read as a
  // std::string. Anything but text counts as empty here.
  const QString firstText =
      first.is_string() ? QString::fromStdString(first.get<std::string>()) : QString();
  const QString lastText =
      last.is_string() ? QString::fromStdString(last.get<std::string>()) : QString();
  // One of the two names is enough. The trim removes the joining blank when the other is empty: ""
  // and "Berg" give "Berg", not " Berg".
  if (!firstText.isEmpty() || !lastText.isEmpty()) {
    QuillonTextLine* person =
        accountLine((firstText + QLatin1Char(' ') + lastText).trimmed(), 15, 500, 0.6);
    person->setObjectName(QStringLiteral("summary_person"));
    person->setAlignment(Qt::AlignCenter);
    column->addWidget(person);
  }
  const QString handle = account_rules::profileHandle(_userData);
  if (!handle.isEmpty()) {
    QuillonTextLine* line = accountLine(handle, 13, 500, 0.45);
    line->setObjectName(QStringLiteral("summary_handle"));
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
  }
  // With a glyph size of 0 the ground is what shows: a filled circle 8 pixels wide, its radius of
  // 4 coming from the default.
  auto* dot =
      new AccountGlyph(QuillonGlyph::None, 8, 0, accountFixedInk(kAccountGreen), kAccountGreen);
  QuillonTextLine* active = accountLine(l10n.active(), 13, 600, 1.0, kAccountGreen);
  active->setObjectName(QStringLiteral("summary_active"));
  // The inner spacing sits in the row's margins and the card's own padding is zero, so the two do
  // not add up. The cards further down follow the same pattern.
  QWidget* pillRow = accountRow({dot, active}, 6, QMargins(12, 6, 12, 6));
  auto* pill = new QuillonCard(
      pillRow, QuillonCardOptions{.padding = QMargins(),
                                  .color = QuillonTheme::withAlpha(kAccountGreen, 0.12),
                                  .borderRadius = 14});
  column->addSpacing(4);
  column->addWidget(pill, 0, Qt::AlignHCenter);
  return summary;
}

QWidget* BusinessAccountPage::_buildInfoRow(const QString& label, const QString& value,
                                            QuillonGlyph icon, bool) {
  auto* row = new QWidget();
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(14, 12, 14, 12);
  line->setSpacing(12);
  line->addWidget(new AccountGlyph(icon, 22, 20, accountMutedInk(0.55)));
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  texts->addWidget(accountLine(label, 12, 500, 0.5));
  QuillonTextLine* shown = accountLine(value, 15, 500, 1.0);
  shown->setObjectName(QStringLiteral("info_value"));
  texts->addWidget(shown);
  // The stretch of 1 gives the texts the width left over by the icon.
  line->addLayout(texts, 1);
  return row;
}

QWidget* BusinessAccountPage::_buildBusinessInfoSection(bool isLight) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // Kept in a variable because it is both the text shown for a missing value and the mark by which
  // the loop below recognises one.
  const QString missing = l10n.tr(QStringLiteral("-"));
  struct InfoRow {
    QString label;
    const char* key;
    QuillonGlyph icon;
  };
  // The order here is the order on screen. The keys have to match those of the normalised record
  // exactly, including its mixed spelling, such as "businessName" next to "business_size"; a key
  // that is not in the record shows as missing.
  const InfoRow rows[] = {
      {l10n.username(), "username", QuillonGlyph::PersonCircle},
      {l10n.firstName(), "firstname", QuillonGlyph::PersonFilled},
      {l10n.lastName(), "lastname", QuillonGlyph::Person},
      {l10n.businessName(), "businessName", QuillonGlyph::Buildings},
      {l10n.email(), "email", QuillonGlyph::Mail},
      {l10n.phone(), "phone", QuillonGlyph::Phone},
      {l10n.birthdate(), "birthdate", QuillonGlyph::Calendar},
      {l10n.businessAddress(), "businessAddress", QuillonGlyph::Pin},
      {l10n.businessWebsite(), "businessWebsite", QuillonGlyph::Globe},
      {l10n.businessDescription(), "businessDescription", QuillonGlyph::Document},
      {l10n.businessSize(), "business_size", QuillonGlyph::Persons},
      {l10n.country(), "business_country", QuillonGlyph::Globe},
  };
  auto* section = new QWidget();
  section->setObjectName(QStringLiteral("business_info_section"));
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  QPointer self(this);
  QuillonButton* edit = QuillonButton::icon(
      QuillonIcon{QuillonGlyph::Pencil},
      [self, isLight] {
        if (self) self->_showPersonalEditModal(isLight);
      },
      QuillonIconButtonOptions{.isSecondary = true, .size = 36});
  edit->setObjectName(QStringLiteral("edit_business_info"));
  column->addWidget(new QuillonSectionHeader(QuillonSectionHeaderOptions{
      .title = l10n.tr(QStringLiteral("Personal Information")), .trailing = edit}));
  auto* rowsHost = new QWidget();
  auto* rowsColumn = new QVBoxLayout(rowsHost);
  rowsColumn->setContentsMargins(0, 4, 0, 4);
  rowsColumn->setSpacing(0);
  bool firstRow = true;
  for (const InfoRow& row : rows) {
    // A divider goes before each row but the first, so the 12 rows get 11 dividers and none at the
    // outer edges. The left margin of 48 is the row's margin of 14, the icon's 22 and the spacing
    // of 12 added up, which starts the line right under the texts. Change it along with
    // _buildInfoRow.
    if (!firstRow) {
      rowsColumn->addWidget(
          new QuillonDivider(QuillonDividerOptions{.margin = QMargins(48, 0, 14, 0)}));
    }
    firstRow = false;
    QString value = account_rules::infoRowValue(_userData, row.key, missing);
    // The string_view compares characters, where == on two char pointers would compare addresses.
    // The missing mark is left alone, since its translation could be longer than the 10 characters
    // that are kept.
    if (std::string_view(row.key) == "birthdate" && value != missing) {
      value = account_rules::birthdateDatePart(value);
    }
    rowsColumn->addWidget(_buildInfoRow(row.label, value, row.icon, isLight));
  }
  // The tint is worked out once from the page's text colour and is not a function as in
  // accountLine, so it belongs to the theme in force while building. A dark theme gets twice the
  // opacity.
  column->addWidget(new QuillonCard(
      rowsHost, QuillonCardOptions{.padding = QMargins(),
                                   .color = QuillonTheme::withAlpha(QuillonTheme::textColor(this),
                                                                    isLight ? 0.04 : 0.08),
                                   .borderRadius = 18}));
  return section;
}

QWidget* BusinessAccountPage::_buildVerificationStatusButton(bool isLight) {
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  // One point for each of the two requirements, giving 0, 1 or 2. The sheet scores the same two
  // conditions with 50 each, so the badge and the sheet's percentage must change together.
  const int met =
      (hasCompleteBusinessProfile(_userData) ? 1 : 0) + (paymentRequirementMet() ? 1 : 0);
  const bool full = met == 2;
  // With both requirements met the icon is a green shield. Until then it is a muted seal, so one
  // met requirement looks no different here than none; the badge tells them apart.
  AccountGlyph* icon =
      full ? new AccountGlyph(QuillonGlyph::ShieldCheck, 44, 24, accountFixedInk(kAccountGreen),
                              QuillonTheme::withAlpha(kAccountGreen, 0.15))
           : new AccountGlyph(QuillonGlyph::Seal, 44, 24, accountMutedInk(0.5),
                              QuillonTheme::withAlpha(QuillonTheme::textColor(this), 0.06));
  auto* texts = new QWidget();
  auto* textColumn = new QVBoxLayout(texts);
  textColumn->setContentsMargins(0, 0, 0, 0);
  textColumn->setSpacing(4);
  textColumn->addWidget(accountLine(l10n.verificationCenter(), 16, 700, 1.0));
  // With one requirement met the badge starts with "1/2 ", followed by the localised word. The
  // total of 2 is part of the literal and has to follow the number of conditions counted above.
  const QString badgeText =
      full ? l10n.fullyVerified() : QString::number(met) + QStringLiteral("/2 ") + l10n.complete();
  const QColor badgeColour = full ? kAccountGreen : kAccountOrange;
  QuillonTextLine* badge = accountLine(badgeText, 12, 700, 1.0, badgeColour);
  badge->setObjectName(QStringLiteral("verification_badge"));
  auto* badgeCard =
      new QuillonCard(accountRow({badge}, 0, QMargins(8, 3, 8, 3)),
                      QuillonCardOptions{.padding = QMargins(),
                                         .color = QuillonTheme::withAlpha(badgeColour, 0.14),
                                         .borderRadius = 8});
  // The stretch after the badge takes up the free width; added straight to the column, the card
  // could be widened to fill the whole line.
  auto* badgeLine = new QHBoxLayout();
  badgeLine->addWidget(badgeCard);
  badgeLine->addStretch(1);
  textColumn->addLayout(badgeLine);
  auto* chevron = new AccountGlyph(QuillonGlyph::ChevronRight, 20, 16, accountMutedInk(0.4));
  auto* content = new QWidget();
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(16, 14, 16, 14);
  row->setSpacing(14);
  row->addWidget(icon);
  row->addWidget(texts, 1);
  row->addWidget(chevron);
  QPointer self(this);
  auto* card = new QuillonCard(
      content, QuillonCardOptions{.padding = QMargins(),
                                  .color = QuillonTheme::withAlpha(QuillonTheme::textColor(this),
                                                                   isLight ? 0.04 : 0.08),
                                  .borderRadius = 18,
                                  .onTap = [self, isLight] {
                                    QuillonHaptics::lightImpact();
                                    // This starts a coroutine and does not wait for it. A QCoro
                                    // task begins running at the call and goes on after the
                                    // returned task object is dropped, so the sheet appears later,
                                    // once the payment status has been refreshed.
                                    if (self) self->_showVerificationCenterModal(isLight);
                                  }});
  card->setObjectName(QStringLiteral("verification_status_button"));
  return card;
}

// `done` decides the look of the whole item: the icon's ink and ground, the colour of the status
// line, the mark at the right and the object name. The caller has to pass a `status` text that
// fits it, as nothing here derives one from the other.
QWidget* BusinessAccountPage::_buildVerificationItem(const QString& title, bool done,
                                                     const QString& status, QuillonGlyph icon,
                                                     bool isLight) {
  auto* content = new QWidget();
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(12);
  // The last argument is the corner radius, which makes this ground a rounded square and not the
  // default circle.
  row->addWidget(new AccountGlyph(
      icon, 36, 20, done ? accountFixedInk(kAccountGreen) : accountMutedInk(0.55),
      QuillonTheme::withAlpha(done ? kAccountGreen : QColor(128, 128, 128), 0.14), 10));
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  texts->addWidget(accountLine(title, 15, 600, 1.0));
  QuillonTextLine* statusLine =
      done ? accountLine(status, 13, 500, 1.0, kAccountGreen) : accountLine(status, 13, 500, 0.5);
  statusLine->setObjectName(QStringLiteral("verification_item_status"));
  texts->addWidget(statusLine);
  row->addLayout(texts, 1);
  if (done) {
    row->addWidget(
        new AccountGlyph(QuillonGlyph::CheckCircleFilled, 24, 22, accountFixedInk(kAccountGreen)));
  } else {
    row->addWidget(new AccountEmptyCircle());
  }
  auto* card = new QuillonCard(
      content, QuillonCardOptions{.padding = QMargins(),
                                  .color = isLight ? QColor(Qt::white) : QColor(Qt::black),
                                  .borderRadius = 14});
  // The object name carries the state, so a lookup for finished or open items has to use the
  // matching name.
  card->setObjectName(done ? QStringLiteral("verification_item_done")
                           : QStringLiteral("verification_item_open"));
  return card;
}

// Builds the sheet anew on each call from the state found after the refresh. `isLight` is passed
// by value, so it stays usable after the coroutine has been suspended.
QCoro::Task<void> BusinessAccountPage::_showVerificationCenterModal(bool isLight) {
  // Has to be taken before the wait, while the page is known to exist.
  QPointer self(this);
  // The payment requirement is read further down, after this has finished, so that the score rests
  // on the refreshed status and not on the one from before the tap.
  co_await _refreshPaymentSetupStatus();
  // The page can be destroyed while the coroutine is suspended. Everything below uses `this`, so
  // no member may be touched ahead of this check.
  if (!self) co_return;
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const bool complete = hasCompleteBusinessProfile(_userData);
  const bool paid = paymentRequirementMet();
  // Gives 0, 50 or 100: a complete profile without a payment method scores 50, and so does the
  // reverse.
  const int score = (complete ? 50 : 0) + (paid ? 50 : 0);

  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("verification_sheet"));
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(20, 8, 20, 24);
  column->setSpacing(14);
  column->addWidget(new DragHandle(), 0, Qt::AlignHCenter);
  column->addWidget(
      accountRow({new AccountGlyph(QuillonGlyph::Shield, 28, 24, accountMutedInk(0.8)),
                  accountLine(l10n.verification(), 20, 700, 1.0), nullptr},
                 10));

  auto* explanation = new QWidget();
  auto* explain = new QVBoxLayout(explanation);
  explain->setContentsMargins(16, 14, 16, 14);
  explain->setSpacing(8);
  // The page is passed as the context because the sheet has no parent yet and so no tree to take a
  // text colour from.
  explain->addWidget(accountParagraph(l10n.tr(QStringLiteral("Was ist Business Verification?")), 15,
                                      700, 1.0, this));
  explain->addWidget(accountParagraph(
      l10n.tr(QStringLiteral("Verification confirms your business on Tellumo. Fully verified "
                             "accounts receive a Verified badge, more trust from customers and "
                             "access to all features.")),
      13, 400, 0.7, this));
  explain->addWidget(
      accountParagraph(l10n.tr(QStringLiteral("Was wird benötigt:")), 14, 700, 1.0, this));
  // Number, heading and explanation of each step. The German texts are the keys handed to the
  // translation, so a change of wording here also needs one there. They contain umlauts and are
  // therefore read as UTF-8 below, while the plain numbers can be read as Latin-1.
  const std::pair<const char*, std::pair<const char*, const char*>> steps[] = {
      {"1.",
       {"Business-Profil vollständig",
        "Name, E-Mail, Telefon und Adresse deines Unternehmens müssen ausgefüllt sein."}},
      {"2.",
       {"Bankkonto / Zahlungsmethode",
        "Verbinde ein Bankkonto oder eine Zahlungsmethode in den Payment Settings."}}};
  for (const auto& [number, texts] : steps) {
    auto* stepRow = new QHBoxLayout();
    stepRow->setSpacing(8);
    QLabel* numberLabel = accountParagraph(QString::fromLatin1(number), 13, 700, 0.5, this);
    stepRow->addWidget(numberLabel, 0, Qt::AlignTop);
    QLabel* paragraph = accountParagraph(QString(), 13, 400, 0.6, this);
    // accountParagraph has set plain text, under which the bold tags would appear as characters.
    // Both texts go into one arg call, which replaces the two markers in a single pass, so a "%2"
    // inside a translated heading is not filled in by mistake.
    paragraph->setTextFormat(Qt::RichText);
    // Both parts are our own table texts, escaped all the same.
    paragraph->setText(QStringLiteral("<b>%1</b>  %2")
                           .arg(l10n.tr(QString::fromUtf8(texts.first)).toHtmlEscaped(),
                                l10n.tr(QString::fromUtf8(texts.second)).toHtmlEscaped()));
    stepRow->addWidget(paragraph, 1);
    explain->addLayout(stepRow);
  }
  column->addWidget(new QuillonCard(
      explanation,
      QuillonCardOptions{.padding = QMargins(),
                         .color = QuillonTheme::withAlpha(QuillonTheme::textColor(this), 0.05),
                         .borderRadius = 14}));
  // 100 is reached just when both requirements are met. The line then turns green; a lower score
  // keeps the theme's text colour, dimmed.
  QuillonTextLine* scoreLine =
      score == 100 ? accountLine(QString::number(score) + QStringLiteral("% ") + l10n.verified(),
                                 16, 700, 1.0, kAccountGreen)
                   : accountLine(QString::number(score) + QStringLiteral("% ") + l10n.verified(),
                                 16, 700, 0.55);
  scoreLine->setObjectName(QStringLiteral("verification_score"));
  column->addWidget(scoreLine);
  // The status line has two roles: it confirms a met requirement, and for an open one it tells the
  // user what to do. The item after it works the same way for the bank account.
  column->addWidget(_buildVerificationItem(
      l10n.tr(QStringLiteral("Business Profile")), complete,
      complete ? l10n.verified()
               : l10n.tr(QStringLiteral("Name, E-Mail, Telefon & Adresse ausfüllen")),
      QuillonGlyph::PersonCircle, isLight));
  column->addWidget(_buildVerificationItem(
      l10n.bankAccount(), paid, paid ? l10n.connected() : l10n.connectViaPaymentSettings(),
      QuillonGlyph::CreditCard, isLight));
  // Takes up spare height at the end, so the content stays together at the top if the sheet is
  // taller than it needs.
  column->addStretch(1);
  // Limits the sheet to three quarters of the window's height: a window 800 pixels high allows
  // 600.
  const double height = window() ? window()->height() * 0.75 : 600.0;
  (void)QuillonBottomSheet::show(sheet, this, QuillonSheetOptions{.maxHeight = height});
}

}  // namespace tellumo::app
