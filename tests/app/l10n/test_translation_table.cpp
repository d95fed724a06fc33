/*
 * Holds the compiled translation table against its JSON sources and against rules for the texts
 * themselves. Language index and key index together address an entry; English is index 0 and has a
 * text for each key, while other languages may have gaps that text() reports as empty. Structural
 * cases check order, counts and lookups, and one walks each source file beside the table. Further
 * cases compare translations with the English text: same placeholders and line breaks, and no
 * figure, unit or sign lost. The source files are found through TELLUMO_SOURCE_DIR.
 */
#include "support/test_main.h"
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "shared/l10n/translation_table.h"
#include "tellumo/engine/json.h"

using tellumo::Json;
using tellumo::app::TranslationTable;

namespace {

constexpr int kEnglish = 0;

// The position in this list is the expected language index; the texts in tellingRows follow the
// same order.
const QStringList kLanguages = {"en", "de", "es", "fr", "ru", "it", "pt", "nl", "pl"};

// Keys each language must never have (they are served in English).
QStringList missingKeys(const QString& language) {
  if (language == "en") return {};
  // These lists also explain the entry counts further down: 3149 keys less 2 make 3147 for German,
  // less 5 make 3144 for the other languages.
  if (language == "de") return {"didntReceiveCodeResend", "paymentInvoices"};
  return {"didntReceiveCodeResend", "paymentInvoices", "walletNoShippingPaymentsYet",
          "walletShippingInvoicesSubtitle", "walletShippingInvoicesTitle"};
}

int language(const QString& code) { return TranslationTable::languageIndex(code); }

// Gives a visible marker for a missing entry, so a failed comparison tells a gap from an empty
// text.
QString text(const QString& code, const QString& key) {
  const auto found = TranslationTable::text(language(code), TranslationTable::keyIndex(key));
  return found ? found->toString() : QStringLiteral("<missing>");
}

// Collects names with their braces as a set, so a translation may reorder or repeat them: "{0} of
// {1}" and "{1}: {0}" give equal sets.
QSet<QString> placeholders(QStringView text) {
  static const QRegularExpression pattern(QStringLiteral("\\{[A-Za-z0-9]+\\}"));
  QSet<QString> found;
  for (auto it = pattern.globalMatch(text.toString()); it.hasNext();) {
    found.insert(it.next().captured());
  }
  return found;
}

// A unit of an English text and the forms a translation may write it in instead ("*": any
// language). A one-letter unit counts only beside a figure or a slash, so the "g" of "e.g."
// is no unit.
struct Unit {
  QString english;
  // The key is a language code or "*"; forms under both are added to the English one, not used in
  // its place.
  QHash<QString, QStringList> local;
};

// An empty map means that the unit is written alike in each language. A new spelling in a
// translation needs an entry here, otherwise marks() counts the unit as lost.
const QList<Unit> kUnits = {
    {"°C", {}},
    {"°F", {}},
    {"km", {{"ru", {"км"}}}},
    {"kg", {{"ru", {"кг"}}}},
    {"g", {{"ru", {"г"}}}},
    {"L", {{"*", {"l"}}, {"ru", {"л"}}}},
    {"MB", {{"fr", {"Mo"}}, {"ru", {"МБ"}}}},
};

int unitCount(const QString& text, const QString& form) {
  static QHash<QString, QRegularExpression> compiled;
  auto unit = compiled.find(form);
  if (unit == compiled.end()) {
    // For "g", the first branch takes "5g", "5 g" and "m/g", the second "g/L"; a letter on the
    // outer side rules a match out, so "5 gr" does not count. Longer forms need just a non-letter
    // on both sides: "10km" counts, "kmh" does not.
    const QString pattern =
        form.size() == 1
            ? QStringLiteral("(?:(?<=[0-9/])|(?<=[0-9/] ))%1(?!\\p{L})|(?<!\\p{L})%1(?=/)")
            : QStringLiteral("(?<!\\p{L})%1(?!\\p{L})");
    unit =
        compiled.insert(form, QRegularExpression(pattern.arg(QRegularExpression::escape(form)),
                                                 QRegularExpression::UseUnicodePropertiesOption));
  }
  if (!text.contains(form)) return 0;
  int count = 0;
  for (auto it = unit->globalMatch(text); it.hasNext(); it.next()) ++count;
  return count;
}

// What a reader must find again in a translation, counted: each figure ("1.5 %" and "1,5 %"
// both hold 1 and 5), each sign or symbol, each unit in one of its forms.
QHash<QString, int> marks(QString text, const QString& language) {
  static const QRegularExpression placeholder(QStringLiteral("\\{[A-Za-z0-9]+\\}"));
  static const QRegularExpression figure(QStringLiteral("[0-9]+"));
  // Unicode files these characters under punctuation, so the category test below would pass over
  // them.
  static const QString signs = QStringLiteral("%•·*#…");
  // A sign the language writes in its own way.
  static const QHash<QString, QHash<QString, QString>> localSigns{{"ru", {{"№", "#"}}}};
  // Placeholders go first, or the 0 of "{0}" would count as a figure. A space takes their place so
  // that the text on either side does not run together.
  text.replace(placeholder, QStringLiteral(" "));
  QHash<QString, int> found;
  for (auto it = figure.globalMatch(text); it.hasNext();) ++found["figure " + it.next().captured()];
  // Going by code point keeps an emoji outside the 16-bit range as one character; as two
  // surrogates it would not be recognised as a symbol.
  for (const char32_t c : text.toUcs4()) {
    const QChar::Category category = QChar::category(c);
    // Number_Other is included for characters such as the subscript in "CO₂".
    const bool symbol = category == QChar::Symbol_Math || category == QChar::Symbol_Currency ||
                        category == QChar::Symbol_Modifier || category == QChar::Symbol_Other ||
                        category == QChar::Number_Other;
    // Without the range check the cast would cut a higher code point down to 16 bits: U+10025
    // would become U+0025, which is "%".
    if (symbol || (c < 0x10000 && signs.contains(QChar(char16_t(c))))) {
      const QString sign = QString::fromUcs4(&c, 1);
      // The inner default keeps a sign that has no local form; in Russian "№" is counted as "sign
      // #", so it matches the English "#".
      ++found["sign " + localSigns.value(language).value(sign, sign)];
    }
  }
  for (const Unit& unit : kUnits) {
    QStringList forms{unit.english};
    // English texts are passed with an empty language and match the English form alone. For
    // French, "5 Mo" matches a local form of MB and is filed as "unit MB", the same name the
    // English text uses.
    if (!language.isEmpty()) forms << unit.local.value("*") << unit.local.value(language);
    int count = 0;
    for (const QString& form : forms) count += unitCount(text, form);
    // Leaving out zero counts keeps the result empty for a text without marks, which lets the
    // caller skip it.
    if (count > 0) found["unit " + unit.english] = count;
  }
  return found;
}

Json readLanguageFile(const QString& code) {
  QFile file(qEnvironmentVariable("TELLUMO_SOURCE_DIR") + "/app/l10n/" + code + ".json");
  // An unreadable file gives a null value, and broken JSON a discarded one since exceptions are
  // switched off; neither is an object, which is what the caller tests.
  if (!file.open(QIODevice::ReadOnly)) return Json();
  const QByteArray bytes = file.readAll();
  return Json::parse(bytes.begin(), bytes.end(), nullptr, false);
}

}  // namespace

