#pragma once

#include <vtkSmartPointer.h>

#include <string>
#include <vector>

#include "kernel/archive/color.h"

class vtkPolyData;

/// One implant of a size table.
struct CLenList {
  int length = 0;  ///< In micrometres.
  vtkSmartPointer<vtkPolyData> mesh;
  std::string orderCode;
};

/// The implants of one diameter.
struct CDiamList {
  int diameter = 0;  ///< In micrometres.
  ON_Color color;
  std::vector<CLenList> lengths;  ///< Ascending.

  CLenList& findOrInsert(int length);
};

/// The sizes in which one series is made with one surface.
struct SizeTable {
  std::vector<CDiamList> diameters;  ///< Ascending.
  std::string series;
  std::string company;

  CDiamList& findOrInsert(int diameter);
};
