/*
 * Checks how a text is chosen for a locale and how widgets get hold of the chosen texts. Lookup
 * goes from the locale's language to English and then to the key itself, and the generated getters
 * must agree with tr() on their keys. The delegate decides by language code whether a locale is
 * accepted and loads its texts; a LocalizationScope attached to a widget serves them to the
 * widgets below, which find the nearest scope by searching upwards. Each scope case builds its own
 * widgets, so no state passes between cases.
 */
#include "support/test_main.h"
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <memory>

#include "shared/l10n/app_locales.h"
#include "shared/l10n/translation_table.h"
#include "shared/services/app_localizations.h"
#include "shared/services/app_localizations_delegate.h"
#include "shared/services/app_localizations_scope.h"
#include "support/task_wait.h"

using tellumo::app::AppLocales;
using tellumo::app::AppLocalizations;
using tellumo::app::AppLocalizationsDelegate;
using tellumo::app::Locale;
using tellumo::app::LocalizationScope;
using tellumo::app::TranslationTable;

namespace {

AppLocalizations forCode(const QString& code) { return AppLocalizations(Locale::fromCode(code)); }

using Getter = QString (AppLocalizations::*)() const;
// The key is UTF-16 because the generated list writes it as a u"..." literal, which
// everyGetterIsTrOfItsName turns into a QString before lookup.
struct GetterEntry {
  const char16_t* key;
  Getter getter;
};

// The included list is expanded here with a local macro that takes the method name and the key and
// drops the index. Name and key can differ: delete_ reads "delete".
const GetterEntry kGetters[] = {
#define TELLUMO_L10N_GETTER(name, key, index) {key, &AppLocalizations::name},
#include "app_localizations_getters.inc"
#undef TELLUMO_L10N_GETTER
};

}  // namespace

class TestAppLocalizations final : public QObject {
  Q_OBJECT

