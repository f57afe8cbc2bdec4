#pragma once

#include <QString>

#include "casefile/images/itk_picture.h"
#include "casefile/library/library_entry.h"

class vtkImageData;

/// An entry of the data library that holds the bytes of a picture or any other file.
///
/// It is registered directly under `ON_Geometry`, so `oxaDataLibObject::Cast` does not take it. Its
/// record has no id: the name of its side file gives it.
class oxa2DImageData : public oxaDataLibObject {
  ON_OBJECT_DECLARE(oxa2DImageData);

  int Dimension() const override { return 2; }
  bool Write(ON_BinaryArchive& archive) const override;
  bool Read(ON_BinaryArchive& archive) override;

  /// The type follows from the extension. False, leaving no bytes, for an empty or unreadable file.
  bool loadFile(const QString& path);
  const std::string& bytes() const { return m_bytes; }
  /// The path of a copy in the temporary folder, which the caller removes; empty on failure.
  QString writeTempFile() const;

  /// Decodes a DICOM, PNG or JPEG file. A picture that was decoded before outlives a failure.
  bool loadImage();
  /// Decoded on first use; null if that fails.
  ItkPicturePointer getItkImage();
  /// A PNG or JPEG picture in its own colours; otherwise null.
  vtkSmartPointer<vtkImageData> getImageData() const;

  /// A text for the running program, not stored.
  void setLabel(std::string label) { m_label = std::move(label); }
  const std::string& getLabel() const { return m_label; }

 private:
  std::string m_label;
  std::string m_bytes;
  ON_wString m_sourcePath;
  /// Only passed on from record to record.
  double m_parameter = 0;
  std::shared_ptr<ItkPicturePointer> m_image;
};
