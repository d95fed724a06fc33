// The company page's fixed catalogues: countries, dialling codes, regions and legal
// structures. Constant data; the look-ups live in driver_step8_catalogs.cpp.
#include "auth/pages/driver_registration/driver_step8_catalog_data.h"

namespace tellumo::app::driver_company::data {

// Ties a country to its dialling code, region label, region list and legal structures, and lists
// the dialling codes a second time on their own. A kCountries row points to one region array and
// one legal array; these carry no length, so a reader walks them up to the terminator, nullptr for
// regions and {nullptr, nullptr} for legal structures. Before the terminator an entry fills
// exactly one field, a key such as "soleProprietorship" or finished text such as "LLC"; a row with
// both null in the middle would cut the list short. kCountries and kPhoneCodes have no terminator
// and are bounded by the counts at the end.
const LegalEntry usLegalStructures[] = {
    {nullptr, "LLC"},
    {"corporation", nullptr},
    {"soleProprietorship", nullptr},
    {"partnershipLabel", nullptr},
    {nullptr, "S Corporation"},
    {nullptr, "C Corporation"},
    {nullptr, nullptr},
};
// Five of the six entries are finished text with the English meaning in brackets; only the last
// goes by key.
const LegalEntry canadianLegalStructures[] = {
    {nullptr, "Inc. (Incorporated)"},
    {nullptr, "Ltd. (Limited)"},
    {nullptr, "Corp. (Corporation)"},
    {nullptr, "LP (Limited Partnership)"},
    {nullptr, "GP (General Partnership)"},
    {"soleProprietorship", nullptr},
    {nullptr, nullptr},
};
// Two entries stand on each source line here, so the terminator shares its line with
// "soleProprietorship"; new entries go before that pair's second half.
const LegalEntry mexicanLegalStructures[] = {
    {nullptr, "S.A. de C.V. (Corporation)"}, {nullptr, "S. de R.L. de C.V. (LLC)"},
    {nullptr, "S.A.S. (Simplified Corp.)"},  {nullptr, "S.C. (Civil Society)"},
    {"soleProprietorship", nullptr},         {nullptr, nullptr},
};
// Uses the key "soleTrader" where most lists have "soleProprietorship". Ireland's list holds the
// same five entries in another order, so a change to one probably concerns the other.
const LegalEntry ukLegalStructures[] = {
    {nullptr, "Ltd"}, {nullptr, "PLC"},   {"soleTrader", nullptr}, {"partnershipLabel", nullptr},
    {nullptr, "LLP"}, {nullptr, nullptr},
};
// The longest of the legal lists, with eight entries before the terminator. The abbreviations stay
// German and only the bracketed explanation is English.
const LegalEntry germanLegalStructures[] = {
    {nullptr, "GmbH (Limited Liability)"},
    {nullptr, "UG (Mini GmbH)"},
    {"soleProprietorship", nullptr},
    {nullptr, "GbR (Civil Partnership)"},
    {nullptr, "OHG (General Partnership)"},
    {nullptr, "KG (Limited Partnership)"},
    {nullptr, "AG (Corporation)"},
    {"freelancer", nullptr},
    {nullptr, nullptr},
};
// Similar to the German list but not interchangeable with it: the general partnership is OG
// instead of OHG, the civil one GesbR instead of GbR, and there is no UG.
const LegalEntry austrianLegalStructures[] = {
    {nullptr, "GmbH (Limited Liability)"},
    {"soleProprietorship", nullptr},
    {nullptr, "OG (General Partnership)"},
    {nullptr, "KG (Limited Partnership)"},
    {nullptr, "AG (Corporation)"},
    {nullptr, "GesbR (Civil Partnership)"},
    {"freelancer", nullptr},
    {nullptr, nullptr},
};
// Only GmbH and AG are finished text; the other five entries are keys, so most of this list
// depends on those keys being resolved.
const LegalEntry swissLegalStructures[] = {
    {nullptr, "GmbH (Limited Liability)"},
    {nullptr, "AG (Corporation)"},
    {"soleProprietorship", nullptr},
    {"generalPartnership", nullptr},
    {"limitedPartnership", nullptr},
    {"cooperative", nullptr},
    {"freelancer", nullptr},
    {nullptr, nullptr},
};
// The first three entries give the Dutch and the French abbreviation together, as in "BV/SPRL", so
// one entry serves both languages.
const LegalEntry belgianLegalStructures[] = {
    {nullptr, "BV/SPRL (Limited Liability)"},
    {nullptr, "NV/SA (Corporation)"},
    {nullptr, "VOF/SNC (General Partnership)"},
    {"soleProprietorship", nullptr},
    {"cooperative", nullptr},
    {"freelancer", nullptr},
    {nullptr, nullptr},
};
// Four finished texts and one key, a pattern shared with the Mexican, Danish, Hungarian and
// Swedish lists.
const LegalEntry czechLegalStructures[] = {
    {nullptr, "s.r.o. (Limited Liability)"}, {nullptr, "a.s. (Corporation)"},
    {nullptr, "k.s. (Limited Partnership)"}, {nullptr, "v.o.s. (General Partnership)"},
    {"soleProprietorship", nullptr},         {nullptr, nullptr},
};
const LegalEntry danishLegalStructures[] = {
    {nullptr, "ApS (Limited Liability)"},   {nullptr, "A/S (Corporation)"},
    {nullptr, "I/S (General Partnership)"}, {nullptr, "K/S (Limited Partnership)"},
    {"soleProprietorship", nullptr},        {nullptr, nullptr},
};
// "Oy" and "Oyj" are explained by the British forms Ltd and PLC, unlike the "(Limited Liability)"
// and "(Corporation)" used in the Danish list.
const LegalEntry finnishLegalStructures[] = {
    {nullptr, "Oy (Ltd)"},
    {nullptr, "Oyj (PLC)"},
    {nullptr, "Ky (Limited Partnership)"},
    {nullptr, "Ay (General Partnership)"},
    {"soleProprietorship", nullptr},
    {"freelancer", nullptr},
    {nullptr, nullptr},
};
// The only legal list without a key: all seven entries are finished text, so code that expects at
// least one key per country would be wrong here.
const LegalEntry frenchLegalStructures[] = {
    {nullptr, "SARL (Limited Liability)"},  {nullptr, "SAS (Simplified Corp)"},
    {nullptr, "SA (Corporation)"},          {nullptr, "EURL (Single-Member LLC)"},
    {nullptr, "Auto-entrepreneur"},         {nullptr, "SCI (Property Company)"},
    {nullptr, "SNC (General Partnership)"}, {nullptr, nullptr},
};
// Ends with the keys "soleProprietorship" and "freelancer", as the Finnish and Italian lists do.
const LegalEntry greekLegalStructures[] = {
    {nullptr, "IKE (Limited Liability)"},
    {nullptr, "AE (Corporation)"},
    {nullptr, "OE (General Partnership)"},
    {nullptr, "EE (Limited Partnership)"},
    {"soleProprietorship", nullptr},
    {"freelancer", nullptr},
    {nullptr, nullptr},
};
// The second entry puts two abbreviations, "Zrt. / Rt.", into one choice, so a stored text with
// only one of them does not equal it.
const LegalEntry hungarianLegalStructures[] = {
    {nullptr, "Kft. (Limited Liability)"},  {nullptr, "Zrt. / Rt. (Corporation)"},
    {nullptr, "Bt. (Limited Partnership)"}, {nullptr, "Kkt. (General Partnership)"},
    {"soleProprietorship", nullptr},        {nullptr, nullptr},
};
// The five entries of the United Kingdom's list, with "LLP" third instead of last. The position of
// an entry therefore does not carry over between the two.
const LegalEntry irishLegalStructures[] = {
    {nullptr, "Ltd"},
    {nullptr, "PLC"},
    {nullptr, "LLP"},
    {"soleTrader", nullptr},
    {"partnershipLabel", nullptr},
    {nullptr, nullptr},
};
const LegalEntry italianLegalStructures[] = {
    {nullptr, "S.r.l. (Limited Liability)"},
    {nullptr, "S.p.A. (Corporation)"},
    {nullptr, "S.a.s. (Limited Partnership)"},
    {nullptr, "S.n.c. (General Partnership)"},
    {"soleProprietorship", nullptr},
    {"freelancer", nullptr},
    {nullptr, nullptr},
};
// The freelancer entry is the finished text "ZZP (Freelancer)" and not the key "freelancer" used
// in other lists, so a search for that key finds nothing here.
const LegalEntry dutchLegalStructures[] = {
    {nullptr, "B.V. (Limited Liability)"},   {nullptr, "N.V. (Corporation)"},
    {"soleProprietorship", nullptr},         {nullptr, "V.O.F. (General Partnership)"},
    {nullptr, "C.V. (Limited Partnership)"}, {"professionalPartnership", nullptr},
    {nullptr, "ZZP (Freelancer)"},           {nullptr, nullptr},
};
// The general and limited partnerships are keys here, as in the Swiss list, whereas most lists
// spell them out after a local abbreviation.
const LegalEntry polishLegalStructures[] = {
    {nullptr, "Sp. z o.o. (Limited Liability)"},
    {nullptr, "S.A. (Corporation)"},
    {"soleProprietorship", nullptr},
    {"generalPartnership", nullptr},
    {"limitedPartnership", nullptr},
    {"professionalPartnership", nullptr},
    {nullptr, nullptr},
};
// Mixes both kinds freely: three finished texts and three keys, with the key "soleProprietorship"
// between two texts. Nothing may assume that keys are grouped at the end.
const LegalEntry portugueseLegalStructures[] = {
    {nullptr, "Lda. (Limited Liability)"},
    {nullptr, "S.A. (Corporation)"},
    {"soleProprietorship", nullptr},
    {nullptr, "SNC (General Partnership)"},
    {"cooperative", nullptr},
    {"freelancer", nullptr},
    {nullptr, nullptr},
};
// "cooperative" is the only key. Sole traders are covered by the finished text "PFA (Sole /
// Freelancer)", so neither "soleProprietorship" nor "freelancer" occurs.
const LegalEntry romanianLegalStructures[] = {
    {nullptr, "SRL (Limited Liability)"},
    {nullptr, "SA (Corporation)"},
    {nullptr, "PFA (Sole / Freelancer)"},
    {nullptr, "II (Individual Enterprise)"},
    {"cooperative", nullptr},
    {nullptr, nullptr},
};
// The only list with the key "civilPartnership"; "Self-Employed" is finished text and takes the
// place of the sole proprietorship key.
const LegalEntry spanishLegalStructures[] = {
    {nullptr, "S.L. (Limited Liability)"},
    {nullptr, "S.A. (Corporation)"},
    {nullptr, "Self-Employed"},
    {nullptr, "S.L.U. (Single-Member LLC)"},
    {"cooperative", nullptr},
    {"civilPartnership", nullptr},
    {nullptr, nullptr},
};
const LegalEntry swedishLegalStructures[] = {
    {nullptr, "AB (Aktiebolag / Corporation)"},
    {nullptr, "HB (General Partnership)"},
    {nullptr, "KB (Limited Partnership)"},
    {nullptr, "EF (Economic Association)"},
    {"soleProprietorship", nullptr},
    {nullptr, nullptr},
};
// Shared by ten kCountries rows: Bulgaria, Croatia, Cyprus, Estonia, Latvia, Lithuania,
// Luxembourg, Malta, Slovakia and Slovenia. An edit here changes all ten; to alter one country,
// give it an array of its own and point its row there.
const LegalEntry euGenericLegalStructures[] = {
    {nullptr, "Ltd. (Limited Liability)"},
    {nullptr, "Corporation / SA"},
    {"soleProprietorship", nullptr},
    {"partnershipLabel", nullptr},
    {"cooperative", nullptr},
    {"freelancer", nullptr},
    {nullptr, nullptr},
};

// The fifty states in alphabetical order. California, which the country row singles out, is the
// fifth entry, so that region is not simply the first one.
const char* const regionsUnitedStates[] = {
    "Alabama",       "Alaska",      "Arizona",        "Arkansas",      "California",
    "Colorado",      "Connecticut", "Delaware",       "Florida",       "Georgia",
    "Hawaii",        "Idaho",       "Illinois",       "Indiana",       "Iowa",
    "Kansas",        "Kentucky",    "Louisiana",      "Maine",         "Maryland",
    "Massachusetts", "Michigan",    "Minnesota",      "Mississippi",   "Missouri",
    "Montana",       "Nebraska",    "Nevada",         "New Hampshire", "New Jersey",
    "New Mexico",    "New York",    "North Carolina", "North Dakota",  "Ohio",
    "Oklahoma",      "Oregon",      "Pennsylvania",   "Rhode Island",  "South Carolina",
    "South Dakota",  "Tennessee",   "Texas",          "Utah",          "Vermont",
    "Virginia",      "Washington",  "West Virginia",  "Wisconsin",     "Wyoming",
    nullptr,
};
// The ten provinces come first in alphabetical order, then the three territories; sorting the
// whole array would mix the two groups.
const char* const regionsCanada[] = {
    "Alberta",
    "British Columbia",
    "Manitoba",
    "New Brunswick",
    "Newfoundland and Labrador",
    "Nova Scotia",
    "Ontario",
    "Prince Edward Island",
    "Quebec",
    "Saskatchewan",
    "Northwest Territories",
    "Nunavut",
    "Yukon",
    nullptr,
};
// Thirty-two names. "México" is the state and "Ciudad de México" the capital, so a search by part
// of the name would confuse them.
const char* const regionsMexico[] = {
    "Aguascalientes",   "Baja California", "Baja California Sur",
    "Campeche",         "Chiapas",         "Chihuahua",
    "Ciudad de México", "Coahuila",        "Colima",
    "Durango",          "Guanajuato",      "Guerrero",
    "Hidalgo",          "Jalisco",         "México",
    "Michoacán",        "Morelos",         "Nayarit",
    "Nuevo León",       "Oaxaca",          "Puebla",
    "Querétaro",        "Quintana Roo",    "San Luis Potosí",
    "Sinaloa",          "Sonora",          "Tabasco",
    "Tamaulipas",       "Tlaxcala",        "Veracruz",
    "Yucatán",          "Zacatecas",       nullptr,
};
const char* const regionsUnitedKingdom[] = {
    "England", "Scotland", "Wales", "Northern Ireland", nullptr,
};
// The 26 cantons under their German names, such as "Genf" and "Waadt", in the customary official
// order and not alphabetically.
const char* const regionsSwitzerland[] = {
    "Zürich",
    "Bern",
    "Luzern",
    "Uri",
    "Schwyz",
    "Obwalden",
    "Nidwalden",
    "Glarus",
    "Zug",
    "Freiburg",
    "Solothurn",
    "Basel-Stadt",
    "Basel-Landschaft",
    "Schaffhausen",
    "Appenzell Ausserrhoden",
    "Appenzell Innerrhoden",
    "St. Gallen",
    "Graubünden",
    "Aargau",
    "Thurgau",
    "Tessin",
    "Waadt",
    "Wallis",
    "Neuenburg",
    "Genf",
    "Jura",
    nullptr,
};
// The nine states in German, with Wien first; the country row names the same spelling, not
// "Vienna".
const char* const regionsAustria[] = {
    "Wien",       "Niederösterreich", "Oberösterreich", "Salzburg",   "Tirol",
    "Vorarlberg", "Kärnten",          "Steiermark",     "Burgenland", nullptr,
};
// The three regions in English, without the provinces below them.
const char* const regionsBelgium[] = {
    "Brussels Capital Region",
    "Flemish Region",
    "Walloon Region",
    nullptr,
};
// "Montana" is also a state in the list of the United States, so a region name identifies a place
// only together with its country.
const char* const regionsBulgaria[] = {
    "Sofia",       "Plovdiv",    "Varna",    "Burgas",    "Ruse",   "Stara Zagora",   "Pleven",
    "Sliven",      "Dobrich",    "Shumen",   "Montana",   "Vidin",  "Lovech",         "Gabrovo",
    "Blagoevgrad", "Pazardzhik", "Pernik",   "Haskovo",   "Yambol", "Smolyan",        "Kyustendil",
    "Targovishte", "Razgrad",    "Silistra", "Kardzhali", "Vratsa", "Veliko Tarnovo", nullptr,
};
const char* const regionsCroatia[] = {
    "Zagreb",
    "Split-Dalmatia",
    "Rijeka (Primorje-Gorski Kotar)",
    "Osijek-Baranja",
    "Zadar",
    "Istria",
    "Sisak-Moslavina",
    "Karlovac",
    "Varaždin",
    "Koprivnica-Križevci",
    "Krapina-Zagorje",
    "Bjelovar-Bilogora",
    "Virovitica-Podravina",
    "Požega-Slavonia",
    "Vukovar-Syrmia",
    "Šibenik-Knin",
    "Lika-Senj",
    "Dubrovnik-Neretva",
    "Međimurje",
    nullptr,
};
const char* const regionsCyprus[] = {
    "Nicosia", "Limassol", "Larnaca", "Famagusta", "Paphos", "Kyrenia", nullptr,
};
// English and Czech names stand side by side, such as "Prague" and "Plzeň"; a value from another
// source may need mapping before it matches.
const char* const regionsCzechRepublic[] = {
    "Prague",
    "Central Bohemian",
    "South Bohemian",
    "Plzeň",
    "Karlovy Vary",
    "Ústí nad Labem",
    "Liberec",
    "Hradec Králové",
    "Pardubice",
    "Olomouc",
    "Moravian-Silesian",
    "South Moravian",
    "Vysočina",
    "Zlín",
    nullptr,
};
const char* const regionsDenmark[] = {
    "Capital Region of Denmark",  "Central Denmark Region",
    "North Denmark Region",       "Region Zealand",
    "Region of Southern Denmark", nullptr,
};
const char* const regionsEstonia[] = {
    "Harju", "Tartu",  "Ida-Viru", "Pärnu", "Lääne-Viru", "Viljandi", "Rapla", "Võru",
    "Saare", "Jõgeva", "Järva",    "Valga", "Põlva",      "Lääne",    "Hiiu",  nullptr,
};
// Mixes English and Finnish names, such as "South Karelia" next to "Etelä-Savo". "Ostrobothnia" is
// contained in three other entries, so names must be compared whole.
const char* const regionsFinland[] = {
    "Uusimaa",
    "Southwest Finland",
    "Satakunta",
    "Kanta-Häme",
    "Pirkanmaa",
    "Päijät-Häme",
    "Kymenlaakso",
    "South Karelia",
    "Etelä-Savo",
    "Pohjois-Savo",
    "North Karelia",
    "Central Finland",
    "South Ostrobothnia",
    "Ostrobothnia",
    "Central Ostrobothnia",
    "North Ostrobothnia",
    "Kainuu",
    "Lapland",
    "Åland",
    nullptr,
};
// The thirteen regions of metropolitan France including Corsica; the overseas regions are not
// offered.
const char* const regionsFrance[] = {
    "Île-de-France",
    "Auvergne-Rhône-Alpes",
    "Nouvelle-Aquitaine",
    "Occitanie",
    "Hauts-de-France",
    "Provence-Alpes-Côte d'Azur",
    "Grand Est",
    "Pays de la Loire",
    "Bretagne",
    "Normandie",
    "Bourgogne-Franche-Comté",
    "Centre-Val de Loire",
    "Corse",
    nullptr,
};
// The sixteen states, alphabetical and in German. "Sachsen" is the start of "Sachsen-Anhalt", so a
// prefix match would not tell them apart.
const char* const regionsGermany[] = {
    "Baden-Württemberg",
    "Bayern",
    "Berlin",
    "Brandenburg",
    "Bremen",
    "Hamburg",
    "Hessen",
    "Mecklenburg-Vorpommern",
    "Niedersachsen",
    "Nordrhein-Westfalen",
    "Rheinland-Pfalz",
    "Saarland",
    "Sachsen",
    "Sachsen-Anhalt",
    "Schleswig-Holstein",
    "Thüringen",
    nullptr,
};
const char* const regionsGreece[] = {
    "Attica",
    "Central Greece",
    "Central Macedonia",
    "Crete",
    "Eastern Macedonia and Thrace",
    "Epirus",
    "Ionian Islands",
    "North Aegean",
    "Peloponnese",
    "South Aegean",
    "Thessaly",
    "Western Greece",
    "Western Macedonia",
    nullptr,
};
// Budapest is put ahead of the nineteen counties, which follow in alphabetical order; "Pest" is a
// separate county, not a short form of the capital.
const char* const regionsHungary[] = {
    "Budapest",
    "Baranya",
    "Bács-Kiskun",
    "Békés",
    "Borsod-Abaúj-Zemplén",
    "Csongrád-Csanád",
    "Fejér",
    "Győr-Moson-Sopron",
    "Hajdú-Bihar",
    "Heves",
    "Jász-Nagykun-Szolnok",
    "Komárom-Esztergom",
    "Nógrád",
    "Pest",
    "Somogy",
    "Szabolcs-Szatmár-Bereg",
    "Tolna",
    "Vas",
    "Veszprém",
    "Zala",
    nullptr,
};
// "(IE)" is part of the stored text of the Ulster entry, so a plain "Ulster" does not equal it.
const char* const regionsIreland[] = {
    "Connacht", "Leinster", "Munster", "Ulster (IE)", nullptr,
};
// The twenty regions under their Italian names, not sorted alphabetically.
const char* const regionsItaly[] = {
    "Lombardia",
    "Lazio",
    "Campania",
    "Sicilia",
    "Veneto",
    "Emilia-Romagna",
    "Piemonte",
    "Puglia",
    "Toscana",
    "Calabria",
    "Sardegna",
    "Liguria",
    "Marche",
    "Abruzzo",
    "Friuli-Venezia Giulia",
    "Trentino-Alto Adige",
    "Umbria",
    "Basilicata",
    "Molise",
    "Valle d'Aosta",
    nullptr,
};
const char* const regionsLatvia[] = {
    "Riga", "Vidzeme", "Kurzeme", "Zemgale", "Latgale", nullptr,
};
const char* const regionsLithuania[] = {
    "Vilnius",     "Kaunas",    "Klaipėda", "Šiauliai", "Panevėžys", "Alytus",
    "Marijampolė", "Mažeikiai", "Jonava",   "Utena",    nullptr,
};
const char* const regionsLuxembourg[] = {
    "Luxembourg", "Esch-sur-Alzette", "Differdange", "Dudelange",    "Ettelbruck", "Diekirch",
    "Wiltz",      "Echternach",       "Remich",      "Grevenmacher", "Clervaux",   "Vianden",
    nullptr,
};
// The country row singles out "Northern Harbour", the second entry; "Northern" is a different one.
const char* const regionsMalta[] = {
    "Southern Harbour", "Northern Harbour", "South Eastern", "Western",
    "Northern",         "Gozo and Comino",  nullptr,
};
const char* const regionsNetherlands[] = {
    "Noord-Holland", "Zuid-Holland", "Noord-Brabant", "Gelderland", "Utrecht",
    "Limburg",       "Overijssel",   "Flevoland",     "Groningen",  "Friesland",
    "Drenthe",       "Zeeland",      nullptr,
};
// The sixteen voivodeships under their Polish names, while the country row labels them "Province".
const char* const regionsPoland[] = {
    "Mazowieckie",
    "Śląskie",
    "Wielkopolskie",
    "Małopolskie",
    "Dolnośląskie",
    "Łódzkie",
    "Pomorskie",
    "Lubelskie",
    "Podkarpackie",
    "Kujawsko-Pomorskie",
    "Zachodniopomorskie",
    "Warmińsko-Mazurskie",
    "Świętokrzyskie",
    "Podlaskie",
    "Lubuskie",
    "Opolskie",
    nullptr,
};
// The eighteen mainland districts in alphabetical order, then the island groups Açores and
// Madeira. The row's "Lisboa" is the eleventh entry.
const char* const regionsPortugal[] = {
    "Aveiro", "Beja",     "Braga",   "Bragança",         "Castelo Branco", "Coimbra",
    "Évora",  "Faro",     "Guarda",  "Leiria",           "Lisboa",         "Portalegre",
    "Porto",  "Santarém", "Setúbal", "Viana do Castelo", "Vila Real",      "Viseu",
    "Açores", "Madeira",  nullptr,
};
// Forty-two entries: the forty-one counties and the capital București, which is the tenth entry
// and the one named by the country row.
const char* const regionsRomania[] = {
    "Alba",      "Arad",    "Argeș",     "Bacău",     "Bihor",     "Bistrița-Năsăud",
    "Botoșani",  "Brașov",  "Brăila",    "București", "Buzău",     "Caraș-Severin",
    "Călărași",  "Cluj",    "Constanța", "Covasna",   "Dâmbovița", "Dolj",
    "Galați",    "Giurgiu", "Gorj",      "Harghita",  "Hunedoara", "Ialomița",
    "Iași",      "Ilfov",   "Maramureș", "Mehedinți", "Mureș",     "Neamț",
    "Olt",       "Prahova", "Satu Mare", "Sălaj",     "Sibiu",     "Suceava",
    "Teleorman", "Timiș",   "Tulcea",    "Vaslui",    "Vâlcea",    "Vrancea",
    nullptr,
};
const char* const regionsSlovakia[] = {
    "Bratislava",      "Trnava", "Trenčín", "Nitra", "Žilina",
    "Banská Bystrica", "Prešov", "Košice",  nullptr,
};
// Twelve Slovene names. "Gorenjska" and "Goriška" are different regions, however alike they look.
const char* const regionsSlovenia[] = {
    "Osrednjeslovenska",
    "Podravska",
    "Savinjska",
    "Gorenjska",
    "Obalno-kraška",
    "Jugovzhodna Slovenija",
    "Zasavska",
    "Posavska",
    "Primorsko-notranjska",
    "Goriška",
    "Pomurska",
    "Koroška",
    nullptr,
};
// Seventeen autonomous communities followed by the two autonomous cities, Ceuta and Melilla.
// "Comunidad de Madrid", named by the country row, stands third.
const char* const regionsSpain[] = {
    "Andalucía",
    "Cataluña",
    "Comunidad de Madrid",
    "Comunidad Valenciana",
    "Galicia",
    "Castilla y León",
    "País Vasco",
    "Castilla-La Mancha",
    "Canarias",
    "Región de Murcia",
    "Aragón",
    "Islas Baleares",
    "Extremadura",
    "Asturias",
    "Navarra",
    "Cantabria",
    "La Rioja",
    "Ceuta",
    "Melilla",
    nullptr,
};
// Twenty-one county names without the word for county, which the row supplies through its label.
const char* const regionsSweden[] = {
    "Stockholm", "Uppsala",      "Södermanland", "Östergötland", "Jönköping", "Kronoberg",
    "Kalmar",    "Gotland",      "Blekinge",     "Skåne",        "Halland",   "Västra Götaland",
    "Värmland",  "Örebro",       "Västmanland",  "Dalarna",      "Gävleborg", "Västernorrland",
    "Jämtland",  "Västerbotten", "Norrbotten",   nullptr,
};

// One row per country, 32 in all: five countries first, then 27 in alphabetical order. The fourth
// field is a key for the region label and is null in all but five rows; the fifth holds an English
// label in every row. The sixth must repeat an entry of the region array exactly, as "Bayern" does
// for Germany, where it is second. When a region is renamed, change both places. The arrays must
// be declared before this table, since the rows take their addresses.
const CountryRow kCountries[] = {
    {"United States", "US", "+1", "stateField", "State", "California", regionsUnitedStates,
     usLegalStructures},
    {"Canada", "CA", "+1", nullptr, "Province / Territory", "Ontario", regionsCanada,
     canadianLegalStructures},
    {"Mexico", "MX", "+52", "stateField", "State", "Ciudad de México", regionsMexico,
     mexicanLegalStructures},
    {"United Kingdom", "GB", "+44", "country", "Country", "England", regionsUnitedKingdom,
     ukLegalStructures},
    {"Switzerland", "CH", "+41", nullptr, "Canton", "Zürich", regionsSwitzerland,
     swissLegalStructures},
    {"Austria", "AT", "+43", "stateField", "State", "Wien", regionsAustria,
     austrianLegalStructures},
    {"Belgium", "BE", "+32", nullptr, "Region", "Brussels Capital Region", regionsBelgium,
     belgianLegalStructures},
    {"Bulgaria", "BG", "+359", nullptr, "Region", "Sofia", regionsBulgaria,
     euGenericLegalStructures},
    {"Croatia", "HR", "+385", nullptr, "County", "Zagreb", regionsCroatia,
     euGenericLegalStructures},
    {"Cyprus", "CY", "+357", nullptr, "District", "Nicosia", regionsCyprus,
     euGenericLegalStructures},
    {"Czech Republic", "CZ", "+420", nullptr, "Region", "Prague", regionsCzechRepublic,
     czechLegalStructures},
    {"Denmark", "DK", "+45", nullptr, "Region", "Capital Region of Denmark", regionsDenmark,
     danishLegalStructures},
    {"Estonia", "EE", "+372", nullptr, "County", "Harju", regionsEstonia, euGenericLegalStructures},
    {"Finland", "FI", "+358", nullptr, "Region", "Uusimaa", regionsFinland, finnishLegalStructures},
    {"France", "FR", "+33", nullptr, "Region", "Île-de-France", regionsFrance,
     frenchLegalStructures},
    {"Germany", "DE", "+49", "stateField", "State", "Bayern", regionsGermany,
     germanLegalStructures},
    {"Greece", "GR", "+30", nullptr, "Region", "Attica", regionsGreece, greekLegalStructures},
    {"Hungary", "HU", "+36", nullptr, "County", "Budapest", regionsHungary,
     hungarianLegalStructures},
    {"Ireland", "IE", "+353", nullptr, "Province", "Leinster", regionsIreland,
     irishLegalStructures},
    {"Italy", "IT", "+39", nullptr, "Region", "Lombardia", regionsItaly, italianLegalStructures},
    {"Latvia", "LV", "+371", nullptr, "Region", "Riga", regionsLatvia, euGenericLegalStructures},
    {"Lithuania", "LT", "+370", nullptr, "County", "Vilnius", regionsLithuania,
     euGenericLegalStructures},
    {"Luxembourg", "LU", "+352", nullptr, "Canton", "Luxembourg", regionsLuxembourg,
     euGenericLegalStructures},
    {"Malta", "MT", "+356", nullptr, "Region", "Northern Harbour", regionsMalta,
     euGenericLegalStructures},
    {"Netherlands", "NL", "+31", nullptr, "Province", "Noord-Holland", regionsNetherlands,
     dutchLegalStructures},
    {"Poland", "PL", "+48", nullptr, "Province", "Mazowieckie", regionsPoland,
     polishLegalStructures},
    {"Portugal", "PT", "+351", nullptr, "District", "Lisboa", regionsPortugal,
     portugueseLegalStructures},
    {"Romania", "RO", "+40", nullptr, "County", "București", regionsRomania,
     romanianLegalStructures},
    {"Slovakia", "SK", "+421", nullptr, "Region", "Bratislava", regionsSlovakia,
     euGenericLegalStructures},
    {"Slovenia", "SI", "+386", nullptr, "Region", "Osrednjeslovenska", regionsSlovenia,
     euGenericLegalStructures},
    {"Spain", "ES", "+34", nullptr, "Region", "Comunidad de Madrid", regionsSpain,
     spanishLegalStructures},
    {"Sweden", "SE", "+46", nullptr, "County", "Stockholm", regionsSweden, swedishLegalStructures},
};

// Holds 31 rows for the 32 countries, in the same order, because the United States and Canada
// share "+1". That row carries the code "US", so a search here for "CA" finds nothing; Canada's
// dialling code has to come from its kCountries row. The names are no link between the tables
// either, since "UK" here is "United Kingdom" there. A new country needs a row in both tables
// unless its dialling code is already listed.
const PhoneRow kPhoneCodes[] = {
    {"+1", "USA / Canada", "US"},     {"+52", "Mexico", "MX"},    {"+44", "UK", "GB"},
    {"+41", "Switzerland", "CH"},     {"+43", "Austria", "AT"},   {"+32", "Belgium", "BE"},
    {"+359", "Bulgaria", "BG"},       {"+385", "Croatia", "HR"},  {"+357", "Cyprus", "CY"},
    {"+420", "Czech Republic", "CZ"}, {"+45", "Denmark", "DK"},   {"+372", "Estonia", "EE"},
    {"+358", "Finland", "FI"},        {"+33", "France", "FR"},    {"+49", "Germany", "DE"},
    {"+30", "Greece", "GR"},          {"+36", "Hungary", "HU"},   {"+353", "Ireland", "IE"},
    {"+39", "Italy", "IT"},           {"+371", "Latvia", "LV"},   {"+370", "Lithuania", "LT"},
    {"+352", "Luxembourg", "LU"},     {"+356", "Malta", "MT"},    {"+31", "Netherlands", "NL"},
    {"+48", "Poland", "PL"},          {"+351", "Portugal", "PT"}, {"+40", "Romania", "RO"},
    {"+421", "Slovakia", "SK"},       {"+386", "Slovenia", "SI"}, {"+34", "Spain", "ES"},
    {"+46", "Sweden", "SE"},
};

// Taken from the array itself, so it follows when a row is added; at present it is 32. A loop must
// stop at this count, because no null row marks the end.
const std::size_t kCountryCount = std::size(kCountries);
// At present 31, one less than kCountryCount, so the two tables cannot be walked with one shared
// index: index 1 is Canada there and Mexico here.
const std::size_t kPhoneCodeCount = std::size(kPhoneCodes);

}  // namespace tellumo::app::driver_company::data