 private slots:
  void lookupFallsBackToEnglishThenToTheKey_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("own language") << "de_DE"
                                  << "cancel"
                                  << "Abbrechen";
    QTest::newRow("country plays no part") << "de_CH"
                                           << "cancel"
                                           << "Abbrechen";
    QTest::newRow("language without key") << "de_DE"
                                          << "paymentInvoices"
                                          << "Payment Invoices";
    QTest::newRow("missing in French") << "fr_FR"
                                       << "walletShippingInvoicesTitle"
                                       << "Payment Invoices";
    QTest::newRow("missing in Polish") << "pl_PL"
                                       << "walletNoShippingPaymentsYet"
                                       << "No shipping payments yet";
    QTest::newRow("language without texts") << "ro_RO"
                                            << "cancel"
                                            << "Cancel";
    QTest::newRow("deprecated code") << "mo"
                                     << "save"
                                     << "Save";
    QTest::newRow("unsupported language") << "ja_JP"
                                          << "language"
                                          << "Language";
    // "all" has a table entry but no getter, so tr() is the way to reach it.
    QTest::newRow("key named by no call site") << "en"
                                               << "all"
                                               << "All";
    // A string that is no key comes back unchanged, so a call site may pass a whole phrase to tr()
    // and show the result.
    QTest::newRow("phrase that is no key") << "fr_FR"
                                           << "Loading..."
                                           << "Loading...";
    QTest::newRow("longer phrase") << "ru_RU"
                                   << "Failed to process accident report. Please try again."
                                   << "Failed to process accident report. Please try again.";
    QTest::newRow("empty key") << "de_DE"
                               << ""
                               << "";
    QTest::newRow("composed wagon key") << "de_DE"
                                        << "wagon_type_name_grain"
                                        << "wagon_type_name_grain";
    // Folding case would turn "Cancel" into the key "cancel" and give "Abbrechen" here.
    QTest::newRow("case counts") << "de_DE"
                                 << "Cancel"
                                 << "Cancel";
    QTest::newRow("spaces count") << "de_DE"
                                  << " cancel"
                                  << " cancel";
    QTest::newRow("placeholder kept") << "de_DE"
                                      << "stepNumber"
                                      << "Schritt {0} von {1}";
  }
  void lookupFallsBackToEnglishThenToTheKey() {
    QFETCH(QString, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(forCode(locale).tr(key), expected);
  }

  void englishOnlyInstance() {
    QCOMPARE(AppLocalizations::english().locale(), Locale("en"));
    QVERIFY(!AppLocalizations::english().locale().hasCountry());
    QCOMPARE(AppLocalizations::english().cancel(), QStringLiteral("Cancel"));
  }

  // Each getter must read its own key; a shifted index would hand out a neighbour's text.
  void everyGetterIsTrOfItsName() {
    // Table positions 0 to 1889 belong to getters, hence 1890. Adding a getter means changing this
    // number too.
    QCOMPARE(std::size(kGetters), std::size_t(1890));
    // The four codes cover English itself, a language with its own texts, a country that plays no
    // part, and a language that is accepted but has no texts.
    for (const char* code : {"en", "de_DE", "fr_CA", "ro_RO"}) {
      const AppLocalizations l10n = forCode(code);
      for (const GetterEntry& entry : kGetters) {
        const QString key = QString::fromUtf16(entry.key);
        // tr() returns an unknown key as the text, so a getter with a misspelt key would still
        // pass the comparison below; the index check rules that out.
        QVERIFY2(TranslationTable::keyIndex(key) >= 0, qPrintable(key));
        QCOMPARE((l10n.*entry.getter)(), l10n.tr(key));
      }
    }
    QCOMPARE(AppLocalizations::english().delete_(), QStringLiteral("Delete"));
  }

  // Position i in the generated list must be table index i, since the list hands each getter its
  // index as a fixed number.
  void getterKeysAreTheFirstKeysInOrder() {
    for (std::size_t i = 0; i < std::size(kGetters); ++i) {
      QCOMPARE(TranslationTable::key(int(i)), QStringView(kGetters[i].key));
    }
  }

  void acceptedLanguageCodes() {
    // The order matters: the loop below matches the table's languages against the front of this
    // list, so languages with texts stand before those served in English.
    const QStringList expected = {"en", "de", "es", "fr", "ru", "it", "pt", "nl",
                                  "pl", "ro", "cs", "el", "hu", "sv", "bg", "da",
                                  "fi", "sk", "hr", "lt", "sl", "lv", "et"};
    QCOMPARE(AppLocalizationsDelegate::acceptedLanguageCodes(), expected);
    for (int i = 0; i < TranslationTable::languageCount(); ++i) {
      QCOMPARE(TranslationTable::languageCode(i), expected[i]);
    }
    // The catalogue offers exactly the accepted languages.
    QSet<QString> catalogue;
    for (const auto& entry : AppLocales::entries()) catalogue.insert(entry.locale.languageCode());
    QCOMPARE(catalogue, QSet<QString>(expected.begin(), expected.end()));
  }

  void delegateIsSupported_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    QTest::addColumn<bool>("supported");
    QTest::newRow("ro_RO") << "ro"
                           << "RO" << true;
    QTest::newRow("de_CH outside the catalogue") << "de"
                                                 << "CH" << true;
    QTest::newRow("no country") << "et"
                                << "" << true;
    // The old code "mo" counts as "ro", which is in the list, while "iw" becomes "he", which is
    // not.
    QTest::newRow("mo is ro") << "mo"
                              << "" << true;
    QTest::newRow("ja_JP") << "ja"
                           << "JP" << false;
    QTest::newRow("iw is he") << "iw"
                              << "IL" << false;
    QTest::newRow("capital letters") << "EN"
                                     << "US" << false;
    QTest::newRow("empty") << ""
                           << "" << false;
  }
  void delegateIsSupported() {
    QFETCH(QString, language);
    QFETCH(QString, country);
    QFETCH(bool, supported);
    QCOMPARE(AppLocalizationsDelegate().isSupported(Locale(language, country)), supported);
  }

  void delegateLoadsExactlyTheLocale() {
    const AppLocalizationsDelegate delegate;
    const auto loaded = tellumo::test::waitForTask(delegate.load(Locale("de", "CH")), 1000);
    QVERIFY(loaded.has_value());
    // The country is kept in the loaded locale although the texts come from plain German.
    QCOMPARE(loaded->locale(), Locale("de", "CH"));
    QCOMPARE(loaded->save(), QStringLiteral("Speichern"));
    QVERIFY(!delegate.shouldReload(AppLocalizationsDelegate()));
  }

  // The load result is there before any event is processed: nothing is awaited.
  void delegateLoadCompletesAtOnce() {
    auto task = AppLocalizationsDelegate().load(Locale("fr", "FR"));
    QVERIFY(task.isReady());
  }

  void ofWithoutScopeGivesNone() {
    QWidget window;
    auto* child = new QWidget(&window);
    QCOMPARE(AppLocalizations::of(&window), nullptr);
    QCOMPARE(AppLocalizations::of(child), nullptr);
    QCOMPARE(AppLocalizations::of(nullptr), nullptr);
    QCOMPARE(AppLocalizations::ofOrEnglish(child).tr("cancel"), QStringLiteral("Cancel"));
  }

  void ofFindsTheNearestScopeAbove() {
    QWidget root;  // stands for the root view, above the application view
    auto* app = new QWidget(&root);
    auto* page = new QWidget(app);
    auto* field = new QWidget(page);
    auto* scope = new LocalizationScope(app, forCode("de_DE"));

    QCOMPARE(AppLocalizations::of(&root), nullptr);
    // Addresses are compared, not texts: the widget must get the scope's own object. A host widget
    // counts as being inside its scope.
    QCOMPARE(AppLocalizations::of(app), &scope->localizations());
    QCOMPARE(AppLocalizations::of(field), &scope->localizations());
    QCOMPARE(AppLocalizations::of(field)->cancel(), QStringLiteral("Abbrechen"));

    auto* inner = new LocalizationScope(page, forCode("es_ES"));
    QCOMPARE(AppLocalizations::of(field), &inner->localizations());
    QCOMPARE(AppLocalizations::of(field)->cancel(), QStringLiteral("Cancelar"));
    QCOMPARE(AppLocalizations::of(app), &scope->localizations());

    // Removing the inner scope uncovers the outer one, so a pointer taken from of() must not be
    // kept beyond the life of its scope.
    delete inner;
    QCOMPARE(AppLocalizations::of(field), &scope->localizations());
  }

  // A sheet opened as its own window still belongs to the view that opened it.
  void ofFollowsAWindowToItsParent() {
    QWidget app;
    new LocalizationScope(&app, forCode("it_IT"));
    // Qt::Window gives the sheet a window of its own while app stays its parent, so the search has
    // to go by parent and not stop at the window's edge.
    auto* sheet = new QWidget(&app, Qt::Window);
    auto* button = new QWidget(sheet);
    QVERIFY(AppLocalizations::of(button) != nullptr);
    QCOMPARE(AppLocalizations::of(button)->save(), QStringLiteral("Salva"));
  }

  void scopeDiesWithItsHost() {
    QWidget root;
    auto* app = new QWidget(&root);
    QPointer<LocalizationScope> scope = new LocalizationScope(app, forCode("nl_NL"));
    delete app;
    QVERIFY(scope.isNull());
    QCOMPARE(AppLocalizations::of(&root), nullptr);
  }

  void changingTheLocaleKeepsThePointerAndTellsTheViews() {
    QWidget app;
    auto* page = new QWidget(&app);
    auto* scope = new LocalizationScope(&app, forCode("en_US"));
    // Kept across the change: setLocalizations() must replace the content in place, so that views
    // holding this pointer read Portuguese afterwards.
    const AppLocalizations* before = AppLocalizations::of(page);
    QSignalSpy changed(scope, &LocalizationScope::localizationsChanged);

    scope->setLocalizations(forCode("pt_PT"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(AppLocalizations::of(page), before);
    QCOMPARE(before->cancel(), QStringLiteral("Cancelar"));
    QCOMPARE(before->locale(), Locale("pt", "PT"));

    // Setting an equal locale again must stay silent: the count remains 1, and views get no
    // needless signal.
    scope->setLocalizations(forCode("pt_PT"));
    QCOMPARE(changed.count(), 1);
  }
};

// The class is declared in a .cpp file, so its moc output has to be included after it; without
// that the meta-object code is missing at link time.
TELLUMO_TEST_MAIN(TestAppLocalizations)
#include "test_app_localizations.moc"
