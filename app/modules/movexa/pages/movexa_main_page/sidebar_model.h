#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "shared/widgets/quillon_icons.h"
#include "tellumo/engine/json.h"

namespace tellumo::app {

class AppLocalizations;

// One sidebar entry: the outline icon, the filled one shown while it is selected, the text.
struct NavItem {
  QuillonGlyph icon = QuillonGlyph::None;
  QuillonGlyph activeIcon = QuillonGlyph::None;
  QString label;
};

// The five entries in tab order (Home, Maps, Orders, Messages, Account), made anew on each call.
[[nodiscard]] QList<NavItem> movexaNavItems(const AppLocalizations& l10n);

// Tab indices of the driver frame.
enum MovexaTab { kHomeTab = 0, kMapsTab = 1, kOrdersTab = 2, kMessagesTab = 3, kAccountTab = 4 };
inline constexpr int kMovexaTabCount = 5;

// The resizable sidebar's width rules. Nothing is stored: every frame starts at 260.
struct SidebarGeometry {
  static constexpr double kStartWidth = 260;
  static constexpr double kMinWidth = 72;
  static constexpr double kMaxWidth = 360;
  // During a drag the sidebar counts as collapsed at this width and below.
  static constexpr double kCollapsedAtMost = 82;
  // A drag released below this snaps to the collapsed width.
  static constexpr double kSnapBelow = 110;
  // Wider than this the sidebar shows labels and the user card.
  static constexpr double kWideAbove = 140;

  double width = kStartWidth;
  bool collapsed = false;
  double widthBeforeCollapse = kStartWidth;

  void dragBy(double dx);
  void endDrag();
  // Collapses, or restores the width before the last collapse by tap.
  void tap();
  [[nodiscard]] bool wide() const { return width > kWideAbove; }
};

// The tab that a swipe request `direction` moves to from `current`: none unless Maps is shown
// and the direction is not 0; none past the first or the last tab.
[[nodiscard]] std::optional<int> mapsSwipeTarget(int current, int direction);

// The user card's first line: "@" and the profile's user name, else the signed-in name, else
// the driver label.
[[nodiscard]] QString userCardTitle(const std::optional<Json>& userData,
                                    const std::optional<QString>& settingsName,
                                    const QString& driverLabel);
// The avatar's letter: the signed-in name's first letter upper-cased, else "D".
[[nodiscard]] QString avatarLetter(const std::optional<QString>& settingsName);

enum class AvatarSource { Letter, DataUri, Url };
// What a profile image reference shows: nothing usable or SVG text gives the letter.
[[nodiscard]] AvatarSource avatarSourceOf(const QString& reference);
// The Base64 part of a "data:image" reference (after its last comma).
[[nodiscard]] QByteArray avatarDataPayload(const QString& reference);

// A profile image reference made a full URL: absolute URLs unchanged, paths on `baseUrl`.
[[nodiscard]] QString movexaImageUrl(const QString& reference, const QString& baseUrl);

}  // namespace tellumo::app
