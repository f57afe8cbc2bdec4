#pragma once

/// The two parameter directions. A curve has u alone.
inline constexpr int kDirU = 0;
inline constexpr int kDirV = 1;

/// A side or corner of a surface's parameter rectangle.
enum BoundaryPosition {
  undefinedPosition = 0,
  uvSouth = 1,  ///< The start of v: row j = 0.
  uvNorth = 2,  ///< The end of v.
  uvWest = 3,   ///< The start of u: column i = 0.
  uvEast = 4,   ///< The end of u.
  uvSouthWest = 5,
  uvSouthEast = 6,
  uvNorthEast = 7,
  uvNorthWest = 8
};

inline constexpr bool isSide(BoundaryPosition position) {
  return position >= uvSouth && position <= uvEast;
}

/// The direction whose parameter is constant along a side.
inline constexpr int fixedDirection(BoundaryPosition side) {
  return side == uvWest || side == uvEast ? kDirU : kDirV;
}

/// Whether that parameter is at the end of its range, not at the start.
inline constexpr bool isAtEnd(BoundaryPosition side) { return side == uvNorth || side == uvEast; }

inline constexpr BoundaryPosition sideOf(int fixedDir, bool atEnd) {
  if (fixedDir == kDirU) return atEnd ? uvEast : uvWest;
  return atEnd ? uvNorth : uvSouth;
}

/// The way an iso-parameter curve runs; the other parameter is fixed.
enum IsoDirection { kAlongV = 2, kAlongU = 3 };
