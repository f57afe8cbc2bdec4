#include "planning/commands/command_router.h"

#include <QScopedValueRollback>
#include <stdexcept>

#include "kernel/base/log.h"
#include "planning/commands/command_traits.h"
#include "planning/remote_mirror.h"
#include "planning/tarvelune_doc.h"

namespace {

bool isCommand(oxaGuiCommand id) {
  return id >= oxaGuiCommand::oxaGuiCommand_Min && id < oxaGuiCommand::NoGuiCommand;
}

template <class Entry>
void enterOnce(std::map<oxaGuiCommand, Entry>& table, oxaGuiCommand id, Entry entry) {
  if (!isCommand(id) || !table.try_emplace(id, std::move(entry)).second) {
    throw std::logic_error("Command entered twice: " + guiCommandToStdString(id));
  }
}

// Runs `work`, and the refresh that it made due unless another command is still under way. The
// views are drawn a frame later, once the toolbars that the command changed have taken their room.
template <class Work>
bool nested(int& depth, RefreshQueue& ui, Work work) {
  bool result = false;
  {
    const QScopedValueRollback deeper(depth, depth + 1);
    result = work();
  }
  if (depth == 0) ui.flushBeforeRenders();
  return result;
}

}  // namespace

void CommandRouter::add(CommandRow row) {
  const oxaGuiCommand id = row.id;
  enterOnce(m_rows, id, std::move(row));
}

void CommandRouter::guard(oxaGuiCommand id, Guard guard) {
  enterOnce(m_guards, id, std::move(guard));
}

void CommandRouter::addRefresh(oxaGuiCommand id, std::function<void()> refresh) {
  enterOnce(m_refreshes, id, std::move(refresh));
}

void CommandRouter::addSwitch(oxaGuiCommand id, std::function<bool()> isOn,
                              std::function<void(bool)> set) {
  const auto handler = [set = std::move(set)](Command& command) {
    set(command.on);
    return Ending::Finish;
  };
  add({id, handler, std::move(isOn)});
}

bool CommandRouter::isOn(oxaGuiCommand id) const {
  const auto row = m_rows.find(id);
  return row != m_rows.end() && row->second.isOn && row->second.isOn();
}

bool CommandRouter::run(Command command) {
  return nested(m_depth, m_doc.ui(), [&] {
    resolveSwitch(command);
    const auto guard = m_guards.find(command.id);
    if (guard != m_guards.end() && !guard->second(command)) return false;
    execute(std::move(command));
    return true;
  });
}

bool CommandRouter::execute(Command command) {
  return nested(m_depth, m_doc.ui(), [&] {
    resolveSwitch(command);
    const Ending ending = perform(command);
    if (ending != Ending::Finish) return ending == Ending::StopWithTrue;

    mirror(command);
    // The document's table holds the hook, also for a table made beside it.
    if (traitsOf(command.id).modifiesCase) m_doc.commands().afterModifyingCommand();
    updateUiAfterCommand(command.id);
    return false;
  });
}

void CommandRouter::updateUiAfterCommand(oxaGuiCommand id, bool renderNow) {
  if (!isCommand(id)) return;
  const Refreshes parts = traitsOf(id).refreshes;
  m_doc.ui().request(renderNow ? parts : parts & ~Refreshes(Refresh::RenderAll));
  const auto row = m_rows.find(id);
  if (row != m_rows.end() && row->second.refresh) row->second.refresh();
  if (const auto extra = m_refreshes.find(id); extra != m_refreshes.end()) extra->second();
}

void CommandRouter::resolveSwitch(Command& command) const {
  const auto row = m_rows.find(command.id);
  const bool toggles = command.state == kCommandToggle && row != m_rows.end() && row->second.isOn;
  command.on = toggles ? !row->second.isOn() : command.state == kCommandOn;
}

Ending CommandRouter::perform(Command& command) const {
  using enum CommandTraits::Bare;
  const auto row = m_rows.find(command.id);
  if (row != m_rows.end() && row->second.handler) return row->second.handler(command);

  const auto bare = isCommand(command.id) ? traitsOf(command.id).bare : Unknown;
  if (bare == Unknown) {
    logfile::diagnostics() << "unknown command" << static_cast<int>(command.id) << '\n';
  }
  return bare == Finishes ? Ending::Finish : Ending::Stop;
}

void CommandRouter::mirror(const Command& command) const {
  IRemoteMirror* partner = m_doc.remoteMirror();
  if (!partner) return;

  // The partner does not repeat a fit; it only learns that one has begun.
  const bool fit = command.id == oxaGuiCommand::ReferenceFit;
  if (!fit && !(command.mirrorToPartner && traitsOf(command.id).mirrored)) return;

  // The partner's switch may stand otherwise, so a toggle is sent as what it came to.
  const auto row = m_rows.find(command.id);
  const bool toggled = command.state == kCommandToggle && row != m_rows.end() && row->second.isOn;
  const int state = !toggled ? command.state : command.on ? kCommandOn : kCommandOff;
  // The object that the command was given, unless its handler names the one it worked on.
  const ON_UUID& object =
      command.reportedObjectId.isNil() ? command.objectId : command.reportedObjectId;
  partner->sendRemoteGuiCommand(fit ? oxaGuiCommand::ReferenceFitStarted : command.id, state,
                                object, command.relatedCommand, command.text);
}
