#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "kernel/base/box.h"
#include "kernel/base/height_field.h"

class vtkImageData;

/// Where the rows of teeth of the two jaws meet in a CT that shows both, read from its grey values.
struct JawSplit {
  /// The height, along the CT's z, of the thinnest layer of tooth between the two rows.
  double z = 0;
  /// Where the rows interlock so that every flat layer cuts much of their tooth: the surface of
  /// least tooth between them, found column by column, about `z`. None where a flat layer at `z`
  /// parts them.
  std::optional<HeightField> surface;
  /// Where the rows part above a point of the plane.
  double heightAt(double x, double y) const { return surface ? surface->at(x, y) : z; }
  /// Where each row's teeth lie, up to 15 mm from the split: what is as bright as four fifths of
  /// the brightest thousandth there.
  Box3d lowerTeeth, upperTeeth;
};

/// The split within `region`: of the layers between its lowest and highest z, where the rows of
/// teeth may meet, the one in which the least tooth lies between two layers, each within 10 mm of
/// it, with at least twice as much, one of which holds enamel: what is as bright as four fifths of
/// the brightest ten-thousandth within 10 mm of those layers. Tooth is what is as bright as two
/// thirds of its brightest thousandth; where a crown of metal fills that thousandth and no split
/// shows, both levels are tried lower. Where the cusps interlock so that no layer is that thin, a
/// surface (`partingSurface`): in each of the CT's columns within 7 mm of the thinnest flat layer,
/// between the two rows' biting surfaces where both show, if enough columns show both and the
/// surface cuts no more tooth than a flat split may. None where the CT shows one row of teeth, or
/// two rows that neither tells apart.
std::optional<JawSplit> findJawSplit(vtkImageData& ct, const Box3d& region);

/// Whose tooth lies where about the rows of teeth of a CT of both jaws, as the split reads them
/// (`findJawSplit`): each row's tooth from its own jaw's side on, parted where crowns touch. Also
/// where no split is found, as where the cusps interlock so that no surface between the rows
/// cuts as little tooth as a split may: a voxel's row is then still told where its crown is
/// reached from its own root first.
struct TeethRows {
  enum class Row : std::uint8_t { None, Lower, Upper };
  /// Of the tooth at the voxel nearest to `point`, the row that holds it; none outside the box
  /// read, off the teeth, or where the CT does not tell.
  Row at(const Point3d& point) const;

  std::array<int, 3> size{};
  std::array<double, 3> spacing{}, origin{};  ///< Origin: centre of the box's first voxel.
  std::vector<Row> rows;                      ///< x running fastest.
};

/// The rows about `region`, as `findJawSplit` reads them; none where it would find no two rows.
std::optional<TeethRows> findTeethRows(vtkImageData& ct, const Box3d& region);

/// What a CT of both jaws tells of its two rows of teeth: where they part, where a split is
/// found, and whose tooth lies where, as far as the CT tells that.
struct RowsOfTeeth {
  std::optional<JawSplit> split;
  std::optional<TeethRows> teeth;
};
/// Both, within `region`; on any thread, while no one changes the image.
RowsOfTeeth readRowsOfTeeth(vtkImageData& ct, const Box3d& region);

/// Where a line first reaches the CT's grey value `level`, going from `from` along the unit vector
/// `direction` no farther than `reach` mm, with the unit normal there, which points to lower
/// values. At `from` itself, facing back along the line, if the value there reaches the level
/// already: where a surface of that level is cut open, the cut is what is met. None where the line
/// leaves the CT or stays below the level.
struct LevelHit {
  Point3d point;
  Vec3d normal;
  /// Met where the line begins within the CT, the value there reaching the level already.
  bool atStart = false;
};
std::optional<LevelHit> firstReaching(vtkImageData& ct, const Point3d& from, const Vec3d& direction,
                                      double level, double reach);
