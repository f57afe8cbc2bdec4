#pragma once

#include <vtkSmartPointer.h>

#include <string_view>

#include "casefile/objects/case_object.h"
#include "kernel/archive/color.h"
#include "kernel/archive/object.h"

class oxaDataLib;
class vtkPolyData;

/// The actors and widgets of a mesh object, which the floors above hang on it when they first show
/// it.
class IMeshDisplay {
 public:
  virtual ~IMeshDisplay() = default;
  virtual void meshChanged() = 0;
  virtual void colorChanged() = 0;
};

/// A surface of the case: a scan, a marker, the template, the body of an implant. Its role and its
/// placement are in its `oxaUserData`; the mesh is in the object's own coordinates.
///
/// The object holds its mesh by itself and needs no case. The model that it is added to shares the
/// mesh with its data library, and does so again before every save.
class oxaPolyData final : public ON_Geometry, public CaseObject {
  ON_OBJECT_DECLARE(oxaPolyData);

  /// The record that holds the mesh itself, and the one that refers to a side file.
  static constexpr int kInlineVersion = 4;
  static constexpr int kCurrentVersion = 6;

  oxaPolyData();
  oxaPolyData(const oxaPolyData&) = delete;
  /// Shares mesh and texture under a new identity. Name, placement, attributes and colour are not
  /// copied.
  oxaPolyData& operator=(const oxaPolyData& source);
  ~oxaPolyData() override;

  /// Null if there is none. It is shared and must not be changed: set a new one.
  vtkPolyData* getMesh() const;
  /// `key` names a mesh of the resources or the catalogue. Null clears the mesh and keeps the
  /// reference, through which `linkToLibrary` brings it back.
  void setPolyData(vtkPolyData* mesh, const QString& key = {});

  const oxaReference& getLibraryReference() const { return m_libraryReference; }
  /// A mesh that the object holds stays, and goes by the new key.
  void setReference(const oxaReference& reference) { m_libraryReference = reference; }
  /// Enters the mesh into the library; an object without one takes that of its reference.
  void linkToLibrary(oxaDataLib& library);

  const oxaReference& getTextureReference() const { return m_textureReference; }
  void setTextureReference(const oxaReference& reference);

  /// Black until it is set.
  ON_Color color() const { return m_color; }
  /// Whether it was set in this run, as opposed to read.
  bool isColorSet() const { return m_colorSet; }
  void setColor(ON_Color color);
  void setColor(double red, double green, double blue);
  void setColor255(int red, int green, int blue) { setColor(ON_Color(red, green, blue)); }

  /// Null until one is set. It goes before anything else of the object does.
  IMeshDisplay* display() const { return m_display.get(); }
  void setDisplay(std::unique_ptr<IMeshDisplay> display) { m_display = std::move(display); }

  void setUuidFromString(std::string_view text) { m_uuid = ON_UuidFromString(text); }

  /// In milliseconds since the epoch.
  std::int64_t creationTime() const { return m_creationTime; }
  std::int64_t activationTime() const { return m_activationTime; }
  /// Makes this the object activated last, even within one millisecond.
  void touch();

  /// -1 unless the object was read from a file.
  int loadedVersion() const { return m_loadedVersion; }
  int writeVersion() const { return m_writeVersion; }
  void setWriteVersion(int version) { m_writeVersion = version; }

  bool IsValid(ON_TextLog* log = nullptr) const override;
  ON_UUID ModelObjectId() const override { return m_uuid; }
  /// Without the placement.
  ON_BoundingBox GetBBox() const override;
  /// Both find the `oxaDataLib` as the archive's context. The mesh goes into the record itself
  /// unless that library has a side file for it.
  bool Write(ON_BinaryArchive& archive) const override;
  bool Read(ON_BinaryArchive& archive) override;

  bool renewIds() override;
  oxaPolyData* bodyMesh() override { return this; }
  std::vector<oxaReference> imageReferences() const override { return {m_textureReference}; }

 private:
  void replaceMesh(vtkPolyData* mesh);
  bool isLinkedTo(const oxaDataLib& library) const;
  int versionToWrite(const oxaDataLib* library) const;
  bool writeMesh(ON_BinaryArchive& archive) const;
  bool readMesh(ON_BinaryArchive& archive);

  vtkSmartPointer<vtkPolyData> m_mesh;
  oxaReference m_libraryReference;
  oxaReference m_textureReference;
  ON_UUID m_uuid = ON_CreateUuid();
  std::int64_t m_creationTime = 0;
  std::int64_t m_activationTime = 0;
  ON_Color m_color;
  bool m_colorSet = false;
  int m_loadedVersion = -1;
  int m_writeVersion = kCurrentVersion;
  std::unique_ptr<IMeshDisplay> m_display;
};
