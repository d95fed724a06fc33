/*
 * Lists the actions for one desktop tab as rows. Three rows are there in every case, while leaving
 * the split and closing the tab depend on the two flags. Each row and its action are appended to
 * two lists together, so one index serves both, and row() relies on that. A tap goes to choose(),
 * which closes the sheet and passes the action on.
 */
#include "modules/business/pages/main_navigation/desktop_tab_actions.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "shared/services/app_localizations.h"
#include "shared/widgets/quillon_bottom_sheet_scope.h"
#include "shared/widgets/quillon_list_tile.h"

namespace tellumo::app {

DesktopTabActionsSheet::DesktopTabActionsSheet(bool splitShown, bool closable,
                                               std::function<void(Action)> onAction,
                                               QWidget* parent)
    : QWidget(parent), _onAction(std::move(onAction)) {
  setObjectName(QStringLiteral("desktop_tab_actions"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 8);
  column->setSpacing(2);
  // The English text is its own key: no language has an entry for it.
  const AppLocalizations& l10n = AppLocalizations::ofOrEnglish(this);
  const QMargins inner(12, 12, 12, 12);
  // The helper captures by reference, which is fine while the constructor runs. The tap handlers
  // inside it run later, so they capture just `this` and the action by value.
  auto add = [&](Action action, QuillonGlyph glyph, const char* text, bool destructive) {
    const QString title = l10n.tr(QString::fromLatin1(text));
    auto* row = destructive
                    ? QuillonListTile::destructive(
                          QuillonIcon{glyph}, title, [this, action] { choose(action); }, {}, inner)
                    : new QuillonListTile(
                          QuillonListTileOptions{.title = title,
                                                 .leadingIcon = QuillonIcon{glyph},
                                                 .onTap = [this, action] { choose(action); },
                                                 .padding = inner});
    column->addWidget(row);
    _rows.append(row);
    _actions.append(action);
  };
  add(Action::Open, QuillonGlyph::ArrowCircleFilled, "Open Tab", false);
  add(Action::SplitLeft, QuillonGlyph::SplitRect, "Split Left", false);
  add(Action::SplitRight, QuillonGlyph::SplitRectFilled, "Split Right", false);
  // These two rows are left out, not disabled, when their flag is false; the rows above keep their
  // places either way.
  if (splitShown) add(Action::ExitSplit, QuillonGlyph::RectPlain, "Exit Split Screen", false);
  if (closable) add(Action::Close, QuillonGlyph::CloseCircleFilled, "Close Tab", true);
  column->addStretch(1);
}

// Null for an action whose row was not added, such as ExitSplit while no split is shown.
QuillonListTile* DesktopTabActionsSheet::row(Action action) const {
  const qsizetype i = _actions.indexOf(action);
  return i < 0 ? nullptr : _rows[i];
}

void DesktopTabActionsSheet::choose(Action action) {
  // The handler outlives this sheet: closing it deletes the sheet later.
  const auto handler = _onAction;
  // Without a scope around the sheet nothing is closed, and the action is still handed over.
  if (auto* scope = QuillonBottomSheetScope::of(this)) scope->closeSheet(nullptr);
  if (handler) handler(action);
}

}  // namespace tellumo::app

#include "moc_desktop_tab_actions.cpp"
