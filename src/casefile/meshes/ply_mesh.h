#pragma once

#include <string>
#include <string_view>
#include <vector>

class vtkPolyData;

/// Fills `output` from the bytes of a PLY file, with its texture coordinates and with its colours
/// as the scalars "RGB". False, changing nothing, where `parsePly` gives nothing.
bool readPlyMesh(std::string_view content, vtkPolyData* output, bool splitVertices,
                 std::vector<std::string>* comments = nullptr, bool* faceTexCoordsFound = nullptr);
