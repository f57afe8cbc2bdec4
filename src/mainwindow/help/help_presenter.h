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
class ViewFrame;

/// Where the help window goes in its main window: 0 at the top, 1 in the middle, any other mode
/// below the window's bottom edge.
QPoint placeHelpWindow(QSize window, int helpWidth, int posMode);

/// The place nearest to `wanted`'s where a window of its size lies inside `room` and covers none of
/// `shown`, a window's distance apart from those it would touch; `wanted`'s own where it covers
/// none or no such place is.
QPoint nearestClearPlace(const QRect& wanted, const QRect& room, const std::vector<QRect>& shown);

/// Where the help at `help`, clear of `shown`, stands so as to hide little of the views' middles
/// (the middle half of each of `views`, where a slice's picture lies): where it hides more than a
/// quarter of one's middle, it goes right along its row as far as needed, at most to a window's
/// distance from `room`'s right edge, to a place that covers none of `shown`.
QPoint keepToTheViewsSide(const QRect& help, const QRect& room, const std::vector<QRect>& views,
                          const std::vector<QRect>& shown);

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
  /// Moves the help window to the left of the info window where they overlap.
  void keepHelpBesideInfo();
  void keepHelpOffTheKeptWidgets();
  /// Where the help stands in place of `wanted` (in the window's coordinates) so as to cover no
  /// control of the window nor the info, and little of the views' middles.
  QPoint placeClearOfControls(const QRect& wanted) const;
  /// In the window's coordinates.
  std::vector<QRect> keptAreas() const;
  QRect helpArea() const;
  HelpSituation readSituation() const;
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
  std::vector<QPointer<ViewFrame>> m_views;
  RoomMaker m_makeRoom;
};
