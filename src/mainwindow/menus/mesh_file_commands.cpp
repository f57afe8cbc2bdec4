/*
 * Reads the mesh files that the user picks for two menu entries. importVRML goes by the suffix:
 * the meshes of a 3dm model become surfaces of the case with an undo step each, whereas VRML
 * scenes and PLY meshes are put into the 3-D view's renderer and stay outside the case. viewMesh
 * reads STL and POL files and passes the meshes on to the window's point matching. Both go through
 * the whole choice before they report, so one bad file does not stop the others, and both remember
 * the folder in the settings.
 */
#include <vtkActor.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkPLYReader.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkTexture.h>
#include <vtkVRMLImporter.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/meshes/textured_mesh.h"
#include "casefile/objects/poly_data.h"
#include "casefile/texts/archive_text.h"
#include "casefile/texts/user_strings.h"
#include "kernel/archive/model.h"
#include "kernel/base/log.h"
#include "kernel/mesh/files/pol_report.h"
#include "kernel/mesh/flat_mesh.h"
#include "mainwindow/main_window.h"
#include "mainwindow/menus/file_commands.h"
#include "mainwindow/point_matching.h"
#include "planning/case/case_session.h"
#include "planning/import/mesh_import.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/undo_objects.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"
#include "views/view.h"

