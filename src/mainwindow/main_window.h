#pragma once

#include <QMainWindow>
#include <memory>

class AnchoredHelpWindow;
class DebugConsole;
class CTarveluneDoc;
class HelpPresenter;
class ImplantChart;
class KeyboardShortcuts;
class MiddleToolbars;
class PointMatching;
class StepBar;
class ToolbarStrips;
class ViewGrid;
class ViewGroup;
class oxaPolyData;
class VisibilityBar;
class WindowMenus;
class WindowShell;
namespace zarn {
class IPtToShellInterface;
}

/// The program's one window. It only owns its collaborators and passes Qt's events on to them; the
/// document reaches those through its `Surroundings`, where they stay for as long as the window
/// lives.
///
/// The document outlives the window, and has its edition and its application before the window is
/// made. Closing the window does not delete it.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  /// `views` is the document's group, which the four frames enter.
  MainWindow(CTarveluneDoc& doc, ViewGroup& views,
             std::weak_ptr<zarn::IPtToShellInterface> shell = {});
  /// Says goodbye to the shell.
  ~MainWindow() override;

  CTarveluneDoc& document() const { return m_doc; }
  /// The four views.
  ViewGrid& viewGrid() const { return *m_viewGrid; }
  /// The top toolbar with its sub-menu and its pop-ups.
  StepBar& stepBar() const { return *m_stepBar; }
  /// The places of the middle toolbars and of the bottom toolbar.
  ToolbarStrips& strips() const { return *m_strips; }
  /// The content of both middle toolbars.
  MiddleToolbars& middleToolbars() const { return *m_middleToolbars; }
  /// The content of the bottom toolbar.
  VisibilityBar& visibilityBar() const { return *m_visibilityBar; }
  /// Title, settings and closing.
  WindowShell& shell() const { return *m_shell; }
  KeyboardShortcuts& shortcuts() const { return *m_shortcuts; }
  /// The menu bar of the research, study and developer menus.
  WindowMenus& menus() const { return *m_menus; }
  AnchoredHelpWindow& helpWindow() const { return *m_helpWindow; }
  AnchoredHelpWindow& infoWindow() const { return *m_infoWindow; }
  /// What the two help windows say.
  HelpPresenter& helpPresenter() const { return *m_helpPresenter; }
  /// The rough placement of a scan by point pairs.
  PointMatching& pointMatching() const { return *m_pointMatching; }
  /// The tooth chart and the preferred implant.
  ImplantChart& implantChart() const { return *m_implantChart; }

  /// The window of "-Console", hidden; only a program started with it has one.
  void createConsole();
  /// Null without one.
  DebugConsole* console() const { return m_console.get(); }
  /// False without a console and for a daemon, which shows none.
  bool showConsole();

  /// Replaces the object's mesh by one from a file, keeping where the object is shown. With `move`
  /// the file is taken to lie in the case's frame, and is moved into the object's own.
  void exchangeObjectData(oxaPolyData* object, bool move);

 public slots:
  // The template's entries of the menus.
  void StentInsertReductionSurface();
  void BRGExchangeModelAndDesign();
  void BRGExchangeModelAndBoneIso();
  void BRGTrimModelWithReductionSurface();
  void BRGUpdateImplantPositionsFromOtherVersion();
  /// Each asks whether the file comes from an export of this case, which lies as the object is
  /// shown already.
  void exchangeModelData();
  void Stent1();
  void ExchangeWaxupData();
  /// Frees the window of a template computation that was stopped from outside, with no result:
  /// the preview goes and the toolbars take input again. Nothing in the program calls it.
  void ComputeStentTerminated();

  // Developer entries of the menu bar (scan_body_slots.cpp).
  /// Lays out the implants, abutments and scan bodies that a JSON file names.
  void menuSlot7();
  /// Deletes every scan abutment of the case.
  void menuSlot5();
  /// Writes the ideal surfaces of five scan bodies to the debug folder while logging is on.
  void pr_fitAstraScanbody();

  // The research studies (study_slots.cpp).
  void insertStudyImplants();
  /// The active implant's fit to the CT; the two sleeve fits fit a pin above its sleeve instead.
  void fitImplant();
  void fitPlasticSleeve();
  void fitSteelSleeve();
  /// The active surface's fit to the CT.
  void fitCommon();
  void insertScannedTooth();
  void analyzeFit();
  void OnAnalyzeTalixSoftTissue();
  /// The volume beside the one implant, prepared with the volume designer.
  void analyzeVelkFit();
  void pr_importPostScanKessat();
  /// The wax-up's teeth along the bite spline, to a file for the partner FQ.
  void pr_FQRegister();
  /// The sleeve generators on a pasted definition, or on the version's implants.
  void test_geom_params();
  void pr_Kessat();
  void pr_KessatFitSimplant();
  /// The comparison of this post-operative case with its planning, and the fits it rests on.
  void pr_ZOZ24();
  void pr_ZOZ24_fitBone();
  void pr_ZOZ24_fitImplant();
  void prePostImageFusion();

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void layOut();

  CTarveluneDoc& m_doc;
  ViewGroup& m_views;
  std::weak_ptr<zarn::IPtToShellInterface> m_shellInterface;
  ViewGrid* m_viewGrid = nullptr;
  AnchoredHelpWindow* m_helpWindow = nullptr;
  VisibilityBar* m_visibilityBar = nullptr;
  AnchoredHelpWindow* m_infoWindow = nullptr;
  std::unique_ptr<StepBar> m_stepBar;
  std::unique_ptr<HelpPresenter> m_helpPresenter;
  std::unique_ptr<ToolbarStrips> m_strips;
  std::unique_ptr<MiddleToolbars> m_middleToolbars;
  std::unique_ptr<KeyboardShortcuts> m_shortcuts;
  std::unique_ptr<WindowShell> m_shell;
  std::unique_ptr<PointMatching> m_pointMatching;
  std::unique_ptr<ImplantChart> m_implantChart;
  std::unique_ptr<DebugConsole> m_console;
  std::unique_ptr<WindowMenus> m_menus;
};
