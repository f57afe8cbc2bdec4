/*
 * Gives each test that derives from it a shown main window over a document of its own, with
 * scripted answers to prompts and a simple implementation of the application services. A test sets
 * the fields of these two, acts on the window or the document, lets the pending work finish with
 * settle, and then reads the outcome.
 */
#pragma once

#include <gmock/gmock.h>

#include <QImage>
#include <QPixmap>
#include <QSettings>
#include <QTest>
#include <functional>
#include <utility>

#include "mainwindow/main_window.h"
#include "mainwindow/steps/step_bar.h"
#include "mainwindow/steps/top_toolbar.h"
#include "mainwindow/view_grid.h"
#include "mainwindow/window_shell.h"
#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/workflow/workflow.h"
#include "support/settings/window_settings.h"
#include "tests/support/event_waits.h"
#include "tests/support/render_requests.h"
#include "tests/support/scripted_prompts.h"

/// The main window on the screen, with an empty lower-jaw case that may be edited.
class WindowTest : public testing::Test {
 protected:
  // Answers from plain fields that a test may set beforehand, and notes calls in others, such as
  // the language codes asked for.
  struct Application : IApplicationServices {
    QString getCaseFileName() const override { return caseName; }
    bool isShowGreyValue() const override { return greyValue; }
    void setShowGreyValue(bool on) override { greyValue = on; }
    void loadTranslations(const QString& code) override { languages.push_back(code); }
    bool isDaemon() const override { return daemon; }
    const Catalogue* catalogue() const override { return catalogueInUse; }
    const Catalogue* catalogueInUse = nullptr;
    QPixmap getEditionLogo(bool) const override { return logo; }
    QImage grabMainWindowImage(int, bool) override {
      // Without a grab function the caller gets a null image; either way the last picture stays in
      // grabbed for the test to look at.
      grabbed = grab ? grab() : QImage();
      return grabbed;
    }
    // Returns whether the timer was running, so a second stop in a row returns false.
    bool stopAutosaveTimer() override { return std::exchange(autosaveRunning, false); }
    void startAutosaveTimer(bool saveFirst) override {
      autosaveRunning = true;
      autosavesFirst += saveFirst;
    }
    QString caseName = "17";
    /// The autosave timer, which runs from the start, and the copies written as it restarts.
    bool autosaveRunning = true;
    int autosavesFirst = 0;
    QPixmap logo;
    std::function<QImage()> grab;
    QImage grabbed;
    bool daemon = false;
    bool greyValue = false;
    QStringList languages;
  };

  WindowTest() {
    // Stored settings can outlast a test, so they are cleared before the window is built and could
    // read them.
    QSettings().clear();
    openWindowSettings()->remove("");
    // Set before the window is built, so that its constructor already finds the services.
    doc.surroundings().application = &application;
    window = std::make_unique<MainWindow>(doc, views);
    window->resize(1000, 700);
    window->show();
    EXPECT_TRUE(test::waitExposed(window.get()));
    session.setCurrentJaw(kLowerJaw);
    session.setMode(kEditingMode, false, true);
    settle();
  }

  /// Gives each command that the program lacks a row that does nothing but, for a step, open it.
  void provide(std::initializer_list<oxaGuiCommand> commands) {
    for (const oxaGuiCommand id : commands) {
      if (doc.commands().has(id)) continue;
      // A command that the program has keeps its own row; only the lacking ones get this one.
      doc.commands().add(
          {id, [this](Command& command) {
             if (getStepAndSubIndex(command.id, doc.workflow().processType())->entry == 0) {
               doc.workflow().openProcessStep(command.id, command.on);
             }
             return Ending::Finish;
           }});
    }
    doc.workflow().refreshToolbarsForStepStates();
    settle();
  }

  /// The window has done what it was asked, renders included, which wait a frame.
  void settle() {
    // Handling one event may post another, hence several turns before the wait for the document's
    // refresh queue.
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    test::awaitDelivery(doc.ui());
  }

  // A null or hidden button fails the test here, but the assertion leaves only this helper: the
  // calling test runs on.
  void click(QWidget* button) {
    ASSERT_TRUE(button && button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
  }

  // The order of these members matters. The document is built from prompts and gets a pointer to
  // application, session and views refer into the document, and the window, declared last, is
  // destroyed first, while all of them still exist.
  ScriptedPrompts prompts;
  Application application;
  CTarveluneDoc doc{prompts};
  CaseSession& session = doc.session();
  ViewGroup& views = doc.sliceViews().group();
  std::unique_ptr<MainWindow> window;
};
