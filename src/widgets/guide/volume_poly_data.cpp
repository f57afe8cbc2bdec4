/*
 * Puts a mesh on the screen through an actor and a poly-data mapper, and finds that mesh again by
 * asking the mapper instead of keeping a pointer of its own. setPolyData() feeds the mapper
 * directly, while polyData() and the release of the former mesh also allow for a mapper that has
 * been connected to the depth-sort filter. pick() works on whatever polyData() finds.
 * colorBackcut() takes a bare actor and gives it a new poly-data mapper, so an object whose actor
 * was coloured reports the coloured mesh from then on.
 */
#include "widgets/guide/volume_poly_data.h"

#include <vtkActor.h>
#include <vtkAlgorithmOutput.h>
#include <vtkCellPicker.h>
#include <vtkDepthSortPolyData.h>
#include <vtkFloatArray.h>
#include <vtkLinearTransform.h>
#include <vtkLookupTable.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkPolyDataNormals.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkTransform.h>
#include <vtkUnsignedCharArray.h>

#include <cmath>

#include "kernel/base/log.h"

ON_OBJECT_IMPLEMENT(oxaVolumePolyData, ON_Geometry, "369993F6-60EA-40b2-8176-14DFC29BAF22");

namespace {

// A fraction of the render window's diagonal: at 1500 pixels the line of sight may miss a cell by
// about 1.5 pixels and still hit.
constexpr double kPickTolerance = 0.001;

// Nine entries over -1 to 1: red up to 1/9, yellow to 1/3, green above.
constexpr double kBackcutColours[9][3] = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0},
                                          {1, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};

}  // namespace

oxaVolumePolyData::oxaVolumePolyData() : m_depthSort(vtkSmartPointer<vtkDepthSortPolyData>::New()) {
  ensureActor();
}

// Just `points` becomes independent. setPolyData() on either object changes what both show.
oxaVolumePolyData::oxaVolumePolyData(const oxaVolumePolyData& source)
    : ON_Geometry(source),
      points(source.points),
      m_actor(source.m_actor),
      m_depthSort(source.m_depthSort) {}

oxaVolumePolyData& oxaVolumePolyData::operator=(const oxaVolumePolyData& source) {
  if (this == &source) return *this;
  ON_Geometry::operator=(source);
  points = source.points;
  m_actor = source.m_actor;
  m_depthSort = source.m_depthSort;
  return *this;
}

// A renderer's reference can keep the actor alive after this object. Emptied here, it draws
// nothing and holds no mesh.
oxaVolumePolyData::~oxaVolumePolyData() { setPolyData(nullptr); }

bool oxaVolumePolyData::IsValid(ON_TextLog*) const { return true; }
bool oxaVolumePolyData::Write(ON_BinaryArchive&) const { return false; }
bool oxaVolumePolyData::Read(ON_BinaryArchive&) { return false; }

// An actor that exists is left as it is, so a second call changes nothing.
void oxaVolumePolyData::ensureActor() {
  if (m_actor) return;
  m_actor = vtkSmartPointer<vtkActor>::New();
  if (!vtkPolyDataMapper::SafeDownCast(m_actor->GetMapper())) {
    m_actor->SetMapper(vtkNew<vtkPolyDataMapper>());
  }
}

vtkPolyData* oxaVolumePolyData::polyData() const {
  auto* mapper = m_actor ? vtkPolyDataMapper::SafeDownCast(m_actor->GetMapper()) : nullptr;
  if (!mapper) return nullptr;
  // Fed through the depth sort, the mesh is that filter's input.
  if (mapper->GetNumberOfInputConnections(0) > 0 && m_depthSort &&
      mapper->GetInputConnection(0, 0) == m_depthSort->GetOutputPort()) {
    // GetInput() would give the filter's sorted output here, not the mesh that was handed in.
    return vtkPolyData::SafeDownCast(m_depthSort->GetInputDataObject(0, 0));
  }
  return mapper->GetInput();
}

void oxaVolumePolyData::setPolyData(vtkSmartPointer<vtkPolyData> mesh) {
  if (!m_actor) return;
  auto* mapper = vtkPolyDataMapper::SafeDownCast(m_actor->GetMapper());
  if (!mapper) return;
  // The mesh shown until now is released, wherever it was fed in.
  if (m_depthSort && mapper->GetNumberOfInputConnections(0) > 0 &&
      mapper->GetInputConnection(0, 0) == m_depthSort->GetOutputPort()) {
    // This has to come before the mapper is fed anew: afterwards its connection no longer names
    // the filter, which would go on holding the old mesh.
    m_depthSort->SetInputDataObject(0, nullptr);
  }
  // The mapper now reads the mesh directly. Whoever wants it depth-sorted has to connect the
  // filter again after this call.
  mapper->SetInputDataObject(0, mesh);
  vtkProperty* property = m_actor->GetProperty();
  // Both sides are drawn, so an open mesh can also be seen from within.
  property->BackfaceCullingOff();
  property->FrontfaceCullingOff();
}

