/*
 * Writes a small text STL into a string and reads such a string back, keeping the reader's result,
 * mesh and report together.
 */
#pragma once

#include <sstream>
#include <string>

#include "kernel/mesh/files/stl_report.h"
#include "kernel/mesh/flat_mesh.h"

// Text STL files of numbered facets, for the tests of the reader's damage reports.

namespace test {

// Facet 3 has corners (3, 0, 0), (3, 1, 0) and (3.5, 0, 1). No two facets share a corner, so the
// numbers tell which facet a piece of text came from.
inline std::string facetText(int i) {
  const std::string x = std::to_string(i);
  return "facet normal 0 0 1\n outer loop\n  vertex " + x + " 0 0\n  vertex " + x +
         " 1 0\n  vertex " + x + ".5 0 1\n endloop\nendfacet\n";
}

inline std::string textStl(int facets) {
  std::string text = "solid scan\n";
  for (int i = 0; i < facets; ++i) text += facetText(i);
  return text + "endsolid scan\n";
}

struct StlRead {
  bool read = false;
  CFlatMesh mesh;
  Mesh::StlReadReport report;
};

inline StlRead readStl(const std::string& bytes) {
  StlRead result;
  std::istringstream stream(bytes);
  result.read =
      result.mesh.readStlStream(stream, std::ssize(bytes), false, nullptr, &result.report);
  return result;
}

}  // namespace test
