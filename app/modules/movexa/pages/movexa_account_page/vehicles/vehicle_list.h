#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

class QWidget;

namespace tellumo::app {

// The driver's vehicles as the list sheet shows them, with the four backend operations. Held
// by shared pointer: a save started by the wizard after the sheet has closed keeps it alive to
// its end and still shows its banner.
class VehicleList final : public QObject {
  Q_OBJECT

 public:
  using VehicleUpdated = std::function<void(const Json& vehicle)>;
  VehicleList(std::shared_ptr<Json> accountData, VehicleUpdated onVehicleUpdated,
              QWidget* bannerContext);

  [[nodiscard]] const Json& vehicles() const { return _vehicles; }
  [[nodiscard]] bool isLoading() const { return _isLoading; }
  [[nodiscard]] const std::shared_ptr<Json>& accountData() const { return _accountData; }
  void vehicleUpdated(const Json& vehicle) const;

  // Each never fails outward; failures end in the banners of the operation.
  static QCoro::Task<void> _loadVehicles(std::shared_ptr<VehicleList> list);
  // `primary` is what an update sends as is_primary_vehicle (the edited record's own flag);
  // a creation sends 1 for the first vehicle and 0 otherwise.
  static QCoro::Task<void> _saveVehicleToDatabase(std::shared_ptr<VehicleList> list,
                                                  Json vehicleData, bool isNew,
                                                  bool primary = false);
  static QCoro::Task<void> _deleteVehicleFromDatabase(std::shared_ptr<VehicleList> list, int index);
  static QCoro::Task<void> _setMainVehicle(std::shared_ptr<VehicleList> list, int index);

  // The wait before a save's banner (100 ms; tests may shorten it).
  static void setBannerDelayForTesting(int ms);

 signals:
  void changed();

 private:
  void setLoading(bool loading);
  [[nodiscard]] QWidget* bannerContext() const;

  std::shared_ptr<Json> _accountData;
  VehicleUpdated _onVehicleUpdated;
  QPointer<QWidget> _bannerContext;
  Json _vehicles = Json::array();
  bool _isLoading = true;
};

}  // namespace tellumo::app
