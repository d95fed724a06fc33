#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

class QVBoxLayout;

namespace tellumo::app {

class MovexaAccountPage;
class VehicleList;

// What the vehicle wizard is opened with: the record to edit (none to add), the callback that
// receives its data map once it has closed itself, and the sheet's own arguments.
struct VehicleWizardArgs {
  bool isLightMode = true;
  std::optional<Json> existingVehicle;
  std::function<void(Json vehicleData)> onSave;
  std::shared_ptr<Json> accountData;
};
using VehicleWizardFactory = std::function<QWidget*(VehicleWizardArgs args)>;

// The driver's list of vehicles: one card each with the primary one marked, delete with a
// confirmation, set primary, and Add and Edit handing over to the wizard.
class VehicleManagementModal final : public QWidget {
  Q_OBJECT

 public:
  VehicleManagementModal(bool isLightMode, std::shared_ptr<VehicleList> list,
                         MovexaAccountPage* page, QWidget* parent = nullptr);

  [[nodiscard]] const std::shared_ptr<VehicleList>& list() const { return _list; }
  [[nodiscard]] QSize sizeHint() const override;

  QCoro::Task<void> _showDeleteVehicleConfirmation(int index);
  void _editVehicle(int index);
  void _addNewVehicle();

  // The wizard Add and Edit open; without one, both stay hidden.
  static void setWizardFactory(VehicleWizardFactory factory);
  [[nodiscard]] static bool hasWizard();
  // True from the hand-over to the wizard until the wizard closes.
  [[nodiscard]] static bool subSheetOpen();
  static void setSubSheetOpen(bool open);
  // The pause between closing the list and opening the wizard (50 ms).
  static void setHandOverDelayForTesting(int ms);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  QWidget* _buildVehicleCard(const Json& vehicle, int index, bool light);
  void handOver(std::optional<Json> record);

  bool _isLightMode;
  std::shared_ptr<VehicleList> _list;
  QPointer<MovexaAccountPage> _page;
  QVBoxLayout* _body = nullptr;
  QPointer<QWidget> _content;
  bool _started = false;
};

// The "Vehicle Management" row's action: presents the list sheet over the page.
QCoro::Task<void> showVehicleManagementModal(MovexaAccountPage* page);
// Registers the row's action with the Account tab.
void installVehicleManagement();

}  // namespace tellumo::app
