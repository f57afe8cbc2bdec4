#pragma once

#include <vtkSmartPointer.h>

#include <cstdint>
#include <string>

class vtkPolyData;

// What a mesh consists of, for storing it and for telling it from others.

/// The checksum of a mesh without points.
inline constexpr std::uint32_t kEmptyMeshCrc = 0xF3F77D13;

/// Over the points and the array "TCoords", not the cells; 0 for null.
std::uint32_t polyDataCrc(vtkPolyData* mesh);

/// Whether points, cells and all their data agree.
bool haveSameContent(vtkPolyData& a, vtkPolyData& b);

/// The mesh as a binary legacy VTK file; empty on failure.
std::string meshToBytes(vtkPolyData& mesh);
/// Null for bytes that are no such file, or whose cells name points that are not there.
vtkSmartPointer<vtkPolyData> meshFromBytes(const std::string& bytes);
