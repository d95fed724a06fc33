/*
 * Renders the shared controls into captioned sheets, one picture per page and theme, and saves
 * them as PNG files for people to look at. render() fills a Sheet for the page named in the data
 * row and collects the states that need a visible window, such as hover, press and scrubbing, as
 * steps to run later. Once the window is active it runs those steps, sets the focus, waits for
 * animations and grabs the window. The automatic check is coarse: looksDrawn() only tells a drawn
 * sheet from a blank one, so a wrong look does not fail the test.
 */
#include "support/test_main.h"
#include <QDir>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <functional>

#include "kit_test_support.h"
#include "shared/widgets/page_indicator.h"
#include "shared/widgets/quillon_button.h"
#include "shared/widgets/quillon_card.h"
#include "shared/widgets/quillon_divider.h"
#include "shared/widgets/quillon_list_tile.h"
#include "shared/widgets/quillon_section_header.h"
#include "shared/widgets/quillon_switch.h"
#include "shared/widgets/quillon_tap.h"
#include "shared/widgets/quillon_text_field.h"

using namespace tellumo::app;

namespace {

// One gallery sheet: captions on the left, controls on the right, in one theme.
class Sheet {
 public:
  // The height of 100 is provisional; render() sets the real one when all rows are in. The font is
  // changed only when Inter is installed, otherwise the sheet keeps the default one. Column 1 gets
  // all the spare width, so captions stay as narrow as their text.
  Sheet(bool dark, int width) : root(test::themedRoot(dark, {width, 100})) {
    if (QFontDatabase::families().contains("Inter")) {
      QFont f("Inter");
      f.setPixelSize(14);
      root->setFont(f);
    }
    grid = new QGridLayout(root.get());
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(12);
    grid->setColumnStretch(1, 1);
  }

  // Returns the control with its own type, so the caller can go on to set text or state on it. The
  // layout makes both widgets children of the root, which deletes them with the sheet.
  template <typename W>
  W* add(const QString& caption, W* control) {
    auto* label = new QLabel(caption);
    QPalette pal = label->palette();
    // Read from the root's palette, so the caption follows the sheet's light or dark theme.
    pal.setColor(QPalette::WindowText, QuillonTheme::hintColor(root.get(), 0.55));
    label->setPalette(pal);
    // An empty QGridLayout already counts one row, so the first control lands in row 1 and row 0
    // stays empty. From then on each call appends one row.
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0, Qt::AlignVCenter);
    grid->addWidget(control, row, 1);
    return control;
  }

  // Owns the whole sheet: the grid and every added widget are its children, so the plain pointers
  // to them are valid only as long as the Sheet lives.
  std::unique_ptr<QWidget> root;
  QGridLayout* grid;
};

// Falls back to the temporary directory when TELLUMO_BUILD_DIR is not set. mkpath also creates
// missing parents and accepts a directory that exists, so each data row can call this.
QString galleryDir() {
  const QString base = qEnvironmentVariable("TELLUMO_BUILD_DIR", QDir::tempPath());
  const QString dir = base + "/kit_gallery";
  QDir().mkpath(dir);
  return dir;
}

// Not blank: enough pixels differ from the page colour, in more than a couple of tones.
bool looksDrawn(const QImage& image, QColor page) {
  qint64 differing = 0;
  QSet<QRgb> tones;
  for (int y = 0; y < image.height(); y += 2) {
    // Reading a line as QRgb needs 32 bits per pixel, which render() ensures by converting to
    // ARGB32 first.
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); x += 2) {
      // The mask drops the alpha byte, so only the colour is compared with the page.
      if ((line[x] & 0xFFFFFF) != (page.rgb() & 0xFFFFFF)) ++differing;
      // Collecting stops at 64 tones; the test below needs just 16, so a larger set would only
      // cost time.
      if (tones.size() < 64) tones.insert(line[x]);
    }
  }
  const qint64 sampled = qint64(image.width() / 2) * (image.height() / 2);
  // More than one sample in 50, or 2 percent, must differ. A 620 x 400 image gives 310 * 200 =
  // 62000 samples, so at least 1241 have to differ. The tone count rejects a sheet that shows only
  // a few flat areas, and an empty image fails because 0 > 0 is false.
  return differing * 50 > sampled && tones.size() >= 16;
}

