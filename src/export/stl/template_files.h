#pragma once

#include <vtkSmartPointer.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "guide/compute/template_file.h"
#include "kernel/archive/xform.h"

class CFlatMesh;
class ON_Object;
class vtkPolyData;

/// The attribute by which a computed template surface tells what planning it was computed from.
inline constexpr const char* kComputedFromKey = "computedFrom";

/// A template surface that the computation made, by the attribute it records; any other, as one
/// read from a file, is the file's.
TemplateSource templateSourceOf(const ON_Object* surface);

/// A surface of the case in its own coordinates, and the placement that maps them into the case's.
struct PlacedSurface {
  vtkSmartPointer<vtkPolyData> mesh;
  ON_Xform placement = ON_Xform::Identity();
};

/// What the template export writes, taken from the case before anything is written.
struct TemplateFiles {
  PlacedSurface stent;
  /// Whose faults the template's are, should it be refused.
  TemplateSource stentSource = TemplateSource::File;
  /// The placement of the model scan; without one the files stay in the case's coordinates.
  std::optional<ON_Xform> modelPlacement;
  std::optional<PlacedSurface> radiologicalGuide;
  /// The model scan, which the template keeps its clearance from where it is mended in the file.
  std::optional<PlacedSurface> modelScan;
};

/// Maps the surface's own coordinates into the model scan's: the inverse of the model's placement
/// after the surface's own, so that the file lies on the scan's original file.
ON_Xform exportTransform(const ON_Xform& placement, const std::optional<ON_Xform>& modelPlacement);

/// The chosen name with every ".stl" of the file's name (not of its folders) replaced by
/// "-rguide.stl"; a name without ".stl" gets "-rguide.stl" appended, so that the guide never takes
/// the template's file.
QString radiologicalGuidePath(const QString& stentPath);

struct WrittenFiles {
  QStringList paths;
  /// Empty when every file was written.
  QString error;
  /// The template or the guide is no solid to print, as `error` says: no file was tried.
  bool refused = false;
  bool ok() const { return error.isEmpty(); }
};

/// Writes the template to `path` and the radiological guide beside it, both in the model scan's
/// coordinates, or neither: `error` then says why and `paths` is empty. Each file is replaced
/// whole. The template is written only as one closed solid in the file's coordinates, or with a
/// guide, which its pins may hold in several pieces, as closed solids
/// (`makeTemplateSolidForFile`), and the guide only as closed solids in its own
/// (`makeReductionGuideSolidForFile`); a guide that cannot be written leaves the template's file
/// as it was.
WrittenFiles writeTemplateFiles(const TemplateFiles& files, const QString& path);

/// Why `writeTemplateFiles` would not write all its files: the reason the template, or the guide
/// beside it, is no closed solid in its file's coordinates; empty when it would write them.
/// Whatever judges the template closed asks this.
QString templateFileFault(const TemplateFiles& files);

/// The template in the coordinates that `transform` takes it to, made one closed solid there, as
/// `writeSolidTemplateStl` writes it; `scan` in the same coordinates, or null. Null with the reason
/// when it is none, or keeps fine facets or patches closed off its fitting side there. With
/// `inPieces`, as a template printed with its reduction guide, it may be several closed solids.
std::unique_ptr<CFlatMesh> solidTemplateForFile(vtkPolyData* mesh, const ON_Xform& transform,
                                                const CFlatMesh* scan, QString* error,
                                                TemplateSource source, bool inPieces = false);

/// The reduction guide made so, as closed solids in one part or several there
/// (`makeReductionGuideSolidForFile`): it is printed beside the template.
std::unique_ptr<CFlatMesh> solidGuideForFile(vtkPolyData* mesh, const ON_Xform& transform,
                                             const CFlatMesh* scan, QString* error);

/// Writes the template to `path` in the coordinates that `transform` takes it to, only if it is one
/// closed solid there; else nothing, and `error` says why.
bool writeSolidTemplateStl(vtkPolyData* mesh, const QString& path, const ON_Xform& transform,
                           const CFlatMesh* scan, QString* error, TemplateSource source);
