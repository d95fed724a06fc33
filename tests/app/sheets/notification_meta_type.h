#pragma once
// Shared by the suites that put notification kinds in data columns.
#include <QMetaType>

#include "shared/widgets/top_notification.h"

Q_DECLARE_METATYPE(tellumo::app::NotificationType)
