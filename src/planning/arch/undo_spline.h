#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "planning/undo/undo_command.h"

class CTarveluneDoc;

/// A move of a jaw's occlusion spline, as the spline's texts before and after. Undo and redo bring
/// that jaw's splines back, whichever jaw is current by then; redo marks the arch as placed, and
/// undo gives the mark back as it was before the move.
class oxaUndoSpline : public oxaUndoCommandBase {
 public:
  oxaUndoSpline(CTarveluneDoc& doc, int jaw, std::string before, std::string after);

  void redo() override;
  void undo() override;
  /// The base's numbers, then "jaw=" and the jaw, " state0=", the text before, " state1=" and the
  /// text after.
  void writeToStream(std::ostream& stream) const override;
  /// A partner's move, of the jaw it names; without one, as an older partner writes it, of `jaw`,
  /// the receiver's current one. Null unless both states are there.
  static std::unique_ptr<oxaUndoSpline> readFromStream(CTarveluneDoc& doc, int jaw,
                                                       std::string_view payload);

  int jaw() const { return m_jaw; }
  const std::string& before() const { return m_before; }
  const std::string& after() const { return m_after; }

 private:
  CTarveluneDoc& m_doc;
  int m_jaw;
  std::string m_before;
  std::string m_after;
  bool m_placedBefore;
};
