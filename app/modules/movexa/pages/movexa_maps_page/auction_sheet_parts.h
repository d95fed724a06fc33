#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <vector>

#include "shared/widgets/quillon_icons.h"
#include "tellumo/engine/json.h"

// The painted pieces of the auction sheet: few of them, each drawn in one pass.
namespace tellumo::app {

// The icon of a driver's vehicle by its make and model words.
[[nodiscard]] QuillonGlyph vehicleGlyph(const Json& vehicle);

// Icon, label, a flexible space and the value cut with an ellipsis, on one line.
class SheetDetailRow final : public QWidget {
 public:
  struct Style {
    double iconSize = 20;
    double labelSize = 14;
    double valueSize = 14;
    double gap = 12;
    double padding = 8;
  };
  [[nodiscard]] static Style auctionStyle() { return {}; }
  [[nodiscard]] static Style bidStyle() { return {18, 13, 13, 10, 8}; }

  SheetDetailRow(QuillonGlyph glyph, bool light, QString label, QString value, Style style,
                 QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QuillonGlyph _glyph;
  bool _light;
  QString _label;
  QString _value;
  Style _style;
};

struct AuctionHeaderState {
  bool live = false;
  QString liveText;
  QString title;
  QString chip;  // empty: no countdown chip
  bool chipExpired = false;
  QString bids;  // empty: no bids chip
};

// Live marker, title, countdown chip (tabular figures) and bids chip, centred.
class AuctionSheetHeader final : public QWidget {
 public:
  explicit AuctionSheetHeader(bool light, QWidget* parent = nullptr);
  void setState(AuctionHeaderState state);
  [[nodiscard]] const AuctionHeaderState& state() const { return _state; }
  [[nodiscard]] QSize sizeHint() const override { return {360, 104}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _light;
  AuctionHeaderState _state;
};

struct SummaryField {
  QString label;
  QString value;
  QColor color;
};

// Two rows of two fields, a divider between them; a small label above a large value.
class AuctionSummaryCard final : public QWidget {
 public:
  AuctionSummaryCard(bool light, std::vector<SummaryField> fields, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {360, 132}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _light;
  std::vector<SummaryField> _fields;
};

class SheetBadge final : public QWidget {
 public:
  SheetBadge(QString text, QColor color, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
  QColor _color;
};

struct MatchingVehicleLine {
  QuillonGlyph glyph;
  QString name;
  QString plate;
};

// The driver's fitting vehicles under a green check, or (no lines) an orange warning.
class MatchingVehiclesCard final : public QWidget {
 public:
  MatchingVehiclesCard(bool light, QString title, std::vector<MatchingVehicleLine> lines,
                       QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  // Where the title is drawn, and in which font.
  [[nodiscard]] QRectF titleRect() const;
  [[nodiscard]] QFont titleFont() const;
  [[nodiscard]] const QString& title() const { return _title; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  [[nodiscard]] double titleHeight(int width) const;

  bool _light;
  QString _title;
  std::vector<MatchingVehicleLine> _lines;
};

struct OwnBidRow {
  QuillonGlyph glyph;
  QString label;
  QString value;
};

// The driver's bid: an inverted header band with the status pill, then its rows.
class OwnBidCard final : public QWidget {
 public:
  OwnBidCard(bool light, QString title, QString status, std::vector<OwnBidRow> rows,
             QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _light;
  QString _title;
  QString _status;
  std::vector<OwnBidRow> _rows;
};

}  // namespace tellumo::app
