#pragma once

#include "planning/remote_mirror.h"

class CTarveluneDoc;

/// Sends the user's actions to the partner of a remote session while mirroring is on. Each sender
/// composes the partner's message and queues it on the shell connection; without a session it
/// sends nothing.
class RemoteMirror final : public IRemoteMirror {
 public:
  explicit RemoteMirror(CTarveluneDoc& doc) : m_doc(doc) {}

  bool isMirroring() const { return m_remoteMirroring; }
  void setMirroring(bool on) { m_remoteMirroring = on; }

  void sendRemoteGuiCommand(oxaGuiCommand command, int state, const ON_UUID& objectId,
                            oxaGuiCommand relatedCommand, const QString& text) override;
  void sendRemoteAction(const std::string& text) override;
  void sendRemoteWindowLevel(double window, double level) override;
  void sendRemoteSliceNumber(int slice, ViewType view) override;
  void sendRemoteBiteSpline(const std::string& text, bool throttled) override;
  void sendRemoteXForm(const ON_UUID& object, const ON_Xform& placement, ViewType view, int flag,
                       bool throttle) override;
  void sendRemoteRemoveObject(const ON_UUID& object) override;
  void sendRemoteUnRemoveObject(const ON_UUID& object) override;
  void sendRemoteImplantNumbers(const oxaImplant& implant) override;
  /// Then the implant's placement, which the partner takes as it is: its own search of the bone
  /// near the point might stand it a little elsewhere.
  void sendRemoteInsertImplant(const oxaImplant& implant) override;
  void sendRemoteNerveCommand(const RCNerveCommand& command, bool throttle) override;
  /// The camera's text is made only while a partner follows.
  void forwardInteractionToRemote(const CTarveluneView& view, bool throttle) override;

  /// Queues `message` when mirroring is on and a session runs; false without a session.
  bool send(const std::string& message, bool throttle);
  /// Mirroring is on and a session runs.
  bool isFollowed() const;

 private:
  CTarveluneDoc& m_doc;
  bool m_remoteMirroring = false;
};

/// Mirroring is off while it lives, and as it was found afterwards: a replayed action is never sent
/// back, and a replay after the session's end does not switch mirroring on again.
class MirroringPause {
 public:
  explicit MirroringPause(RemoteMirror& mirror) : m_mirror(mirror), m_was(mirror.isMirroring()) {
    mirror.setMirroring(false);
  }
  ~MirroringPause() { m_mirror.setMirroring(m_was); }
  MirroringPause(const MirroringPause&) = delete;
  MirroringPause& operator=(const MirroringPause&) = delete;

 private:
  RemoteMirror& m_mirror;
  bool m_was;
};
