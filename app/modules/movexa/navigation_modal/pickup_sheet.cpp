#include "modules/movexa/navigation_modal/navigation_modal_state.h"

namespace tellumo::app {

QCoro::Task<> NavigationModalState::_showPickupBottomSheet() { co_return; }

}  // namespace tellumo::app
