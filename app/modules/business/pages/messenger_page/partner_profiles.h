#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include "tellumo/engine/json.h"

namespace tellumo::app {

// The conversation partners' profile records of the signed-in seller, kept for the session: the
// shell builds the Messages page anew at every visit, and a partner once looked up (found or
// not) is not asked for again until the session ends. A lookup runs once however many cards
// ask for the name meanwhile, and its answer is kept even when the page that asked has gone.
class PartnerProfiles final : public QObject {
  Q_OBJECT

 public:
  static PartnerProfiles& instance();

  // The records looked up in this session, by partner name.
  [[nodiscard]] const QHash<QString, Json>& profiles();
  [[nodiscard]] bool contains(const QString& name);
  // Starts the lookup of `name` unless it is known or under way.
  void request(const QString& name);
  // Forgets every record (the next session starts empty).
  void clear();

 signals:
  void profileFound(const QString& name, const Json& profile);

 private:
  PartnerProfiles();
  // Clears the records when the signed-in account (or its backend) is no longer the one they
  // were asked for.
  void followSession();
  QCoro::Task<void> lookUp(QString name, quint64 generation);

  QHash<QString, Json> _profiles;
  QSet<QString> _running;
  QString _owner;
  quint64 _generation = 0;
};

}  // namespace tellumo::app
