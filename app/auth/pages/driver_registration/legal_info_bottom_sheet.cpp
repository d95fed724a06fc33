/*
 * Builds the legal menu and the sheets its rows lead to. Each sheet is a coroutine that makes a
 * LegalSheetFrame, fills its body, hands it to QuillonBottomSheet and waits for the result, which
 * it drops. A row holds a pointer to the coroutine it opens and calls it with the widget the menu
 * was opened from, not with the menu itself. The three document rows meet in _showDocument(),
 * which differs only by icon, title and text; the contact row builds cards from AppConfig. The
 * light mode flag travels along the whole path, so a later sheet gets the same background as the
 * menu.
 */
#include "auth/pages/driver_registration/legal_info_bottom_sheet.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "auth/pages/driver_registration/driver_registration_widgets.h"
#include "auth/pages/driver_registration/legal_documents.h"
#include "auth/pages/sign_in_layout.h"
#include "config/app_config.h"
#include "shared/services/app_localizations.h"
#include "shared/widgets/drag_handle.h"
#include "shared/widgets/quillon_bottom_sheet.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_haptics.h"
#include "shared/widgets/quillon_scroll_bar.h"
#include "shared/widgets/quillon_tap.h"

namespace tellumo::app {

namespace {

// Measured once, when a sheet is built: a window 1000 high gives 850. Without a context the height
// 900 stands in for the window and gives 765.
int legalSheetHeight(const QWidget* context) {
  const QWidget* top = context ? context->window() : nullptr;
  return static_cast<int>((top ? top->height() : 900) * 0.85);
}

// The frame every legal sheet shares: handle, icon and title, a gap, the body, and Close.
class LegalSheetFrame final : public QWidget {
 public:
  // The frame has no parent and no context yet, so the caller passes in the finished texts and the
  // height. Callers add their content through body() before they show the sheet.
  LegalSheetFrame(const QString& objectName, QuillonGlyph glyph, const QString& title, int gap,
                  const QString& closeLabel, int height)
      : _height(height) {
    setObjectName(objectName);
    QVBoxLayout* column = signInSheetColumn(this);
    column->setContentsMargins(22, 8, 22, 16);
    column->addWidget(new DragHandle(this));
    column->addWidget(driverSheetTitle(glyph, title, this));
    column->addSpacing(gap);
    _body = new QVBoxLayout();
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(0);
    // The body is the one part with a stretch, so it takes the spare height and keeps Close at the
    // bottom edge.
    column->addLayout(_body, 1);
    column->addSpacing(16);
    // The handler holds a weak pointer, so a call that comes after the frame is gone finds null
    // and closes nothing.
    QPointer<QWidget> guard(this);
    QuillonButton* close = signInButton(
        closeLabel,
        [guard] {
          QuillonHaptics::lightImpact();
          // The scope has to be looked up on the tap: while this constructor runs, the frame is
          // not in a sheet yet.
          if (auto* scope = guard ? QuillonBottomSheetScope::of(guard) : nullptr) {
            scope->closeSheet();
          }
        },
        false, 48, this);
    close->setObjectName(QStringLiteral("close_button"));
    column->addWidget(close);
  }
  [[nodiscard]] QVBoxLayout* body() const { return _body; }
  // A box 85 % of the window high; the body scrolls inside it.
  [[nodiscard]] QSize sizeHint() const override { return {QWidget::sizeHint().width(), _height}; }
  // Lets the sheet be pressed below its wanted height, down to 320, without asking for more than
  // that height in a low window: with a window 300 high, both are 255.
  [[nodiscard]] QSize minimumSizeHint() const override {
    return {QWidget::minimumSizeHint().width(), std::min(_height, 320)};
  }

