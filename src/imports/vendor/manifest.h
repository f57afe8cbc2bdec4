#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace Wendelholm {

struct ManifestPoint2 {
  double x = 0, y = 0;
};
struct ManifestPoint3 {
  double x = 0, y = 0, z = 0;
};

/// The volume's frame as the export gives it: a matrix by rows and a shift. Kept, not used.
struct ManifestCoordinateSystem {
  double m11 = 0, m12 = 0, m13 = 0, m21 = 0, m22 = 0, m23 = 0, m31 = 0, m32 = 0, m33 = 0;
  double dx = 0, dy = 0, dz = 0;
};

struct ManifestModel {
  std::string type;
  std::string file;
};

struct ManifestCrown {
  std::string toothNumber;
  std::string file;
};

/// One planned implant; sizes in micrometres, positions in millimetres.
struct ManifestImplant {
  ManifestPoint3 position;
  ManifestPoint3 orientation;
  /// Whether the export gave an orientation at all.
  bool hasOrientation = false;
  std::string manufacturerName;
  std::string brandName;
  std::string modelName;
  int toothNumber = 0;
  int quadrant = 0;
  int toothInQuadrant = 0;
  int length = 0;
  int coronalDiameter = 0;
  int apicalDiameter = 0;
  std::string file;
  /// 0 upper, 1 lower, 2 not known.
  int jaw = 2;

  /// Without leading and trailing blanks and tabs.
  void setModelName(const std::string& name);
  /// The first and second decimal digit of the tooth number; -1 for a sign or no digit.
  void setQuadrantFromToothNumber();
  /// 0 for quadrants 1 and 2, 1 for 3 and 4; other quadrants leave the jaw as it is.
  void applyJawRule();
};

struct ManifestPanoramicSurface {
  double position = 0;
  double height = 0;
  std::string file;
  std::vector<ManifestPoint2> points;
};

/// One nerve canal, its points from the mental foramen or the mandibular foramen on, as exported.
struct ManifestCanal {
  double diameter = 0;
  std::vector<ManifestPoint3> points;
};

std::string trimString(const std::string& text, std::string_view characters);

/// The manifest "Export.xml" of a CT vendor's case export and the files that it names, read into
/// plain records. A parse appends to what is held and tells what it could not read: a value that is
/// present but no number, an implant without its position or size, several analyses, a malformed
/// file.
class oxaWendelholmDataParsing {
 public:
  /// Finds and reads the manifest below `folder`, which it remembers for the files. On any failure
  /// nothing changes but the folder, and `problems` says why.
  bool readManifestFile(const QString& folder);
  /// Reads records from the manifest's JSON form, appending. False, changing nothing, for text
  /// that is not JSON or has no root, and for a manifest with problems.
  bool parseManifestJson(const std::string& text);

  /// The full path of the first file, depth first through `folder` with its entries sorted by
  /// name, whose path ends with `name` at a separator. Symbolic links are not followed. Empty when
  /// there is none.
  static QString findFile(const QString& folder, const QString& name);
  QString findManifest(const QString& folder) const { return findFile(folder, "Export.xml"); }
  /// Empty while no export folder is known, as in a case read back from its file.
  QString findExportFile(const std::string& name) const;

  const std::string& jsonText() const { return m_jsonText; }
  void setJsonText(std::string text) { m_jsonText = std::move(text); }
  const QString& exportFolder() const { return m_exportFolder; }
  const ManifestCoordinateSystem& coordinateSystem() const { return m_coordinateSystem; }
  const std::vector<ManifestModel>& models() const { return m_models; }
  const std::vector<ManifestCrown>& crowns() const { return m_crowns; }
  /// The import fills in tooth numbers, quadrants and jaws that the export left open.
  std::vector<ManifestImplant>& implants() { return m_implants; }
  const std::vector<ManifestImplant>& implants() const { return m_implants; }
  const ManifestPanoramicSurface& panoramicSurface() const { return m_panoramicSurface; }
  const std::vector<ManifestCanal>& canals() const { return m_canals; }
  /// Why the last read or parse failed, one line each; empty after a success.
  const QStringList& problems() const { return m_problems; }

 private:
  std::string m_jsonText;
  ManifestCoordinateSystem m_coordinateSystem;
  std::vector<ManifestModel> m_models;
  std::vector<ManifestCrown> m_crowns;
  std::vector<ManifestImplant> m_implants;
  ManifestPanoramicSurface m_panoramicSurface;
  std::vector<ManifestCanal> m_canals;
  QString m_exportFolder;
  QStringList m_problems;
};

}  // namespace Wendelholm
