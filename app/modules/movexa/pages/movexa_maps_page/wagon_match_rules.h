#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

#include "tellumo/engine/json.h"

// Which wagon type an auction asks for, and whether one of the driver's vehicles is of it.
namespace tellumo::app::movexamap {

using WagonKeywordTable = QHash<QString, QStringList>;

// Body words and make or model names each wagon type is recognised by.
[[nodiscard]] WagonKeywordTable wagonKeywordTable();

// `orders` are the page's open orders; an auction without wagon members takes its order's type.
[[nodiscard]] QString resolvedWagonTypeForAuction(const Json& auction, const Json& orders);
[[nodiscard]] QStringList keywordsForAuctionWagonType(const QString& wagonType,
                                                      const WagonKeywordTable& table);
[[nodiscard]] bool vehicleMatchesWagonType(const Json& vehicle, const QString& wagonType);
// The first of `vehicles` (a list) that matches.
[[nodiscard]] std::optional<Json> matchingVehicle(const Json& vehicles, const QString& wagonType);

}  // namespace tellumo::app::movexamap
