#pragma once
// Stable headers that nearly every unit of the larger targets includes. Kept to those: every unit
// loads the whole header and instantiates what its inline code uses, so an umbrella header
// (all of Qt Widgets, Gui and Core) cost each unit seconds for classes it never named. A unit
// includes whatever else it uses itself.
#include <QtCore/qbytearray.h>
#include <QtCore/qdatetime.h>
#include <QtCore/qeasingcurve.h>
#include <QtCore/qhash.h>
#include <QtCore/qlist.h>
#include <QtCore/qmap.h>
#include <QtCore/qobject.h>
#include <QtCore/qpointer.h>
#include <QtCore/qset.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qtimer.h>
#include <QtCore/qurl.h>
#include <QtCore/qvariant.h>
#include <QtCore/qvariantanimation.h>
#include <QtGui/qcolor.h>
#include <QtGui/qevent.h>
#include <QtGui/qimage.h>
#include <QtGui/qpainter.h>
#include <QtGui/qpainterpath.h>
#include <QtWidgets/qapplication.h>
#include <QtWidgets/qboxlayout.h>
#include <QtWidgets/qlabel.h>
#include <QtWidgets/qscrollarea.h>
#include <QtWidgets/qscrollbar.h>
#include <QtWidgets/qwidget.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
