#pragma once

#include <QUndoCommand>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>

/// The numbers travel to a remote partner.
enum oxaUndoKind : std::int32_t {
  UndoXForm = 2001,
  UndoSpline = 2002,
  UndoHide = 2005,
  UndoShow = 2006,
  UndoDelete = 2007,
  UndoUndelete = 2008,
  UndoNone = 2024,
  UndoInsert = 2030,
  UndoChangeColor = 2031,
  UndoChangeOpacity = 2032,
  UndoNerveEdit = 2033,
  UndoSplineOp = 2034,
};

/// A change of a case object. `Workflow::pushUndoCommand` performs it and tells the partner.
class oxaUndoCommandBase : public QUndoCommand {
 public:
  explicit oxaUndoCommandBase(oxaUndoKind kind);

  oxaUndoKind kind() const { return m_kind; }
  std::uint32_t sequence() const { return m_sequence; }

  /// Colours, opacities and turns of the spline reach the partner by other messages.
  bool isMirrored() const;
  /// The kind and the sequence, each followed by a blank. A kind that the partner can rebuild adds
  /// its payload.
  virtual void writeToStream(std::ostream& stream) const;
  std::string remoteText() const;

 private:
  oxaUndoKind m_kind;
  std::uint32_t m_sequence;
};

/// Rebuilds a partner's commands from their texts.
class UndoActionReaders {
 public:
  /// Null for a payload that cannot be read.
  using Reader = std::function<std::unique_ptr<oxaUndoCommandBase>(std::string_view payload)>;

  void add(oxaUndoKind kind, Reader reader) { m_readers[kind] = std::move(reader); }
  /// Null for a damaged text and for a kind without a reader.
  std::unique_ptr<oxaUndoCommandBase> createActionFromStream(const std::string& text) const;

 private:
  std::map<std::int32_t, Reader> m_readers;
};
