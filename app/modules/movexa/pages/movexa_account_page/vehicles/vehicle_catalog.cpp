/*
 * Holds the wizard's fixed lists and the small rules that read them. The list functions that
 * return references build their table on the first call and hand out that same table afterwards,
 * while the lookups scan a table from the front and compare text exactly, case included. Region
 * handling rests on one code string that carries either an EU country code or one of "USA", "CA",
 * "MX" and "RU". regionKey folds that string into a chip code, and chipTap turns a tapped chip
 * back into such a string. The plate hint and the length limit are then chosen from the same
 * string.
 */
#include "modules/movexa/pages/movexa_account_page/vehicles/vehicle_catalog.h"

namespace tellumo::app::vehicles {

const std::vector<VehicleMake>& vehicleMakesAndModels() {
  // A function-local static is initialised once, even when threads race to the first call, and
  // lives until the program ends. Callers may therefore keep the reference, or iterators into it,
  // without copying the table.
  static const std::vector<VehicleMake> makes = {
      {"Thermo King",
       {"Super B Series", "C Series", "V Series", "SLXi Series", "T-Series", "TriPac APU",
        "Precedent S-600"}},
      {"Carrier Transicold",
       {"Vector 1550", "Vector 1850", "Vector HE 19", "Pulsor 350", "Supra 950", "X4 7500",
        "neos"}},
      {"Zanotti", {"Refrigerated Unit", "Multi-Temperature", "Frozen Transport"}},
      {"Eutectic", {"Eutectic Plates", "Zero Emission Cooling", "Silent Refrigeration"}},
      {"Timpte",
       {"Super Hopper", "Grain Hopper", "Aluminum Hopper", "Steel Hopper", "Smooth Side Hopper"}},
      {"Fruehauf", {"Grain Trailer", "Bulk Hopper", "Ag Hopper", "Livestock Trailer"}},
      {"Cornhusker", {"Grain Hopper", "Aluminum Hopper", "Ag Trailer"}},
      {"Aulick", {"Live Bottom Trailer", "Grain Trailer", "Bulk Transport"}},
      {"Benson", {"Grain Hopper", "Bulk Carrier", "Agricultural Trailer"}},
      {"Polar Tank",
       {"Food Grade Tanker", "Stainless Steel Tanker", "Insulated Tanker", "Sanitary Tanker",
        "DOT 407 Tanker"}},
      {"Walker Stainless",
       {"Sanitary Tanker", "Food Transport", "Beverage Tanker", "Wine Tanker", "Milk Tanker"}},
      {"Heil", {"Food Grade Tank", "Stainless Tanker", "Sanitary Transport"}},
      {"Brenner", {"Food Tanker", "Liquid Food Transport", "DOT 407"}},
      {"Tremcar", {"Food Grade Tank", "Insulated Tanker", "Sanitary Tank"}},
      {"Ford",
       {"Transit Refrigerated", "F-350 Reefer", "F-450 Reefer", "F-550 Reefer", "E-Series Reefer",
        "Transit Connect Reefer"}},
      {"Mercedes-Benz",
       {"Sprinter Reefer", "Sprinter Food Transport", "Actros Reefer", "Atego Refrigerated",
        "Vito Reefer"}},
      {"Isuzu", {"NPR Reefer", "NQR Reefer", "NRR Reefer", "FTR Reefer", "NPR-HD Reefer"}},
      {"Freightliner",
       {"M2 Reefer", "Cascadia Reefer", "Business Class Reefer", "Sprinter Reefer"}},
      {"International",
       {"MV Series Reefer", "CV Series Reefer", "HV Series Reefer", "Durastar Reefer"}},
      {"Kenworth", {"T680 Reefer", "T880 Reefer", "W900 Reefer", "T270 Reefer"}},
      {"Peterbilt", {"579 Reefer", "567 Reefer", "389 Reefer", "220 Reefer"}},
      {"Volvo", {"VNL Reefer", "VNR Reefer", "VHD Reefer", "FL Reefer"}},
      {"Mack", {"Anthem Reefer", "Granite Reefer", "Pinnacle Reefer", "MD Series Reefer"}},
      {"Hino", {"155 Reefer", "195 Reefer", "268 Reefer", "338 Reefer"}},
      {"Mitsubishi Fuso", {"Canter Reefer", "FE Series Reefer", "FG Series Reefer"}},
      {"Chevrolet", {"Express Reefer", "Silverado 3500 Reefer", "LCF Reefer"}},
      {"GMC", {"Savana Reefer", "Sierra 3500 Reefer", "W-Series Reefer"}},
      {"Ram", {"ProMaster Reefer", "Ram 3500 Reefer", "Ram 4500 Reefer"}},
      {"Nissan", {"NV Cargo Reefer", "Cabstar Reefer", "UD Trucks Reefer"}},
      {"Great Dane",
       {"Everest Reefer", "Multi-Temp Reefer", "Super Freezer", "Champion Reefer",
        "Freedom LT Reefer"}},
      {"Utility Trailer",
       {"Reefer Van", "Insulated Van", "3000R Reefer", "4000D-X Reefer", "Multi-Temp Trailer"}},
      {"Wabash", {"DuraPlate Reefer", "ArcticLite Reefer", "Multi-Temp", "Insulated Van"}},
      {"Hyundai Translead", {"Reefer Trailer", "Multi-Temperature", "Insulated Van"}},
      {"Strick", {"Reefer Van", "Insulated Trailer", "Multi-Temp"}},
      {"Morgan Truck Body",
       {"DuraPlate Reefer", "Dry Freight", "Multi-Temp", "Olson Reefer", "Morgan Cool"}},
      {"Supreme Corporation",
       {"Spartan Reefer", "Kold King", "Iner-City", "StarTrans", "Signature Series"}},
      {"Kidron", {"Refrigerated Body", "Food Service", "Multi-Temp Body"}},
      {"Hackney", {"Beverage Body", "Route Star", "Platform", "Delivery Body", "Food Service"}},
      {"Mickey", {"Beverage Truck", "Route Delivery", "Multi-Door Body"}},
      {"Marathon", {"Refrigerated Body", "Food Service", "Route Delivery"}},
      {"Maxon", {"Reefer Body", "Liftgate Reefer", "Food Transport"}},
      {"Reading Truck", {"Refrigerated Body", "Service Body Reefer", "Food Service"}},
      {"Schmitz Cargobull", {"Reefer Trailer", "Multi-Temp", "FreshService", "EcoGeneration"}},
      {"Krone", {"Cool Liner", "Dual Temp", "Multi Temp", "Thermo Liner"}},
      {"Chereau", {"Reefer Van", "Multi-Temperature", "Pulsar"}},
      {"Lamberet", {"Refrigerated Body", "Multi-Temperature", "SR2"}},
      {"Gray & Adams", {"Reefer Van", "Multi-Temp", "Insulated Body"}},
      {"Montracon", {"Reefer Trailer", "Multi-Temperature", "Insulated Van"}},
      {"SDC", {"Reefer Trailer", "Multi-Temp", "Insulated Van"}},
      {"Dongfeng", {"Reefer Truck", "Cold Chain", "Food Transport"}},
      {"JAC", {"Refrigerated Van", "Reefer Truck", "Cold Chain"}},
      {"Foton", {"Reefer Truck", "Cold Chain Vehicle", "Food Transport"}},
      {"CIMC", {"Reefer Container", "Cold Chain Trailer", "Multi-Temp Container"}},
  };
  return makes;
}

QStringList modelsOf(const QString& make) {
  // The model list is found by make because model names are not unique: "Sprinter Reefer" stands
  // under both Mercedes-Benz and Freightliner. The match is exact, so "ford" finds nothing and
  // yields an empty list.
  for (const VehicleMake& entry : vehicleMakesAndModels()) {
    if (entry.name == make) return entry.models;
  }
  return {};
}

const std::vector<std::pair<QString, QString>>& euCountries() {
  // Sorted by English name rather than by code, which is why "HR" (Croatia) comes before "CY"
  // (Cyprus) and "DE" (Germany) follows "FR". A new entry belongs at its name's place.
  static const std::vector<std::pair<QString, QString>> countries = {
      {"AT", "Austria"},   {"BE", "Belgium"},        {"BG", "Bulgaria"}, {"HR", "Croatia"},
      {"CY", "Cyprus"},    {"CZ", "Czech Republic"}, {"DK", "Denmark"},  {"EE", "Estonia"},
      {"FI", "Finland"},   {"FR", "France"},         {"DE", "Germany"},  {"GR", "Greece"},
      {"HU", "Hungary"},   {"IE", "Ireland"},        {"IT", "Italy"},    {"LV", "Latvia"},
      {"LT", "Lithuania"}, {"LU", "Luxembourg"},     {"MT", "Malta"},    {"NL", "Netherlands"},
      {"PL", "Poland"},    {"PT", "Portugal"},       {"RO", "Romania"},  {"SK", "Slovakia"},
      {"SI", "Slovenia"},  {"ES", "Spain"},          {"SE", "Sweden"},
  };
  return countries;
}

QString euCountryName(const QString& code) {
  // The non-EU region codes are not in this table, so "CA" or "USA" gives an empty name just as an
  // unknown code does.
  for (const auto& [key, name] : euCountries()) {
    if (key == code) return name;
  }
  return {};
}

const QStringList& usStates() {
  // Ordered by the states' full names, so "AL" (Alabama) precedes "AK" (Alaska). "CA" means
  // California here but Canada as a region code, so the two sets of codes must not be mixed.
  static const QStringList states = {"AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "FL", "GA",
                                     "HI", "ID", "IL", "IN", "IA", "KS", "KY", "LA", "ME", "MD",
                                     "MA", "MI", "MN", "MS", "MO", "MT", "NE", "NV", "NH", "NJ",
                                     "NM", "NY", "NC", "ND", "OH", "OK", "OR", "PA", "RI", "SC",
                                     "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY"};
  return states;
}

const std::vector<RegionChip>& regionChips() {
  // Each code here must be one that regionKey can return, since chipTap compares the two. A new
  // chip outside the EU also needs its code in regionKey's list; otherwise that region would be
  // folded into "EU".
  static const std::vector<RegionChip> chips = {
      {"USA", "🇺🇸", "USA"},   {"EU", "🇪🇺", "EU"},     {"CA", "🇨🇦", "Canada"},
      {"MX", "🇲🇽", "Mexico"}, {"RU", "🇷🇺", "Russia"},
  };
  return chips;
}

QString regionKey(const QString& euCountryCode) {
  // These four regions have a chip of their own. Every other value, an empty string included,
  // falls through to "EU": "FR" gives "EU", "MX" stays "MX".
  for (const char* own : {"USA", "CA", "MX", "RU"}) {
    if (euCountryCode == QLatin1String(own)) return euCountryCode;
  }
  return QStringLiteral("EU");
}

ChipTap chipTap(const QString& chipCode, const QString& euCountryCode) {
  ChipTap tap;
  // Compares regions, not countries. With "FR" selected, a tap on "EU" keeps the plate text
  // because regionKey("FR") is "EU", although the country still becomes "DE"; a tap on "USA"
  // clears it.
  tap.clearPlate = chipCode != regionKey(euCountryCode);
  // "EU" names a chip and is no country, so a concrete member code takes its place. The other chip
  // codes serve directly as the region code.
  tap.euCountryCode = chipCode == QLatin1String("EU") ? QStringLiteral("DE") : chipCode;
  return tap;
}

QString euLicensePlateHint(const QString& code) {
  // Covers the 27 EU codes plus "CA", "MX" and "RU". "USA" has no entry, so this function answers
  // it with the fallback. The Greek sample contains Greek letters, which relies on QString reading
  // these literals as UTF-8.
  static const std::vector<std::pair<QString, QString>> hints = {
      {"DE", "B-XX-1234"}, {"GR", "ΑΒΓ-1234"},  {"HR", "AB-123-CD"}, {"FR", "AB-123-CD"},
      {"CZ", "1AB-1234"},  {"BG", "A-1234-AB"}, {"IT", "AB-123-CD"}, {"HU", "ABC-123"},
      {"LT", "ABC-123"},   {"ES", "1234-ABC"},  {"RO", "AB-12-ABC"}, {"SI", "AB-123-CD"},
      {"NL", "AB-12-CD"},  {"DK", "AB-12345"},  {"LV", "AB-1234"},   {"BE", "1-ABC-123"},
      {"FI", "ABC-123"},   {"EE", "123-ABC"},   {"AT", "W-12345"},   {"SK", "AA-123BC"},
      {"CY", "ABC-123"},   {"PL", "AB-1234C"},  {"IE", "12-D-1234"}, {"LU", "AB-1234"},
      {"SE", "ABC-123"},   {"MT", "ABC-123"},   {"CA", "ABCD 123"},  {"PT", "AB-12-CD"},
      {"MX", "ABC-12-34"}, {"RU", "A 123 BC"},
  };
  for (const auto& [key, hint] : hints) {
    if (key == code) return hint;
  }
  return QStringLiteral("XX-YY-1234");
}

// The limits leave room for the sample plates with their separators: the hints for "CA", "MX" and
// "RU" are 8, 9 and 8 characters long against limits of 8, 10 and 9. EU codes share 12, as does
// any unknown or empty code, in line with regionKey.
int plateMaxLength(const QString& euCountryCode) {
  if (euCountryCode == QLatin1String("USA") || euCountryCode == QLatin1String("CA")) return 8;
  if (euCountryCode == QLatin1String("MX")) return 10;
  if (euCountryCode == QLatin1String("RU")) return 9;
  return 12;
}

}  // namespace tellumo::app::vehicles
