#include "views/matching/mesh_view.h"

#include <QVTKInteractor.h>
#include <vtkActor.h>
#include <vtkBoundingBox.h>
#include <vtkCamera.h>
#include <vtkCellPicker.h>
#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "casefile/objects/poly_data.h"
#include "views/matching/jaw_frame.h"
#include "views/render_widget.h"
#include "widgets/camera/arcball_style.h"
#include "widgets/markers/mesh_marker_set.h"

namespace {

QString translated(const char* text) { return QCoreApplication::translate("CoarseSTLFit", text); }

constexpr double kOrange[3] = {1.0, 165 / 255.0, 0};

}  // namespace

TLVTKView::TLVTKView(QWidget* parent) : QFrame(parent, Qt::Tool | Qt::CustomizeWindowHint) {
  setStyleSheet("background-color: #d5d4c2; border: 0px solid #FFFFFF; border-radius: 2px;");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_widget = new CTLQVTKWidget(this);
  m_widget->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
  // On a small screen the view takes no more than the coronal view's place, over which it stands:
  // on a laptop's of twice the density that is some 140 pixels of Qt's high with the lower row of
  // views given way and the controls in two rows, and little more than this wide where the views
  // leave the help its column. An arch seen from above is wide and low.
  m_widget->setMinimumSize(280, 80);
  // A turn of a scan of a million triangles draws the moves that a render kept waiting as one.
  m_widget->renderRequested = [this] { m_widget->renderSoon(); };
  layout->addWidget(m_widget);
  m_widget->renderWindow()->AddRenderer(m_renderer);
  m_renderer->SetBackground(kSceneBackground.data());
  // Turned as every 3-D view is. VTK's own keys would fly, reset or draw wireframes here.
  vtkNew<oxaInteractorStyleArcballCamera> style;
  style->SetDefaultRenderer(m_renderer);
  m_widget->interactor()->SetInteractorStyle(style);
  style->SetCurrentRenderer(m_renderer);
  m_widget->installEventFilter(this);

  m_controls = new QBoxLayout(QBoxLayout::LeftToRight);
  m_controls->setContentsMargins(4, 4, 4, 4);
  // The frame's layout sets its parts flush, and would leave the radio buttons touching.
  const int apart = fontMetrics().averageCharWidth();
  m_pickButton = new QRadioButton(translated("Pick point"), this);
  m_rotateButton = new QRadioButton(translated("Rotate object"), this);
  m_rotateButton->setChecked(true);
  m_clearButton = new QPushButton(translated("Clear points"), this);
  m_matchButton = new QPushButton(translated("Match"), this);
  auto* close = new QPushButton(translated("Close"), this);
  const auto tip = [](QWidget* control, const char* text) {
    control->setToolTip(QCoreApplication::translate("Dlg_Alignment", text));
  };
  tip(m_pickButton,
      QT_TRANSLATE_NOOP("Dlg_Alignment",
                        "Switch to pick mode: Use the mouse to define points on the model"));
  tip(m_rotateButton,
      QT_TRANSLATE_NOOP("Dlg_Alignment",
                        "Switch to rotation mode: Use the mouse to rotate the model and the "
                        "volume data; Ctrl+click picks a point on the volume data"));
  tip(m_clearButton, QT_TRANSLATE_NOOP("Dlg_Alignment", "Clear Points : Delete all points"));
  tip(m_matchButton, QT_TRANSLATE_NOOP("Dlg_Alignment", "Match : start matching"));
  tip(close,
      QT_TRANSLATE_NOOP("Dlg_Alignment", "Cancel the alignment and keep the position unchanged"));
  // The buttons show their words alone: on a narrow view a letter's room keeps the choice of
  // the mode apart from what the buttons do. Where one row is too wide, the modes stand above the
  // buttons.
  for (const auto& row : {std::initializer_list<QWidget*>{m_pickButton, m_rotateButton},
                          std::initializer_list<QWidget*>{m_clearButton, m_matchButton, close}}) {
    auto* part = new QHBoxLayout;
    part->setSpacing(apart);
    for (QWidget* control : row) part->addWidget(control);
    m_controls->addLayout(part);
  }
  m_controls->setSpacing(rowsApart());
  layout->addLayout(m_controls);
  connect(m_pickButton, &QRadioButton::clicked, this, [this] { setRotateMode(false); });
  connect(m_rotateButton, &QRadioButton::clicked, this, [this] { setRotateMode(true); });
  connect(m_clearButton, &QPushButton::clicked, this, &TLVTKView::clearSelection);
  connect(m_matchButton, &QPushButton::clicked, this, &TLVTKView::matchRequested);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
}

TLVTKView::~TLVTKView() { m_widget->removeEventFilter(this); }

// In one row, the modes stand two letters from the buttons.
int TLVTKView::rowsApart() const { return 2 * fontMetrics().averageCharWidth(); }

int TLVTKView::controlsWidth(bool inOneRow) const {
  const QMargins margins = m_controls->contentsMargins();
  int width = 0;
  for (int index = 0; index < m_controls->count(); ++index) {
    const int row = m_controls->itemAt(index)->sizeHint().width();
    width = inOneRow ? width + row : std::max(width, row);
  }
  const int between = inOneRow ? (m_controls->count() - 1) * rowsApart() : 0;
  return margins.left() + width + between + margins.right();
}

int TLVTKView::leastWidth() const {
  return std::max(m_widget->minimumWidth(), controlsWidth(false));
}

