#pragma once

#include <cstdint>

namespace Mesh {

/// What a read of an STL file found besides its triangles, for the user to judge the mesh by.
struct StlReadReport {
  /// The facets that the file holds, and those that welding left.
  std::int64_t facets = 0;
  std::int64_t kept = 0;
  /// A binary file's count where its size does not fit it, with the whole records and the bytes
  /// beyond them that the size holds; 0 and 0 and 0 where they fit.
  std::int64_t announced = 0;
  std::int64_t records = 0;
  std::int64_t tailBytes = 0;
  /// A text file's facets that ended with fewer than three corners, which were left out, and those
  /// with more, of which the first three were taken.
  std::int64_t incomplete = 0;
  std::int64_t overfull = 0;
  /// A text file's facets, or runs of text between them, whose statements are out of order: a
  /// keyword lost, doubled or unknown, or a number that no statement takes. Facets may have run
  /// together there, and those between them are missing.
  std::int64_t disordered = 0;
  /// A text file that opens with "solid" and ends without "endsolid": it may have been cut between
  /// two facets.
  bool unended = false;

  bool sizeDisagrees() const { return announced != records || tailBytes != 0; }
  std::int64_t dropped() const { return facets - kept; }
};

}  // namespace Mesh
