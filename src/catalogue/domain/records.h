#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The catalogue's rows as plain values. Texts are UTF-8 and sizes millimetres.
namespace zarn {

/// The key of a catalogue row. Where a record refers to another, 0 means none.
using Id = std::uint64_t;

/// The bytes of a POL mesh file.
using ModelBytes = std::vector<char>;

struct ImplantRecord {
  Id id = 0;
  std::string orderCode;
  std::string company;
  std::string series;
  double diameter = 0;
  double length = 0;
  double apexDiameter = 0;
  double collarHeight = 0;
  std::string orientation;
  std::string color;
  std::string auxText;
  std::string connectionType;
  Id defaultSleeveId = 0;
  Id defaultScanbodyId = 0;
  bool isFixationPin = false;

  // Only a record made from a planned implant has these.
  bool isLocked = false;
  std::int32_t quadrant = 0;
  std::int32_t position = 0;
  std::int32_t toothNumber = 0;  ///< In the universal notation.
};

struct ImplantScanbodyRecord {
  Id implantId = 0;
  Id scanbodyId = 0;
  std::string transformation;
};

/// One range of distances that a sleeve may have from an implant.
struct ImplantSleeveRow {
  static constexpr double kComputedDrillLength = -1.0;

  Id implantId = 0;
  Id sleeveId = 0;
  double minDistance = 0;
  double maxDistance = 0;
  double increment = 0;  ///< Extra drill length at these distances.
  double drillLength = kComputedDrillLength;
};

struct ScanbodyRecord {
  Id id = 0;
  Id seriesId = 0;
  std::string orderCode;
  std::string name;
  std::string description;
  std::string series;
  std::string transformation;
  std::string referencePlaneNormal;
  std::string geomParams;
  Id abutmentId = 0;
  Id implantId = 0;
  std::string abutmentOrderCode;
};

struct SleeveRecord {
  Id id = 0;
  Id kitId = 0;
  std::string company;
  std::string orderCode;
  std::string name;
  std::string description;
  std::string color;
  double length = 0;
  double thickness = 0;
  double innerRadius = 0;
  std::string geomParam;  ///< The sleeve definition, a JSON text.
};

struct SurgicalKitRecord {
  Id id = 0;  ///< The kit number.
  std::string company;
  std::string enumValue;
  std::string name;
  std::string description;
};

}  // namespace zarn
