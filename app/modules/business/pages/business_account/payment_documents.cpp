/*
 * Turns a document id into a plain file name and stores downloaded bytes under such a name in a
 * folder that belongs to the running user alone. The caller builds the name with fileName and
 * passes it to write, which checks it again and does not rely on where it came from. Failure is
 * reported through the returned error text with an empty path, and a file that could only be
 * written in part is removed again.
 */
#include "modules/business/pages/business_account/payment_documents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace tellumo::app::payment_documents {

QString fileName(const QString& prefix, const QString& id, qint64 ms) {
  QString plain;
  for (const QChar c : id) {
    const bool keep = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                      (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                      (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
                      c == QLatin1Char('_') || c == QLatin1Char('.');
    // One character stands for each replaced one, so "a/../b" first becomes "a_.._b" and, after
    // the ".." replacement below, "a____b".
    plain += keep ? c : QLatin1Char('_');
  }
  // No "..", no hidden name, and a length any file system takes.
  plain.replace(QLatin1String(".."), QLatin1String("__"));
  // Only the id is cut to 120 characters; the prefix goes in unchanged, and the time at the end
  // survives the cut, so two downloads of one document get different names.
  return prefix + plain.left(120) + QLatin1Char('_') + QString::number(ms) + QStringLiteral(".pdf");
}

Written write(const QString& folder, const QString& name, const QByteArray& bytes) {
  if (folder.isEmpty()) return {{}, QStringLiteral("the program has no temporary folder")};
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) {
    return {{}, QStringLiteral("not a plain file name")};
  }
  const QByteArray dir = QFile::encodeName(folder);
  // EEXIST is no failure, since an earlier download may have made the folder; what really lies
  // there is checked next.
  if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST) {
    return {{}, QString::fromLocal8Bit(std::strerror(errno))};
  }
  struct stat info {};
  // The folder must be ours and a real folder: a link planted under its name is not followed.
  if (::lstat(dir.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
    return {{}, QStringLiteral("the temporary folder is not the program's own")};
  }
  if ((info.st_mode & 077) != 0 && ::chmod(dir.constData(), 0700) != 0) {
    return {{}, QString::fromLocal8Bit(std::strerror(errno))};
  }
  // O_EXCL below makes a second write under the same name fail instead of replacing the first
  // file.
  const QString path = QDir(folder).filePath(name);
  const QByteArray file = QFile::encodeName(path);
  const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return {{}, QString::fromLocal8Bit(std::strerror(errno))};
  // write() may take fewer bytes than offered, so the loop goes on from done; with no bytes it
  // does not run and an empty file is the result.
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The reason is read before close and unlink, as both may change errno.
      const QString why = QString::fromLocal8Bit(std::strerror(errno));
      ::close(fd);
      ::unlink(file.constData());
      return {{}, why};
    }
    done += n;
  }
  if (::close(fd) != 0) {
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
    ::unlink(file.constData());
    return {{}, why};
  }
  return {path, {}};
}

}  // namespace tellumo::app::payment_documents
