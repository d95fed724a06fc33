#pragma once

#include <QObject>
#include <QString>

namespace tellumo::app {

// A flag a screen owns and views follow; `changed` fires only on a real change.
class BoolValueNotifier final : public QObject {
  Q_OBJECT
 public:
  explicit BoolValueNotifier(bool value = false, QObject* parent = nullptr)
      : QObject(parent), _value(value) {}
  [[nodiscard]] bool value() const { return _value; }
  void setValue(bool value) {
    if (value == _value) return;
    _value = value;
    emit changed(value);
  }

 signals:
  void changed(bool value);

 private:
  bool _value;
};

// A text a screen owns and views follow; `changed` fires only on a real change.
class TextValueNotifier final : public QObject {
  Q_OBJECT
 public:
  explicit TextValueNotifier(QString value = {}, QObject* parent = nullptr)
      : QObject(parent), _value(std::move(value)) {}
  [[nodiscard]] const QString& value() const { return _value; }
  void setValue(const QString& value) {
    if (value == _value) return;
    _value = value;
    emit changed(value);
  }

 signals:
  void changed(const QString& value);

 private:
  QString _value;
};

}  // namespace tellumo::app
