#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

class QStackedWidget;

namespace tellumo::app {

class DesktopSheetContent;
class DesktopSheetTabStrip;
class Navigator;
class QuillonBottomSheetScope;
struct DesktopSheetTabEntry;

// What an empty sheet panel shows: a right-sidebar glyph in the middle.
class DesktopSheetPlaceholder final : public QWidget {
  Q_OBJECT

 public:
  explicit DesktopSheetPlaceholder(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The page of one tab: a navigator of its own whose first page frames the sheet's content, so the
// content can push further pages inside its tab. Banners raised from inside the tab show over
// the tab's own area.
class DesktopStackedSheetPage final : public QWidget {
  Q_OBJECT

 public:
  DesktopStackedSheetPage(const DesktopSheetTabEntry& entry, bool dark, QWidget* parent = nullptr);

  [[nodiscard]] QString entryId() const { return _entryId; }
  [[nodiscard]] Navigator* navigator() const { return _navigator; }
  // Follows a theme switch: a tab opened without a colour of its own takes the new ground.
  void setDark(bool dark);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _entryId;
  QColor _color;
  bool _ownColor = false;
  Navigator* _navigator = nullptr;
  QuillonBottomSheetScope* _scope = nullptr;
  DesktopSheetContent* _chrome = nullptr;
};

// The sheet panel beside the business shell. While it exists the application-wide sheet stack is
// attached and every sheet opens here as a tab; destroying it closes every tab without a value.
class TellumoDesktopSheetPanelHost final : public QWidget {
  Q_OBJECT

 public:
  explicit TellumoDesktopSheetPanelHost(bool dark, QWidget* parent = nullptr);
  ~TellumoDesktopSheetPanelHost() override;

  [[nodiscard]] DesktopSheetTabStrip* tabStrip() const { return _strip; }
  [[nodiscard]] DesktopStackedSheetPage* pageOf(const QString& entryId) const;
  // The page shown now, or nullptr while the placeholder shows.
  [[nodiscard]] DesktopStackedSheetPage* currentPage() const;
  [[nodiscard]] DesktopSheetPlaceholder* placeholder() const { return _placeholder; }
  [[nodiscard]] bool isDark() const { return _dark; }
  // A theme switch of the shell: the strip and every open tab follow, nothing closes.
  void setDark(bool dark);

 private:
  void sync();

  bool _dark;
  DesktopSheetTabStrip* _strip = nullptr;
  QWidget* _stripRow = nullptr;
  QStackedWidget* _body = nullptr;
  QStackedWidget* _pages = nullptr;
  DesktopSheetPlaceholder* _placeholder = nullptr;
  QHash<QString, QPointer<DesktopStackedSheetPage>> _byId;
  QPointer<QWidget> _lastShown;
};

}  // namespace tellumo::app
