#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "kernel/mesh/base_mesh.h"

namespace Mesh {

// As `CBaseMesh::readPol` and `readPolBytes`, which leave out a polygon that names a vertex the
// file lacks; `invalidPolygons` gets how many they left out, for the user to judge the mesh by.

bool readPolCountingInvalid(CBaseMesh& mesh, const std::filesystem::path& path,
                            int& invalidPolygons, std::string* reason = nullptr);
bool readPolBytesCountingInvalid(CBaseMesh& mesh, std::string_view bytes, int& invalidPolygons,
                                 std::string* reason = nullptr);

}  // namespace Mesh
