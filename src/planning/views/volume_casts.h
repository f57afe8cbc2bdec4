#pragma once

#include <QtGlobal>

#include <array>
#include <optional>
#include <vector>

#include "planning/views/ray_samples.h"
#include "planning/views/zoom_prices.h"

class CTarveluneView;
class RefreshQueue;

/// Draws the 3-D view for the refresh queue so that no cast holds the window for long. While input
/// goes on it casts a draft, coarse enough to take about `kPieceMs` whatever the zoom and at most
/// a tenth of a cast in full. A cast in
/// full that would take longer than `kLongestSingleCastMs` is cast in pieces, bands of the view
/// from the top down, one per delivery of the queue, so that the event loop takes input between
/// them; where the view shows a finished picture of other state at its size and no input came
/// before, a coarse draft of the whole comes first. After input, as a release, and in a view
/// resized, as one maximised, the pieces come at once. A request
/// for the 3-D view that comes meanwhile begins the pieces again from the top, and a draft for
/// input ends them.
///
/// A render costs a part that no band cuts (the scene's meshes, the view's buffers) beside its
/// rays. The first piece, one row, measures that part (a second row where the first said that
/// pieces would not pay), and the pieces after it are sized by the rest of their times, so that
/// the part which every piece repeats adds at most as much again to the cast in full; where it is
/// too large for a piece to stay under `kLongestPieceMs` the rest is cast in one. While the view
/// peels translucent meshes and the volume in layers, each layer covers the renderer's viewport
/// whatever the scissor: its pieces are then viewports of their own, the camera showing in each
/// what the view shows in its rows, and the overlays are drawn over the picture once the pieces
/// have covered it. With the CT hidden the view is drawn at once, and what that takes is not
/// counted for the casts; the queue paces the input by it until the CT is shown again. What a
/// render costs follows the view's size: a view maximised casts as many more rays as it has more
/// pixels.
class VolumeCasts {
 public:
  /// How long a piece, or a draft, is meant to take where the part of a render that no band cuts
  /// is small.
  static constexpr qint64 kPieceMs = 250;
  /// Longer casts in full are cast in pieces: at half the longest hold that is allowed, so that
  /// a cast that takes twice as long as its estimate still holds the window for less.
  static constexpr qint64 kLongestSingleCastMs = 500;
  /// No piece is sized to hold the window for longer: a fifth less than the longest hold that is
  /// allowed, a second, for a piece that takes longer than its rows' share.
  static constexpr qint64 kLongestPieceMs = 800;
  /// The most pieces of one cast in full, whatever their times say.
  static constexpr int kMostPieces = 256;
  /// The most pieces of one row that measure what a band does not cut, each where the one before
  /// said that pieces do not pay.
  static constexpr int kMeasuredRows = 2;
  /// A draft casts a ray for each square of this many pixels a side at the coarsest, however much
  /// the part that every render repeats leaves for its rays.
  static constexpr float kCoarsestDraftImageSampleDistance = 16.0f;

  explicit VolumeCasts(RefreshQueue& queue) : m_queue(queue) {}

  /// Draws what the queue delivers now: a draft, a cast in full, or its next piece.
  void deliver(CTarveluneView& view);
  /// A cast in full is under way in pieces.
  bool castingInPieces() const { return m_nextRow >= 0; }
  /// How long a cast in full of `view` would take as it stands: the rays' part of the last cast
  /// in full, or of the drafts' estimate since where that is more, scaled by the samples that the
  /// rays now take in the CT, which a zoom changes, and by the view's pixels since the last render.
  /// 0 where nothing was measured yet.
  qint64 fullCastEstimateMs(CTarveluneView& view) const;
  /// How far apart in pixels a draft casts its rays now: coarse enough to take about `kPieceMs`,
  /// and a tenth of a cast in full's time at the most, the part that every render repeats in it.
  float draftImageSampleDistance() const;

 private:
  /// What a render of the view costs: `fixedMs` whatever it casts, and a share of `raysMs`, the
  /// rays of a cast in full, for the share of them that it casts.
  struct Cost {
    double fixedMs = 0;
    double raysMs = 0;
    double fullMs() const { return fixedMs + raysMs; }
  };

