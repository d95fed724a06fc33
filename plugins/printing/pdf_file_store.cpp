#include "printing/pdf_file_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace tellumo::plugins::printing {

namespace {

// Keeps a name with its " (n)" counter well under the 255-byte limit of file systems.
constexpr qsizetype kMaxStemBytes = 200;
constexpr int kMaxAttempts = 1000;

bool isEdgeJunk(QChar c) { return c == '.' || c.isSpace(); }

QString trimEnd(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && isEdgeJunk(text[end - 1])) --end;
  return text.left(end);
}

QString trimEdges(const QString& text) {
  qsizetype start = 0;
  while (start < text.size() && isEdgeJunk(text[start])) ++start;
  return trimEnd(text.mid(start));
}

QString withoutControls(const QString& name) {
  QString text;
  text.reserve(name.size());
  for (const QChar c : name) {
    // Format characters (e.g. right-to-left overrides) can disguise a name's real ending.
    if (c.category() == QChar::Other_Format) continue;
    text.append(c.category() == QChar::Other_Control ? QChar(' ') : c);
  }
  return text.simplified();
}

QString lastComponent(const QString& text) {
  // Both separators: names from data may come from other systems.
  const QStringList parts = QString(text).replace('\\', '/').split('/', Qt::SkipEmptyParts);
  for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
    const QString part = it->trimmed();
    if (!part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..")) return part;
  }
  return QString();
}

QString capped(QString stem) {
  while (stem.toUtf8().size() > kMaxStemBytes) {
    stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1);
  }
  return stem;
}

}  // namespace

QString reducePdfFileName(const QString& name) {
  QString stem = lastComponent(withoutControls(name));
  // Characters other desktops refuse in file names, for when the file is copied on.
  for (QChar& c : stem) {
    if (QStringLiteral("<>:\"|?*").contains(c)) c = '_';
  }
  // The ending first, so that ".pdf" alone leaves nothing rather than "pdf".
  stem = trimEnd(stem);
  if (stem.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) stem.chop(4);
  stem = trimEdges(capped(trimEdges(stem)));
  if (stem.isEmpty()) return QString::fromLatin1(kFallbackPdfName);
  return stem + QStringLiteral(".pdf");
}

SavedPdf saveNewPdfFile(const QString& folder, const QString& name, const QByteArray& bytes) {
  QDir dir(folder);
  if (!dir.exists() && !QDir().mkpath(folder))
    return {{}, QStringLiteral("cannot create the folder")};
  const QString fileName = reducePdfFileName(name);
  const QString stem = fileName.chopped(4);
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    const QString candidate =
        attempt == 1 ? fileName : QStringLiteral("%1 (%2).pdf").arg(stem).arg(attempt);
    const QString path = dir.filePath(candidate);
    QFile file(path);
    // NewOnly is O_EXCL: an existing file, or a link lying in wait under the
    // name, is never opened; the mode is set at creation, not afterwards.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
      const QFileInfo existing(path);
      if (existing.exists() || existing.isSymLink()) continue;
      return {{}, QStringLiteral("cannot create the file")};
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
      file.close();
      file.remove();
      return {{}, QStringLiteral("cannot write the file")};
    }
    file.close();
    return {path, {}};
  }
  return {{}, QStringLiteral("too many files of that name")};
}

}  // namespace tellumo::plugins::printing
