#pragma once

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "kernel/archive/object.h"

/// What an entry of the data library holds. The numbers are stored.
enum class EntryType : std::int32_t {
  None = 0,
  Mesh = 1,
  OtherFile = 2,
  Dicom = 3,
  Png = 4,
  Jpeg = 5,
  OfficeDocument = 6,
  Pdf = 7,
  Spreadsheet = 8,
};

/// Where its content comes from when the case is opened again. The numbers are stored.
enum class EntryStorage : std::int32_t { None = 0, Resource = 1, Catalogue = 2, SideFile = 3 };

/// An entry of the data library; as it stands, one for a mesh.
class oxaDataLibObject : public ON_Geometry {
  ON_OBJECT_DECLARE(oxaDataLibObject);

  static constexpr std::int32_t kRecordVersion = 2;

  ON_UUID ModelObjectId() const override { return id; }
  bool Write(ON_BinaryArchive& archive) const override;
  bool Read(ON_BinaryArchive& archive) override;

  vtkSmartPointer<vtkPolyData> getPolyData() const { return mesh; }

  ON_UUID id = ON_CreateUuid();
  /// `polyDataCrc` of the mesh.
  std::uint32_t crc = 0;
  EntryType type = EntryType::None;
  EntryStorage storage = EntryStorage::SideFile;
  vtkSmartPointer<vtkPolyData> mesh;
  /// The version that the entry was read with.
  std::int32_t recordVersion = kRecordVersion;

 protected:
  bool readRecordVersion(ON_BinaryArchive& archive);
};
