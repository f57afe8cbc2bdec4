/*
 * Colours a mesh by one distance per point and puts a scale bar beside it, both fed by the same
 * lookup table so that their colours agree. A call to show first removes the old props, then
 * checks the input, builds the table and adds the new pair to the renderer. The renderer is held
 * by reference and used again in the destructor, so it must outlive the legend.
 */
#include "views/overlays/distance_legend.h"

#include <vtkActor.h>
#include <vtkLookupTable.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty2D.h>
#include <vtkRenderer.h>
#include <vtkScalarBarActor.h>
#include <vtkUnsignedCharArray.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "views/view.h"

namespace {

vtkSmartPointer<vtkProp> coloredMesh(vtkPolyData& mesh, const std::vector<double>& distances,
                                     vtkLookupTable& table) {
  vtkNew<vtkUnsignedCharArray> colors;
  colors->SetName("Colors");
  colors->SetNumberOfComponents(3);
  // MapValue yields four bytes, RGBA; with three components set, the alpha is left out. The tuples
  // follow the order of the mesh's points.
  for (const double distance : distances) colors->InsertNextTypedTuple(table.MapValue(distance));
  vtkNew<vtkPolyData> colored;
  // The colours go on a shallow copy, which shares the geometry but leaves the caller's own
  // scalars alone.
  colored->ShallowCopy(&mesh);
  colored->GetPointData()->SetScalars(colors);

  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputData(colored);
  auto actor = vtkSmartPointer<vtkActor>::New();
  actor->SetMapper(mapper);
  return actor;
}

constexpr int kScaleLabels = 5;

// One fixed-point format for every label, with the decimals that tell two neighbours apart: a
// format by significant digits writes 1.00 beside 0.500.
std::string labelFormat(double low, double high) {
  // Five labels have four gaps. A range of 0 to 1 gives a step of 0.25, whose logarithm rounds
  // down to -1, hence two decimals; 0 to 40 gives a step of 10 and none.
  const double step = (high - low) / (kScaleLabels - 1);
  const int decimals =
      step > 0 ? std::clamp(1 - static_cast<int>(std::floor(std::log10(step))), 0, 6) : 2;
  return "%." + std::to_string(decimals) + "f";
}

vtkSmartPointer<vtkProp> scaleOf(vtkLookupTable* table) {
  auto bar = vtkSmartPointer<vtkScalarBarActor>::New();
  bar->SetTitle("Distances A-B (mm)");
  bar->SetLookupTable(table);
  const double* range = table->GetTableRange();
  bar->SetNumberOfLabels(kScaleLabels);
  bar->SetLabelFormat(labelFormat(range[0], range[1]).c_str());
  bar->GetProperty()->SetOpacity(0.4);
  return bar;
}

}  // namespace

DistanceLegend::DistanceLegend(vtkRenderer& renderer) : m_renderer(renderer) {}

DistanceLegend::~DistanceLegend() { clear(); }

vtkPolyData* DistanceLegend::mesh() const { return m_mesh; }

void DistanceLegend::clear() {
  for (vtkProp* prop : m_props) m_renderer.RemoveViewProp(prop);
  m_props.clear();
  m_mesh = nullptr;
}

bool DistanceLegend::show(vtkPolyData* mesh, const DistanceLegendData& data) {
  // It may be the mesh shown now, which the clearing lets go.
  const vtkSmartPointer<vtkPolyData> kept = mesh;
  clear();
  if (!mesh || mesh->GetNumberOfPoints() != std::ssize(data.distances)) return false;
  // Written as a negation so that a NaN at either end fails too. Equal ends pass.
  if (!(data.rangeMin <= data.rangeMax)) return false;
  m_data = data;
  vtkNew<vtkLookupTable> table;
  table->SetTableRange(data.rangeMin, data.rangeMax);
  table->Build();
  m_mesh = mesh;
  m_props = {scaleOf(table), coloredMesh(*mesh, data.distances, *table)};
  for (vtkProp* prop : m_props) m_renderer.AddViewProp(prop);
  return true;
}

bool updateDistanceColorLegend(CTarveluneView& view, vtkPolyData* mesh,
                               const DistanceLegendData& data) {
  return view.distanceLegend().show(mesh, data);
}