// Sends the enter event straight to the widget, so the result does not depend on where the real
// pointer is.
void hoverNow(QWidget* w) { test::sendEnter(w); }

// No release follows, so the control is still held down when the picture is taken.
void pressNow(QWidget* w) { test::sendMouse(w, QEvent::MouseButtonPress, QPointF(4, 4), 1); }

}  // namespace

class TestKitGallery : public QObject {
  Q_OBJECT

 private slots:
  void render_data();
  void render();
};

void TestKitGallery::render_data() {
  QTest::addColumn<QString>("page");
  QTest::addColumn<bool>("dark");
  // These names must match the comparisons in render(), where a name that fits none of them ends
  // up in the last branch. Four pages in two themes make eight rows, and the name also becomes
  // part of the file name.
  for (const char* page : {"buttons", "fields", "rows", "cards_and_more"}) {
    QTest::newRow(qPrintable(QString("%1 light").arg(page))) << QString(page) << false;
    QTest::newRow(qPrintable(QString("%1 dark").arg(page))) << QString(page) << true;
  }
}

void TestKitGallery::render() {
  QFETCH(QString, page);
  QFETCH(bool, dark);
  Sheet sheet(dark, 620);
  auto* root = sheet.root.get();
  // One window has one focus widget, so a page names at most one; the rows page leaves it null.
  QWidget* focusTarget = nullptr;
  // Steps that are held back until the window is shown and active. They capture their widget
  // pointers by value, because the local variables of each branch are gone by the time the steps
  // run.
  std::vector<std::function<void()>> afterShow;
  // An empty lambda still counts as a callback, unlike leaving the field out, which is how the
  // disabled button below is made.
  auto noop = [] {};

  if (page == "buttons") {
    sheet.add("primary", new QuillonButton({.label = "Place order", .onPressed = noop}));
    sheet.add("secondary",
              new QuillonButton({.label = "Cancel", .onPressed = noop, .isSecondary = true}));
    sheet.add("destructive", new QuillonButton({.label = "Delete",
                                                .onPressed = noop,
                                                .leadingIcon = {QuillonGlyph::Trash},
                                                .isDestructive = true}));
    auto* hovered =
        sheet.add("primary, hovered", new QuillonButton({.label = "Hovered", .onPressed = noop}));
    afterShow.push_back([hovered] { hoverNow(hovered); });
    auto* pressed =
        sheet.add("secondary, pressed",
                  new QuillonButton({.label = "Pressed", .onPressed = noop, .isSecondary = true}));
    afterShow.push_back([pressed] { pressNow(pressed); });
    // No flag is set here: leaving out onPressed is all that makes this button the disabled one.
    sheet.add("disabled", new QuillonButton({.label = "Not available"}));
    sheet.add("loading",
              new QuillonButton({.label = "Saving", .onPressed = noop, .isLoading = true}));
    sheet.add("custom colours, 56", new QuillonButton({.label = "Confirm pickup",
                                                       .onPressed = noop,
                                                       .backgroundColor = QColor(0x2E, 0x7D, 0x32),
                                                       .foregroundColor = QColor(Qt::white),
                                                       .leadingIcon = {QuillonGlyph::Check},
                                                       .height = 56}));
    focusTarget = sheet.add(
        "keyboard focus", new QuillonButton({.label = "Focused", .onPressed = noop, .width = 200}));
    auto* icons = new QWidget;
    auto* row = new QHBoxLayout(icons);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(QuillonButton::icon({QuillonGlyph::Plus}, noop));
    row->addWidget(QuillonButton::icon({QuillonGlyph::Search}, noop, {.isSecondary = true}));
    // The empty callback gives the icon button without an action, next to its active neighbours.
    row->addWidget(QuillonButton::icon({QuillonGlyph::Close}, {}, {.isSecondary = true}));
    row->addWidget(QuillonButton::icon({QuillonGlyph::Bell}, noop, {.size = 44}));
    row->addWidget(new QuillonButton({.onPressed = noop, .leadingIcon = {QuillonGlyph::Settings}}));
    row->addStretch();
    sheet.add("icon buttons", icons);
  } else if (page == "fields") {
    sheet.add("hint", new QuillonTextField(
                          {.hint = "Search products", .prefixIcon = {QuillonGlyph::Search}}));
    auto* filled = sheet.add("text", new QuillonTextField({.hint = "Name"}));
    filled->setText("Green Valley Farm");
    focusTarget = sheet.add(
        "focused", new QuillonTextField({.hint = "E-mail", .prefixIcon = {QuillonGlyph::Mail}}));
    auto* hidden =
        sheet.add("password", QuillonTextField::password("Password", {QuillonGlyph::Lock}));
    hidden->setText("secret12");
    auto* shown =
        sheet.add("password, shown", QuillonTextField::password("Password", {QuillonGlyph::Lock}));
    shown->setText("secret12");
    shown->setObscured(false);
    // The validator refuses every text, and validate() runs it by hand, so the error state needs
    // no typing.
    auto* invalid = sheet.add(
        "error", new QuillonTextField({.hint = "IBAN",
                                       .validator =
                                           [](const QString&) {
                                             return std::optional<QString>("Enter a valid IBAN");
                                           },
                                       .asFormField = true}));
    invalid->validate();
    auto* off = sheet.add("disabled", new QuillonTextField({.enabled = false}));
    off->setText("Read only value");
    sheet.add("suffix and counter",
              new QuillonTextField({.hint = "Weight", .maxLength = 6, .suffixText = "kg"}));
    auto* code = sheet.add("code", QuillonTextField::code());
    code->setText("2025");
    sheet.add("currency", QuillonTextField::currency());
    sheet.add("labelled", QuillonTextField::withLabel("0.00", "Price per kg"));
    auto* notes = sheet.add("multi-line",
                            new QuillonTextField({.hint = "Notes", .maxLines = 4, .minLines = 2}));
    notes->setText("Deliver to the back gate.\nCall on arrival.");
  } else if (page == "rows") {
    sheet.add("section header",
              new QuillonSectionHeader(
                  {.title = "Account", .subtitle = "Profile and security", .leading = nullptr}));
    sheet.add("plain", new QuillonListTile({.title = "Company",
                                            .subtitle = "Green Valley Farm GmbH",
                                            .leadingIcon = {QuillonGlyph::Person}}));
    auto* hovered = sheet.add("navigation, hovered",
                              QuillonListTile::navigation({QuillonGlyph::Settings}, "Settings",
                                                          noop, "Language, theme, text size"));
    afterShow.push_back([hovered] { hoverNow(hovered); });
    sheet.add("navigation",
              QuillonListTile::navigation({QuillonGlyph::Bell}, "Notifications", noop));
    sheet.add("destructive", QuillonListTile::destructive({QuillonGlyph::Trash}, "Delete account",
                                                          noop, "This cannot be undone"));
    sheet.add("toggle on", QuillonListTile::toggle({QuillonGlyph::Bell}, "Push messages",
                                                   "New orders", true, [](bool) {}));
    sheet.add("toggle off", QuillonListTile::toggle({QuillonGlyph::Mail}, "E-mail digest", "Weekly",
                                                    false, [](bool) {}));
    // The long subtitle has to share the row's width with an icon and a trailing widget, which
    // shows how the tile deals with too little room.
    sheet.add(
        "long subtitle",
        new QuillonListTile(
            {.title = "Address",
             .subtitle = "Hauptstrasse 1, 89073 Ulm, Baden-Wuerttemberg, Germany, loading ramp 3",
             .leadingIcon = {QuillonGlyph::Person},
             .trailing = new QLabel("Edit")}));
    sheet.add("divider", new QuillonDivider());
  } else {
    // The fill colour is worked out from the root, whose palette the Sheet constructor has already
    // set for the theme.
    sheet.add("card", new QuillonCard(new QLabel("Order #1042 - 24 crates of apples"),
                                      {.color = QuillonTheme::fillColor(root)}));
    auto* tappable =
        sheet.add("tappable card, hovered",
                  new QuillonCard(new QLabel("Tap to open the invoice"),
                                  {.color = QuillonTheme::fillColor(root), .onTap = noop}));
    afterShow.push_back([tappable] { hoverNow(tappable); });
    sheet.add("elevated", QuillonCard::elevated(new QLabel("Elevated: flat, no shadow")));
    sheet.add("transparent", QuillonCard::transparent(new QLabel("Transparent card")));
    // The press is delivered to the QuillonTap itself and not looked up by position, so the card
    // inside it does not receive the event.
    auto* tapped = sheet.add(
        "tap, pressed", new QuillonTap(new QuillonCard(new QLabel("Pressed content"),
                                                       {.color = QuillonTheme::fillColor(root)}),
                                       {.onTap = noop}));
    afterShow.push_back([tapped] { pressNow(tapped); });
    auto* switches = new QWidget;
    auto* row = new QHBoxLayout(switches);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QuillonSwitch(true, [](bool) {}));
    row->addWidget(new QuillonSwitch(false, [](bool) {}));
    // Given no callback, unlike the two before it; this is the inert one of the caption.
    row->addWidget(new QuillonSwitch(true));
    auto* focusedSwitch = new QuillonSwitch(false, [](bool) {});
    row->addWidget(focusedSwitch);
    row->addStretch();
    // Focus has to go to the switch itself, not to the plain container that is added to the sheet
    // as one row.
    focusTarget = focusedSwitch;
    sheet.add("switch: on, off, inert, focus", switches);
    auto* pages = new QWidget;
    auto* prow = new QHBoxLayout(pages);
    prow->setContentsMargins(0, 0, 0, 0);
    prow->addWidget(new PageIndicator(1, 4, {}));
    auto* scrubbing = new PageIndicator(0, 5, {});
    prow->addWidget(scrubbing);
    prow->addStretch();
    // The scrub is begun and moved but not ended, so the picture shows the indicator in the middle
    // of it.
    afterShow.push_back([scrubbing] {
      scrubbing->beginScrub();
      scrubbing->scrubTo(32);
    });
    sheet.add("page indicator, scrubbing", pages);
    sheet.add("divider", new QuillonDivider());
  }

  // Only now are all rows in the layout, so the size hint covers the full sheet. The width stays
  // at the 620 the Sheet was made with.
  root->resize(620, root->sizeHint().height());
  root->show();
  // Keyboard focus only takes effect in an active window, so being merely exposed would not be
  // enough for the focus row.
  QVERIFY(QTest::qWaitForWindowActive(root));
  for (auto& step : afterShow) step();
  // The Tab reason makes this count as keyboard focus, which a control can tell apart from focus
  // by mouse or by code.
  if (focusTarget) focusTarget->setFocus(Qt::TabFocusReason);
  // Let hover, press and blend animations settle before the picture is taken.
  test::settle();
  QTest::qWait(350);
  const QImage image = root->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  // The dark buttons page, for example, is saved as buttons_dark.png; a later run writes over it.
  const QString file = QString("%1/%2_%3.png").arg(galleryDir(), page, dark ? "dark" : "light");
  // Saved before the check, so a sheet that fails it can still be opened; the failure message
  // gives its path.
  QVERIFY(image.save(file));
  // Black and white are the window colours themedRoot() sets, so an undrawn sheet has no differing
  // pixels.
  QVERIFY2(looksDrawn(image, dark ? Qt::black : Qt::white), qPrintable(file));
}

TELLUMO_TEST_MAIN(TestKitGallery)
#include "test_kit_gallery.moc"