class TestTranslationTable final : public QObject {
  Q_OBJECT

 private slots:
  void languagesInTableOrder() {
    QCOMPARE(TranslationTable::languageCount(), kLanguages.size());
    for (int i = 0; i < kLanguages.size(); ++i) {
      QCOMPARE(TranslationTable::languageCode(i), kLanguages[i]);
    }
    // Romanian is an accepted app language but has no texts in the table, and codes are matched
    // with case.
    QCOMPARE(TranslationTable::languageIndex(u"ro"), -1);
    QCOMPARE(TranslationTable::languageIndex(u"EN"), -1);
  }

  void englishIsTheCompleteMasterList() {
    // Adding or removing a key means changing this number, the group limits in
    // keyGroupsInOrder_data and the sizes per language.
    QCOMPARE(TranslationTable::keyCount(), 3149);
    QSet<QString> seen;
    for (int i = 0; i < TranslationTable::keyCount(); ++i) {
      const QString key = TranslationTable::key(i).toString();
      QVERIFY2(!key.isEmpty(), qPrintable(QString::number(i)));
      QVERIFY2(!key.startsWith("wagon_type_"), qPrintable(key));
      QVERIFY2(!seen.contains(key), qPrintable(key));
      seen.insert(key);
      // Looking the key up must lead back to the same index, which would fail for an entry the
      // search cannot reach.
      QCOMPARE(TranslationTable::keyIndex(key), i);
      QVERIFY2(TranslationTable::text(kEnglish, i).has_value(), qPrintable(key));
    }
  }

