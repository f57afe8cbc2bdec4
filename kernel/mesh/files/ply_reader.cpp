/*
 * Turns the bytes of a PLY file into a `PlyMesh` in one forward pass. The header text yields the
 * format and, for each element, its properties in file order; the body is then drawn value by
 * value, as doubles, in exactly that order. Vertices and faces may come in either order, so corner
 * indices are checked against the points, and the faces' texture coordinates applied, only after
 * both are read. A broken rule throws `MalformedPly`, which `parsePly` turns into an empty result,
 * so a half-filled mesh never reaches the caller.
 */
#include "kernel/mesh/files/ply_reader.h"

#include <climits>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

#include "kernel/mesh/files/parsing.h"

namespace {

using Mesh::parsing::loadValue;
using Mesh::parsing::parseNumber;
using Mesh::parsing::WordReader;

struct MalformedPly {};

void require(bool condition) {
  if (!condition) throw MalformedPly{};
}

enum class PlyFormat { Unknown, Ascii, BigEndian, LittleEndian };
enum class PlyElementKind { Vertex, Face };

struct PlyType {
  std::size_t size = 0;
  double (*load)(const char*, std::endian) = nullptr;
};

// A double holds every value of these types exactly, integers having at most 32 bits, so one
// return type serves for all of them.
template <class T>
constexpr PlyType kTypeOf{sizeof(T), [](const char* bytes, std::endian order) {
                            return static_cast<double>(loadValue<T>(bytes, order));
                          }};

// `Ignored` has to stay last: `readVertices` sizes its row of values by it.
enum class Role { X, Y, Z, U, V, Red, Green, Blue, Corners, CornerTexCoords, Ignored };

template <class T>
using Vocabulary = std::pair<std::string_view, T>;

constexpr Vocabulary<PlyFormat> kFormats[] = {{"ascii", PlyFormat::Ascii},
                                              {"binary_big_endian", PlyFormat::BigEndian},
                                              {"binary_little_endian", PlyFormat::LittleEndian}};
constexpr Vocabulary<PlyElementKind> kElementKinds[] = {{"vertex", PlyElementKind::Vertex},
                                                        {"face", PlyElementKind::Face}};
// A name that is not listed, such as "int16" or "float64", fails the file, even an ASCII one,
// where the size is not needed.
constexpr Vocabulary<PlyType> kTypes[] = {
    {"char", kTypeOf<std::int8_t>},     {"uchar", kTypeOf<std::uint8_t>},
    {"short", kTypeOf<std::int16_t>},   {"ushort", kTypeOf<std::uint16_t>},
    {"uint", kTypeOf<std::uint32_t>},   {"uint8", kTypeOf<std::uint8_t>},
    {"uint32", kTypeOf<std::uint32_t>}, {"int", kTypeOf<std::int32_t>},
    {"int32", kTypeOf<std::int32_t>},   {"float", kTypeOf<float>},
    {"float32", kTypeOf<float>},        {"double", kTypeOf<double>}};
constexpr Vocabulary<Role> kVertexRoles[] = {
    {"x", Role::X},         {"y", Role::Y},         {"z", Role::Z},         {"u", Role::U},
    {"v", Role::V},         {"texture_u", Role::U}, {"texture_v", Role::V}, {"red", Role::Red},
    {"green", Role::Green}, {"blue", Role::Blue}};
constexpr Vocabulary<Role> kFaceRoles[] = {{"vertex_indices", Role::Corners},
                                           {"texcoord", Role::CornerTexCoords}};

// Throws for an unknown word unless there is a fallback. Calls with a fallback name `T`
// themselves, as it cannot be deduced from a plain value passed for the optional.
template <class T, std::size_t N>
T lookUp(const Vocabulary<T> (&vocabulary)[N], std::string_view word,
         std::optional<T> fallback = std::nullopt) {
  for (const auto& [name, value] : vocabulary) {
    if (name == word) return value;
  }
  require(fallback.has_value());
  return *fallback;
}

int toCount(double value) {
  require(value >= 0 && value <= INT_MAX);
  return static_cast<int>(value);
}

// The comparison is false for NaN too, so neither NaN nor an infinity gets through.
float toFiniteFloat(double value) {
  require(std::abs(value) <= std::numeric_limits<float>::max());
  return static_cast<float>(value);
}

// Wraps instead of clamping: 300 gives 44 and -1 gives 255. The limit keeps the conversion to 64
// bits defined; NaN and anything larger give 0.
std::uint8_t lowByte(double value) {
  return std::abs(value) < 1e18 ? static_cast<std::uint8_t>(static_cast<std::int64_t>(value)) : 0;
}

struct PlyProperty {
  Role role = Role::Ignored;
  PlyType valueType;
  std::optional<PlyType> countType;  // Set for a list.
};

struct PlyElement {
  PlyElementKind kind;
  int count = 0;
  std::vector<PlyProperty> properties;

