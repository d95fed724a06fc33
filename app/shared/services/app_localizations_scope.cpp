/*
 * Attaches localizations to a widget as a child object, lets widgets below find them by walking up
 * the parents, and signals a change of locale.
 */
#include "shared/services/app_localizations_scope.h"

#include <QWidget>

namespace tellumo::app {

LocalizationScope::LocalizationScope(QWidget* host, AppLocalizations localizations)
    : QObject(host), _localizations(std::move(localizations)) {}

void LocalizationScope::setLocalizations(AppLocalizations localizations) {
  // An equal locale means equal texts, so listeners are spared a needless refresh.
  if (localizations.locale() == _localizations.locale()) return;
  _localizations = std::move(localizations);
  emit localizationsChanged();
}

LocalizationScope* LocalizationScope::nearest(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    // Without the direct-children option, a scope hosted deeper in another branch could be found.
    if (auto* scope = w->findChild<LocalizationScope*>(QString(), Qt::FindDirectChildrenOnly)) {
      return scope;
    }
  }
  return nullptr;
}

void LocalizationScope::follow(QWidget* owner, QPointer<LocalizationScope>& current,
                               std::function<void()> onChange) {
  LocalizationScope* scope = nearest(owner);
  if (scope == current) return;
  if (current) QObject::disconnect(current, nullptr, owner, nullptr);
  current = scope;
  if (current) QObject::connect(current, &LocalizationScope::localizationsChanged, owner, onChange);
  // Runs at once after a switch, even to no scope, so the owner never keeps the old texts.
  onChange();
}

}  // namespace tellumo::app

#include "moc_app_localizations_scope.cpp"
