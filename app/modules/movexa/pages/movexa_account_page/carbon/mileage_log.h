#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace tellumo::app {

class MovexaAccountPage;

// The Account tab's monthly odometer readings: its mileage map, the cache in the preference
// movexa_mileage_entries and the three backend calls. A month the backend did not confirm
// waits in movexa_mileage_pending and is sent again before the next load.
class MileageLog final {
 public:
  MileageLog() = delete;

  static constexpr const char* kCacheKey = "movexa_mileage_entries";
  static constexpr const char* kPendingKey = "movexa_mileage_pending";

  static QCoro::Task<void> _loadMileageEntries(MovexaAccountPage* page);
  static QCoro::Task<void> _saveMileageEntry(MovexaAccountPage* page, QString monthKey,
                                             double startKm, double endKm);
  static QCoro::Task<void> _deleteMileageEntry(MovexaAccountPage* page, QString monthKey);

  // Registers the load with the Account tab.
  static void install();
};

}  // namespace tellumo::app