 private:
  int _height;
  QVBoxLayout* _body;
};

// Give `content` its layout and children before calling this, as QScrollArea expects a widget
// whose layout is already set. The scroll area becomes the owner of `content`, which is why
// callers create it without a parent.
QScrollArea* legalScroll(QWidget* content, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  applyQuillonScrollBars(scroll);
  scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the viewport's width, so long texts can wrap to it. This is needed because
  // the horizontal bar is switched off and wider content could not be reached with one.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidget(content);
  // setWidget() turns the background filling on, so it has to be turned off after that call.
  // Otherwise the content would paint its own ground over the sheet's colour.
  content->setAutoFillBackground(false);
  return scroll;
}

// Only the background is set here; the other options keep their defaults. The same colours serve
// the menu and each sheet opened from it.
QuillonSheetOptions legalSheetOptions(bool isLightMode) {
  QuillonSheetOptions options;
  options.backgroundColor = isLightMode ? QColor(Qt::white) : QColor(0xFF0B0B0D);
  return options;
}

}  // namespace

// A QCoro task starts running at once, so the menu is built before this returns, up to the first
// real wait. Dropping the task does not end the coroutine.
void LegalInfoBottomSheet::show(QWidget* context, bool isLightMode) {
  // Not awaited: the caller goes on at once.
  (void)_showMenu(context, isLightMode);
}

// Returns the tap area around the card, and that is what belongs in the caller's layout. `open` is
// a plain function pointer, which works because the sheet coroutines are called without an object.
QWidget* LegalInfoBottomSheet::_buildLegalSection(QuillonGlyph glyph, const QString& title,
                                                  const QString& subtitle, QWidget* context,
                                                  bool isLightMode,
                                                  QCoro::Task<void> (*open)(QWidget*, bool),
                                                  QWidget* parent) {
  // The card gets no parent here because it is handed to the QuillonTap below, which is the widget
  // placed under `parent`.
  auto* card = new DriverCard(nullptr, 16);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(14, 14, 14, 14);
  row->setSpacing(14);
  row->addWidget(new DriverIconTile(glyph, 44, card, std::nullopt, std::nullopt, 12));
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  DriverLabel* titleLabel = driverLabel(title, 15, 600, 1.0, card);
  titleLabel->setObjectName(QStringLiteral("legal_row_title"));
  texts->addWidget(titleLabel);
  texts->addWidget(driverLabel(subtitle, 13, 400, 0.6, card));
  row->addLayout(texts, 1);
  row->addWidget(new DriverIconTile(QuillonGlyph::ChevronRight, 24, card, Qt::transparent));
  // The row may be tapped long after it was built, and the widget that opened the menu can be gone
  // by then. In that case the tap does nothing.
  QPointer<QWidget> caller(context);
  auto* tap = new QuillonTap(card,
                             {.onTap =
                                  [caller, isLightMode, open] {
                                    // The handler cannot wait, so the task is dropped and the
                                    // opened sheet runs on by itself. Nothing here closes the menu
                                    // first.
                                    if (caller) (void)open(caller, isLightMode);
                                  }},
                             parent);
  tap->setObjectName(QStringLiteral("legal_row"));
  tap->setCursor(Qt::PointingHandCursor);
  return tap;
}

// `context` is a raw pointer and is used only before the wait. Keep it so: the widget may be
// destroyed while the sheet is open, and a use after co_await would need a guard.
QCoro::Task<void> LegalInfoBottomSheet::_showMenu(QWidget* context, bool isLightMode) {
  auto* frame =
      new LegalSheetFrame(QStringLiteral("legal_menu_sheet"), QuillonGlyph::Document,
                          driverText(context, "legalInformation", "Legal Information"), 30,
                          driverText(context, "close", "Close"), legalSheetHeight(context));
  // The rows go into the body directly, without legalScroll(), so the menu itself does not scroll.
  // A further row takes its height from the stretch below.
  auto* rows = new QWidget(frame);
  auto* column = new QVBoxLayout(rows);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(_buildLegalSection(
      QuillonGlyph::Document, driverText(context, "termsConditions", "Terms & Conditions"),
      driverText(context, "readOurTermsAndConditions", "Read our terms and conditions"), context,
      isLightMode, &LegalInfoBottomSheet::_showTermsAndConditions, rows));
  column->addWidget(_buildLegalSection(
      QuillonGlyph::LockShield, driverText(context, "privacyPolicy", "Privacy Policy"),
      driverText(context, "howWeHandleYourData", "How we handle your data"), context, isLightMode,
      &LegalInfoBottomSheet::_showPrivacyPolicy, rows));
  column->addWidget(_buildLegalSection(
      QuillonGlyph::ThumbsUp,
      driverText(context, "independentContractorAgreement", "Independent Contractor Agreement"),
      driverText(context, "driverContractorAgreementTerms", "Driver contractor agreement terms"),
      context, isLightMode, &LegalInfoBottomSheet::_showIndependentContractorAgreement, rows));
  column->addWidget(
      _buildLegalSection(QuillonGlyph::Question, driverText(context, "contact", "Contact"),
                         driverText(context, "getInTouchWithUs", "Get in touch with us"), context,
                         isLightMode, &LegalInfoBottomSheet::_showContactInfo, rows));
  column->addSpacing(12);
  // The stretch takes what height is left, so the rows stay together at the top and are not spread
  // over the sheet.
  column->addStretch(1);
  frame->body()->addWidget(rows, 1);
  QCoro::Task<Json> shown =
      QuillonBottomSheet::show(frame, context, legalSheetOptions(isLightMode));
  (void)co_await std::move(shown);
}

// The title and text are taken by value, so the coroutine has its own copies. References could
// outlive the caller's strings once it is suspended.
QCoro::Task<void> LegalInfoBottomSheet::_showDocument(QWidget* context, bool isLightMode,
                                                      QuillonGlyph glyph, QString title,
                                                      QString text) {
  auto* frame =
      new LegalSheetFrame(QStringLiteral("legal_document_sheet"), glyph, title, 20,
                          driverText(context, "close", "Close"), legalSheetHeight(context));
  // Made without a parent, since legalScroll() passes it on to the scroll area.
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 6, 0);
  DriverLabel* document = driverLabel(text, 13, 400, 0.85, content);
  document->setObjectName(QStringLiteral("legal_document_text"));
  // This flag alone lets the reader mark and copy text with the mouse; it does not make links in
  // the text clickable.
  document->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(document);
  // Keeps a text shorter than the viewport at the top.
  column->addStretch(1);
  frame->body()->addWidget(legalScroll(content, frame), 1);
  QCoro::Task<Json> shown =
      QuillonBottomSheet::show(frame, context, legalSheetOptions(isLightMode));
  (void)co_await std::move(shown);
}

