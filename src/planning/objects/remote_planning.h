#pragma once

class CTarveluneDoc;

/// The application's side of a remote session, as the request for one needs it.
class IRemoteSession {
 public:
  /// Shows the window of a session that runs; false when there is none.
  virtual bool showSessionWindow() = 0;
  /// Before a new request: the partner has neither joined, accepted nor refused.
  virtual void resetPartner() = 0;
  virtual bool partnerJoined() const = 0;
  virtual bool partnerAccepted() const = 0;
  virtual bool partnerRefused() const = 0;

 protected:
  ~IRemoteSession() = default;
};

/// Asks a colleague who shares the case to plan it together: the user picks an online partner, the
/// case is saved, the shell starts the session, and a progress window waits until the partner joins
/// or refuses or the user gives up. True when nothing was started (a session runs, the user was
/// told why, or the choice was cancelled); false when nobody could be offered, the user declined,
/// or a started request has ended.
bool requestRemotePlanning(CTarveluneDoc& doc, IRemoteSession& session);

/// "RemoteAssistance", in the help menu where the shell allows remote assistance.
void addRemotePlanningCommand(CTarveluneDoc& doc, IRemoteSession& session);