  bool has(Role role) const {
    return std::ranges::find(properties, role, &PlyProperty::role) != properties.end();
  }
};

struct PlyHeader {
  PlyFormat format = PlyFormat::Unknown;
  std::vector<PlyElement> elements;
  std::vector<std::string> comments;
};

void readProperty(WordReader& words, PlyHeader& header) {
  PlyProperty property;
  std::string_view type = words.word();
  if (type == "list") {
    property.countType = lookUp(kTypes, words.word());
    type = words.word();
  }
  property.valueType = lookUp(kTypes, type);
  const std::string_view name = words.word();
  // A property before the first element belongs to nothing, and `back()` needs an element.
  if (header.elements.empty()) return;

  PlyElement& element = header.elements.back();
  const bool isList = property.countType.has_value();
  // A role is given only where the shape fits: a list named "x" in a vertex stays ignored.
  if (element.kind == PlyElementKind::Vertex && !isList) {
    property.role = lookUp<Role>(kVertexRoles, name, Role::Ignored);
  } else if (element.kind == PlyElementKind::Face && isList) {
    property.role = lookUp<Role>(kFaceRoles, name, Role::Ignored);
  }
  // Ignored properties are kept too, because their values take up room in the body and must be
  // stepped over.
  element.properties.push_back(property);
}

PlyHeader readHeader(WordReader& words) {
  require(words.word() == "ply");
  words.restOfLine();
  PlyHeader header;
  // The condition is tested after the rest of the line is taken, so `words` then stands on the
  // first byte of the body. In a binary file one byte more or less would shift every value.
  for (std::string_view keyword; keyword != "end_header";) {
    keyword = words.word();
    // An empty word means that the text ended before "end_header".
    require(!keyword.empty());
    if (keyword == "format") {
      header.format = lookUp(kFormats, words.word());
    } else if (keyword == "element") {
      const PlyElementKind kind = lookUp(kElementKinds, words.word());
      // A count that is missing or no number becomes -1, which `toCount` refuses.
      header.elements.push_back({kind, toCount(parseNumber(words.word()).value_or(-1)), {}});
    } else if (keyword == "property") {
      readProperty(words, header);
    }
    const std::string_view rest = words.restOfLine();
    if (keyword == "comment") {
      header.comments.emplace_back(rest.size() > 1 && rest[0] == ' ' ? rest.substr(1) : rest);
    }
  }
  require(header.format != PlyFormat::Unknown);
  require(header.elements.size() == 2 && header.elements[0].kind != header.elements[1].kind);
  return header;
}

// The values of the body, one after another. Throws at its end.
class ValueReader {
 public:
  // Both readers start at the same byte, but only the one that suits the format ever advances.
  ValueReader(std::string_view body, PlyFormat format)
      : m_format(format), m_words(body), m_bytes(body) {}

  // A word that is no number reads as NaN: harmless in a property that nobody uses.
  double next(const PlyType& type) {
    if (m_format == PlyFormat::Ascii) {
      const std::string_view word = m_words.word();
      require(!word.empty());
      return parseNumber(word).value_or(std::nan(""));
    }
    // `loadValue` copies without looking at the bounds, so the size is checked first.
    require(m_bytes.size() >= type.size);
    const double value = type.load(
        m_bytes.data(), m_format == PlyFormat::BigEndian ? std::endian::big : std::endian::little);
    m_bytes.remove_prefix(type.size);
    return value;
  }

  // A scalar counts as a list of one, so callers need a single loop. They must take exactly this
  // many values before the next property.
  int nextLength(const PlyProperty& property) {
    return property.countType ? toCount(next(*property.countType)) : 1;
  }