// The text is built again on each opening, so it carries the configuration that is current at that
// moment. Waiting for _showDocument() means this task ends when that one does. The title has its
// own key, apart from the menu row's "termsConditions", so the two can be translated differently.
QCoro::Task<void> LegalInfoBottomSheet::_showTermsAndConditions(QWidget* context,
                                                                bool isLightMode) {
  const QString title = driverText(context, "termsAndConditions", "Terms and Conditions");
  const QString text = legal_documents::termsAndConditions(AppConfig::current());
  QCoro::Task<void> shown =
      _showDocument(context, isLightMode, QuillonGlyph::DocumentSearch, title, text);
  co_await std::move(shown);
}

// The title shares its key with the menu row, so a changed translation shows in both places.
QCoro::Task<void> LegalInfoBottomSheet::_showPrivacyPolicy(QWidget* context, bool isLightMode) {
  const QString title = driverText(context, "privacyPolicy", "Privacy Policy");
  const QString text = legal_documents::privacyPolicy(AppConfig::current());
  QCoro::Task<void> shown =
      _showDocument(context, isLightMode, QuillonGlyph::LockShield, title, text);
  co_await std::move(shown);
}

// Here too the title and the menu row share one key, though the icons differ: a thumb in the menu,
// a checked document on the sheet.
QCoro::Task<void> LegalInfoBottomSheet::_showIndependentContractorAgreement(QWidget* context,
                                                                            bool isLightMode) {
  const QString title =
      driverText(context, "independentContractorAgreement", "Independent Contractor Agreement");
  const QString text = legal_documents::independentContractorAgreement(AppConfig::current());
  QCoro::Task<void> shown =
      _showDocument(context, isLightMode, QuillonGlyph::DocumentCheck, title, text);
  co_await std::move(shown);
}

