#include "planning/arch/undo_spline.h"

#include <QCoreApplication>
#include <ostream>

#include "planning/arch/jaw_anatomy.h"
#include "planning/tarvelune_doc.h"

oxaUndoSpline::oxaUndoSpline(CTarveluneDoc& doc, int jaw, std::string before, std::string after)
    : oxaUndoCommandBase(UndoSpline),
      m_doc(doc),
      m_jaw(jaw == 1 ? 1 : 0),
      m_before(std::move(before)),
      m_after(std::move(after)),
      m_placedBefore(doc.anatomy().isArchPlaced(m_jaw)) {
  setText(QCoreApplication::translate("Undo", "Spline Movement"));
}

// The user's move, or a partner's replayed: the arch lies where someone put it.
void oxaUndoSpline::redo() {
  JawAnatomy& anatomy = m_doc.anatomy();
  if (anatomy.applyRemoteBiteSpline(JawAnatomy::jawPrefix(m_jaw) + m_after))
    anatomy.setArchPlaced(m_jaw, true);
}

void oxaUndoSpline::undo() {
  m_doc.anatomy().applyRemoteBiteSpline(JawAnatomy::jawPrefix(m_jaw) + m_before);
  m_doc.anatomy().setArchPlaced(m_jaw, m_placedBefore);
}

void oxaUndoSpline::writeToStream(std::ostream& stream) const {
  oxaUndoCommandBase::writeToStream(stream);
  stream << "jaw=" << m_jaw << " state0=" << m_before << " state1=" << m_after;
}

std::unique_ptr<oxaUndoSpline> oxaUndoSpline::readFromStream(CTarveluneDoc& doc, int jaw,
                                                             std::string_view payload) {
  constexpr std::string_view kBefore = "state0=";
  constexpr std::string_view kAfter = "state1=";
  const auto before = payload.find(kBefore);
  const auto after = payload.find(kAfter);
  if (before == std::string_view::npos || after == std::string_view::npos || after < before) {
    return nullptr;
  }
  const auto start = before + kBefore.size();
  const auto rest = after + kAfter.size();
  if (rest >= payload.size()) return nullptr;
  // The jaw that was moved; an older partner does not say, and means its own current jaw.
  constexpr std::string_view kJaw = "jaw=";
  const auto named = payload.substr(0, before).find(kJaw);
  if (named != std::string_view::npos && named + kJaw.size() < before) {
    const char digit = payload[named + kJaw.size()];
    if (digit == '0' || digit == '1') jaw = digit - '0';
  }
  // The writer puts a blank before "state1=", which stays with the first state.
  return std::make_unique<oxaUndoSpline>(doc, jaw,
                                         std::string(payload.substr(start, after - start)),
                                         std::string(payload.substr(rest)));
}
