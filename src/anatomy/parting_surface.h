#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kernel/base/height_field.h"
#include "volume/voxels.h"

// Where the rows of teeth of a CT of both jaws interlock: the surface between them.

/// Voxel indices along one axis, both ends included.
struct IndexRange {
  int from = 0, to = -1;
};

/// The columns of a CT about the teeth, and the grey levels from which tooth and enamel show.
struct RowsBox {
  const VoxelGrid& grid;
  std::span<const std::int16_t> voxels;
  IndexRange x, y;
  double tooth, enamel;
};

/// A layer of the CT, the tooth in it against the thinner of the rows within reach on either side,
/// and how many voxels of tooth that row holds at most in one layer.
struct Layer {
  int k = 0;
  double share = 0;
  double rows = 0;
};

/// Whose tooth a voxel is.
enum class Row : std::uint8_t { None, Lower, Upper };

/// The tooth of the layers within 7 mm of `thinnest`, each voxel given to a row: the lower row's
/// from the band's lowest layer up, the upper one's from its highest down, parted where crowns
/// touch, a crown that stands apart given to the row its root sits in. Voxel by voxel, x running
/// fastest over the box's columns, then y, then the band's layers.
struct ToothRows {
  IndexRange band;
  std::vector<Row> rows;
};
ToothRows toothRows(const RowsBox& box, const Layer& thinnest);

/// Column by column within 7 mm of `thinnest`: where both rows' biting surfaces show, one over
/// the other, the middle of the run without tooth between them, or where their caps touch, the
/// seam between them; elsewhere as in the columns about it, but clear of the teeth where a column
/// holds one row's alone (which row, the crown they belong to tells, parted from the other row's
/// at such seams and peeled so that crowns that touch part). None where too few columns show both
/// rows, or where the surface cuts more than `mostShare` of the thinner row's tooth.
std::optional<HeightField> partingSurface(const RowsBox& box, const Layer& thinnest,
                                          double mostShare);
