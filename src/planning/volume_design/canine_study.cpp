/*
 * Cuts a designed volume into the cells of a grid, shows them coloured in the views and writes a
 * page of their volumes that is then converted to PDF. `run` goes from the question for the grid
 * through the cut to the report's rows and the shown cells, and renders before it takes the
 * pictures, so that these show the new cells. The pictures are saved before the page is written,
 * and the page before it is converted. A failure on the way warns the user and returns false, but
 * cells already shown by then stay in the views.
 */
#include "planning/volume_design/canine_study.h"

#include <vtkBoundingBox.h>
#include <vtkCamera.h>
#include <vtkPolyData.h>
#include <vtkRenderer.h>

#include <QCoreApplication>
#include <QDir>
#include <optional>

#include "analysis/canine_cells.h"
#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "export/report/canine_report.h"
#include "export/report/pdf_printer.h"
#include "kernel/mesh/flat_mesh.h"
#include "planning/application_services.h"
#include "planning/case/case_session.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/volume_view/volume_rendering.h"
#include "support/files/files.h"
#include "support/files/platform.h"
#include "support/files/resources.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"
#include "support/settings/window_settings.h"
#include "views/view.h"
#include "widgets/objects/mesh_display.h"

namespace {

constexpr char kDefaultParameters[] = "4 4 10.0 5.0 3.0";
constexpr char kSettingsGroup[] = "canine-study";
constexpr char kSettingsKey[] = "parms";
constexpr int kPictureSize = 400;

QString tr(const char* text) { return QCoreApplication::translate("CanineStudy", text); }

QString studyTitle() { return tr("Canine Study"); }

// The line as the user typed it, trimmed, goes into the settings and the report; the cutting uses
// the grid parsed from it.
struct Parameters {
  QString line;
  FitBlockGrid grid;
};

// Asks until the line parses. Cancelling and an empty answer both end it with nothing; after a
// line that does not parse, the warning is followed by the same proposal as before, not by the
// faulty line.
std::optional<Parameters> askParameters(UserPrompts& prompts) {
  QString proposal = readSettingText(kSettingsGroup, kSettingsKey);
  if (proposal.isEmpty()) proposal = kDefaultParameters;
  for (;;) {
    const std::optional<QString> answer = prompts.askText(
        {.question = tr("Enter nx ny dimx dimy dimz in (mm) for the nx-ny analysis, Example: 4 4 "
                        "10.0 5.0 3.0"),
         .proposal = proposal,
         .title = studyTitle()});
    if (!answer || answer->trimmed().isEmpty()) return std::nullopt;
    if (const std::optional<FitBlockGrid> grid = parseCanineParameters(*answer))
      return Parameters{answer->trimmed(), *grid};
    prompts.warn(tr("The grid needs five numbers: nx and ny, whole numbers from 1, then dimx, "
                    "dimy and dimz in mm, each above 0."),
                 studyTitle());
  }
}

// Gives the colour as "#rrggbb": 255, 128, 0 becomes "#ff8000".
QString colourName(const std::array<int, 3>& rgb) {
  return QColor(rgb[0], rgb[1], rgb[2]).name(QColor::HexRgb);
}

}  // namespace

CanineStudy::~CanineStudy() = default;

void CanineStudy::showCells(std::vector<std::shared_ptr<oxaPolyData>> cells) {
  // The display of a cell goes with it, and takes it out of the views.
  m_cells = std::move(cells);
  CaseObjects::Insertion how;
  how.createWidgets = false;
  how.newObject = false;
  for (const std::shared_ptr<oxaPolyData>& cell : m_cells) {
    // `existing` is a bare pointer, while `m_cells` holds the ownership: the list is therefore
    // filled before the cells are added, and must keep them as long as they are shown.
    how.existing = cell.get();
    how.color = QColor(cell->color().Red(), cell->color().Green(), cell->color().Blue());
    m_doc.objects().addPolyData(cell->getMesh(), "volume", how);
  }
}