namespace {

// Lends the free functions here a tr whose context is "MainWindow", under which their texts are
// looked up.
class Text {
  Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

vtkSmartPointer<vtkTexture> textureOf(vtkImageData* picture) {
  auto texture = vtkSmartPointer<vtkTexture>::New();
  texture->SetInputData(picture);
  // Blends neighbouring pixels, so the picture does not break into squares when seen from close
  // by.
  texture->InterpolateOn();
  return texture;
}

// Each mesh of the model becomes a surface of the file's name, and shows its texture in its own
// colours. False when the file is no model.
bool importTexturedModel(CTarveluneDoc& doc, const QString& path) {
  ONX_Model model;
  // Fails before the case is touched, so an unreadable file leaves nothing behind.
  if (!model.Read(toPath(path))) return false;
  oxaDocument& caseModel = doc.session().model();
  // Cuts off just the last suffix: "jaw.upper.3dm" gives "jaw.upper". All surfaces of one file
  // share this name.
  const QString name = QFileInfo(path).completeBaseName();
  for (const ONX_Model_Object& record : model.m_object_table) {
    const TexturedMesh read = readMeshTexture(record, model, QFileInfo(path).absolutePath());
    // An object that yields no mesh is passed over; the file still counts as read.
    if (!read.mesh) continue;
    if (!read.textureFileName.isEmpty()) {
      logfile::diagnostics() << "Mesh with material with fName="
                             << read.textureFileName.toStdString() << '\n';
    }
    CaseObjects::Insertion how;
    oxaReference picture;
    // Texture coordinates belong to points one to one. With 1000 points and 998 coordinates they
    // could not be matched, so the mesh is imported without its texture.
    if (read.texture && read.textureCoordinates &&
        read.textureCoordinates->GetNumberOfTuples() == read.mesh->GetNumberOfPoints()) {
      read.mesh->GetPointData()->SetTCoords(read.textureCoordinates);
      picture = caseModel.addImageFile(read.texturePath);
      if (const vtkSmartPointer<vtkImageData> image = caseModel.getImageData(picture)) {
        how.texture = textureOf(image);
      }
      // A texture is multiplied with the surface's colour when it is drawn; white leaves the
      // picture's colours as they are.
      how.color = Qt::white;
    }
    oxaPolyData* surface = doc.objects().addPolyData(read.mesh, name, how);
    if (!surface) continue;
    // The picture's name and reference are noted just when the image was loaded, and not for a
    // mere attempt.
    if (how.texture) {
      setObjectUserString(surface, read.textureFileName, "texImageFileName");
      surface->setTextureReference(picture);
    }
    // One step for each mesh: taking back a file with three meshes needs three Undos.
    doc.workflow().pushUndoCommand(std::make_unique<oxaUndoInsertObject>(doc, *surface));
  }
  return true;
}

// Null without a 3-D view. Both callers then answer false, and the file is listed among the unread
// ones.
vtkRenderer* volumeRenderer(CTarveluneDoc& doc) {
  CTarveluneView* view = doc.sliceViews().getVolumeView();
  return view ? view->getRenderer() : nullptr;
}

// Shown in the 3-D view as the file has it, outside the case.
bool showScene(CTarveluneDoc& doc, const QString& path) {
  vtkRenderer* renderer = volumeRenderer(doc);
  if (!renderer) return false;
  const auto importer = vtkSmartPointer<vtkVRMLImporter>::New();
  importer->SetFileName(toPath(path).c_str());
  importer->SetRenderWindow(renderer->GetRenderWindow());
  importer->Update();
  return true;
}

bool showPlyMesh(CTarveluneDoc& doc, const QString& path) {
  vtkRenderer* renderer = volumeRenderer(doc);
  if (!renderer) return false;
  const auto reader = vtkSmartPointer<vtkPLYReader>::New();
  reader->SetFileName(toPath(path).c_str());
  reader->Update();
  // The reader returns no error code, so an output without cells stands for failure. A file that
  // holds points but no faces is refused as well.
  if (reader->GetOutput()->GetNumberOfCells() == 0) return false;
  const auto mapper = vtkSmartPointer<vtkPolyDataMapper>::New();
  // The connection keeps the reader alive through the mapper, and the renderer holds the actor, so
  // the mesh stays when the local pointers go.
  mapper->SetInputConnection(reader->GetOutputPort());
  const auto actor = vtkSmartPointer<vtkActor>::New();
  actor->SetMapper(mapper);
  renderer->AddActor(actor);
  return true;
}

// A POL file is converted in memory: no copy of a scan is left among the temporary files. What it
// had to leave out is added to `notices`. An STL file is read as the import reads it, which tells
// of damage where it takes what it can; why it cannot be read goes to `notices` as well, and
// `told` says so.
vtkSmartPointer<vtkPolyData> readViewedMesh(const QString& path, QStringList& notices, bool& told) {
  told = false;
  if (path.endsWith(".pol", Qt::CaseInsensitive)) {
    CFlatMesh mesh;
    int invalid = 0;
    // A POL file that cannot be read or has no polygons falls through to the general reader below,
    // which can supply the reason.
    if (Mesh::readPolCountingInvalid(mesh, toPath(path), invalid) &&
        mesh.getNumberOfPolygons() > 0) {
      if (invalid > 0) {
        notices << Text::tr(
                       "%1: %2 of its polygons name vertices that it does not hold and were left "
                       "out: it may be damaged.")
                       .arg(QDir::toNativeSeparators(path))
                       .arg(invalid);
      }
      return meshToPolyData(&mesh);
    }
  }
  MeshImport read = readMeshFiles({path}, 0);
  if (!read.mesh || read.mesh->GetNumberOfCells() == 0) {
    // With a reason at hand, told keeps viewMesh from listing the file a second time. Without one
    // it stays false, and the file goes into the plain list of unread files.
    told = !read.error.isEmpty();
    if (told) notices << read.error;
    return nullptr;
  }
  if (!read.notice.isEmpty()) notices << read.notice;
  return read.mesh;
}

}  // namespace

void importVRML(MainWindow& window) {
  CTarveluneDoc& doc = window.document();
  // A reference into the settings: assigning to it in the loop is what makes the next dialog start
  // in that folder.
  QString& folder = doc.window().settings().openDemoCaseDir;
  const QStringList files = doc.prompts().chooseFiles(
      {.kind = FileRequest::OpenFiles,
       .title = QStringLiteral("import textured meshes"),
       .start = folder,
       // Only what is read below: a file of any other kind would add nothing.
       .filter = Text::tr("Rhino 3dm (*.3dm);;VRML (*.vrml *.wrl);;Stanford ply (*.ply);;all "
                          "Meshes (*.wrl *.vrml *.3dm *.ply)"),
       .parent = doc.window().widget()});
  QStringList unread;
  for (const QString& path : files) {
    const CWaitCursor busy;
    folder = QFileInfo(path).absolutePath();
    // Lower case, so that "SCAN.WRL" is taken for VRML too. A suffix that matches no branch leaves
    // read false, and the file is reported.
    const QString suffix = QFileInfo(path).suffix().toLower();
    bool read = false;
    if (suffix == "3dm") {
      read = importTexturedModel(doc, path);
    } else if (suffix == "wrl" || suffix == "vrml") {
      read = showScene(doc, path);
    } else if (suffix == "ply") {
      read = showPlyMesh(doc, path);
    }
    if (!read) unread << QDir::toNativeSeparators(path);
  }
  doc.ui().request(Refresh::RenderAll);
  if (!unread.isEmpty()) {
    doc.prompts().warn(Text::tr("These files could not be read:\n%1").arg(unread.join('\n')));
  }
}

void viewMesh(MainWindow& window) {
  CTarveluneDoc& doc = window.document();
  QString& folder = doc.window().settings().lastOpenMeshDir;
  const QStringList files =
      doc.prompts().chooseFiles({.kind = FileRequest::OpenFiles,
                                 .title = QStringLiteral("Open mesh data"),
                                 .start = folder,
                                 .filter = QStringLiteral("Mesh Files (*.stl *.pol)"),
                                 .parent = doc.window().widget()});
  // Cancelling ends here, before front() is called on an empty list, and the remembered folder
  // stays.
  if (files.isEmpty()) return;
  folder = QFileInfo(files.front()).absolutePath();
  std::vector<vtkSmartPointer<vtkPolyData>> meshes;
  QStringList unread;
  QStringList notices;
  for (const QString& path : files) {
    bool told = false;
    if (auto mesh = readViewedMesh(path, notices, told)) {
      meshes.push_back(std::move(mesh));
    } else if (!told) {
      unread << QDir::toNativeSeparators(path);
    }
  }
  if (!unread.isEmpty()) {
    // Put in front, so the files that failed without a reason come before the longer notices.
    notices.prepend(Text::tr("These files could not be read:\n%1").arg(unread.join('\n')));
  }
  if (!notices.isEmpty()) doc.prompts().warn(notices.join("\n\n"));
  // Gets the meshes that could be read, after the warning about the rest; the list may be empty.
  window.pointMatching().viewMeshFiles(std::move(meshes));
}
