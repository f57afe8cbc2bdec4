/*
 * Writes, copies, hashes and deletes files, and builds names for them. Replacing and copying both
 * write through `QSaveFile`, whose target changes only at `commit`, so an early return leaves the
 * old file in place. Failures pass through `fail`, which fills the optional `error`. The name
 * functions at the end work on text alone and touch no file.
 */
#include "support/files/files.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Returns false in every case, so that callers can write `step || fail(file, error)`.
bool fail(const QFileDevice& file, QString* error) {
  if (error) *error = file.fileName() + ": " + file.errorString();
  return false;
}

bool copyContents(QFileDevice& source, QFileDevice& target, QString* error) {
  QByteArray block(1 << 20, Qt::Uninitialized);
  // A count of 0 ends the loop. A read error is negative, hence true as a condition, and is caught
  // by the first test inside.
  while (const qint64 count = source.read(block.data(), block.size())) {
    if (count < 0) return fail(source, error);
    if (target.write(block.constData(), count) != count) return fail(target, error);
  }
  // Buffered bytes can still fail to reach the disk, so the flush belongs to the result.
  return target.flush() || fail(target, error);
}

}  // namespace

bool replaceFile(const QString& path, const QByteArray& contents, QString* error) {
  QSaveFile file(path);
  // The order matters: `commit` renames the file into place and is reached only after every byte
  // was accepted and flushed.
  const bool written = file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() &&
                       file.flush() && file.commit();
  return written || fail(file, error);
}

bool copyFile(const QString& source, const QString& target, QString* error) {
  if (source == target) return true;
  QFile from(source);
  if (!from.open(QIODevice::ReadOnly)) return fail(from, error);
  QSaveFile to(target);
  if (!to.open(QIODevice::WriteOnly)) return fail(to, error);
  return copyContents(from, to, error) && (to.commit() || fail(to, error));
}

QString md5OfFile(const QString& path) {
  QFile file(path);
  QCryptographicHash hash(QCryptographicHash::Md5);
  if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) return {};
  return hash.result().toHex();
}

QString md5OfText(const QString& text) {
  const QByteArray upToFirstZero(text.toUtf8().constData());
  return QCryptographicHash::hash(upToFirstZero, QCryptographicHash::Md5).toHex();
}

bool deleteFilesMatching(const QString& folder, const QString& nameFilter) {
  // To QDir an empty path is the working folder.
  if (folder.isEmpty()) return false;
  QDir dir(folder);
  // `AllEntries` lists subfolders too, but `remove` deletes files only. The result tells of
  // matches, not of removals.
  const QStringList names = dir.entryList({nameFilter}, QDir::AllEntries | QDir::NoDotAndDotDot);
  for (const QString& name : names) dir.remove(name);
  return !names.isEmpty();
}

namespace {

// Where the system makes temporary files without a name at first, one whose name the folder
// refuses opens all the same and has none, and tells no reason: the reason is the system's for a
// file of such a name.
QString unnamedReason(const QString& nameTemplate) {
  QString name = nameTemplate;
  if (const auto run = name.lastIndexOf(QLatin1String("XXXXXX")); run >= 0)
    name.replace(run, 6, QStringLiteral("000000"));
  QFile probe(name);
  // `NewOnly` makes the open fail on an existing file instead of emptying it, so the removal below
  // only hits the probe itself.
  if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return probe.errorString();
  probe.remove();
  return QStringLiteral("No temporary file can be named in %1.")
      .arg(QDir::toNativeSeparators(QFileInfo(name).absolutePath()));
}

}  // namespace

// The `QTemporaryFile` deletes its file on return, so the caller gets a name with no file behind
// it.
QString makeTemporaryFileName(const QString& nameTemplate, QString* error) {
  QTemporaryFile file(nameTemplate);
  const bool opened = file.open();
  if (opened && !file.fileName().isEmpty()) return file.fileName();
  if (error) *error = opened ? unnamedReason(nameTemplate) : file.errorString();
  return {};
}

QString asideNameTemplate(const QString& path) {
  const QFileInfo target(path);
  const QString name = target.fileName();
  // The dot and the six letters take the place of the name's end, which keeps its length.
  constexpr int kAdded = 8;
  // "scan-geo.oxa" has 12 characters and keeps its first 4, which gives ".scan.XXXXXX", again 12.
  return target.absolutePath() + "/." + name.left(std::max<qsizetype>(name.size() - kAdded, 0)) +
         ".XXXXXX";
}

QString copyToTemporaryFile(const QString& path, QTemporaryFile& temporaryFile) {
  constexpr qint64 kSizeLimit = 200 << 20;
  QFile source(path);
  // `resize(0)` drops what an earlier use left in the file. The copy lasts as long as the caller's
  // `temporaryFile`, which removes it by default when destroyed.
  const bool copied = temporaryFile.open() && source.open(QIODevice::ReadOnly) &&
                      source.size() > 0 && source.size() < kSizeLimit && temporaryFile.resize(0) &&
                      copyContents(source, temporaryFile, nullptr);
  return copied ? temporaryFile.fileName() : QString();
}

QString fileNamePart(const QString& text) {
  QString part;
  part.reserve(text.size());
  for (const QChar c : text) {
    const bool unsafe =
        c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("/\\:*?\"<>|").contains(c);
    part += unsafe ? QChar('_') : c;
  }
  // "." and ".." would name a folder, and an empty part would name nothing. "a/b:c" comes out of
  // the loop as "a_b_c".
  if (part.isEmpty() || part.count('.') == part.size()) return QStringLiteral("_");
  return part;
}

QString replacedInFileName(const QString& path, const QString& from, const QString& to) {
  // With no separator both searches give -1, so `start` is 0 and the whole path is the name.
  // Replacing "scan" by "x" in "/scan/scan.oxa" gives "/scan/x.oxa".
  const qsizetype start =
      std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
  return path.left(start) + path.mid(start).replace(from, to);
}