 private:
  PlyFormat m_format;
  WordReader m_words;
  std::string_view m_bytes;
};

void readVertices(ValueReader& values, const PlyElement& element, PlyMesh& mesh) {
  require(element.has(Role::X) && element.has(Role::Y) && element.has(Role::Z));
  const bool textured = element.has(Role::U) && element.has(Role::V);
  const bool coloured =
      element.has(Role::Red) && element.has(Role::Green) && element.has(Role::Blue);
  // One slot a role, with `Ignored` as the sink for unused values. The row is not cleared between
  // vertices: each slot that is used has a property that overwrites it every time. If both "u" and
  // "texture_u" occur, the later one in the file counts.
  std::array<double, static_cast<int>(Role::Ignored) + 1> row{};
  const auto at = [&row](Role role) -> double& { return row[static_cast<int>(role)]; };
  for (int i = 0; i < element.count; ++i) {
    for (const PlyProperty& property : element.properties) {
      for (int n = values.nextLength(property); n > 0; --n) {
        at(property.role) = values.next(property.valueType);
      }
    }
    mesh.points.push_back(
        {toFiniteFloat(at(Role::X)), toFiniteFloat(at(Role::Y)), toFiniteFloat(at(Role::Z))});
    if (textured) {
      mesh.texCoords.push_back({static_cast<float>(at(Role::U)), static_cast<float>(at(Role::V))});
    }
    if (coloured) {
      mesh.colours.push_back(
          {lowByte(at(Role::Red)), lowByte(at(Role::Green)), lowByte(at(Role::Blue))});
    }
  }
}

// Set aside while faces are read, as the points may not be there yet.
struct CornerTexCoord {
  int face;
  int corner;  // Position in `PlyMesh::corners`.
  std::array<float, 2> uv;
};

std::vector<CornerTexCoord> readFaces(ValueReader& values, const PlyElement& element,
                                      PlyMesh& mesh) {
  mesh.hasFaceTexCoords = element.has(Role::CornerTexCoords);
  std::vector<CornerTexCoord> texCoords;
  std::vector<float> uv;
  for (int face = 0; face < element.count; ++face) {
    uv.clear();
    for (const PlyProperty& property : element.properties) {
      for (int n = values.nextLength(property); n > 0; --n) {
        const double value = values.next(property.valueType);
        // Negative indices are refused here; the upper bound has to wait for `readPly`.
        if (property.role == Role::Corners) mesh.corners.push_back(toCount(value));
        if (property.role == Role::CornerTexCoords) uv.push_back(static_cast<float>(value));
      }
    }
    // The offsets start with a 0, so the last one is where this face begins: faces of 3 and 4
    // corners give 0, 3, 7.
    const int first = mesh.faceOffsets.back();
    const int end = toCount(static_cast<double>(mesh.corners.size()));
    const int pairs = toCount(static_cast<double>(uv.size() / 2));
    // A face needs a corner and may have fewer pairs than corners, but not more. An odd last value
    // is dropped: 7 values make 3 pairs.
    require(end > first && pairs <= end - first);
    mesh.faceOffsets.push_back(end);
    for (int k = 0; k < pairs; ++k)
      texCoords.push_back({face, first + k, {uv[2 * k], uv[2 * k + 1]}});
  }
  return texCoords;
}

// Needs corners already checked against the points. Points that no face gives a coordinate keep
// the one from the vertices, or else (0, 0).
void assignTexCoords(std::span<const CornerTexCoord> texCoords, bool splitVertices, PlyMesh& mesh) {
  mesh.texCoords.resize(mesh.points.size());
  std::vector<bool> assigned(mesh.points.size());
  for (const auto& [face, corner, uv] : texCoords) {
    const int point = mesh.corners[corner];
    // With 10 points, let face 0 give point 4 the pair (0, 0) and face 1 give it (1, 0): point 4
    // keeps the first and face 1 gets a copy, point 10. A third face with (1, 0) gets its own
    // copy, 11, as only point 4 is compared.
    if (!splitVertices || !assigned[point] || mesh.texCoords[point] == uv) {
      mesh.texCoords[point] = uv;
      assigned[point] = true;
      continue;
    }
    // Must come before the copy is appended, while the number of points is still the index of the
    // copy. The corners of other faces stay with the old point.
    std::replace(mesh.corners.begin() + mesh.faceOffsets[face],
                 mesh.corners.begin() + mesh.faceOffsets[face + 1], point,
                 static_cast<int>(mesh.points.size()));
    mesh.points.push_back(mesh.points[point]);
    if (!mesh.colours.empty()) mesh.colours.push_back(mesh.colours[point]);
    mesh.texCoords.push_back(uv);
    assigned.push_back(true);
  }
}

// Nothing is reserved from the header's counts, so memory grows only with what the body holds.
PlyMesh readPly(std::string_view content, bool splitVertices) {
  WordReader words(content);
  PlyHeader header = readHeader(words);
  ValueReader values(words.rest(), header.format);
  PlyMesh mesh;
  mesh.comments = std::move(header.comments);
  std::vector<CornerTexCoord> texCoords;
  for (const PlyElement& element : header.elements) {
    // Together with the corner that each face must have, this ensures that the maximum below is
    // taken of a list that is not empty.
    require(element.count > 0);
    if (element.kind == PlyElementKind::Vertex) {
      readVertices(values, element, mesh);
    } else {
      texCoords = readFaces(values, element, mesh);
    }
  }
  require(std::cmp_less(std::ranges::max(mesh.corners), mesh.points.size()));
  if (mesh.hasFaceTexCoords) assignTexCoords(texCoords, splitVertices, mesh);
  return mesh;
}

}  // namespace

// Only `MalformedPly` is caught; others, such as `std::bad_alloc`, pass through to the caller.
std::optional<PlyMesh> parsePly(std::string_view content, bool splitVertices) {
  try {
    return readPly(content, splitVertices);
  } catch (const MalformedPly&) {
    return std::nullopt;
  }
}