  /// Scales what a render costs to the view's size where it has changed since the last render, as
  /// when the view is maximised.
  void followSize(CTarveluneView& view);
  /// How many times the pixels of the window at the last render delivered the view's window has
  /// now; 1 before the first render, or while the window has no size.
  double grownSinceLastRender(CTarveluneView& view) const;
  /// Scales the rays' part of the cost to the samples that the rays of `view` take in the CT now.
  void followView(CTarveluneView& view);
  /// A window's size in pixels.
  using Size = ZoomPrices::Size;
  static Size sizeOf(CTarveluneView& view);
  /// How many times as long as the rays of a cast in full whose rays take `then` samples in a
  /// window of `thenSize` those of one whose rays take `samples` in one of `size` take: by the
  /// casts priced at the zooms nearest to each where the sizes are the same, else in proportion.
  double raysShare(double samples, const Size& size, double then, const Size& thenSize) const;
  void draft(CTarveluneView& view, bool forInput);
  void full(CTarveluneView& view);
  void piece(CTarveluneView& view);
  /// Begins a cast in full in pieces, after a coarse draft of the whole where `draftFirst`, or
  /// returns false where pieces would not bound it.
  bool beginPieces(CTarveluneView& view, bool draftFirst);
  /// How long the rays of a piece may take, by the part of a render that no band cuts; 0 where
  /// pieces do not pay.
  double raysPerPieceMs() const;
  /// Asks the queue for the next piece.
  void continuePieces();

  /// The part of a draft that its rays leave, as the least of the last drafts that a cast in full
  /// of the same state followed measured it: what covers the whole view however coarse the rays,
  /// of which the one-row pieces see next to nothing. None where no draft has measured it yet.
  std::optional<double> draftRepeatsMs() const;
  /// The least of the last casts in full of the view at its size and zoom: one that the machine
  /// held up does not count.
  double leastFullCastMs() const;
  /// A cast in full of `view` took `ms`: kept, with what the draft before it repeated.
  void fullCastTook(CTarveluneView& view, double ms);

  /// How many of the last casts in full, and of the drafts' repeated parts, are kept.
  static constexpr int kKept = 3;
  /// What the cost of a cast in full follows beside the scene: the view's size and zoom.
  struct Scale {
    int width = 0, height = 0;
    bool parallel = false;
    double parallelScale = 0, viewAngle = 0, distance = 0;
    bool operator==(const Scale& other) const;
  };
  static Scale scaleOf(CTarveluneView& view);
  /// The last draft drawn: its time, its rays' share of a cast in full's at their cost, and the
  /// view's scale.
  struct Draft {
    double tookMs = 0;
    double rays = 0;
    Scale scale;
  };

  RefreshQueue& m_queue;
  Cost m_cost;
  /// The samples of the rays of the view in the CT, counted on a grid of rays across it, where
  /// `m_cost` was last scaled; 0 for not yet.
  double m_samples = 0;
  Size m_samplesSize{};
  mutable RaySamples m_raySamples;
  ZoomPrices m_prices;
  /// The last cast in full: its time, and its rays' samples.
  struct LastFull {
    double ms = 0;
    double samples = 0;
    Size size{};
  };
  LastFull m_lastFull;
  Scale m_kept;
  /// The window's size in pixels at the last render delivered; none before the first.
  std::array<int, 2> m_size{};
  /// The last render delivered showed no CT: the queue knows its time, not the casts'.
  bool m_hiddenLast = false;
  std::vector<double> m_fullCastsMs;
  std::vector<double> m_repeatsMs;
  std::optional<Draft> m_lastDraft;
  /// The last draft for input took far longer than the estimate gave it: what its rays cost in a
  /// cast in full by its time.
  std::optional<double> m_dearDraftRaysMs;
  /// The view peeled its translucent meshes at its last render seen: what a band does not cut
  /// changes with it.
  bool m_peeled = false;
  /// The view's picture is a draft, or pieces over one: the pieces refine it.
  bool m_showsDraft = false;
  /// The top row of the next piece, counted from the bottom as the window's are; negative while
  /// no pieces are under way.
  int m_nextRow = -1;
  int m_rowsPerPiece = 0;
  /// The next piece is a row that measures what a band does not cut; the pieces of the cast under
  /// way that did.
  bool m_measuring = false;
  int m_rowsMeasured = 0;
  /// The time of the pieces' rays so far, for a cast in full.
  double m_piecesRaysMs = 0;
  /// Pieces of the cast under way left overlays out; the last render drew them alone.
  bool m_overlaysHidden = false;
  bool m_overlaidLast = false;
};