// The value goes into a second, smaller card inside the first. It is shown as it comes: an empty
// value still gives a card, with an empty box. No tap handler is attached here, so the card only
// displays the value.
QWidget* LegalInfoBottomSheet::_buildContactCard(QuillonGlyph glyph, const QString& title,
                                                 const QString& subtitle, const QString& value,
                                                 QWidget* parent) {
  auto* card = new DriverCard(parent, 16);
  card->setObjectName(QStringLiteral("contact_card"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(12);
  auto* head = new QHBoxLayout();
  head->setSpacing(12);
  head->addWidget(new DriverIconTile(glyph, 40, card, std::nullopt, std::nullopt, 11));
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  texts->addWidget(driverLabel(title, 15, 600, 1.0, card));
  texts->addWidget(driverLabel(subtitle, 12, 400, 0.6, card));
  head->addLayout(texts, 1);
  column->addLayout(head);
  auto* box = new DriverCard(card, 12);
  // The inner box lies within a card already, so its own outline is made invisible.
  box->setBorder(Qt::transparent);
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(12, 10, 12, 10);
  DriverLabel* shown = driverLabel(value, 14, 600, 1.0, box);
  shown->setObjectName(QStringLiteral("contact_value"));
  shown->setAlignment(Qt::AlignCenter);
  boxLayout->addWidget(shown);
  column->addWidget(box);
  return card;
}

// Unlike the contact card, this one puts its text straight under the title, and the text may hold
// several lines parted by "\n".
QWidget* LegalInfoBottomSheet::_buildInfoCard(QuillonGlyph glyph, const QString& title,
                                              const QString& text, QWidget* parent) {
  auto* card = new DriverCard(parent, 16);
  card->setObjectName(QStringLiteral("info_card"));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(14, 14, 14, 14);
  row->setSpacing(12);
  // Aligned to the top so that the icon stays beside the title when the text runs over several
  // lines; centred, it would slide down with each added line.
  row->addWidget(new DriverIconTile(glyph, 40, card, std::nullopt, std::nullopt, 11), 0,
                 Qt::AlignTop);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(4);
  texts->addWidget(driverLabel(title, 15, 600, 1.0, card));
  DriverLabel* lines = driverLabel(text, 13, 400, 0.7, card);
  lines->setObjectName(QStringLiteral("info_text"));
  texts->addWidget(lines);
  row->addLayout(texts, 1);
  return card;
}

// The configuration is held by reference and read only while the cards are built, before the wait.
// An open sheet therefore keeps the values it was built with.
QCoro::Task<void> LegalInfoBottomSheet::_showContactInfo(QWidget* context, bool isLightMode) {
  const AppConfig& config = AppConfig::current();
  auto* frame =
      new LegalSheetFrame(QStringLiteral("legal_contact_sheet"), QuillonGlyph::Mail,
                          driverText(context, "contactUs", "Contact Us"), 30,
                          driverText(context, "close", "Close"), legalSheetHeight(context));
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 6, 0);
  column->setSpacing(16);
  column->addWidget(_buildContactCard(QuillonGlyph::Persons,
                                      driverText(context, "driverSupport", "Driver Support"),
                                      driverText(context, "getHelpWithDeliveriesAndAccountIssues",
                                                "Get help with deliveries and account issues"),
                                      config.driverSupportEmail, content));
  column->addWidget(_buildContactCard(
      QuillonGlyph::Warning, driverText(context, "emergencyHotline", "Emergency Hotline"),
      driverText(context, "forUrgentSafetyOrSecurityIssues", "For urgent safety or security issues"),
      config.emergencyHotline, content));
  column->addWidget(_buildContactCard(
      QuillonGlyph::Bug, driverText(context, "technicalSupport", "Technical Support"),
      driverText(context, "reportBugsOrTechnicalProblems", "Report bugs or technical problems"),
      config.technicalSupportEmail, content));
  column->addWidget(_buildContactCard(QuillonGlyph::LockShield,
                                      driverText(context, "privacyInquiries", "Privacy Inquiries"),
                                      driverText(context, "questionsAboutYourDataAndPrivacy",
                                                "Questions about your data and privacy"),
                                      config.privacyEmail, content));
  // The title is looked up for the language, but the hours are a fixed text and read the same in
  // each one.
  column->addWidget(_buildInfoCard(QuillonGlyph::Clock,
                                   driverText(context, "businessHours", "Business Hours"),
                                   QStringLiteral("Monday - Friday: 8:00 AM - 8:00 PM EST\n"
                                                  "Saturday - Sunday: 10:00 AM - 6:00 PM EST"),
                                   content));
  column->addWidget(
      _buildInfoCard(QuillonGlyph::Pin, driverText(context, "officeAddress", "Office Address"),
                     QStringList{config.operatorName, config.operatorStreetLine,
                                 config.operatorCityLine, QStringLiteral("United States")}
                         .join(QLatin1Char('\n')),
                     content));
  column->addStretch(1);
  // Wrapped only now, when all cards are in place. The stretch factor of 1 gives the scroll area
  // the whole body, and cards beyond its height are reached by scrolling.
  frame->body()->addWidget(legalScroll(content, frame), 1);
  QCoro::Task<Json> shown =
      QuillonBottomSheet::show(frame, context, legalSheetOptions(isLightMode));
  (void)co_await std::move(shown);
}

}  // namespace tellumo::app
