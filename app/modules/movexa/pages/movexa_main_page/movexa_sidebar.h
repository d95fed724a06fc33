#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "tellumo/engine/json.h"

class QVBoxLayout;
class QVariantAnimation;

namespace tellumo::app {

class SidebarAvatar;

// What the sidebar draws; the frame hands a new one after every change.
struct SidebarView {
  int currentIndex = 0;
  bool wide = true;
  bool light = true;
  std::optional<Json> userData;
  std::optional<QString> settingsName;
  QString baseUrl;
};

// The logo: the full word mark when wide, the small mark when narrow, cross-fading over 250 ms.
class SidebarLogo final : public QWidget {
  Q_OBJECT
 public:
  explicit SidebarLogo(QWidget* parent = nullptr);
  void setLogo(bool wide, bool light);
  // Where the bundle's images are read from when no engine runs (tests, benchmarks).
  static void setAssetsDirectoryForTesting(const QString& directory);
  [[nodiscard]] bool showsWide() const { return _wide; }
  [[nodiscard]] QSize sizeHint() const override { return {200, 64}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  [[nodiscard]] QPixmap pictureFor(bool wide, bool light) const;

  bool _wide = true;
  bool _light = true;
  bool _set = false;
  QPixmap _from;
  QPixmap _to;
  double _fade = 1;
  QVariantAnimation* _crossFade;
};

// The driver frame's sidebar: logo, the five tab entries and, when wide, the user card.
class MovexaSidebar final : public QWidget {
  Q_OBJECT
 public:
  explicit MovexaSidebar(std::function<void(int)> onChoose, QWidget* parent = nullptr);

  void setView(const SidebarView& view);
  [[nodiscard]] const SidebarView& view() const { return _view; }
  [[nodiscard]] SidebarAvatar* avatar() const { return _avatar; }
  [[nodiscard]] SidebarLogo* logo() const { return _logo; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void rebuildEntries();
  void rebuildUserCard();

  std::function<void(int)> _onChoose;
  SidebarView _view;
  bool _built = false;
  QString _language;
  SidebarLogo* _logo;
  QWidget* _entries = nullptr;
  QVBoxLayout* _entriesLayout = nullptr;
  QWidget* _userCard = nullptr;
  SidebarAvatar* _avatar = nullptr;
};

}  // namespace tellumo::app
