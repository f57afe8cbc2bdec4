/*
 * Turns the template and its reduction guide into the solids that go to file. A surface is first
 * moved into the file's coordinates and made solid there, then converted back to VTK data for the
 * STL writer, so that what is judged is what is written. The check that only reports a fault and
 * the export that writes use the same helpers with the same arguments; a change to one has to be
 * made in the other, or their verdicts part.
 */
#include "export/stl/template_files.h"

#include <vtkPolyData.h>

#include <QCoreApplication>
#include <QFile>

#include <functional>
#include <vector>

#include "casefile/meshes/mesh_conversions.h"
#include "casefile/texts/user_strings.h"
#include "export/stl/transformed_stl.h"
#include "guide/compute/template_file.h"
#include "kernel/mesh/flat_mesh.h"
#include "support/files/files.h"

// Only whether the attribute has text counts here, not what the text says.
TemplateSource templateSourceOf(const ON_Object* surface) {
  return attributeText(surface, kComputedFromKey).isEmpty() ? TemplateSource::File
                                                            : TemplateSource::Computed;
}

ON_Xform exportTransform(const ON_Xform& placement, const std::optional<ON_Xform>& modelPlacement) {
  if (!modelPlacement) return placement;
  // With the model shifted by 10 along x and the surface by 12, the surface's origin lies at 12 in
  // the case and at 2 in the file.
  return modelPlacement->Inverse() * placement;
}

// "case.stl" gives "case-rguide.stl", while "case.STL" gives "case.STL-rguide.stl".
QString radiologicalGuidePath(const QString& stentPath) {
  const QString guide =
      replacedInFileName(stentPath, QStringLiteral(".stl"), QStringLiteral("-rguide.stl"));
  // A name without ".stl" (none, or ".STL") would put the guide in the template's own file.
  return guide == stentPath ? stentPath + QStringLiteral("-rguide.stl") : guide;
}

namespace {

// A printed part moved into the coordinates of its file and made solid there by `make`.
std::unique_ptr<CFlatMesh> solidForFile(
    vtkPolyData* mesh, const ON_Xform& transform, const CFlatMesh* scan, QString* error,
    const QString& empty, const std::function<QString(CFlatMesh&, const CFlatMesh*)>& make) {
  // Only the mesh is moved by the transform; the scan is handed on as it is, so the caller must
  // already have put it in the file's coordinates.
  std::unique_ptr<CFlatMesh> moved = polyDataToFlatMesh(mesh, transform);
  if (!moved || moved->getNumberOfPolygons() == 0) {
    if (error) *error = empty;
    return nullptr;
  }
  // The mesh is worked on in place, and an empty answer means success. On a reason the moved mesh
  // is dropped, so callers never get a half-made solid.
  const QString why = make(*moved, scan);
  if (why.isEmpty()) return moved;
  if (error) *error = why;
  return nullptr;
}

}  // namespace

std::unique_ptr<CFlatMesh> solidTemplateForFile(vtkPolyData* mesh, const ON_Xform& transform,
                                                const CFlatMesh* scan, QString* error,
                                                TemplateSource source, bool inPieces) {
  // The lambda carries the source and the choice of pieces, which the shared helper's two-argument
  // call has no room for.
  return solidForFile(mesh, transform, scan, error,
                      QStringLiteral("The template has no triangles."),
                      [source, inPieces](CFlatMesh& guide, const CFlatMesh* scanThere) {
                        return makeTemplateSolidForFile(guide, scanThere, source, inPieces);
                      });
}

std::unique_ptr<CFlatMesh> solidGuideForFile(vtkPolyData* mesh, const ON_Xform& transform,
                                             const CFlatMesh* scan, QString* error) {
  return solidForFile(mesh, transform, scan, error,
                      QStringLiteral("The reduction guide has no triangles."),
                      makeReductionGuideSolidForFile);
}

