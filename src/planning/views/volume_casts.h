#pragma once

#include <QtGlobal>

class CTarveluneView;
class RefreshQueue;

/// Draws the 3-D view for the refresh queue so that no cast holds the window for long. While input
/// goes on it casts a draft, coarse enough to take about `kPieceMs` whatever the zoom. A cast in
/// full that would take longer than `kLongestSingleCastMs` is cast in pieces, bands of the view
/// from the top down, each sized to take about `kPieceMs`, one per delivery of the queue, so that
/// the event loop takes input between them; where the view shows a finished picture of other
/// state, a coarse draft of the whole comes first. A request for the 3-D view that comes meanwhile
/// begins the pieces again from the top, and a draft for input ends them.
class VolumeCasts {
 public:
  /// How long a piece, or a draft, is meant to take.
  static constexpr qint64 kPieceMs = 250;
  /// Longer casts in full are cast in pieces: at half the longest hold that is allowed, so that
  /// a cast that takes twice as long as its estimate still holds the window for less.
  static constexpr qint64 kLongestSingleCastMs = 500;
  /// The fewest rows of a piece.
  static constexpr int kFewestRows = 1;

  explicit VolumeCasts(RefreshQueue& queue) : m_queue(queue) {}

  /// Draws what the queue delivers now: a draft, a cast in full, or its next piece.
  void deliver(CTarveluneView& view);
  /// A cast in full is under way in pieces.
  bool castingInPieces() const { return m_nextRow >= 0; }
  /// How long a cast in full of the view is estimated to take, by the latest cast.
  qint64 estimatedFullMs() const { return m_estimatedFullMs; }

 private:
  void draft(CTarveluneView& view, bool forInput);
  void full(CTarveluneView& view);
  void piece(CTarveluneView& view);
  /// Asks the queue for the next piece.
  void continuePieces();

  RefreshQueue& m_queue;
  qint64 m_estimatedFullMs = 0;
  /// The view's picture is a draft, or pieces over one: the pieces refine it.
  bool m_showsDraft = false;
  /// The top row of the next piece, counted from the bottom as the window's are; negative while
  /// no pieces are under way.
  int m_nextRow = -1;
  int m_rowsPerPiece = 0;
  /// The time of the pieces so far, for a cast in full.
  qint64 m_piecesMs = 0;
  /// The queue's count of requests for the 3-D view when the next piece was asked for.
  quint64 m_askedAt = 0;
};
