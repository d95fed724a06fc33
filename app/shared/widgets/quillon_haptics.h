#pragma once

#include <QObject>

namespace tellumo::app {

// Haptic requests of the kit. A desktop has no actuator, so a request only announces itself;
// tests and a future platform channel listen to `requested`.
class QuillonHaptics final : public QObject {
  Q_OBJECT
 public:
  enum class Kind { LightImpact, MediumImpact, HeavyImpact, SelectionClick };
  Q_ENUM(Kind)

  static QuillonHaptics& instance();
  static void lightImpact() { instance().request(Kind::LightImpact); }
  static void mediumImpact() { instance().request(Kind::MediumImpact); }
  static void heavyImpact() { instance().request(Kind::HeavyImpact); }
  static void selectionClick() { instance().request(Kind::SelectionClick); }

 signals:
  void requested(tellumo::app::QuillonHaptics::Kind kind);

 private:
  QuillonHaptics() = default;
  void request(Kind kind) { emit requested(kind); }
};

}  // namespace tellumo::app