bool writeSolidTemplateStl(vtkPolyData* mesh, const QString& path, const ON_Xform& transform,
                           const CFlatMesh* scan, QString* error, TemplateSource source) {
  const std::unique_ptr<CFlatMesh> solid =
      solidTemplateForFile(mesh, transform, scan, error, source);
  // No transform goes to the writer, since the solid already lies in the file's coordinates and
  // would be moved twice.
  return solid && writeTransformedStl(meshToPolyData(solid.get()), path, nullptr, error);
}

namespace {

ON_Xform fileTransformOf(const TemplateFiles& files, const PlacedSurface& surface) {
  return exportTransform(surface.placement, files.modelPlacement);
}

// The model scan where the template's file puts it; null without one.
std::unique_ptr<CFlatMesh> scanInFile(const TemplateFiles& files) {
  if (!files.modelScan) return nullptr;
  // A scan whose placement equals the model placement comes out in its own coordinates, as the two
  // cancel out.
  return polyDataToFlatMesh(files.modelScan->mesh, fileTransformOf(files, *files.modelScan));
}

// Callers must check first that there is a guide, as the optional is dereferenced unchecked.
std::unique_ptr<CFlatMesh> solidGuideOf(const TemplateFiles& files, const CFlatMesh* scan,
                                        QString& error) {
  return solidGuideForFile(files.radiologicalGuide->mesh,
                           fileTransformOf(files, *files.radiologicalGuide), scan, &error);
}

}  // namespace

QString templateFileFault(const TemplateFiles& files) {
  QString error;
  const std::unique_ptr<CFlatMesh> scan = scanInFile(files);
  if (solidTemplateForFile(files.stent.mesh, fileTransformOf(files, files.stent), scan.get(),
                           &error, files.stentSource, files.radiologicalGuide.has_value()) &&
      files.radiologicalGuide) {
    // Only the reason is wanted, so the solid is dropped. The guide is judged only after the
    // template has passed, which keeps the template's reason from being overwritten.
    solidGuideOf(files, scan.get(), error);
  }
  return error;
}

// The guide is printed with the template, so both are judged before either file is written, and
// a guide that cannot be written takes the template's file back: a failed export leaves neither.
WrittenFiles writeTemplateFiles(const TemplateFiles& files, const QString& path) {
  WrittenFiles written;
  const std::unique_ptr<CFlatMesh> scan = scanInFile(files);
  const std::unique_ptr<CFlatMesh> stent =
      solidTemplateForFile(files.stent.mesh, fileTransformOf(files, files.stent), scan.get(),
                           &written.error, files.stentSource, files.radiologicalGuide.has_value());
  std::unique_ptr<CFlatMesh> guide;
  if (stent && files.radiologicalGuide) guide = solidGuideOf(files, scan.get(), written.error);
  // A guide that was not asked for is no refusal; one that was asked for and came back null is.
  written.refused = !stent || (files.radiologicalGuide && !guide);
  if (written.refused) return written;
  const vtkSmartPointer<vtkPolyData> stentData = meshToPolyData(stent.get());
  std::vector<TransformedStl> toWrite{{stentData, path}};
  vtkSmartPointer<vtkPolyData> guideData;
  if (guide) {
    guideData = meshToPolyData(guide.get());
    toWrite.push_back({guideData, radiologicalGuidePath(path)});
  }
  // Both files go in one call, so that they are replaced together or not at all.
  if (!writeTransformedStls(toWrite, &written.error)) {
    if (guide) {
      written.error += ' ' + QCoreApplication::translate(
                                 "Export",
                                 "Neither file was saved: the template is printed only with its "
                                 "reduction guide.");
    }
    // Here the error is set but refused stays false, which tells a failed write from a body that
    // is no solid. The paths are still empty.
    return written;
  }
  // The template's path comes first and the guide's, if any, second.
  for (const TransformedStl& file : toWrite) written.paths << file.fileName;
  return written;
}