  // The three groups follow each other: keys with getters, keys passed to tr() by name, the rest.
  void keyGroupsInOrder_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("key");
    QTest::newRow("first getter") << 0 << "cancel";
    // The limits fit together without gaps: 0 to 1889 are 1890 keys, 1890 to 1933 are 44 and 1934
    // to 3148 are 1215, which adds up to 3149.
    QTest::newRow("last getter") << 1889 << "saveAndContinue";
    QTest::newRow("first named by call sites") << 1890 << "walletZaveroTitle";
    QTest::newRow("last named by call sites") << 1933 << "fileIsNotPicture";
    QTest::newRow("first of the rest") << 1934 << "appName";
    QTest::newRow("last key") << 3148 << "all";
  }
  void keyGroupsInOrder() {
    QFETCH(int, index);
    QFETCH(QString, key);
    QCOMPARE(TranslationTable::key(index), key);
  }

  void languagesHoldOnlyEnglishKeysAndNoneTheyLack_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("fullSize");
    QTest::newRow("en") << "en" << 3149;
    QTest::newRow("de") << "de" << 3147;
    for (const char* code : {"es", "fr", "ru", "it", "pt", "nl", "pl"}) {
      QTest::newRow(code) << code << 3144;
    }
  }
  void languagesHoldOnlyEnglishKeysAndNoneTheyLack() {
    QFETCH(QString, code);
    QFETCH(int, fullSize);
    const int lang = language(code);
    QVERIFY(lang >= 0);
    int count = 0;
    for (int i = 0; i < TranslationTable::keyCount(); ++i) {
      if (TranslationTable::text(lang, i)) ++count;
    }
    QCOMPARE(count, fullSize);
    for (const QString& key : missingKeys(code)) {
      const int index = TranslationTable::keyIndex(key);
      // The name must be a real key; otherwise its missing text would prove nothing.
      QVERIFY2(index >= 0, qPrintable(key));
      QVERIFY2(!TranslationTable::text(lang, index), qPrintable(code + ": " + key));
    }
  }

  // The compiled table is exactly what the JSON files say, text for text and in order:
  // this is what catches a generator that mis-escapes, mis-counts or drops an entry.
  void compiledTableMatchesTheSourceFiles_data() {
    QTest::addColumn<QString>("code");
    for (const QString& code : kLanguages) QTest::newRow(qPrintable(code)) << code;
  }
  void compiledTableMatchesTheSourceFiles() {
    QFETCH(QString, code);
    const Json file = readLanguageFile(code);
    QVERIFY2(file.is_object(), "cannot read the language file");
    const int lang = language(code);
    int previous = -1;
    int count = 0;
    for (const auto& [key, value] : file.items()) {
      const QString name = QString::fromStdString(key);
      const int index = TranslationTable::keyIndex(name);
      // Rejects a key out of order and also one the table does not know: its index is -1, which is
      // not above the starting value of -1 either. This relies on items() giving the entries in
      // file order.
      QVERIFY2(index > previous, qPrintable(name));
      // Keys jumped over are absent from the file, so the table must have no text for them in this
      // language. With previous at 4 and index at 7, entries 5 and 6 are checked.
      for (int skipped = previous + 1; skipped < index; ++skipped) {
        QVERIFY2(!TranslationTable::text(lang, skipped),
                 qPrintable(TranslationTable::key(skipped).toString()));
      }
      previous = index;
      QCOMPARE(text(code, name), QString::fromStdString(value.get<std::string>()));
      ++count;
    }
    for (int rest = previous + 1; rest < TranslationTable::keyCount(); ++rest) {
      QVERIFY(!TranslationTable::text(lang, rest));
    }
    // An empty object would skip the loop and could match a language without entries; this makes
    // that fail.
    QVERIFY(count > 0);
  }

  void keysWhoseEnglishTextIsTheKey() {
    // tr() would return the same word for a missing entry, so text() with its marker is used to
    // prove that the entry exists.
    for (const char* key : {"or", "days", "away", "complete", "completed", "transferred"}) {
      QCOMPARE(text("en", key), QString::fromLatin1(key));
    }
  }

  // An English text made by splitting its key shows the key's naming to the user: a digit glued
  // to a word ("In5 Min"), a naming suffix ("Go Exclamation", "Wallet Balance Label") or an
  // abbreviation split into a word ("Qr", "Iban"). Only the texts listed here are quoted that
  // way on purpose, and they must stay exactly so.
  void englishTextsShowNoKeyNaming() {
    static const QHash<QString, QString> quotedAsSplit{
        {"customerLabel", "Customer Label"},
        {"movexaLabel", "Movexa Label"},
        {"categoryLabel", "Category Label"},
        {"productTitle", "Product Title"},
        {"pleaseEnterIban", "Please Enter Iban"},
        {"enterYour8Digit2faCode", "Enter Your8 Digit2fa Code"},
        {"invalid2faCode", "Invalid2fa Code"},
        {"pleaseEnterValid8Digit", "Please Enter Valid8 Digit"},
        {"pleaseEnterValid8DigitCode", "Please Enter Valid8 Digit Code"},
    };
    static const QSet<QString> suffixes{"Label",       "Desc", "Title", "Question",
                                        "Exclamation", "Alt",  "Short", "Lower"};
    static const QSet<QString> splitAbbreviations{"Ai", "Usa", "Iban", "Qr", "2fa"};
    // Takes anything between braces, and its matches are removed before the check, so a name such
    // as {freeMinutes} or {0} is not taken for a word of the text.
    static const QRegularExpression placeholder(QStringLiteral("\\{[^}]*\\}"));
    // Catches "In5" and "Invalid2fa" but not "2fa" by itself, where the digit comes first; that
    // one is in splitAbbreviations.
    static const QRegularExpression gluedDigit(QStringLiteral("[A-Za-z][0-9]"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z0-9]+"));

    for (auto it = quotedAsSplit.begin(); it != quotedAsSplit.end(); ++it) {
      QCOMPARE(text("en", it.key()), it.value());
    }
    QStringList offenders;
    for (int i = 0; i < TranslationTable::keyCount(); ++i) {
      const QString key = TranslationTable::key(i).toString();
      if (quotedAsSplit.contains(key)) continue;
      // Reading the value without a check relies on English having a text for each key, as
      // englishIsTheCompleteMasterList establishes.
      const QString english = TranslationTable::text(kEnglish, i)->toString().remove(placeholder);
      bool naming = english.contains(gluedDigit);
      int position = 0;
      // Comparison is by whole word and with case, so "QR" and "label" pass while "Qr" and a later
      // "Label" do not. For "Wallet Balance Label" the suffix is found at position 2.
      for (auto words = word.globalMatch(english); words.hasNext() && !naming; ++position) {
        const QString w = words.next().captured();
        // A suffix word may open a text ("Title" is the text of `titleLabel`).
        naming = (position > 0 && suffixes.contains(w)) || splitAbbreviations.contains(w);
      }
      if (naming) offenders << key + ": " + english;
    }
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join("; ")));
  }

  // Texts quoted in parts that the key's split form hid; the line-break ones also keep their
  // break in every language (checked below).
  void englishTextsAsQuoted_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("english");
    QTest::newRow("goExclamation") << "goExclamation"
                                   << "Go!";
    QTest::newRow("twentyFourHours") << "twentyFourHours"
                                     << "24 Hours";
    QTest::newRow("oneMonth") << "oneMonth"
                              << "1 Month";
    QTest::newRow("lastThreeMonths") << "lastThreeMonths"
                                     << "Last 3 Months";
    QTest::newRow("openQrScanner") << "openQrScanner"
                                   << "Open QR Scanner";
    QTest::newRow("pleaseEnterThe8DigitCode") << "pleaseEnterThe8DigitCode"
                                              << "Please enter the 8-digit code";
    QTest::newRow("pickedUpInTransit") << "pickedUpInTransit"
                                       << "Picked Up - In Transit";
    QTest::newRow("signOutConfirm")
        << "signOutConfirm"
        << "Are you sure you want to sign out?\nYou can always sign back in anytime.";
    QTest::newRow("sendFirstMessage") << "sendFirstMessage"
                                      << "Send the first message to\nstart the conversation";
  }
  void englishTextsAsQuoted() {
    QFETCH(QString, key);
    QFETCH(QString, english);
    QCOMPARE(text("en", key), english);
  }

  void englishTextsWithPlaceholders_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("english");
    QTest::newRow("noMovexaOrdersForPickup")
        << "noMovexaOrdersForPickup"
        << "No movexa orders available for pickup\nwithin {distance} of your location";
    QTest::newRow("waitingTimeDescription")
        << "waitingTimeDescription"
        << "You can wait {freeMinutes} minutes for free at pickup/delivery. After that, you will "
           "be charged ${rate} per hour.";
    // Two keys share this text, and each gets its own row, so changing one alone is noticed.
    const QString waiting =
        "Waiting costs apply when the driver has to wait longer than {0} minutes at pickup. The "
        "hourly rate is {1}.";
    QTest::newRow("waitingCostExplanation") << "waitingCostExplanation" << waiting;
    QTest::newRow("waitingCostInfoBusiness") << "waitingCostInfoBusiness" << waiting;
    QTest::newRow("minutesLabel") << "minutesLabel"
                                  << "{0} minutes";
    QTest::newRow("stepNumber") << "stepNumber"
                                << "Step {0} of {1}";
    QTest::newRow("selectLabel") << "selectLabel"
                                 << "Select {0}";
    QTest::newRow("inStockCount") << "inStockCount"
                                  << "IN STOCK: {0}";
    QTest::newRow("trackOverTime") << "trackOverTime"
                                   << "Track your {title} over time";
    QTest::newRow("splitOrderRemainingInfo")
        << "splitOrderRemainingInfo"
        << "The remaining {qty} {unit} will be posted back as a new auction. You keep your bid "
           "price for your portion.";
    QTest::newRow("pricePerKmHint") << "pricePerKmHint"
                                    << "Price per kilometer ({currencySymbol})";
    QTest::newRow("pricePerMileHint") << "pricePerMileHint"
                                      << "Price per mile ({currencySymbol})";
    QTest::newRow("cleaningCertPriceHint") << "cleaningCertPriceHint"
                                           << "Cleaning certificate price ({currencySymbol})";
  }
  void englishTextsWithPlaceholders() {
    QFETCH(QString, key);
    QFETCH(QString, english);
    QCOMPARE(text("en", key), english);
  }

  // Matches the thirteen rows of englishTextsWithPlaceholders_data: a new text with a placeholder
  // fails here until this number is raised, and its wording belongs in a row there.
  void onlyThoseThirteenTextsHavePlaceholders() {
    int withPlaceholders = 0;
    for (int i = 0; i < TranslationTable::keyCount(); ++i) {
      if (!placeholders(*TranslationTable::text(kEnglish, i)).isEmpty()) ++withPlaceholders;
    }
    QCOMPARE(withPlaceholders, 13);
  }

  // A translation that drops or renames a placeholder would show "{0}" or lose the value.
  void everyLanguageKeepsThePlaceholders() {
    for (int lang = 1; lang < TranslationTable::languageCount(); ++lang) {
      for (int i = 0; i < TranslationTable::keyCount(); ++i) {
        const auto translated = TranslationTable::text(lang, i);
        if (!translated) continue;
        const QString where = TranslationTable::languageCode(lang).toString() + ": " +
                              TranslationTable::key(i).toString();
        // Equal sets are required, so an added placeholder fails just like a dropped one.
        QVERIFY2(placeholders(*translated) == placeholders(*TranslationTable::text(kEnglish, i)),
                 qPrintable(where));
      }
    }
  }

  // A translation that loses a line break or a symbol changes how the text reads on screen;
  // an empty one shows nothing at all.
  void everyTranslationIsWholeAndKeepsBreaksAndSymbols() {
    // These need only be present, whereas line breaks are counted; how often a sign occurs is
    // checked in translationsKeepFiguresUnitsAndSigns.
    static const QStringList symbols{"❌", "❄️", "⚡", "•", "→", "CO₂", "$"};
    for (int lang = 1; lang < TranslationTable::languageCount(); ++lang) {
      for (int i = 0; i < TranslationTable::keyCount(); ++i) {
        const auto translated = TranslationTable::text(lang, i);
        if (!translated) continue;
        const QString where = TranslationTable::languageCode(lang).toString() + ": " +
                              TranslationTable::key(i).toString();
        const QString english = TranslationTable::text(kEnglish, i)->toString();
        const QString own = translated->toString();
        QVERIFY2(!own.trimmed().isEmpty(), qPrintable(where));
        QVERIFY2(own.count('\n') == english.count('\n'), qPrintable(where));
        for (const QString& symbol : symbols) {
          if (english.contains(symbol)) QVERIFY2(own.contains(symbol), qPrintable(where + " " + symbol));
        }
      }
    }
  }

  // A translation that drops a figure, a unit or a sign of its English text tells the user
  // something else ("Automatic payouts every day" for "... at 9:00 AM", "Fahrenheit" for
  // "Fahrenheit (°F)"). Every key of the table is read, so keys added later are read too.
  void translationsKeepFiguresUnitsAndSigns_data() {
    QTest::addColumn<QString>("code");
    for (int lang = 1; lang < TranslationTable::languageCount(); ++lang) {
      const QString code = TranslationTable::languageCode(lang).toString();
      QTest::newRow(qPrintable(code)) << code;
    }
  }
  void translationsKeepFiguresUnitsAndSigns() {
    QFETCH(QString, code);
    const int lang = language(code);
    QStringList offenders;
    for (int i = 0; i < TranslationTable::keyCount(); ++i) {
      const auto translated = TranslationTable::text(lang, i);
      if (!translated) continue;
      const QString key = TranslationTable::key(i).toString();
      const QHash<QString, int> wanted = marks(TranslationTable::text(kEnglish, i)->toString(), {});
      if (wanted.isEmpty()) continue;
      const QHash<QString, int> own = marks(translated->toString(), code);
      QStringList lacking;
      for (auto it = wanted.begin(); it != wanted.end(); ++it) {
        // A translation may hold more than English but not less; a mark it lacks altogether reads
        // as 0. "Automatic payouts every day" would be short of "figure 9" and "figure 00".
        if (own.value(it.key()) < it.value()) lacking << it.key();
      }
      if (lacking.isEmpty()) continue;
      // QHash has no fixed order, so sorting keeps the message the same from run to run.
      lacking.sort();
      offenders << key + " lacks " + lacking.join(", ") + ": " + translated->toString();
      qWarning().noquote() << code + ": " + offenders.last();
    }
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join("; ")));
  }

  void tellingRows_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("texts");  // in table order; "-" for a missing entry
    QTest::newRow("appName") << "appName" << QStringList(9, "Tellumo Business");
    QTest::newRow("cancel") << "cancel"
                            << QStringList{"Cancel",  "Abbrechen", "Cancelar",  "Annuler", "Отмена",
                                           "Annulla", "Cancelar",  "Annuleren", "Anuluj"};
    QTest::newRow("save") << "save" << QStringList{"Save",        "Speichern", "Guardar",
                                                   "Enregistrer", "Сохранить", "Salva",
                                                   "Salvar",      "Opslaan",   "Zapisz"};
    QTest::newRow("language") << "language"
                              << QStringList{"Language", "Sprache", "Idioma", "Langue", "Язык",
                                             "Lingua",   "Idioma",  "Taal",   "Język"};
    QTest::newRow("or") << "or"
                        << QStringList{"or", "oder", "o", "ou", "или", "o", "ou", "of", "lub"};
    QTest::newRow("stepNumber") << "stepNumber"
                                << QStringList{"Step {0} of {1}",  "Schritt {0} von {1}",
                                               "Paso {0} de {1}",  "Étape {0} sur {1}",
                                               "Шаг {0} из {1}",   "Passo {0} di {1}",
                                               "Passo {0} de {1}", "Stap {0} van {1}",
                                               "Krok {0} z {1}"};
    QTest::newRow("minutesLabel") << "minutesLabel"
                                  << QStringList{"{0} minutes", "{0} Minuten", "{0} minutos",
                                                 "{0} minutes", "{0} минут",   "{0} minuti",
                                                 "{0} minutos", "{0} minuten", "{0} minut"};
    // Seven languages hold the English wording as an entry of their own, so the expected value is
    // that text and not "-".
    QStringList deleteChat(9, "Failed To Delete Chat");
    deleteChat[1] = "Chat konnte nicht gelöscht werden";
    deleteChat[2] = "No se pudo eliminar el chat";
    QTest::newRow("failedToDeleteChat") << "failedToDeleteChat" << deleteChat;
    QStringList invoices(9, "-");
    invoices[0] = "Payment Invoices";
    QTest::newRow("paymentInvoices") << "paymentInvoices" << invoices;
    // The row above has taken its own copy, so the list can be changed for the next one, which
    // German does have.
    invoices[1] = "Zahlungsrechnungen";
    QTest::newRow("walletShippingInvoicesTitle") << "walletShippingInvoicesTitle" << invoices;
  }
  void tellingRows() {
    QFETCH(QString, key);
    QFETCH(QStringList, texts);
    for (int lang = 0; lang < kLanguages.size(); ++lang) {
      const QString expected = texts[lang] == "-" ? QStringLiteral("<missing>") : texts[lang];
      QCOMPARE(text(kLanguages[lang], key), expected);
    }
  }

  void lookupsOutsideTheTable() {
    QCOMPARE(TranslationTable::keyIndex(u"Cancel"), -1);
    QCOMPARE(TranslationTable::keyIndex(u"cancel "), -1);
    QCOMPARE(TranslationTable::keyIndex(u""), -1);
    QVERIFY(!TranslationTable::text(-1, 0));
    // keyCount() is one past the last valid index: with 3149 keys that is 3148.
    QVERIFY(!TranslationTable::text(0, TranslationTable::keyCount()));
    QVERIFY(TranslationTable::key(-1).isNull());
  }
};

TELLUMO_TEST_GUILESS_MAIN(TestTranslationTable)
#include "test_translation_table.moc"
