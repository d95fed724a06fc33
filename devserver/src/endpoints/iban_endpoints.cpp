/*
 * Answers a public GET request with a verdict on the IBAN in its path. The handler passes the raw
 * parameter to the validation, which normalises it, looks up the country's rule, tests length and
 * checksum, and adds bank details from a small fixed table when both hold. Text that cannot be an
 * IBAN gets a 400, while a well-shaped but wrong one gets a normal reply with `valid` false and
 * the reasons in `messages`. The tables are constant and no state is kept between requests.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include "endpoints/endpoints.h"
#include "tellumo/devserver/router.h"

namespace tellumo::devserver::endpoints {

namespace {

// Length of the IBAN and place of the bank code for the countries the stand-in knows.
struct CountryRule {
  std::string_view country;
  std::size_t length;
  std::size_t bankCodeOffset;
  std::size_t bankCodeLength;
};

// Offsets count from 0 in the IBAN without spaces, so 4 is the first character after country and
// check digits. IT starts at 5 because a check letter comes before its bank code.
constexpr std::array<CountryRule, 9> kCountries = {{
    {"AT", 20, 4, 5},
    {"BE", 16, 4, 3},
    {"CH", 21, 4, 5},
    {"DE", 22, 4, 8},
    {"ES", 24, 4, 4},
    {"FR", 27, 4, 5},
    {"GB", 22, 4, 4},
    {"IT", 27, 5, 5},
    {"NL", 18, 4, 4},
}};

// `code` must have exactly the `bankCodeLength` of its country's rule, otherwise the comparison in
// validate can never match it.
struct Bank {
  std::string_view country;
  std::string_view code;
  std::string_view name;
  std::string_view bic;
};

constexpr std::array<Bank, 6> kBanks = {{
    {"DE", "37040044", "Commerzbank", "COBADEFFXXX"},
    {"DE", "10010010", "Postbank", "PBNKDEFFXXX"},
    {"FR", "20041", "La Banque Postale", "PSSTFRPPXXX"},
    {"NL", "ABNA", "ABN AMRO Bank", "ABNANL2AXXX"},
    {"GB", "NWBK", "National Westminster Bank", "NWBKGB2LXXX"},
    {"ES", "2100", "CaixaBank", "CAIXESBBXXX"},
}};

// ISO 13616: move the first four characters to the end, read letters as 10..35 and take the
// whole number modulo 97, digit by digit; a valid IBAN leaves 1.
bool checksumValid(const std::string& iban) {
  const std::string moved = iban.substr(4) + iban.substr(0, 4);
  int remainder = 0;
  for (const char c : moved) {
    const int value = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'A' + 10;
    // A letter adds two decimal digits, hence the factor 100: after remainder 5, a D (13) gives
    // 513 % 97 = 28. Reducing at each step keeps the value below 10,000, so int is enough.
    remainder = (remainder * (value >= 10 ? 100 : 10) + value) % 97;
  }
  return remainder == 1;
}

const CountryRule* ruleFor(std::string_view country) {
  const auto it = std::find_if(kCountries.begin(), kCountries.end(),
                               [&](const CountryRule& rule) { return rule.country == country; });
  return it == kCountries.end() ? nullptr : &*it;
}

Reply validate(const std::string& raw) {
  std::string iban;
  for (const char c : raw) {
    if (c == ' ') continue;
    if (!std::isalnum(static_cast<unsigned char>(c)))
      return fail(400, "An IBAN holds letters and digits only");
    // Upper case is needed because the country lookup and the letter values in checksumValid both
    // count on it.
    iban.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  // The minimum length also makes the fixed positions and substr(4) below valid.
  if (iban.size() < 15 || iban.size() > 34 || !std::isalpha(static_cast<unsigned char>(iban[0])) ||
      !std::isalpha(static_cast<unsigned char>(iban[1])) ||
      !std::isdigit(static_cast<unsigned char>(iban[2])) ||
      !std::isdigit(static_cast<unsigned char>(iban[3]))) {
    return fail(400, "Not an IBAN");
  }

  Json body = Json::object();
  body["valid"] = false;
  body["messages"] = Json::array();
  body["iban"] = iban;
  Json bank = Json::object();
  Json checks = Json::object();

  const CountryRule* rule = ruleFor(std::string_view(iban).substr(0, 2));
  // A country without a rule passes here, so its checksum alone decides.
  const bool lengthOk = rule == nullptr || iban.size() == rule->length;
  const bool sumOk = checksumValid(iban);
  if (!lengthOk) body["messages"].push_back("Invalid length");
  if (!sumOk) body["messages"].push_back("Invalid checksum");
  if (lengthOk && sumOk) {
    body["valid"] = true;
    body["messages"].push_back("Checksum is valid");
    if (rule != nullptr) {
      const std::string code = iban.substr(rule->bankCodeOffset, rule->bankCodeLength);
      const auto it = std::find_if(kBanks.begin(), kBanks.end(), [&](const Bank& b) {
        return b.country == rule->country && b.code == code;
      });
      bank["bankCode"] = code;
      bank["name"] = it == kBanks.end() ? "" : std::string(it->name);
      bank["bic"] = it == kBanks.end() ? "" : std::string(it->bic);
      checks["bankCode"] = it != kBanks.end();
    }
  }
  body["bankData"] = bank;
  body["checkResults"] = checks;
  return ok(std::move(body));
}

}  // namespace

void addIban(Router& router) {
  // The parameter is named so that the request log masks it: an IBAN is account data.
  router.get("/iban/validate/:ibanCode", {.access = Access::Public},
             [](const Request& request, DevState&) { return validate(request.param("ibanCode")); });
}

}  // namespace tellumo::devserver::endpoints
