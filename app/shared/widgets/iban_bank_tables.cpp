/*
 * Finds a bank's name for a German, Austrian or Swiss IBAN in constant tables, without any
 * request. The country letters choose the table and the length of the bank code, which is then
 * compared as text. An unknown country, an IBAN too short to hold the code and an unlisted code
 * all give an empty result. Matching is exact, so the input needs capital country letters and no
 * spaces.
 */
#include "shared/widgets/iban_bank_tables.h"

#include <string_view>

namespace tellumo::app {

namespace {

struct BankRow {
  std::string_view code;
  std::string_view name;
};

constexpr BankRow kGermanCodes[] = {
    {"10020030", "HSBC Trinkaus"},
    {"10040000", "Commerzbank"},
    {"10050000", "Landesbank Berlin"},
    {"10070024", "German Bank"},
    {"10080000", "Commerzbank"},
    {"12030000", "Commerzbank"},
    {"12040000", "Commerzbank"},
    {"13040200", "Commerzbank"},
    {"20040000", "Commerzbank"},
    {"20070000", "German Bank"},
    {"20080000", "Commerzbank"},
    {"25040066", "Commerzbank"},
    {"26580070", "Peoples Bank"},
    {"76026000", "HypoVereinsbank"},
    {"43060967", "GLS Bank"},
    {"30040000", "Commerzbank"},
    {"30050110", "Duesseldorf City Savings Bank"},
    {"30070010", "German Bank"},
    {"30080000", "Commerzbank"},
    {"37040044", "Commerzbank"},
    {"40040028", "Commerzbank"},
    {"50040000", "Commerzbank"},
    {"50070010", "Deutsche Bank"},
    {"50080000", "Commerzbank"},
    {"60040071", "Commerzbank"},
    {"70040041", "Commerzbank"},
    {"70070010", "German Bank"},
    {"70080000", "Commerzbank"},
    {"79040047", "Commerzbank"},
};

// Tried in this order, only when no exact code matched.
constexpr BankRow kGermanPrefixes[] = {
    {"700700", "Deutsche Bank"},   {"200700", "Deutsche Bank"},   {"100700", "Deutsche Bank"},
    {"760200", "HypoVereinsbank"}, {"700202", "HypoVereinsbank"}, {"430609", "GLS Bank"},
};

constexpr BankRow kAustrianCodes[] = {
    {"20111", "Erste Bank"},
    {"12000", "Bank Austria"},
    {"32000", "Raiffeisen Bank"},
    {"14000", "BAWAG P.S.K."},
};

constexpr BankRow kSwissCodes[] = {
    {"00235", "Credit Suisse"},
    {"00254", "UBS"},
    {"00700", "PostFinance"},
    {"08390", "Raiffeisen"},
};

template <std::size_t N>
QString exact(const BankRow (&table)[N], const QString& code) {
  for (const BankRow& row : table) {
    // The views carry their own length and are compared in place. Names are read as Latin-1, so a
    // UTF-8 name with an accent would come out garbled.
    if (code == QLatin1String(row.code.data(), static_cast<qsizetype>(row.code.size())))
      return QString::fromLatin1(row.name.data(), static_cast<qsizetype>(row.name.size()));
  }
  return {};
}

QString german(const QString& code) {
  QString name = exact(kGermanCodes, code);
  if (!name.isEmpty()) return name;
  // 43060900 has no exact row but starts with 430609, so it gives GLS Bank. The prefixes differ
  // and are equally long, so at most one can match; a shorter one placed first could hide others.
  for (const BankRow& row : kGermanPrefixes) {
    if (code.startsWith(QLatin1String(row.code.data(), static_cast<qsizetype>(row.code.size()))))
      return QString::fromLatin1(row.name.data(), static_cast<qsizetype>(row.name.size()));
  }
  return {};
}

}  // namespace

QString localBankName(const QString& compactIban) {
  // The bank code follows the two country letters and the two check digits.
  if (compactIban.startsWith(QLatin1String("DE"))) {
    // Twelve characters are the 4 before the code plus its 8 digits: DE0037040044 yields 37040044,
    // Commerzbank. The check digits are not verified, and a partly typed IBAN already gets its
    // name.
    return compactIban.size() >= 12 ? german(compactIban.mid(4, 8)) : QString();
  }
  if (compactIban.startsWith(QLatin1String("AT"))) {
    return compactIban.size() >= 9 ? exact(kAustrianCodes, compactIban.mid(4, 5)) : QString();
  }
  if (compactIban.startsWith(QLatin1String("CH"))) {
    // The code is kept as text because its leading zeros count: CH0000700 yields 00700,
    // PostFinance.
    return compactIban.size() >= 9 ? exact(kSwissCodes, compactIban.mid(4, 5)) : QString();
  }
  return {};
}

}  // namespace tellumo::app
