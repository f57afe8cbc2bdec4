#pragma once

#include "support/commands/gui_command.h"

class CTarveluneDoc;

/// Takes a picture of the main window: puts it on the clipboard, keeps a copy beside the case file
/// and saves it where the user chooses, in a folder named for the case. True when the user saved
/// it; false for a picture that could not be taken or written (which the user is told) or a
/// cancelled choice.
bool saveScreenshot(CTarveluneDoc& doc);

/// Shows the edition's logo in a corner of the maximised view, or of the 3-D view, and hides it
/// again; both paint at once, so that the next picture of the window holds what was asked.
void showLogoOverlay(CTarveluneDoc& doc, bool show);

/// "PrintScreen" between its first steps and its end: which help windows it hid, to show them
/// again afterwards.
struct PrintScreenState {
  CTarveluneDoc& doc;
  bool helpWindowHidden = false;
  bool helpWindow2Hidden = false;
  oxaGuiCommand command = oxaGuiCommand::PrintScreen;

  /// Saves the screenshot, shows again the help windows that the command hid and sets its button
  /// off.
  void finish() const;
};

/// The command "PrintScreen": help windows out of the picture, then `PrintScreenState::finish`.
void addScreenshotCommand(CTarveluneDoc& doc);
