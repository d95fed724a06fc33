#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace tellumo::app {

// One text the card draws, where it stands.
struct CardTextItem {
  QString role;  // "brand", "number", "badge", "label", "value"
  QString text;
  QRectF rect;
};

// The dark plastic body both card visuals share: aspect 1.586, corner radius 18, a pattern,
// a glow in the top-left corner, a shimmer band and a drop shadow that is lighter in the light
// theme. Subclasses say what lies on it. The card never holds more than the last four digits.
class CardShellWidget : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kAspectRatio = 1.586;

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;

  [[nodiscard]] QColor shadowColor() const;
  // The texts on the card at its present size, in drawing order.
  [[nodiscard]] QList<CardTextItem> textItems() const;
  [[nodiscard]] QStringList texts() const;

  // The masked number line: dots for the hidden groups, then the last four ("••••" if none).
  [[nodiscard]] static QString maskedNumber(const QString& lastFour);

 protected:
  explicit CardShellWidget(QWidget* parent);

  enum class Pattern { Crosshatch, DotGrid };
  [[nodiscard]] virtual Pattern pattern() const = 0;
  // Texts and small drawings of the content, in the content box (padding removed).
  virtual void layoutContent(const QRectF& box, QList<CardTextItem>& items) const = 0;
  virtual void paintDecorations(QPainter& painter, const QRectF& box) const;

  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

  // Shared parts.
  [[nodiscard]] double numberLineHeight() const;
  [[nodiscard]] double labeledValueHeight() const;
  void addNumber(const QRectF& box, double bottom, const QString& lastFour,
                 QList<CardTextItem>& items) const;
  void addLabeledValue(const QString& label, const QString& value, const QRectF& column,
                       Qt::Alignment side, QList<CardTextItem>& items) const;
  [[nodiscard]] QRectF badgeRect(const QRectF& box, const QString& text) const;

 private:
  void refreshShadow();
};

// A saved payment card: chip, the DEFAULT badge, the masked number, holder, expiry and brand.
class CreditCardWidget final : public CardShellWidget {
  Q_OBJECT
 public:
  struct Data {
    QString brand;
    QString lastFour;
    QString expiryMonth;
    QString expiryYear;
    bool isDefault = false;
    QString holderName;
  };

  explicit CreditCardWidget(Data data, QWidget* parent = nullptr);
  void setData(Data data);
  [[nodiscard]] const Data& data() const { return _data; }

  // "AMEX" for amex and american_express, ..., the brand upper-cased, "CARD" when empty.
  [[nodiscard]] static QString brandLabel(const QString& brand);
  // Month padded to two, "/", the year's last two digits (a short year padded): 03/27.
  [[nodiscard]] static QString expiryText(const QString& month, const QString& year);

 protected:
  [[nodiscard]] Pattern pattern() const override { return Pattern::Crosshatch; }
  void layoutContent(const QRectF& box, QList<CardTextItem>& items) const override;
  void paintDecorations(QPainter& painter, const QRectF& box) const override;

 private:
  Data _data;
};

// A saved bank account (ACH, SEPA or wire) drawn as the same dark card.
class BankAccountWidget final : public CardShellWidget {
  Q_OBJECT
 public:
  struct Data {
    QString kind;  // "ach", "sepa", "wire", any case
    QString lastFour;
    QString holderName;
    QString routingOrBic;
  };

  enum class KindIcon { Bank, Card, Transfer };

  explicit BankAccountWidget(Data data, QWidget* parent = nullptr);
  void setData(Data data);
  [[nodiscard]] const Data& data() const { return _data; }

  [[nodiscard]] static QString typeLabel(const QString& kind);
  [[nodiscard]] static QString routingLabel(const QString& kind);
  [[nodiscard]] static KindIcon kindIcon(const QString& kind);

 protected:
  [[nodiscard]] Pattern pattern() const override { return Pattern::DotGrid; }
  void layoutContent(const QRectF& box, QList<CardTextItem>& items) const override;
  void paintDecorations(QPainter& painter, const QRectF& box) const override;

 private:
  Data _data;
};

}  // namespace tellumo::app
