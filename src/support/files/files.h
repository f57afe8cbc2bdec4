#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>

/// Writes aside, flushes and renames, so that `path` is either what it was or all of `contents`.
/// On failure `error` gets the reason.
bool replaceFile(const QString& path, const QByteArray& contents, QString* error = nullptr);

/// Replaces `target` in the same way. Copying a file onto itself succeeds and changes nothing.
bool copyFile(const QString& source, const QString& target, QString* error = nullptr);

/// 32 lower-case hexadecimal digits; empty for a file that cannot be read.
QString md5OfFile(const QString& path);
/// The digest of the text's UTF-8 bytes up to the first zero.
QString md5OfText(const QString& text);

/// Removes the files of `folder` that match the wildcard pattern. True when anything matched.
bool deleteFilesMatching(const QString& folder, const QString& nameFilter);

/// A name that no file has, after a template of QTemporaryFile; empty on failure, with the
/// system's reason in `error`. Only a name inside `getTempFolder()` is safe from other users.
QString makeTemporaryFileName(const QString& nameTemplate, QString* error = nullptr);

/// A template for `makeTemporaryFileName` of a hidden file beside `path`, whose name is no longer
/// than that of `path`: a folder that takes the one takes the other.
QString asideNameTemplate(const QString& path);

/// Copies a file of 1 byte to under 200 MiB and returns the name of the copy, which stays open;
/// otherwise an empty text.
QString copyToTemporaryFile(const QString& path, QTemporaryFile& temporaryFile);

/// For a VTK mesh reader that cannot open `path` itself. True when it read at least one point.
template <class Reader>
bool readThroughTemporaryCopy(const QString& path, QTemporaryFile& temporaryFile, Reader* reader) {
  const QString copy = copyToTemporaryFile(path, temporaryFile);
  if (copy.isEmpty()) return false;
  reader->SetFileName(QFile::encodeName(copy).constData());
  reader->Update();
  return reader->GetOutput() && reader->GetOutput()->GetNumberOfPoints() > 0;
}

/// The text with every character that could lead a path elsewhere (separators, drive colons,
/// control characters, wildcards and quotes) replaced by "_"; a text of dots alone becomes "_" too.
/// For case ids, object names and printer names that become part of a file name.
QString fileNamePart(const QString& text);

/// `path` with every `from` in its file's name replaced by `to`, its folders as they are, so that
/// a file named after another lies beside it. Either separator ends a folder.
QString replacedInFileName(const QString& path, const QString& from, const QString& to);
