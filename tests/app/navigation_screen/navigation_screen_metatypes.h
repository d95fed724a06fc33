#pragma once

#include <QMetaType>

#include "modules/movexa/navigation_modal/navigation_types.h"

// Suites put phases in data columns; declared once for the whole area.
Q_DECLARE_METATYPE(tellumo::app::NavigationPhase)
