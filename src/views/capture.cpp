/*
 * Saves pictures by way of a temporary file, and keeps a mark in the settings that tells the next
 * capture whether the last one ended.
 */
#include "views/capture.h"

#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QSettings>

namespace {

constexpr char kMarkKey[] = "RenderCtrl/SetOffScreenRendering";

}  // namespace

bool savePicture(const QImage& picture, const QString& path, int size, QString* error) {
  const auto failed = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (picture.isNull()) return failed(QStringLiteral("There is no picture."));
  QImage scaled = picture;
  if (size > 0) {
    scaled = picture.width() > picture.height()
                 ? picture.scaledToWidth(size, Qt::SmoothTransformation)
                 : picture.scaledToHeight(size, Qt::SmoothTransformation);
  }
  const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
  const int quality = format.startsWith("jp") ? 95 : -1;
  // The target keeps its old content until `commit`, so a failed write leaves the picture that
  // `scaleImageFile` has read in place.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return failed(file.errorString());
  if (!scaled.save(&file, format, quality)) {
    file.cancelWriting();
    return failed(QStringLiteral("The picture cannot be written as %1.").arg(QString(format)));
  }
  return file.commit() || failed(file.errorString());
}

bool scaleImageFile(const QString& path, int size) { return savePicture(QImage(path), path, size); }

CaptureMark::CaptureMark() {
  QSettings settings;
  const QString found = settings.value(kMarkKey).toString();
  m_offScreenAllowed = found != "2" && found != "0";
  // A bool is stored as "true" or "false", and neither forbids, so a finished capture allows
  // off-screen pictures again; the number 0 from `keepVerdict` does forbid them.
  m_after = m_offScreenAllowed;
  settings.setValue(kMarkKey, "2");
  // Written out at once, since a program that ends during the capture could lose a mark still held
  // in memory.
  settings.sync();
}

CaptureMark::~CaptureMark() { QSettings().setValue(kMarkKey, m_after); }
