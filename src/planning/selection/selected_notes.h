#pragma once

#include <vector>

class oxaNote;
class oxaPolyData;

/// What the selection asks of the case's notes. Their owner enters itself in
/// `Selection::subjects`; the bodies here stand for a case without notes.
class ISelectedNotes {
 public:
  virtual ~ISelectedNotes() = default;

  /// The notes' markers, which are not part of the model.
  virtual std::vector<oxaPolyData*> markers() const { return {}; }
  /// The note whose marker this is; null for none.
  virtual const oxaNote* noteOfMarker(const oxaPolyData*) const { return nullptr; }
  /// A note was made the active object: the views go back to it, and an open notes dialog
  /// shows it.
  virtual void showActivated(oxaNote&) {}
};
