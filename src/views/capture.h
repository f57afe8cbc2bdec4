#pragma once

#include <QVariant>

class QImage;

/// Writes the picture in the format of the path's suffix. A `size` above 0 is that of its longer
/// side. False for a null picture, and with the reason in `error` wherever it fails.
bool savePicture(const QImage& picture, const QString& path, int size, QString* error = nullptr);

/// Replaces the file by its picture with a longer side of `size`.
bool scaleImageFile(const QString& path, int size);

/// Leaves a mark in the settings while a picture is taken. If a driver ends the program meanwhile,
/// the mark stays, and the next picture is taken on the screen.
class CaptureMark {
 public:
  CaptureMark();
  CaptureMark(const CaptureMark&) = delete;
  ~CaptureMark();

  bool offScreenAllowed() const { return m_offScreenAllowed; }
  /// For a capture that does not depend on the mark: off-screen pictures stay forbidden.
  void keepVerdict() { m_after = static_cast<int>(m_offScreenAllowed); }

 private:
  bool m_offScreenAllowed;
  QVariant m_after;
};
