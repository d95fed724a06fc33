/*
 * Chooses the localized phrase for a route step, by its maneuver type in `convertOsrmInstruction`
 * or by its modifier in `turnInstruction`. Types are compared exactly, while direction words and
 * exit numbers are searched for inside the text. A step that matches nothing keeps its own text,
 * if it has one.
 */
#include "modules/movexa/navigation_modal/route_instructions.h"

#include "shared/services/app_localizations.h"

namespace tellumo::app::navigation {

QString convertOsrmInstruction(const QString& type, const QString& instruction,
                               const AppLocalizations& l10n) {
  // The lower-case copy serves the searches; text that is passed through keeps its own capitals.
  const QString lower = instruction.toLower();
  const auto tr = [&l10n](const char* key) { return l10n.tr(QString::fromLatin1(key)); };
  if (type == u"depart") return tr("startYourJourney");
  if (type == u"turn") {
    if (lower.contains(u"left")) return tr("turnLeft");
    if (lower.contains(u"right")) return tr("turnRight");
    return instruction.isEmpty() ? tr("turnInstruction") : instruction;
  }
  if (type == u"new name") return tr("continueOnRoad");
  if (type == u"continue") return tr("continueStraight");
  if (type == u"arrive") return tr("arrivedAtDestination");
  if (type == u"merge") return tr("mergeOntoMainRoad");
  if (type == u"on ramp") return tr("takeOnRamp");
  if (type == u"off ramp") return tr("takeExit");
  if (type == u"fork") return tr("atForkKeepRight");
  if (type == u"end of road") return tr("atEndOfRoadTurn");
  if (type == u"roundabout" || type == u"rotary") return tr("enterRoundabout");
  // The exit is read from the ordinal in the text: "2nd exit" gives the second-exit phrase, "4th
  // exit" the general one.
  if (type == u"roundabout turn") {
    if (lower.contains(u"1st")) return tr("takeFirstExitRoundabout");
    if (lower.contains(u"2nd")) return tr("takeSecondExitRoundabout");
    if (lower.contains(u"3rd")) return tr("takeThirdExitRoundabout");
    return tr("takeExitAtRoundabout");
  }
  if (type == u"notification") return tr("roadNameChanges");
  return instruction.isEmpty() ? tr("followRoute") : instruction;
}

QString turnInstruction(const QString& modifier, const QString& instruction,
                        const AppLocalizations& l10n) {
  if (modifier.isEmpty()) return instruction;
  // A substring test, so "slight left" and "sharp left" both count as left; "uturn" matches
  // nothing here and leaves the instruction as it was.
  if (modifier.contains(u"left")) return l10n.tr(QStringLiteral("turnLeft"));
  if (modifier.contains(u"right")) return l10n.tr(QStringLiteral("turnRight"));
  if (modifier == u"straight") return l10n.tr(QStringLiteral("continueStraight"));
  return instruction;
}

}  // namespace tellumo::app::navigation
