#pragma once

#include <vtkSmartPointer.h>

#include <vector>

class CTarveluneView;
class vtkPolyData;
class vtkProp;
class vtkRenderer;

struct DistanceLegendData {
  /// The distances at the two ends of the colour scale.
  double rangeMin = 0;
  double rangeMax = 1;
  /// One for each point of the mesh.
  std::vector<double> distances;
};

/// A mesh that is coloured by distances, and the scale that explains the colours.
class DistanceLegend {
 public:
  explicit DistanceLegend(vtkRenderer& renderer);
  ~DistanceLegend();

  /// Replaces what was shown; a null mesh leaves nothing. False also when the distances do not
  /// fit the mesh, which is not changed. Does not render.
  bool show(vtkPolyData* mesh, const DistanceLegendData& data);
  /// Those last shown.
  const DistanceLegendData& data() const { return m_data; }
  /// The mesh shown with its colours; null while none is.
  vtkPolyData* mesh() const;

 private:
  void clear();

  vtkRenderer& m_renderer;
  DistanceLegendData m_data;
  vtkSmartPointer<vtkPolyData> m_mesh;
  std::vector<vtkSmartPointer<vtkProp>> m_props;
};

bool updateDistanceColorLegend(CTarveluneView& view, vtkPolyData* mesh,
                               const DistanceLegendData& data);
