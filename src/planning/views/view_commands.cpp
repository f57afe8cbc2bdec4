/*
 * Connects the GUI commands for the views to the slice views, the window and the case's options.
 * Each helper below registers one group of rows with the document's command router, and the work
 * happens later, when a stored lambda runs. Guards can turn a command down or rewrite its `state`,
 * so that a toggle is settled against the present situation. Switches, and the rows with a third
 * entry, also read their present state back from the views or the options, so no copy of it is
 * kept here.
 */
#include "planning/views/view_commands.h"

#include <QGuiApplication>

#include "planning/application_services.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/views/window_level.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "support/prompts/user_prompts.h"
#include "views/view.h"

namespace {

using enum oxaGuiCommand;

// Gives the free functions here a `tr()`. The struct's name is the translation context, so
// renaming it would detach the texts from their existing translations.
struct Message {
  Q_DECLARE_TR_FUNCTIONS(Message)
};

/// A row that always finishes.
void addAction(CTarveluneDoc& doc, oxaGuiCommand id, std::function<void(int state)> action) {
  // The action receives only `state`. Rows that need `command.on`, or that end with
  // `Ending::Stop`, are added to the router directly.
  doc.commands().add({id, [action = std::move(action)](Command& command) {
                        action(command.state);
                        return Ending::Finish;
                      }});
}

void addSwitchesOfOneView(CTarveluneDoc& doc, SliceViews& views) {
  const struct {
    ViewType type;
    oxaGuiCommand flip, freeze;
  } rows[] = {{ViewType::Axial, ToggleAxialView, FreezeAxialView},
              {ViewType::Coronal, ToggleCoronalView, FreezeCoronalView},
              {ViewType::Sagittal, ToggleSagittalView, FreezeSagittalView}};
  for (const auto& row : rows) {
    // Copied because the lambdas outlive `rows`, which is local; a captured reference to `row`
    // would dangle.
    const ViewType type = row.type;
    doc.commands().addSwitch(
        row.flip, [&views, type] { return views.group().isViewFlipped(type); },
        [&views, type](bool on) { views.group().setSliceViewFlipped(type, on); });
    // Freezing works on the view itself, so without views the switch reads as off and setting it
    // does nothing. Flipping goes through the group and needs no such check.
    doc.commands().addSwitch(
        row.freeze,
        [&views, type] { return views.hasViews() && views.getViewByType(type)->isFrozen(); },
        [&views, type](bool on) {
          if (views.hasViews()) views.getViewByType(type)->setFrozen(on);
        });
  }
}

void addRotations(CTarveluneDoc& doc, SliceViews& views) {
  const struct {
    oxaGuiCommand id;
    int axis;
    double degrees;
  } tilts[] = {{RotZAroundXNext, 0, -1},
               {RotZAroundXPrev, 0, 1},
               {RotZAroundYNext, 1, -1},
               {RotZAroundYPrev, 1, 1}};
  for (const auto& tilt : tilts) {
    addAction(doc, tilt.id, [&views, tilt](int) {
      // The modifier is read when the command runs, not when it is registered. With Alt held, a
      // step of 1 degree becomes a third of a degree.
      const bool finely = QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
      views.rotateSlicePlanes(tilt.axis, tilt.degrees / (finely ? 3 : 1));
    });
  }
  // Each lambda copies the counter before it advances, so the X, Y and Z commands hold 1, 2 and 3,
  // the numbering of `rotateViews`. The tilts above count their axes from 0 instead.
  int axis = 1;
  for (const auto id : {RotViewsAroundX, RotViewsAroundY, RotViewsAroundZ}) {
    addAction(doc, id, [&views, axis = axis++](int step) { views.rotateViews(axis, step); });
  }
  doc.commands().addSwitch(
      EnableViewRotation, [&doc] { return doc.session().options().m_bRotationMode; },
      [&views](bool on) { views.setRotationMode(on); });
}

void addLayout(CTarveluneDoc& doc) {
  for (const auto& [id, type] : {std::pair(MaximizeVolumeView, ViewType::Volume),
                                 std::pair(MaximizeGreenSlice, ViewType::Axial),
                                 std::pair(MaximizeBlueSlice, ViewType::Coronal),
                                 std::pair(MaximizeRedSlice, ViewType::Sagittal)}) {
    addAction(doc, id, [&doc, type = type](int state) {
      doc.window().toggleViewMaximized(type, state == kCommandOn);
    });
  }
  // The state packs two values: the lower three bits are the view type and the bit worth 8 asks
  // for maximizing. A state of 10 is 8 + 2, so it maximizes the view of type 2, while 2 alone
  // passes false for it. A type without a view is ignored.
  doc.commands().add({SetViewSize, [&doc](Command& command) {
                        const auto type = static_cast<ViewType>(command.state & 7);
                        if (doc.sliceViews().getViewByType(type)) {
                          doc.window().toggleViewMaximized(type, command.state & 8);
                        }
                        return Ending::Stop;
                      }});
}

void addAids(CTarveluneDoc& doc, SliceViews& views) {
  CommandRouter& commands = doc.commands();
  commands.addSwitch(
      MeasureLineEnable, [&doc] { return doc.session().options().m_bMeasureLineEnabled; },
      [&](bool on) {
        views.setMeasureLineEnabled(on);
        if (on) doc.help().showHelpIfEnabled(MeasureLineEnable);
      });
  commands.addSwitch(
      ContrastSliceViews, [&views] { return views.windowLevel().isPanelVisible(); },
      [&views](bool on) { views.windowLevel().showWindowLevelDialog(views.getCoronalView(), on); });
  addAction(doc, ResetViews, [&views](int) { views.refreshViewImages(true); });
  addAction(doc, PerformanceUpdatePlanes, [&doc](int state) {
    doc.session().options().m_bPerformanceMouseUpdatePlanes = state != kCommandOff;
  });
  // One command selects among three widths: `kCommandOff` gives 2, and for other states `on`
  // decides between 4 and 6.
  commands.add({setThicknessSliceLines, [&views](Command& command) {
                  views.setSliceLineWidth(command.state == kCommandOff ? 2 : command.on ? 4 : 6);
                  return Ending::Stop;
                }});
  commands.add({SetDefaultVolumeViewDirection, [&views](Command& command) {
                  // Only presets 1 to 6 are passed on. The check for views comes first because the
                  // volume view is dereferenced.
                  if (views.hasViews() && command.state >= 1 && command.state <= 6) {
                    views.getVolumeView()->setCameraPreset(command.state);
                  }
                  return Ending::Stop;
                }});
}

void addSurfMethod(CTarveluneDoc& doc, SliceViews& views) {
  // A toggle goes to the object when the slices follow the spline, and to the spline from either
  // other mode: 1 becomes 2, while 0 and 2 become 1. Explicit states pass unchanged.
  const auto resolved = [&doc](int state) -> int {
    const bool alongSpline = doc.session().options().m_nSliceViewMode == kAlongSpline;
    return state != kCommandToggle ? state : alongSpline ? kAlongObject : kAlongSpline;
  };
  // The panorama allows only the spline mode, so the switch is refused with a notice while it is
  // shown. `resolved` is captured by copy because it is a local that the stored lambda outlives.
  doc.commands().guard(SurfAlongImplant, [&, resolved](Command& command) {
    if (views.getPanoramaView()) {
      doc.prompts().infoSlot(
          QCoreApplication::translate("ToolBar", "Switching not possible: Panorama view is active"),
          {}, true);
      return false;
    }
    command.state = resolved(command.state);
    return true;
  });
  const auto handler = [&, resolved](Command& command) {
    const oxaGuiCommand step = doc.stepBar().getActiveCommand();
    command.state = resolved(command.state);
    // The mode stays as it is during these three steps. Volume-axes mode (0) cannot be chosen by
    // this command either, since only 1 and 2 get through.
    if (step == NerveLeftDetection || step == NerveRightDetection || step == Occlusion ||
        (command.state != kAlongSpline && command.state != kAlongObject)) {
      return Ending::Stop;
    }
    // Forced, so that choosing the mode already in force aligns the slices again.
    views.setSliceViewMode(command.state, true);
    return Ending::Finish;
  };
  doc.commands().add({SurfAlongImplant, handler,
                      [&doc] { return doc.session().options().m_nSliceViewMode == kAlongObject; }});
}

/// A panorama is only as good as the spline that it follows.
bool mayShowPanorama(CTarveluneDoc& doc) {
  // Returns true only if the panorama may be shown right away. The order of the checks matters: an
  // active step must be closed even if it was validated earlier, and open mode 0 refuses before a
  // locked version could pass with a warning.
  const QString title = Message::tr("Show Panorama View");
  const auto ask = [&](const QString& text) {
    return doc.prompts().showCenteredInfoBox(title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  };
  // A lambda rather than a stored value, because closing the step below can change the state,
  // which must then be read afresh.
  const auto validated = [&] { return doc.workflow().getStepState(Occlusion) != kStepOpen; };

  if (doc.stepBar().getActiveCommand() == Occlusion) {
    if (!ask(Message::tr("Process step 'Occlusion' is active. Please close process step "
                         "'Occlusion' to show the panorama view.\n\nClose process step "
                         "'Occlusion'?"))) {
      return false;
    }
    doc.runGuiCommand(Occlusion, kCommandOff);
    return validated();
  }
  if (validated()) return true;

  if (doc.application().getOpenMode() == 0) {
    const PromptAnswer answer = doc.prompts().show(
        {.text = Message::tr(
             "The panorama view can not be shown, because the occlusion was not defined. Please "
             "close the case and ask your service provider to define the occlusion. If this was "
             "done, open the case and try again"),
         .title = title,
         .buttons = QMessageBox::Close | QMessageBox::Cancel,
         .buttonTexts = {{QMessageBox::Close, Message::tr("Close case")},
                         {QMessageBox::Cancel, Message::tr("Proceed in normal viewing mode")}}});
    if (answer.button == QMessageBox::Close) doc.window().ForceToClose();
    // Refused whichever button was chosen; closing the case is only an extra.
    return false;
  }
  if (doc.session().isVersionLocked()) {
    doc.prompts().showCenteredInfoBox(
        title,
        Message::tr("The panorama view could be insufficient, because process step 'Occlusion' was "
                    "not validated!\nThis version of the case is locked and you can not modify the "
                    "occlusion spline.\nIf the panorama view will be insufficient, please create e "
                    "new version and go to process step 'Occlusion' to adjust the occlusion "
                    "spline."),
        QMessageBox::Yes);
    // The spline cannot be changed in a locked version, so the user is warned and the panorama is
    // allowed.
    return true;
  }
  if (ask(Message::tr("The panorama view can not be shown because process step 'Occlusion' was not "
                      "validated. Please go to process step 'Occlusion' to define and validate the "
                      "shape of the occlusion spline. Then click again to show the panorama "
                      "view.\n\nGo to process 'occlusion'?"))) {
    doc.runGuiCommand(Occlusion, kCommandOn);
  }
  // Agreeing only opens the step. The panorama has to be requested again once the spline is
  // validated.
  return false;
}

void addPanorama(CTarveluneDoc& doc, SliceViews& views) {
  constexpr int kWidePanorama = 1;
  CommandRouter& commands = doc.commands();
  commands.guard(SetOPGView, [&](Command& command) {
    // A toggle becomes 1 or `kCommandOff` before the test, so switching on by toggle is also
    // checked by `mayShowPanorama`. Other states pass without questions.
    if (command.state == kCommandToggle) command.state = command.on ? kWidePanorama : kCommandOff;
    return command.state != kWidePanorama || mayShowPanorama(doc);
  });
  const auto handler = [&](Command& command) {
    if (!views.hasViews()) return Ending::Stop;
    const bool on = command.on || command.state == kWidePanorama;
    // The split first: the camera is fitted to the view's new size.
    const bool wide = command.state == kWidePanorama && views.arch().occlusionSpline();
    // Without an occlusion spline no panorama can appear, so the split stays at 50 even for the
    // wide state.
    doc.window().setUpperViewSplit(wide ? 65 : 50);
    views.setPanoramaMode(on);
    return Ending::Finish;
  };
  // Whether it counts as on is read from the view itself, so a request that produced no panorama
  // still shows as off.
  commands.add({SetOPGView, handler, [&views] { return views.getPanoramaView() != nullptr; }});

  commands.guard(OPGEditSpline, [&doc](Command& command) {
    // Starting the editing always passes; other states pass only while the dental notation is not
    // shown.
    return command.state == kCommandOn || !doc.session().options().m_bShowDentalNotation;
  });
  addAction(doc, OPGEditSpline, [&doc](int state) {
    doc.workflow().prepareProcessStep(OPGEditSpline, state == kCommandOn);
  });
}

}  // namespace

// The registered lambdas keep references to `doc` and `views`, so both must live as long as the
// commands can run.
void addViewCommands(CTarveluneDoc& doc, SliceViews& views) {
  addSwitchesOfOneView(doc, views);
  addRotations(doc, views);
  addLayout(doc);
  addAids(doc, views);
  addSurfMethod(doc, views);
  addPanorama(doc, views);
}