void CanineStudy::savePictures(const QString& folder) {
  SliceViews& views = m_doc.sliceViews();
  if (CTarveluneView* view = views.getVolumeView()) {
    // The cells lie inside the jaw, where the CT's rendering would hide them: the picture shows
    // them without it, filling it, and the view is put back as it was.
    vtkRenderer& renderer = *view->getRenderer();
    // A deep copy, as `ResetCamera` changes the renderer's own camera in place; a second pointer
    // to it would keep nothing to restore.
    vtkNew<vtkCamera> camera;
    camera->DeepCopy(renderer.GetActiveCamera());
    vtkBoundingBox cells;
    for (const std::shared_ptr<oxaPolyData>& cell : m_cells)
      cells.AddBounds(cell->getMesh()->GetBounds());
    VolumeRendering& rendering = m_doc.volumeRendering();
    rendering.setHiddenForPicture(true);
    // A box to which no bounds were added is invalid: without cells the camera stays as the user
    // left it.
    if (cells.IsValid()) {
      double bounds[6];
      cells.GetBounds(bounds);
      renderer.ResetCamera(bounds);
    }
    view->saveImage(folder + "/volumepic.png", kPictureSize);
    renderer.GetActiveCamera()->DeepCopy(camera);
    rendering.setHiddenForPicture(false);
    // The last image drawn may be the one framed for the picture, so the view is drawn again with
    // its camera and the CT restored.
    view->requestRender();
  }
  if (CTarveluneView* axial = views.getAxialView())
    axial->saveImage(folder + "/axialpic.png", kPictureSize);
}

bool CanineStudy::run(const CFlatMesh& volume, int number) {
  UserPrompts& prompts = m_doc.prompts();
  const std::optional<Parameters> parameters = askParameters(prompts);
  if (!parameters) return false;
  // Stored before the cut, so that the next run proposes this line even where the cut fails.
  writeSettingText(kSettingsGroup, kSettingsKey, parameters->line);

  CanineCells cut;
  {
    // The braces end the wait cursor before a warning can ask for the user's attention.
    const CWaitCursor wait;
    cut = cutIntoCanineCells(volume, parameters->grid);
  }
  if (!cut.failure.isEmpty()) {
    prompts.warn(tr("The volume could not be cut into its cells, so no report is written: %1")
                     .arg(cut.failure),
                 studyTitle());
    return false;
  }

  CanineReport report{.caseAndVersion = m_doc.session().model().getOwnersDescription(),
                      .volumeNumber = number + 1,
                      .parameters = parameters->line,
                      .cells = {}};
  std::vector<std::shared_ptr<oxaPolyData>> shown;
  for (std::size_t i = 0; i < cut.cells.size(); ++i) {
    const CanineCell& cell = cut.cells[i];
    // The colour follows the cell's place in the grid's list, counted with the empty cells, so
    // that the report's row and the shown mesh match.
    const std::array<int, 3> rgb = canineCellColour(static_cast<int>(i));
    CanineReport::Cell& row = report.cells.emplace_back();
    row.label = QString("%1,%2").arg(cell.xIndex).arg(cell.yIndex);
    row.colour = colourName(rgb);
    // A cell without a mesh keeps its row, with label and colour but no volume set, and nothing is
    // shown for it.
    if (!cell.mesh) continue;
    row.volume = cell.volume;
    auto object = std::make_shared<oxaPolyData>();
    object->setPolyData(meshToPolyData(cell.mesh.get()));
    object->setColor(ON_Color(rgb[0], rgb[1], rgb[2]));
    shown.push_back(std::move(object));
  }
  showCells(std::move(shown));

  QString failure;
  const std::string html =
      writeCanineReportHtml(report, readResourceBytes(kCanineTemplate).toStdString(), &failure);
  // An empty page stands for failure here, with the reason in `failure`.
  if (html.empty()) {
    prompts.warn(failure, studyTitle());
    return false;
  }
  const QString folder = getTempFolder();
  QDir().mkpath(folder);
  m_doc.ui().request(Refresh::RenderAll);
  m_doc.ui().flush();
  savePictures(folder);
  // The number counts from 0 but is shown from 1: volume 0 gives a name ending in "-Vol-1".
  const QString base = folder + "/canine-" + fileNamePart(m_doc.application().getCaseFileName()) +
                       "-Vol-" + QString::number(number + 1);
  htmlPath = base + ".html";
  pdfPath = base + ".pdf";
  QString error;
  if (!replaceFile(htmlPath, QByteArray::fromStdString(html), &error)) {
    prompts.warn(tr("The report could not be written: %1").arg(error), studyTitle());
    return false;
  }
  convertHtmlToPdf(htmlPath, pdfPath, false,
                   {.prompts = &prompts, .openFile = showReport, .finished = [this](bool written) {
                      // Calling an empty `std::function` throws, so `printed` may be left unset.
                      if (printed) printed(written);
                    }});
  // True says that the page was written. Whether the PDF was too is told through `printed`, not
  // here.
  return true;
}
