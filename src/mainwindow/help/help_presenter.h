#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "mainwindow/help/help_texts.h"
#include "planning/window_interfaces.h"

class AnchoredHelpWindow;
class CTarveluneDoc;
class QWebEngineView;
class QWidget;
class StepBar;
class ViewGrid;

/// Where the help window goes in its main window: 0 at the top, 1 in the middle, any other mode
/// below the window's bottom edge; at the right, where the views leave it room.
QPoint placeHelpWindow(QSize window, int helpWidth, int posMode);

/// Where the help window, now at `help` in its window's coordinates, lies inside the window and
/// covers none of the first `mustKeep` areas of `kept`: where it is, under the first area, or left
/// of the first area at the window's bottom. None when no such place is.
std::optional<QPoint> keepHelpClearOf(const QRect& help, QSize window,
                                      const std::vector<QRect>& kept, std::size_t mustKeep);

/// Says in the help window what to do next, and in the info window what came out. Neither shows in
/// a volume comparison; the help window only while help is on, unless it is forced.
class HelpPresenter final : public IHelpPresenter {
 public:
  HelpPresenter(CTarveluneDoc& doc, const StepBar& steps, QWidget& window, AnchoredHelpWindow& help,
                AnchoredHelpWindow& info);
  ~HelpPresenter() override;

  /// True when the window was newly shown; a window already up takes the text where it stands.
  bool showHelpWindow(const QString& text, int posMode, bool force);
  void showHelpIfEnabled(oxaGuiCommand command) override { showHelpIfEnabled(command, 0); }
  bool showHelpIfEnabled(oxaGuiCommand command, int posMode);
  void refreshHelpFor(oxaGuiCommand command) override;
  void withdrawHelpFor(oxaGuiCommand command) override;
  void showHelpForMode(int helpId) override;
  void showHelpText(const QString& text) override { showHelpWindow(text, 0, false); }
  /// Hides the help window while it shows the numbered text `helpId`, once that no longer holds.
  void withdrawHelpForMode(int helpId);
  void hideHelpWindow() override { hideHelpWindowIfShown(); }
  bool hideHelpWindowIfShown();
  bool hideInfoWindow();
  void showInfoText(const QString& text) override { showInfoWindow(text); }
  void hideInfoText() override { hideInfoWindow(); }
  bool setHelpWindowHidden(bool hide) override;
  bool setInfoWindowHidden(bool hide) override;
  /// True when newly shown.
  bool showInfoWindow(const QString& text);
  /// Asked to make room for the help window at `help`, on the screen, beside the first widget kept
  /// clear; false when it cannot.
  using RoomMaker = std::function<bool(const QRect& help)>;
  /// While these are shown, the help window keeps off them, the first above all. Where it covers
  /// one, it goes to the window's right edge if `makeRoom` clears the place there; else to a place
  /// clear of all, or of the first alone. A window that the user drags over them stays, until its
  /// next text. An empty list ends it.
  void keepHelpOff(std::vector<QPointer<QWidget>> widgets, RoomMaker makeRoom = {});

  QString getHelpText(int helpId) const;
  QString getStepHelpText(oxaGuiCommand command) const;
  /// 1 when the window is on no screen.
  double getDevicePixelRatio() const;
  /// The gestures of a track pad, on a page of its own in the middle of the screen. Its web view is
  /// made on first use, as the window starts none.
  void showTrackPadHelp();
  QWebEngineView* trackPadView() const { return m_trackPadView.get(); }

 private:
  bool helpEnabled() const;
  void keepHelpOffTheKeptWidgets();
  struct ColumnPlace {
    QPoint at;
    bool overControls = false;  ///< The column left it no place clear of the bars' controls.
    bool besideTheHelp = false;
  };
  /// Where `note`, as large as `wanted`, stands open in place of it (in the window's coordinates):
  /// in the column at the window's right edge, the info below the help (beside it where the window
  /// is too short), and each below the bars' controls that it would cover; the views make room
  /// for it. The help stands where callers put it while they keep it off widgets of their own.
  ColumnPlace placeInTheColumn(const AnchoredHelpWindow& note, const QRect& wanted) const;
  /// Where `note` stands: in the column, or folded to its title in the room that the menu bar
  /// keeps at its right where the views cannot leave the column its room.
  QPoint placeNote(AnchoredHelpWindow& note, const QRect& wanted);
  /// Folded beside the menus, the help at the right and the info before it.
  QPoint foldedPlace(const AnchoredHelpWindow& note);
  /// The menu bar's room for the folded notes follows them.
  void fitTheFoldsRoom();
  /// In the window's coordinates.
  std::vector<QRect> keptAreas() const;
  QRect helpArea() const;
  HelpSituation readSituation() const;
  /// Once the events of the moment are handled, the views leave room for both windows where they
  /// stand, unless the user has put them there.
  void leaveRoomSoon();
  /// The command whose step text the help window shows, if any.
  oxaGuiCommand m_commandShown = oxaGuiCommand::NoGuiCommand;

  CTarveluneDoc& m_doc;
  const StepBar& m_steps;
  QWidget& m_window;
  AnchoredHelpWindow& m_help;
  AnchoredHelpWindow& m_info;
  /// The numbered text that the help window shows; 0 for any other.
  int m_modeShown = 0;
  unsigned m_textsShown = 0;
  std::unique_ptr<QWebEngineView> m_trackPadView;
  std::vector<QPointer<QWidget>> m_keptClear;
  QPointer<ViewGrid> m_grid;
  bool m_roomDue = false;
  RoomMaker m_makeRoom;
  /// At the menu bar's right, as wide as the notes folded there; null in a window without one.
  QPointer<QWidget> m_foldsRoom;
};
