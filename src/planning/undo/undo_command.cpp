/*
 * Numbers undo commands and turns them into text and back. Each text starts with kind and
 * sequence; the kind selects the registered reader, which gets only the rest as payload.
 */
#include "planning/undo/undo_command.h"

#include <algorithm>
#include <sstream>

#include "kernel/base/log.h"

namespace {

std::uint32_t nextSequence() {
  static std::uint32_t last = 0;
  return ++last;
}

}  // namespace

oxaUndoCommandBase::oxaUndoCommandBase(oxaUndoKind kind)
    : QUndoCommand("oxaUndoCommandBase"), m_kind(kind), m_sequence(nextSequence()) {}

bool oxaUndoCommandBase::isMirrored() const {
  return m_kind != UndoChangeColor && m_kind != UndoChangeOpacity && m_kind != UndoSplineOp;
}

void oxaUndoCommandBase::writeToStream(std::ostream& stream) const {
  stream << std::to_string(m_kind) << ' ' << std::to_string(m_sequence) << ' ';
}

std::string oxaUndoCommandBase::remoteText() const {
  std::ostringstream stream;
  // The classic locale keeps digit grouping and decimal commas out of numbers that overrides
  // stream, so both sides read them alike.
  stream.imbue(std::locale::classic());
  writeToStream(stream);
  return std::move(stream).str();
}

std::unique_ptr<oxaUndoCommandBase> UndoActionReaders::createActionFromStream(
    const std::string& text) const {
  std::istringstream stream(text);
  stream.imbue(std::locale::classic());
  std::int32_t kind = UndoNone;
  std::uint32_t sequence = 0;
  stream >> kind >> sequence;
  const auto reader = m_readers.find(kind);
  if (reader == m_readers.end()) return nullptr;

  // Skips the one blank after the sequence: in "2001 7 abc" reading stops at 6, so the payload
  // starts at 7. If the text ends right after the sequence, the stream is no longer good and the
  // payload is empty.
  const std::size_t start =
      stream.good() ? static_cast<std::size_t>(stream.tellg()) + 1 : text.size();
  auto command = reader->second(std::string_view(text).substr(std::min(start, text.size())));
  if (!command) {
    logfile::diagnostics() << (kind == UndoXForm
                                   ? "createAction ActionXF fromstream failed.\n"
                                   : "createAction ActionBiteSpline fromstream failed.\n");
  }
  return command;
}