void TLVTKView::fitControlsTo(int width) {
  const bool inOneRow = controlsWidth(true) <= width;
  m_controls->setDirection(inOneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  m_controls->setSpacing(inOneRow ? rowsApart() : 2);
  // The least size follows at once, before the view is placed.
  layout()->activate();
}

vtkActor* TLVTKView::meshActor() const { return m_actors.empty() ? nullptr : m_actors.front(); }

bool TLVTKView::isPickable(const vtkProp* prop) const {
  return prop && std::ranges::find(m_actors, prop) != m_actors.end();
}

void TLVTKView::setMatchOffered(bool offered) { m_matchButton->setVisible(offered); }

vtkActor* TLVTKView::setMesh(oxaPolyData* mesh) {
  for (const auto& actor : m_actors) m_renderer->RemoveActor(actor);
  m_actors.clear();
  if (m_markers) m_renderer->RemoveActor(m_markers->getActor());
  m_markers = nullptr;
  m_mesh = nullptr;
  return addMesh(mesh);
}

vtkActor* TLVTKView::addMesh(oxaPolyData* mesh) {
  if (!m_mesh) m_mesh = mesh;
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputData(mesh ? mesh->getMesh() : nullptr);
  const auto actor = vtkSmartPointer<vtkActor>::New();
  actor->SetMapper(mapper);
  actor->GetProperty()->SetColor(kOrange[0], kOrange[1], kOrange[2]);
  actor->GetProperty()->BackfaceCullingOff();
  actor->GetProperty()->SetOpacity(1);
  m_renderer->AddActor(actor);
  m_actors.push_back(actor);
  if (!m_markers) {
    // The picks stand on the meshes as cones along their normals.
    m_markers = std::make_shared<MeshMarkerSet>(actor);
    m_renderer->AddActor(m_markers->getActor());
  }
  return actor;
}

void TLVTKView::placeCamera(double side, double tilt) {
  if (m_actors.empty()) return;
  vtkBoundingBox box;
  for (const auto& actor : m_actors) box.AddBounds(actor->GetBounds());
  double bounds[6];
  box.GetBounds(bounds);
  Point3d centre((bounds[0] + bounds[1]) / 2, (bounds[2] + bounds[3]) / 2,
                 (bounds[4] + bounds[5]) / 2);
  // As the 3-D view shows the CT: onto the teeth, the back of the arch up for a lower jaw and its
  // front up for an upper one, so that a tooth on one side of the screen is on the same side in
  // both. A scan whose shape shows no side keeps the axes of its file.
  Vec3d out(0, 0, side), up(0, side, 0);
  vtkPolyData* shown = m_mesh ? m_mesh->getMesh() : nullptr;
  Vec3d back(0, 1, 0);
  if (const auto frame = shown ? jawFrameOf(*shown) : std::nullopt) {
    out = frame->occlusal;
    back = frame->back;
    up = frame->back * side;
  }
  // Turned about the axis across the arch, from its teeth's side towards its front.
  const double turn = tilt * std::numbers::pi / 180;
  const Vec3d occlusal = out;
  out = occlusal * std::cos(turn) - back * std::sin(turn);
  up = back * (side * std::cos(turn)) + occlusal * (side * std::sin(turn));
  vtkCamera* camera = m_renderer->GetActiveCamera();
  camera->SetFocalPoint(centre.data());
  camera->SetPosition((centre + out * 150).data());
  camera->SetViewUp(up.data());
  m_renderer->ResetCamera(bounds);
  // A drag turns on from here.
  if (auto* style = oxaInteractorStyleArcballCamera::SafeDownCast(
          m_widget->interactor()->GetInteractorStyle())) {
    style->followCamera(camera);
  }
  camera->SetClippingRange(0.1, 1000);
}

void TLVTKView::setRotateMode(bool rotate) {
  m_rotate = rotate;
  (rotate ? m_rotateButton : m_pickButton)->setChecked(true);
}

bool TLVTKView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_widget && event->type() == QEvent::MouseButtonPress && !m_rotate) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      pickAt(mouse->localPos());
      return true;
    }
  }
  if (watched == m_widget && event->type() == QEvent::MouseButtonRelease && !m_rotate &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

bool TLVTKView::pickAt(const QPointF& position) {
  if (m_rotate || !m_mesh) return false;
  const auto [x, y] = m_widget->displayPixelAt(position);
  for (const auto& actor : m_actors) {
    if (!actor->GetVisibility()) continue;
    vtkNew<vtkCellPicker> picker;
    picker->SetTolerance(0.001);
    picker->PickFromListOn();
    picker->AddPickList(actor);
    if (!picker->Pick(x, y, 0, m_renderer) || picker->GetActor() != actor) continue;
    if (m_canPick && !m_canPick()) return false;
    CPointOnMesh::Vec point, normal;
    picker->GetPickPosition(point.data());
    picker->GetPickNormal(normal.data());
    // The meshes are shown in their own coordinates, so the pick is on an actor of this view
    // alone. Its marker comes with the pick's undo step.
    emit MeshPicked(CPointOnMesh(&point, &normal, actor, nullptr));
    return true;
  }
  return false;
}

int TLVTKView::markerCount() const { return m_markers ? m_markers->getMarkerCount() : 0; }

void TLVTKView::removeLastPick() {
  if (m_markers && m_markers->removeLastMarker()) render();
}

void TLVTKView::clearSelection() {
  if (m_markers) m_markers->removeAllMarkers();
  render();
  emit clearSelectionSignal();
}

void TLVTKView::render() { m_widget->renderSoon(); }

void TLVTKView::closeEvent(QCloseEvent* event) {
  QFrame::closeEvent(event);
  emit buttonHidePressed();
}
