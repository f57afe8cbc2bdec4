#pragma once

#include <vtkSmartPointer.h>

#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imports/vendor/manifest.h"
#include "kernel/archive/object.h"

class vtkPolyData;

namespace Wendelholm {

/// A mesh file of the export, read; `problem` says why there is no mesh.
struct ModelFile {
  vtkSmartPointer<vtkPolyData> mesh;
  QString problem;
  bool loaded() const { return problem.isEmpty(); }
};

/// A CT vendor's case export kept in the case file: the manifest's JSON text is stored, scrambled,
/// and parsed again when the case is read. What the import builds of it (nerves, bite spline,
/// meshes) is derived on demand; meshes are read from the export folder, which only an import
/// knows. Copies share one parsed manifest.
class oxaWendelholmData final : public ON_Object {
  ON_OBJECT_DECLARE(oxaWendelholmData);

  /// Created empty on first use.
  std::shared_ptr<oxaWendelholmDataParsing> getParsedCase();
  /// Holds `parsed` from now on, in place of the manifest it shared before.
  void replaceParsedCase(std::shared_ptr<oxaWendelholmDataParsing> parsed) {
    m_parsedCase = std::move(parsed);
  }

  /// One point list a canal, in manifest order: every second point of a canal of up to 50, every
  /// fifth of a longer one, and its last point always, so that a nerve ends where its canal does.
  std::vector<std::vector<std::array<double, 3>>> getCanalPoints();
  /// "BiteSplineP0" the panoramic surface's first point, "BiteSplineP1" its first lowest in y,
  /// "BiteSplineP2" its last; empty without points.
  std::map<std::string, std::array<double, 2>> getBiteSplinePoints();

  /// By "Crown-" and the tooth number; a later crown of the same tooth replaces an earlier one.
  /// Each crown whose mesh does not load adds a line to `problems`.
  std::map<std::string, vtkSmartPointer<vtkPolyData>> getCrowns(QStringList& problems);
  /// By tooth number, "-" and model name.
  std::map<std::string, vtkSmartPointer<vtkPolyData>> getImplantModels(QStringList& problems);
  /// The jaw models and whatever other models the export lists, by their type.
  std::map<std::string, vtkSmartPointer<vtkPolyData>> getModels(QStringList& problems);
  ModelFile loadCrownModel(const ManifestCrown& crown);
  ModelFile loadImplantModel(const ManifestImplant& implant);
  /// The file of the last model of type "Maxilla" (jaw 0) or "Mandible" (jaw 1); empty otherwise.
  QString jawModelFile(int jaw);
  ModelFile loadJawModel(int jaw);

  /// The manifest's JSON text; empty without a parsed manifest.
  void serialize(std::string& text) const;
  bool writeToStream(std::ostream& out) const;
  bool readFromStream(std::istream& in);
  /// STL or PLY, the extension in any letter case.
  static ModelFile loadModelFile(const QString& path);

  bool IsValid(ON_TextLog* = nullptr) const override { return true; }
  /// Version 1 and the scrambled text; a zero byte does not end it.
  bool Write(ON_BinaryArchive& archive) const override;
  /// Refuses another version than 0 or 1.
  bool Read(ON_BinaryArchive& archive) override;

 private:
  ModelFile loadExportFile(const std::string& name);

  std::shared_ptr<oxaWendelholmDataParsing> m_parsedCase;
};

}  // namespace Wendelholm
