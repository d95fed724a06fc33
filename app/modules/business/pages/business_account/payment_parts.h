#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "shared/widgets/quillon_icons.h"

class QScrollArea;
class QVBoxLayout;

namespace tellumo::app {

class BusinessAccountPage;
class QuillonTextLine;

// Small views the money sections share.
namespace payment_parts {

// The text of a table key in the widget's language, else `fallback`.
[[nodiscard]] QString localText(const QWidget* context, const char* key,
                                const char* fallback = nullptr);

inline const QColor kGreen{0x16, 0xA3, 0x4A};
inline const QColor kRed{0xEF, 0x44, 0x44};
inline const QColor kBlue{0x3B, 0x82, 0xF6};
inline const QColor kOrange{0xF5, 0x9E, 0x0B};

// A line of text at `size` and `weight`, in `colour` (the theme's text colour when none) at
// `opacity`.
[[nodiscard]] QuillonTextLine* line(const QString& text, double size, int weight,
                                    double opacity = 1.0, std::optional<QColor> colour = {});
// Text that wraps onto further lines, as plain text, in the theme's text colour at `opacity`.
[[nodiscard]] QWidget* wrappedText(const QString& text, double size, double opacity, bool isLight,
                                   Qt::Alignment alignment = Qt::AlignLeft);
// A glyph on a rounded square tinted with its colour.
[[nodiscard]] QWidget* iconTile(QuillonGlyph glyph, const QColor& colour, int size = 40);
// A plain glyph.
[[nodiscard]] QWidget* icon(QuillonGlyph glyph, const QColor& colour, int size = 20);
// A rounded box filled with the text colour at a low alpha.
[[nodiscard]] QWidget* box(QWidget* child, bool isLight, double radius = 16,
                           const QMargins& padding = QMargins(16, 14, 16, 14));
// The icon, title and subtitle that head a section.
[[nodiscard]] QWidget* heading(QuillonGlyph glyph, const QString& title, const QString& subtitle,
                               QWidget* trailing = nullptr);
// An empty column with no margins.
[[nodiscard]] QVBoxLayout* column(QWidget* host, int spacing = 8);

}  // namespace payment_parts

// The sheet the "Payment Settings" row opens: its own state and a content built anew from the
// page's fields on every update.
class PaymentSettingsSheet final : public QWidget {
  Q_OBJECT
 public:
  PaymentSettingsSheet(BusinessAccountPage* page, bool isLight, QString selectedSchedule);

  // Runs `change` and builds the content again.
  void update(const std::function<void()>& change);
  [[nodiscard]] bool isLight() const { return _isLight; }
  [[nodiscard]] int builds() const { return _builds; }

  QString selectedSchedule;
  int historyTab = 0;
  // Set by the list switch: the next build fades the new list in.
  bool fadeHistory = false;

 private:
  void rebuild();

  QPointer<BusinessAccountPage> _page;
  bool _isLight;
  QVBoxLayout* _body;
  QScrollArea* _scroll = nullptr;
  QWidget* _content = nullptr;
  // Where a rebuild should bring the list back to; -1 once there (or when the seller scrolled).
  int _keptPosition = -1;
  int _builds = 0;
};

}  // namespace tellumo::app
