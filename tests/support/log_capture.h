#pragma once
// What the program logs while `captureLogLine` is the message handler. One list for the
// process: a message handler is a plain function.
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tellumo::test {

inline QStringList& capturedLogLines() {
  static QStringList lines;
  return lines;
}

inline void captureLogLine(QtMsgType, const QMessageLogContext&, const QString& message) {
  capturedLogLines() << message;
}

}  // namespace tellumo::test
