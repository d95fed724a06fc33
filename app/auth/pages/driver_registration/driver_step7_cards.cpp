// Page 7's tax cards: the payment processor's tax form in its three states for a US driver,
// and the country's tax facts for anyone else.
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <limits>

#include "auth/pages/driver_registration/driver_registration_widgets.h"
#include "auth/pages/driver_registration/driver_step7_consent.h"
#include "auth/pages/register/register_widgets.h"
#include "shared/widgets/quillon_button.h"

namespace tellumo::app {

namespace {

// Installs the layout on the card, so it may be called once for each card. The spacing is the gap
// between the card's rows; the margins are the same for all the tax cards.
QVBoxLayout* step7CardColumn(QWidget* card, int spacing = 12) {
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(spacing);
  return column;
}

// A tile with a glyph in `colour`, the title and an optional line under it.
QWidget* step7TitleRow(QuillonGlyph glyph, const QColor& colour, const QString& title,
                       const QString& subtitle, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  // One colour serves twice: at 0.16 opacity as the tile's ground and in full for the glyph, so
  // the two match for whatever colour a card passes.
  layout->addWidget(
      new DriverIconTile(glyph, 44, row, driver_colors::at(colour, 0.16), colour, 12));
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  DriverLabel* titleLabel = driverLabel(title, 17, 700, 1.0, row);
  titleLabel->setObjectName(QStringLiteral("card_title"));
  texts->addWidget(titleLabel);
  // No label is made for an empty subtitle; an empty one would still take up a line and push the
  // title off the middle of the icon.
  if (!subtitle.isEmpty()) texts->addWidget(driverLabel(subtitle, 13, 500, 0.6, row));
  // The stretch gives the texts all the width the icon leaves.
  layout->addLayout(texts, 1);
  return row;
}

// An empty press makes a button without an action; the cards use this while a request is running.
QuillonButton* step7Button(const QString& label, QuillonGlyph glyph, std::function<void()> press,
                           bool secondary, std::optional<QColor> background, QWidget* parent) {
  QuillonButtonOptions options;
  options.label = label;
  options.onPressed = std::move(press);
  options.leadingIcon = {.glyph = glyph};
  options.isSecondary = secondary;
  options.width = std::numeric_limits<double>::infinity();
  options.height = 48;
  // The white ink comes only with a background of its own. Without one both colours stay unset and
  // the button's normal look applies.
  if (background) {
    options.backgroundColor = background;
    options.foregroundColor = QColor(Qt::white);
  }
  return new QuillonButton(std::move(options), parent);
}

}  // namespace

QWidget* DriverStep7Consent::_buildSectionHeader(const QString& title) {
  return driverSectionTitle(title, this);
}

QWidget* DriverStep7Consent::_buildInfoBullet(const QString& text, QWidget* parent) {
  return driverBullet(text, parent);
}

// The subtitle comes before the title in the parameters, though the title is shown on top. Both
// are strings, so swapped arguments compile without a word.
QWidget* DriverStep7Consent::_buildCompletionBenefit(QuillonGlyph icon, const QString& subtitle,
                                                     const QString& title, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  layout->addWidget(new DriverIconTile(icon, 36, row, driver_colors::at(driver_colors::green, 0.14),
                                       driver_colors::green, 10));
  auto* texts = new QVBoxLayout();
  texts->setSpacing(1);
  texts->addWidget(driverLabel(title, 14, 600, 1.0, row));
  texts->addWidget(driverLabel(subtitle, 12, 400, 0.6, row));
  layout->addLayout(texts, 1);
  // The check mark is fixed: the row reports something already reached and has no open state.
  layout->addWidget(
      new DriverIconTile(QuillonGlyph::Check, 24, row, Qt::transparent, driver_colors::green));
  return row;
}

QWidget* DriverStep7Consent::_buildStripeTaxSection() {
  // There is no default branch, so the compiler can warn when TaxCard gets a new value. Start
  // leaves the switch and shares the last return, which gives the function a result on every path.
  switch (taxCard()) {
    case TaxCard::Completed:
      return _buildCompletedCard();
    case TaxCard::InProgress:
      return _buildInProgressCard();
    case TaxCard::Start:
      break;
  }
  return _buildStartCard();
}

QWidget* DriverStep7Consent::_buildCompletedCard() {
  // Made without a parent, like the other tax cards; it belongs to the caller until it is put into
  // a layout.
  auto* card = new DriverCard(nullptr, 18);
  // Each of the four tax cards has its own object name, so findChild can tell which one is
  // showing.
  card->setObjectName(QStringLiteral("tax_card_completed"));
  card->setGradient(driver_colors::at(driver_colors::green, 0.16),
                    driver_colors::at(driver_colors::teal, 0.16));
  card->setBorder(driver_colors::at(driver_colors::green, 0.35));
  QVBoxLayout* column = step7CardColumn(card, 14);
  // The empty braces are the subtitle, so the title stands alone beside the seal.
  column->addWidget(step7TitleRow(QuillonGlyph::Seal, driver_colors::green,
                                  t("taxInformationComplete", "Tax Information Complete"), {},
                                  card));
  auto* badge = new DriverCard(card, 10);
  badge->setTint(driver_colors::at(driver_colors::green, 0.18));
  badge->setBorder(Qt::transparent);
  auto* badgeRow = new QHBoxLayout(badge);
  badgeRow->setContentsMargins(10, 5, 12, 5);
  badgeRow->setSpacing(6);
  badgeRow->addWidget(new DriverIconTile(QuillonGlyph::ShieldCheck, 18, badge, Qt::transparent,
                                         driver_colors::green));
  badgeRow->addWidget(driverLabel(t("verifiedByStripe", "Verified by Stripe"), 12, 600, 1.0, badge,
                                  driver_colors::green));
  // The left alignment keeps the badge as wide as its content; without it the column would stretch
  // it across the card.
  column->addWidget(badge, 0, Qt::AlignLeft);
  // Comes on top of the column's spacing of 14, which sets the benefits a little apart from the
  // badge.
  column->addSpacing(4);
  column->addWidget(_buildCompletionBenefit(
      QuillonGlyph::Document,
      t("automaticYearEndTaxDocumentGeneration", "Automatic year-end tax document generation"),
      t("formsReady1099", "1099 Forms Ready"), card));
  column->addWidget(_buildCompletionBenefit(QuillonGlyph::LockShield,
                                            t("yourInformationIsSafelyEncryptedByStripe",
                                              "Your information is safely encrypted by Stripe"),
                                            t("secureTaxStorage", "Secure Tax Storage"), card));
  column->addWidget(_buildCompletionBenefit(
      QuillonGlyph::Mail,
      t("taxFormsDeliveredDirectlyToYourInbox", "Tax forms delivered directly to your inbox"),
      t("emailDelivery", "Email Delivery"), card));
  auto* status = new QHBoxLayout();
  status->setSpacing(8);
  auto* dot = new DriverCard(card, 4);
  dot->setFixedSize(8, 8);
  dot->setTint(driver_colors::green);
  dot->setBorder(Qt::transparent);
  status->addWidget(dot, 0, Qt::AlignVCenter);
  // The stretch factor of 1 below pushes the check mark to the right edge and leaves the dot close
  // to the text.
  status->addWidget(
      driverLabel(t("irsCompliantAndReady", "IRS compliant and ready for earnings tracking"), 13,
                  600, 1.0, card, driver_colors::green),
      1);
  status->addWidget(new DriverIconTile(QuillonGlyph::CheckCircleFilled, 22, card, Qt::transparent,
                                       driver_colors::green));
  column->addSpacing(4);
  column->addLayout(status);
  return card;
}

// Shown while a session with the payment processor is open. The driver fills in the form in the
// browser and comes back, so the card offers two ways on: begin a new session or check the present
// one.
QWidget* DriverStep7Consent::_buildInProgressCard() {
  auto* card = new DriverCard(nullptr, 18);
  card->setObjectName(QStringLiteral("tax_card_in_progress"));
  card->setGradient(driver_colors::at(driver_colors::blue, 0.14),
                    driver_colors::at(driver_colors::purple, 0.14));
  card->setBorder(driver_colors::at(driver_colors::blue, 0.3));
  QVBoxLayout* column = step7CardColumn(card, 14);
  column->addWidget(step7TitleRow(
      QuillonGlyph::Hourglass, driver_colors::blue, t("taxFormInProgress", "Tax Form In Progress"),
      t("stripeConnectSessionActive", "Stripe Connect Session Active"), card));
  auto* steps = new DriverCard(card, 12);
  steps->setTint(driver_colors::at(driver_colors::blue, 0.08));
  steps->setBorder(Qt::transparent);
  auto* stepsColumn = new QVBoxLayout(steps);
  stepsColumn->setContentsMargins(14, 12, 14, 12);
  stepsColumn->setSpacing(10);
  // Adds one numberless step to the box; the order of the calls is the order on the card. The
  // captures by reference are fine because the lambda is used only inside this method.
  const auto stepLine = [&](QuillonGlyph glyph, const QString& text) {
    auto* line = new QHBoxLayout();
    line->setSpacing(10);
    line->addWidget(new DriverIconTile(glyph, 24, steps, Qt::transparent, driver_colors::blue));
    line->addWidget(driverLabel(text, 13, 500, 0.85, steps), 1);
    stepsColumn->addLayout(line);
  };
  stepLine(QuillonGlyph::Globe,
           t("completeTaxFormInBrowser", "Complete the tax form in your browser"));
  stepLine(QuillonGlyph::Phone, QStringLiteral("Return here and tap \"Verify\" to continue"));
  column->addWidget(steps);
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(12);
  // Passed without a background, since step7Button would pair one with white ink; the tint and the
  // blue ink are set just below.
  QuillonButton* restart = step7Button(
      t("restart", "Restart"), QuillonGlyph::Refresh, [this] { _createStripeTaxSession(); }, true,
      std::nullopt, card);
  restart->setObjectName(QStringLiteral("restart_button"));
  {
    // A blue tint and blue ink: the secondary look alone has no ground on a dark card.
    QuillonButtonOptions tinted = restart->options();
    tinted.backgroundColor = driver_colors::at(driver_colors::blue, 0.14);
    tinted.foregroundColor = driver_colors::blue;
    restart->setOptions(std::move(tinted));
  }
  // Restart and Verify have the same stretch, so they share the width evenly, whatever the length
  // of the translated labels.
  buttons->addWidget(restart, 1);
  std::function<void()> verify;
  // While a request runs Verify has no action, so a second tap cannot start another check. The
  // flag is read as the card is built, so the card has to be built anew when _isLoading changes.
  if (!_isLoading) verify = [this] { _verifyTaxFormCompletion(); };
  QuillonButton* check =
      step7Button(_isLoading ? QStringLiteral("Checking...") : t("verify", "Verify"),
                  QuillonGlyph::Seal, std::move(verify), false, driver_colors::blue, card);
  check->setObjectName(QStringLiteral("verify_button"));
  buttons->addWidget(check, 1);
  column->addLayout(buttons);
  return card;
}

// The first state, before any session exists: it explains why the form is needed and offers the
// button that creates the session.
QWidget* DriverStep7Consent::_buildStartCard() {
  auto* card = new DriverCard(nullptr, 18);
  card->setObjectName(QStringLiteral("tax_card_start"));
  QVBoxLayout* column = step7CardColumn(card, 12);
  // This icon takes the page's text colour instead of an accent; the colour is looked up once, as
  // the card is built.
  column->addWidget(step7TitleRow(QuillonGlyph::Buildings, driverForeground(this),
                                  t("irsTaxInformation", "IRS Tax Information"), {}, card));
  column->addWidget(driverLabel(QStringLiteral("To comply with IRS regulations, we collect your "
                                               "tax information via Stripe. This enables:"),
                                14, 400, 0.8, card));
  // The bullets appear in the order of this list; three are fixed English texts and the last one
  // is translated.
  for (const QString& line :
       {QStringLiteral("Automatic 1099 form generation at year-end"),
        QStringLiteral("Secure tax data storage by Stripe"),
        QStringLiteral("IRS compliance for gig economy payments"),
        t("automaticTaxFormDelivery", "Automatic tax form delivery to your email")}) {
    column->addWidget(_buildInfoBullet(line, card));
  }
  column->addWidget(driverInfoBox(
      QuillonGlyph::Info,
      QStringLiteral("You will complete W-9 (US) or W-8 (foreign) form securely via Stripe."),
      driver_colors::blue, card));
  std::function<void()> start;
  // As with Verify, the action is left out during a request, so a double tap does not create two
  // sessions.
  if (!_isLoading) start = [this] { _createStripeTaxSession(); };
  QuillonButton* button =
      step7Button(_isLoading ? t("creatingSession", "Creating Session…")
                             : QStringLiteral("Start Tax Form with Stripe"),
                  QuillonGlyph::Document, std::move(start), false, std::nullopt, card);
  button->setObjectName(QStringLiteral("start_button"));
  if (_isLoading) {
    // The label "Creating Session…" already tells the driver to wait, so the button's own loading
    // state is kept off.
    QuillonButtonOptions options = button->options();
    options.isLoading = false;
    button->setOptions(std::move(options));
  }
  column->addSpacing(4);
  column->addWidget(button);
  return card;
}

// The card for a driver whose country is not the US: it only informs and has no button. Its facts
// are read when it is built, so a change of country needs a new card.
QWidget* DriverStep7Consent::_buildNonUSTaxSection() {
  const driver_tax::CountryTaxInfo info = _countryTaxInfo();
  const QString country = _selectedCountry();
  auto* card = new DriverCard(nullptr, 18);
  card->setObjectName(QStringLiteral("tax_card_local"));
  QVBoxLayout* column = step7CardColumn(card, 14);

  auto* head = new QHBoxLayout();
  head->setSpacing(12);
  auto* emoji = new DriverCard(card, 12);
  // A fixed square, so the tile keeps its size whichever emoji the country brings.
  emoji->setFixedSize(48, 48);
  emoji->setTint(driver_colors::at(driver_colors::blue, 0.12));
  emoji->setBorder(Qt::transparent);
  auto* emojiLayout = new QHBoxLayout(emoji);
  emojiLayout->setContentsMargins(0, 0, 0, 0);
  DriverLabel* emojiLabel = driverLabel(info.emoji, 24, 400, 1.0, emoji);
  emojiLabel->setObjectName(QStringLiteral("tax_emoji"));
  emojiLabel->setAlignment(Qt::AlignCenter);
  emojiLayout->addWidget(emojiLabel);
  head->addWidget(emoji);
  auto* headTexts = new QVBoxLayout();
  headTexts->setSpacing(2);
  headTexts->addWidget(driverLabel(t("taxInformation", "Tax Information"), 17, 700, 1.0, card));
  DriverLabel* countryLabel = driverLabel(country, 14, 600, 1.0, card, driver_colors::blue);
  countryLabel->setObjectName(QStringLiteral("tax_country"));
  headTexts->addWidget(countryLabel);
  // Title and country name take the width beside the emoji tile.
  head->addLayout(headTexts, 1);
  column->addLayout(head);

  auto* authority = new DriverCard(card, 12);
  authority->setTint(driver_colors::at(driver_colors::blue, 0.08));
  authority->setBorder(Qt::transparent);
  auto* authorityColumn = new QVBoxLayout(authority);
  authorityColumn->setContentsMargins(14, 12, 14, 12);
  authorityColumn->setSpacing(10);
  auto* authorityRow = new QHBoxLayout();
  authorityRow->setSpacing(10);
  authorityRow->addWidget(new DriverIconTile(QuillonGlyph::Buildings, 24, authority,
                                             Qt::transparent, driver_colors::blue));
  DriverLabel* authorityLabel = driverLabel(info.authority, 14, 600, 1.0, authority);
  authorityLabel->setObjectName(QStringLiteral("tax_authority"));
  authorityRow->addWidget(authorityLabel, 1);
  authorityColumn->addLayout(authorityRow);
  auto* ids = new QHBoxLayout();
  ids->setSpacing(12);
  // Builds one of the two identifier columns, a small caption over the value. Both are added with
  // stretch 1, so each gets half of the box, and a long name on one side cannot squeeze the other.
  const auto idColumn = [&](const QString& label, const QString& value, const char* name) {
    auto* box = new QVBoxLayout();
    box->setSpacing(2);
    box->addWidget(driverLabel(label, 11, 600, 0.55, authority));
    // Cut with an ellipsis when the column is too narrow for it.
    auto* shown = new RegisterLabel(value, 13, 500, 1.0, authority);
    shown->setObjectName(QString::fromLatin1(name));
    // Holds the full value, which stays readable as a tooltip when the label is cut.
    shown->setToolTip(value);
    shown->setElideRight(true);
    box->addWidget(shown);
    ids->addLayout(box, 1);
  };
  // The object names differ so that the two values can be looked up separately, although the
  // labels are built alike.
  idColumn(t("taxId", "Tax ID"), info.taxId, "tax_id_name");
  idColumn(t("vatId", "VAT ID"), info.vatId, "vat_id_name");
  authorityColumn->addLayout(ids);
  column->addWidget(authority);

  column->addWidget(driverInfoBox(QuillonGlyph::Seal,
                                  QStringLiteral("No US W-8/W-9 tax form required"),
                                  driver_colors::green, card));
  // For Germany this reads "Requirements in Germany:"; the sentence is fixed English, and the
  // country name goes in as _selectedCountry returns it.
  column->addWidget(driverLabel(QStringLiteral("Requirements in ") + country + QLatin1Char(':'), 15,
                                600, 1.0, card));
  // One bullet for each requirement in the table's order; an empty list leaves the heading above
  // with the note directly below it.
  for (const QString& line : info.requirements) column->addWidget(_buildInfoBullet(line, card));
  // Kept in a variable because the object name is set before the box joins the column.
  DriverCard* note = driverInfoBox(QuillonGlyph::LightBulb, info.note, driver_colors::orange, card);
  note->setObjectName(QStringLiteral("tax_note"));
  column->addWidget(note);
  return card;
}

}  // namespace tellumo::app
