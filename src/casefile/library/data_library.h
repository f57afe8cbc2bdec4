#pragma once

#include <vtkSmartPointer.h>

#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "casefile/images/itk_picture.h"
#include "casefile/library/reference.h"

class oxaDataLibObject;
class vtkImageData;
class vtkPolyData;
enum class EntryType : std::int32_t;

/// The meshes, pictures and attached files of a case, each kept once and shared by reference.
///
/// A mesh that is in the library must not change any more: other objects and versions may share it,
/// and its side file is written once. To edit a mesh, make a new one.
class oxaDataLib {
 public:
  /// Builds an implant's model; null if the catalogue has none. The application and the case reader
  /// set it from the catalogue. Without it, such keys lead only to meshes that were added under
  /// them.
  std::function<vtkSmartPointer<vtkPolyData>(const CatalogueMeshKey&)> readCatalogueMesh;

  /// Shares the mesh, or finds an entry of the same content; the reference carries the entry's id
  /// and `key`. Only a mesh without a key gets a side file. Null adds nothing.
  oxaReference addPolyData(vtkPolyData* mesh, const QString& key = {});
  /// Builds the mesh from the catalogue or the resources if the reference has only a key, and that
  /// is not known yet. Null if it leads nowhere.
  vtkSmartPointer<vtkPolyData> getPolyData(const oxaReference& reference);
  /// Marks the entry as one that needs no side file. False if there is none.
  bool setCatalogueStorage(const oxaReference& reference);

  /// Takes in a file of any kind. The reference has its name as key, and no uuid on failure.
  oxaReference addImageFile(const QString& path);
  /// Null unless the reference leads to a picture that can be decoded: see `oxa2DImageData`.
  ItkPicturePointer getItkImage(const oxaReference& reference) const;
  vtkSmartPointer<vtkImageData> getImageData(const oxaReference& reference) const;

  /// Builds nothing. Null if the reference leads nowhere.
  oxaDataLibObject* findEntry(const oxaReference& reference) const;
  EntryType getEntryType(const oxaReference& reference) const;
  /// In the order of their adding.
  const std::vector<std::shared_ptr<oxaDataLibObject>>& entries() const { return m_entries; }
  /// Shares the entry of `source` that the reference leads to, unless this library has it.
  void adoptEntry(const oxaDataLib& source, const oxaReference& reference);
  /// Returns how many went.
  int removeUnusedEntries(const std::set<ON_UUID>& inUse);

  // Side files: one for each stored entry, "<uuid>-sgeo.oxa", in the folder of the geometry file.

  /// `path` is the folder or a file in it. A file that fails does not stop the others; `error` gets
  /// a line for each.
  bool readSideFiles(const QString& path, QString* error = nullptr);
  /// Writes those that are missing or of an older record version.
  bool writeSideFiles(const QString& geometryPath, QString* error = nullptr) const;
  /// Without the folder. None while the older layout is forced.
  QStringList getSideFileNames() const;
  /// The XML list of the side files with their sizes and MD5 digests.
  QString writeManifest(const QString& geometryPath) const;

 private:
  std::vector<const oxaDataLibObject*> storedEntries() const;
  vtkSmartPointer<vtkPolyData> buildMesh(const QString& key) const;

  struct Digest {
    qint64 size = -1;
    qint64 modified = 0;
    QString md5;
  };

  std::vector<std::shared_ptr<oxaDataLibObject>> m_entries;
  /// A key keeps leading to the first mesh that came under it.
  std::map<QString, ON_UUID> m_keys;
  /// By path, so that a save does not read every scan again.
  mutable std::map<QString, Digest> m_digests;
};

/// Whether TARVELUNE_VERSION24 asks for the layout that keeps the meshes in the geometry file.
bool isOlderLayoutForced();
