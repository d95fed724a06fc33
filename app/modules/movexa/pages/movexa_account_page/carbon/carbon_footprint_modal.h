#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

class QVBoxLayout;

namespace tellumo::app {

class MovexaAccountPage;
class QuillonTextField;
class RebuildSchedule;

// The mileage and CO2 sheet: the last twelve months with their readings on a working copy of
// the page's mileage map, an editor per month, the twelve-month balance and the certificate.
class CarbonFootprintModal final : public QWidget {
  Q_OBJECT

 public:
  using SaveMonth = std::function<void(const QString& monthKey, double startKm, double endKm)>;
  using DeleteMonth = std::function<void(const QString& monthKey)>;
  CarbonFootprintModal(bool isLightMode, Json mileageEntries, SaveMonth onSave,
                       DeleteMonth onDelete, QWidget* parent = nullptr);

  [[nodiscard]] const Json& entries() const { return _entries; }
  [[nodiscard]] const std::optional<QString>& editingMonthKey() const { return _editingMonthKey; }
  [[nodiscard]] QSize sizeHint() const override;

  [[nodiscard]] static QString _currentMonthKey();
  [[nodiscard]] static QStringList _last12MonthKeys();
  void _startEditing(const QString& monthKey, bool miles);
  void _saveMonth(const QString& monthKey, bool miles);
  void _deleteMonth(const QString& monthKey);
  QCoro::Task<void> _downloadCertificate();

  // Where the bundle's word mark is read from in tests.
  static void setAssetsDirectoryForTesting(const QString& directory);

 private:
  void rebuild();
  void scheduleRebuild();
  // Keeps the editor's texts once its fields are about to go.
  void captureFields();
  [[nodiscard]] bool miles() const;
  QWidget* monthCard(const QString& key, bool light, bool miles);

  bool _isLightMode;
  Json _entries;
  SaveMonth _onSave;
  DeleteMonth _onDelete;
  std::optional<QString> _editingMonthKey;
  QString _startText;
  QString _endText;
  // What the editor showed of a stored month: saved untouched, the stored km stay exact.
  QString _shownStart;
  QString _shownEnd;
  QPointer<QuillonTextField> _startField;
  QPointer<QuillonTextField> _endField;
  QVBoxLayout* _column = nullptr;
  QPointer<QWidget> _content;
  RebuildSchedule* _rebuildSchedule = nullptr;
};

// The Account tab's "Carbon Footprint" section and the sheet it opens.
QWidget* buildCarbonFootprintSection(MovexaAccountPage& page, bool light);
QCoro::Task<void> showCarbonFootprintModal(MovexaAccountPage* page, bool light);
// Registers the section and the mileage load with the Account tab.
void installCarbonFootprint();

}  // namespace tellumo::app