vtkDepthSortPolyData* oxaVolumePolyData::depthSort() const { return m_depthSort; }

QString oxaVolumePolyData::type() const {
  ON_wString type;
  GetUserString(u"Type", type);
  return QString::fromStdU16String(type);
}

std::optional<std::pair<Point3d, Vec3d>> oxaVolumePolyData::pick(vtkRenderer* renderer, int x,
                                                                 int y) const {
  if (!renderer || !m_actor || !polyData()) return std::nullopt;
  const int* size = renderer->GetSize();
  const double* viewport = renderer->GetViewport();
  const int* windowSize =
      renderer->GetRenderWindow() ? renderer->GetRenderWindow()->GetSize() : size;
  // The viewport is given in fractions of the window, the click in window pixels. For a view on
  // the right half of a 1000-pixel window, left is 500 and x from 500 to 999 is accepted.
  const double left = viewport[0] * windowSize[0], bottom = viewport[1] * windowSize[1];
  if (x < left || y < bottom || x >= left + size[0] || y >= bottom + size[1]) return std::nullopt;
  vtkNew<vtkCellPicker> picker;
  picker->SetTolerance(kPickTolerance);
  // With the pick list on, other actors in front of this one do not block the line of sight.
  picker->PickFromListOn();
  picker->AddPickList(m_actor);
  if (!picker->Pick(x, y, 0, renderer) || picker->GetActor() != m_actor.Get()) {
    return std::nullopt;
  }
  // Both pointers lead into the picker, which ends with this call, so the numbers are copied into
  // the result.
  const double* position = picker->GetPickPosition();
  const double* normal = picker->GetPickNormal();
  return std::pair{Point3d(position[0], position[1], position[2]),
                   Vec3d(normal[0], normal[1], normal[2])};
}

void setObjectTypeString(ON_Object* object, const std::u16string& type) {
  if (object) object->SetUserString(u"Type", type);
}

bool colorBackcut(vtkActor* actor, const double direction[3]) {
  if (!actor) {
    logfile::diagnostics() << "error: colorBackcut no actor\n";
    return false;
  }
  vtkMapper* shown = actor->GetMapper();
  auto* input = shown ? vtkPolyData::SafeDownCast(shown->GetInputAsDataSet()) : nullptr;
  // An actor without poly data is turned down without a message.
  if (!input) return false;
  vtkNew<vtkPolyDataNormals> normals;
  // The mesh is taken as it stands, and the filter writes to an output of its own, so the input
  // keeps its scalars and normals.
  normals->SetInputData(input);
  normals->ComputePointNormalsOn();
  normals->ComputeCellNormalsOff();
  normals->Update();
  vtkSmartPointer<vtkPolyData> output = normals->GetOutput();

  vtkNew<vtkLookupTable> table;
  table->SetNumberOfTableValues(9);
  table->SetRange(-1, 1);
  for (int k = 0; k < 9; ++k) {
    table->SetTableValue(k, kBackcutColours[k][0], kBackcutColours[k][1], kBackcutColours[k][2],
                         0.5);
  }
  vtkLinearTransform* turn = vtkLinearTransform::SafeDownCast(actor->GetUserTransform());
  vtkDataArray* pointNormals = output->GetPointData()->GetNormals();
  vtkNew<vtkUnsignedCharArray> colours;
  colours->SetName("Colors");
  colours->SetNumberOfComponents(3);
  // Counted on the output: by default the normals filter splits points along sharp edges, so there
  // can be more of them than in the input.
  const vtkIdType count = output->GetNumberOfPoints();
  colours->SetNumberOfTuples(count);
  const float along[3] = {static_cast<float>(direction[0]), static_cast<float>(direction[1]),
                          static_cast<float>(direction[2])};
  for (vtkIdType i = 0; i < count; ++i) {
    double n[3] = {0, 0, 0};
    if (pointNormals) pointNormals->GetTuple(i, n);
    // Normals go through the inverse transpose and come out with unit length, so a scaling
    // transform does not shift the colour limits.
    if (turn) turn->TransformNormal(n, n);
    const float value = static_cast<float>(n[0]) * along[0] + static_cast<float>(n[1]) * along[1] +
                        static_cast<float>(n[2]) * along[2];
    // For a direction of unit length, 0 falls on entry 4, red, 0.2 on entry 5, yellow, and 0.5 on
    // entry 6, green. A longer direction stretches the value and moves these limits.
    const double* colour = table->GetTableValue(table->GetIndex(value));
    unsigned char rgb[3];
    for (int c = 0; c < 3; ++c) rgb[c] = static_cast<unsigned char>(colour[c] * 255);
    colours->SetTypedTuple(i, rgb);
  }
  // The mapper by default takes unsigned char scalars as finished colours, without a lookup table.
  output->GetPointData()->SetScalars(colours);
  vtkNew<vtkPolyDataMapper> mapper;
  // The mapper gets finished data and not the filter's port. The colours are a snapshot: a new
  // transform or direction needs another call.
  mapper->SetInputData(output);
  actor->SetMapper(mapper);
  return true;
}
