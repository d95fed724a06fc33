/*
 * Holds the rules behind the sidebar, its user card and the avatar as plain values, without any
 * widget. SidebarGeometry changes through a run of dragBy calls closed by endDrag, or through tap,
 * which toggles. For the avatar, avatarSourceOf sorts a reference first; its payload or its full
 * URL is then worked out separately.
 */
#include "modules/movexa/pages/movexa_main_page/sidebar_model.h"

#include <algorithm>

#include "shared/services/app_localizations.h"
#include "shared/utils/json_read.h"

namespace tellumo::app {

QList<NavItem> movexaNavItems(const AppLocalizations& l10n) {
  return {
      {QuillonGlyph::House, QuillonGlyph::HouseFilled, l10n.home()},
      {QuillonGlyph::Map, QuillonGlyph::MapFilled, l10n.maps()},
      {QuillonGlyph::CubeBox, QuillonGlyph::CubeBoxFilled, l10n.orders()},
      {QuillonGlyph::Conversation, QuillonGlyph::ChatBubbleFilled, l10n.messages()},
      {QuillonGlyph::Person, QuillonGlyph::PersonFilled, l10n.account()},
  };
}

void SidebarGeometry::dragBy(double dx) {
  // Clamping at each step drops movement past a limit: from 350, +30 gives 360, and -30 then gives
  // 330.
  width = std::clamp(width + dx, kMinWidth, kMaxWidth);
  collapsed = width <= kCollapsedAtMost;
}

void SidebarGeometry::endDrag() {
  // Released at 100, the sidebar was not yet collapsed by dragBy's limit of 82, but snaps to 72
  // here; at exactly 110 it stays.
  if (width < kSnapBelow) {
    width = kMinWidth;
    collapsed = true;
  }
}

void SidebarGeometry::tap() {
  if (collapsed) {
    // Only tap records this width. After a drag from 300 down to 72 with no earlier tap, it
    // reopens at 260.
    width = widthBeforeCollapse;
    collapsed = false;
  } else {
    widthBeforeCollapse = width;
    width = kMinWidth;
    collapsed = true;
  }
}

std::optional<int> mapsSwipeTarget(int current, int direction) {
  if (direction == 0 || current != kMapsTab) return std::nullopt;
  // Just the sign counts: -3 leads from Maps (1) to 0, and 3 leads to 2.
  const int target = direction < 0 ? current - 1 : current + 1;
  if (target < 0 || target >= kMovexaTabCount) return std::nullopt;
  return target;
}

QString userCardTitle(const std::optional<Json>& userData,
                      const std::optional<QString>& settingsName, const QString& driverLabel) {
  if (userData && userData->is_object()) {
    const auto it = userData->find("username");
    if (it != userData->end() && !it->is_null()) {
      // A user name that is present but has no text gives a bare "@"; the fallbacks below serve a
      // missing or null one.
      return QStringLiteral("@") + json::text(*it).value_or(QString());
    }
  }
  if (settingsName && !settingsName->isEmpty()) return *settingsName;
  return driverLabel;
}

QString avatarLetter(const std::optional<QString>& settingsName) {
  if (!settingsName || settingsName->isEmpty()) return QStringLiteral("D");
  return settingsName->left(1).toUpper();
}

AvatarSource avatarSourceOf(const QString& reference) {
  if (reference.isEmpty() || reference.startsWith(QLatin1String("<svg"))) {
    return AvatarSource::Letter;
  }
  if (reference.startsWith(QLatin1String("data:image"))) return AvatarSource::DataUri;
  return AvatarSource::Url;
}

QByteArray avatarDataPayload(const QString& reference) {
  const qsizetype comma = reference.lastIndexOf(QLatin1Char(','));
  // Without a comma lastIndexOf gives -1, so the whole reference is returned.
  return reference.mid(comma + 1).toLatin1();
}

QString movexaImageUrl(const QString& reference, const QString& baseUrl) {
  if (reference.isEmpty()) return {};
  if (reference.startsWith(QLatin1String("http://")) ||
      reference.startsWith(QLatin1String("https://"))) {
    return reference;
  }
  if (reference.startsWith(QLatin1Char('/'))) return baseUrl + reference;
  // The slash is added here, so a `baseUrl` that ends in one would yield two.
  return baseUrl + QLatin1Char('/') + reference;
}

}  // namespace tellumo::app
