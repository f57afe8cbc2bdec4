#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The surface that a PLY file holds.
struct PlyMesh {
  std::vector<std::array<float, 3>> points;
  /// Face i has the points `corners[faceOffsets[i]]` up to `corners[faceOffsets[i + 1]]`.
  std::vector<int> faceOffsets{0};
  std::vector<int> corners;
  /// One a point, or none.
  std::vector<std::array<float, 2>> texCoords;
  /// Red, green and blue; one a point, or none.
  std::vector<std::array<std::uint8_t, 3>> colours;
  std::vector<std::string> comments;
  /// The texture coordinates came with the faces.
  bool hasFaceTexCoords = false;
};

/// Parses the bytes of a PLY file in any of its three encodings. With `splitVertices`, a point that
/// faces give different texture coordinates is duplicated; without it the last face wins.
///
/// Gives nothing for a damaged file, and for one with other elements than "vertex" and "face" or
/// with unusual type names, which a general reader may still manage.
std::optional<PlyMesh> parsePly(std::string_view content, bool splitVertices);
