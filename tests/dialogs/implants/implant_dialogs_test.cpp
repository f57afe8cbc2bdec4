/*
 * Drives the dialogs that choose, check and place implants, mostly by clicking their widgets as a
 * user would. Tests on the ImplantDialogs fixture fill a scratch catalogue, open it and then use
 * either the choice model alone or the whole dialog over it. Modal dialogs block their caller, so
 * the answer is queued on a zero timer before the call that opens them. The later tests need no
 * catalogue: they feed placed implants to the consistency check and the tooth chart, or a single
 * implant to the drill dialog, and watch the signals and the implant itself.
 */
#include <gmock/gmock.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "dialogs/implants/consistency_check.h"
#include "dialogs/implants/drill_diameter_dialog.h"
#include "dialogs/implants/guide_numbers.h"
#include "dialogs/implants/implant_dialog.h"
#include "dialogs/implants/insert_implants_dialog.h"
#include "dialogs/implants/predefined_implant_dialog.h"
#include "implants/implant.h"
#include "implants/kits/size_classes.h"
#include "support/settings/window_settings.h"
#include "tests/catalogue/scratch_catalogue.h"
#include "tests/support/event_waits.h"
#include "views/render_widget.h"

namespace {

using testing::ElementsAre;
using enum ImplantChoice::Column;

// Searches the first column for a cell whose shown text equals `text`, so a diameter must be given
// as "4.00" and not as "4". The assertion leaves just this helper, not the calling test. The table
// must be visible, as the click goes to the place where the row is drawn.
void clickRow(QWidget& dialog, const char* tableName, const QString& text) {
  auto* table = dialog.findChild<QTableView*>(tableName);
  const auto found = table->model()->match(table->model()->index(0, 0), Qt::DisplayRole, text, 1,
                                           Qt::MatchExactly);
  ASSERT_FALSE(found.isEmpty()) << text.toStdString();
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(found[0]).center());
}

class ImplantDialogs : public ScratchCatalogue {
 protected:
  ImplantDialogs() {
    // Both stores of settings are emptied for each test, so that nothing kept by an earlier one
    // decides what a dialog opens on.
    QSettings().clear();
    openWindowSettings()->remove("");
  }

  // Clicks on the 4 by 10 and ends with the named button.
  bool select(ImplantSelection& selection, const char* button) {
    return press(selection, button, [](QWidget& dialog) {
      clickRow(dialog, "diameterTable", "4.00");
      clickRow(dialog, "lengthTable", "10.00");
    });
  }

  // Opens the dialog on `selection`, looks at it and ends with the named button.
  bool press(ImplantSelection& selection, const char* button,
             std::function<void(QWidget&)> look = {}) {
    // Queued before the dialog exists: selectImplant() below runs its own event loop, and that
    // loop fires the timer once the dialog is the active modal widget. The result of press() is
    // therefore that of the finished dialog.
    QTimer::singleShot(0, [button, look] {
      QWidget& dialog = *QApplication::activeModalWidget();
      if (look) look(dialog);
      dialog.findChild<QPushButton*>(button)->click();
      // A disabled button does nothing; what is left open is cancelled.
      if (QApplication::activeModalWidget())
        dialog.findChild<QPushButton*>("cancelButton")->click();
    });
    return ImplantDlg::selectImplant(nullptr, selection, catalogue, prompts, {});
  }
};

TEST_F(ImplantDialogs, TheCatalogueDialogGivesTheRowOfTheDatabaseAndCancelChangesNothing) {
  open();
  // An implant with an order code that the catalogue does not hold. Opening on it brings a note,
  // but Cancel must hand back exactly these values rather than the nearest ones the dialog found.
  const ImplantSelection gone{"Gone", "Old", "3.3", "8", "X-1"};
  ImplantSelection chosen = gone;
  EXPECT_FALSE(select(chosen, "cancelButton"));
  EXPECT_EQ(chosen, gone);
  EXPECT_THAT(prompts.text(), testing::HasSubstr("not longer supported"));

  ASSERT_TRUE(select(chosen, "loadButton"));
  const QString row =
      QStringList{chosen.company, chosen.series, chosen.surface, chosen.diameter, chosen.length}
          .join('|');
  // The query uses the returned code and expects a single row with the same company, series,
  // surface and sizes, so a code that belongs to another implant than the one shown would fail.
  EXPECT_THAT(sql("SELECT company, series, surface_spec, printf('%.2f|%.2f', diameter, length) "
                  "FROM implant_view"
                  " WHERE order_code = '" +
                  chosen.orderCode.toStdString() + "' AND diameter = 4 AND length = 10"),
              ElementsAre(row.toStdString()));

  // The second opening starts from what the first one gave, which the catalogue holds, so the note
  // about support must not come again.
  prompts.shown.clear();
  EXPECT_TRUE(select(chosen, "loadButton"));
  EXPECT_EQ(prompts.text(), "");
}

TEST_F(ImplantDialogs, TheChoiceKeepsTheNearestSizesAndNeverAStaleCode) {
  addImplant("beta", "One", "B-40", 4.0, 9);
  addImplant("beta", "One", "B-42", 4.2, 11.125);
  addImplant("alpha", "Two", "A-1", 3, 8);
  sql("UPDATE implant SET deleted = 1 WHERE order_code = 'A-1'");
  // "Renamed" is no series of beta, so One is taken. 4.1 lies midway between 4.00 and 4.20 and
  // ends on 4.00, whose one length is 9, hence B-40 and not the wanted 12.
  ImplantChoice choice(open(), {}, {"beta", "Renamed", "4.1", "12", "B-40"});
  EXPECT_EQ(choice.selection(), (ImplantSelection{"beta", "One", "4.00", "9.00", "B-40"}));

  // Row 1 is the diameter 4.20. The length 9 does not exist there, so it moves to 11.125 and the
  // code follows to B-42.
  choice.choose(Diameter, 1);
  EXPECT_EQ(choice.selection().orderCode, "B-42");
  // The count is kept outside the choice: a new one, built without any preset, opens on beta.
  choice.countUse();
  EXPECT_EQ(ImplantChoice(*catalogue.database, {}, {}).selection().company, "beta");

  // A company whose one implant is marked deleted is still listed. Choosing it must empty the
  // order code, or B-42 of beta would stay attached to alpha.
  ASSERT_EQ(choice.rows(Company).back().text, "alpha");
  choice.choose(Company, static_cast<int>(choice.rows(Company).size()) - 1);
  EXPECT_EQ(choice.selection().orderCode, "");
}

TEST_F(ImplantDialogs, ADefaultThatTheCatalogueLacksOpensOnWhatItHas) {
  open();
  // Neither name exists in the catalogue, but in contrast to a preset with an unknown order code
  // this one has no code, so no note is shown. The sizes 5 and 13 survive the change of company.
  ImplantSelection chosen{"Pif", "Fenwa", "5", "13"};
  ASSERT_TRUE(press(chosen, "loadButton"));
  EXPECT_EQ(prompts.text(), "");
  EXPECT_EQ(chosen.company, kSample);
  EXPECT_EQ(chosen.diameter + " " + chosen.length, "5.00 13.00");
  EXPECT_THAT(sql("SELECT order_code FROM implant_view WHERE series = '" +
                  chosen.series.toStdString() + "' AND diameter = 5 AND length = 13"),
              ElementsAre(chosen.orderCode.toStdString()));
}

TEST_F(ImplantDialogs, AChoiceWithoutOneImplantOfTheCatalogueCannotBeTaken) {
  addImplant("alpha", "Two", "A-1", 3, 8);
  // Marking the row deleted, instead of removing it, leaves the company and its sizes to be chosen
  // while no order code can be found for them.
  sql("UPDATE implant SET deleted = 1 WHERE order_code = 'A-1'");
  addImplant("beta", "One", "D-1", 4, 9);
  addImplant("beta", "One", "D-2", 4, 9);
  open();

  const ImplantSelection withdrawn{"alpha", "Two", "3", "8"};
  ImplantSelection chosen = withdrawn;
  QString label;
  // The load button does nothing here, so press() ends with Cancel and returns false. The label is
  // read inside the callback because the dialog is gone once press() returns.
  EXPECT_FALSE(press(chosen, "loadButton", [&](QWidget& dialog) {
    label = dialog.findChild<QLabel*>("labelOrderCode")->text();
  }));
  EXPECT_EQ(label, "Order Code: unknown order code");
  EXPECT_EQ(chosen, withdrawn);

  // Of two implants for one choice, the implant keeps its own; a new one takes the one shown.
  const std::vector<QString> codes =
      catalogue.database->getOrderCodesByRange("beta", "One", "", 4, 9);
  // Both D-1 and D-2 have diameter 4 and length 9. Without two codes the loop below would prove
  // nothing.
  ASSERT_EQ(codes.size(), 2u);
  for (const QString& code : codes) {
    EXPECT_EQ(ImplantChoice(*catalogue.database, {}, {"beta", "One", "4", "9", code})
                  .selection()
                  .orderCode,
              code);
  }
  // Without a code in the preset, the last of the codes found is taken.
  EXPECT_EQ(ImplantChoice(*catalogue.database, {}, {"beta", "One", "4", "9"}).selection().orderCode,
            codes.back());
}

// The share of the preview's pixels that are not its background, once its timer has run.
double previewCover(QWidget& dialog) {
  test::awaitTimersDue(std::chrono::milliseconds(400));
  const QImage image = dialog.findChild<CTLQVTKWidget*>("pWidPreview")->capture();
  // A failed capture gives -1, which fails both the lower bound for a drawn implant and the
  // equality with 0 for an empty preview, so it cannot pass as either.
  if (image.isNull()) return -1;
  const QColor background =
      QColor::fromRgbF(kSceneBackground[0], kSceneBackground[1], kSceneBackground[2]);
  int covered = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      // Adds up the differences of the three channels and counts a pixel above 30. A pixel off by
      // 10 in each channel gives 30 and still counts as background; one off by 11 gives 33 and is
      // covered.
      covered += std::abs(pixel.red() - background.red()) +
                     std::abs(pixel.green() - background.green()) +
                     std::abs(pixel.blue() - background.blue()) >
                 30;
    }
  }
  return double(covered) / (image.width() * image.height());
}

TEST_F(ImplantDialogs, ThePreviewShowsTheChosenImplantAndNothingWithoutOne) {
  addImplant("alpha", "Two", "A-1", 3, 8);
  sql("UPDATE implant SET deleted = 1 WHERE order_code = 'A-1'");
  open();
  double shown = 0, withoutModel = 0;
  ImplantSelection chosen{kSample, "Tapered", "4.5", "11.5"};
  // The cover is measured inside the callback, while the dialog is open, and Cancel then ends it.
  press(chosen, "cancelButton", [&](QWidget& dialog) { shown = previewCover(dialog); });
  chosen = {"alpha", "Two", "3", "8"};
  press(chosen, "cancelButton", [&](QWidget& dialog) { withoutModel = previewCover(dialog); });
  EXPECT_GT(shown, 0.05);
  // The upper bound catches a preview filled from edge to edge, which would also count as covered.
  EXPECT_LT(shown, 0.8);
  // An exact 0 can be asked for, because small deviations from the background colour were not
  // counted.
  EXPECT_EQ(withoutModel, 0);
}

TEST_F(ImplantDialogs, AbutmentsAreOfferedCleanAndNoneClearsThem) {
  // Only these two: the sample catalogue's own abutment is left out of the offer.
  sql("DELETE FROM implant_abutment;"
      "INSERT INTO abutment (company_id, series, order_code) SELECT company_id, s, c FROM implant,"
      " (SELECT 'Angled 15 degree abut?ment' AS s, 'AB-15' AS c UNION SELECT 'Healing', 'AB-01')"
      " WHERE order_code = 'SMP-ST-40-100';"
      "INSERT INTO implant_abutment SELECT implant.id, abutment.id FROM implant, abutment"
      " WHERE implant.order_code = 'SMP-ST-40-100' AND abutment.order_code IN ('AB-15', 'AB-01')");
  open();
  const ImplantSelection preset{kSample, "Straight", "4", "10", "SMP-ST-40-100", "AB-15"};
  ImplantChoice choice(*catalogue.database, {}, preset);
  // The stored name 'Angled 15 degree abut?ment' is shown with a degree sign and without the
  // question mark. Healing stands before Angled, so the rows here follow the codes and not the
  // names, after the row for no abutment.
  EXPECT_THAT(
      choice.rows(Abutment),
      ElementsAre(ImplantChoice::Row{"-", {}, "None"}, ImplantChoice::Row{"AB-01", {}, "Healing"},
                  ImplantChoice::Row{"AB-15", {}, "Angled 15° abutment"}));
  EXPECT_EQ(choice.selection().abutmentOrderCode, "AB-15");
  EXPECT_EQ(choice.selection().abutment, "Angled 15° abutment;AB-15");

  // Row 0 is shown as "-" and "None", but neither text may get into the selection: both abutment
  // fields become empty.
  choice.choose(Abutment, 0);
  EXPECT_EQ(choice.selection().abutmentOrderCode + choice.selection().abutment, "");

  // With the code field empty, the code is taken from the part of the text after the semicolon, so
  // "Healing;AB-01" finds AB-01.
  ImplantSelection healing = preset;
  healing.abutmentOrderCode.clear();
  healing.abutment = "Healing;AB-01";
  EXPECT_EQ(ImplantChoice(*catalogue.database, {}, healing).selection().abutmentOrderCode, "AB-01");
}

TEST_F(ImplantDialogs, TheFaltrumEditionPicksAGuideNumberCylinder) {
  addImplant("Faltrum", "S (3.0-3.5)", "F-1", 3.3, 10);
  addImplant("Faltrum", "M T (3.7-4.3)", "F-2", 4, 10);
  CataloguePolicy policy;
  policy.isFaltrumEdition = true;
  open(policy);
  const ImplantChoice::Options faltrum{.edition = Edition(8)};
  ImplantChoice choice(*catalogue.database, faltrum, {});
  // The catalogue's short names are spelled out for display: "S" as Small and "M T" as Medium
  // Tapered, with the range in brackets kept.
  ASSERT_THAT(choice.rows(Series), ElementsAre(ImplantChoice::Row{"Small (3.0-3.5)"},
                                               ImplantChoice::Row{"Medium Tapered (3.7-4.3)"}));
  // Before anything is chosen the selection still holds the series as the catalogue stores it, not
  // the text of its row.
  EXPECT_EQ(choice.selection().series, "S (3.0-3.5)");
  choice.choose(Series, 1);
  choice.choose(Diameter, 1);
  choice.choose(Length, 0);
  // In this edition the diameter and length fields carry the two guide numbers, here "2" and "9",
  // and not the 4 by 10 of the catalogue's implant. The order code is put together from the series
  // without its range and these two numbers.
  EXPECT_EQ(choice.selection(), (ImplantSelection{"Faltrum", "Medium Tapered (3.7-4.3)", "2", "9",
                                                  "Faltrum Medium Tapered-2-9"}));

  // The code of a cylinder is made up, so no catalogue is asked whether it is still offered.
  ImplantSelection chosen = choice.selection();
  QString title;
  bool companiesShown = true;
  // press() opens the dialog with default options, so this test queues its own answer to be able
  // to pass the edition.
  QTimer::singleShot(0, [&] {
    QWidget& dialog = *QApplication::activeModalWidget();
    title = dialog.windowTitle();
    companiesShown = dialog.findChild<QWidget*>("companyTable")->isVisible();
    dialog.findChild<QPushButton*>("loadButton")->click();
  });
  EXPECT_TRUE(ImplantDlg::selectImplant(nullptr, chosen, catalogue, prompts, {.choice = faltrum}));
  EXPECT_EQ(chosen, choice.selection());
  EXPECT_EQ(title, "Guide Number Cylinder");
  EXPECT_FALSE(companiesShown);
  EXPECT_EQ(prompts.text(), "");
}

TEST_F(ImplantDialogs, CompaniesComeByUseThenByNameWhateverTheirCase) {
  for (const char* company : {"beta", "Alpha", "gamma"}) addImplant(company, "One", company, 4, 9);
  // Three uses put beta in front. The others have none, and among them gamma comes before Alpha,
  // so equal counts run backwards through the alphabet.
  UserCounters().writeUserSetting(kImplantCompanyUses, "beta", 3);
  QStringList names;
  const ImplantChoice choice(open(), {}, {});
  for (const auto& row : choice.rows(Company)) names << row.text;
  EXPECT_EQ(names.join(", "), QString("beta, %1, gamma, Alpha").arg(kSample));
}

TEST_F(ImplantDialogs, AnAcceptedImplantIsCountedAndMayBringANote) {
  addImplant("C-TECH", "EL", "CT-1", 4, 10);
  open();
  const UserCounters counters;
  // Read afresh at each call, so the same lambda gives the counts before and after a selection.
  // The company and the series are counted apart.
  const auto uses = [&] {
    return std::pair(counters.readUserSetting(kImplantCompanyUses, "C-TECH"),
                     counters.readUserSetting(kImplantSeriesUses, "EL"));
  };
  ImplantSelection chosen{"C-TECH", "EL", "4", "10"};
  // Clicking through the tables and then cancelling counts nothing and brings no note; both belong
  // to the accepted choice.
  EXPECT_FALSE(select(chosen, "cancelButton"));
  EXPECT_EQ(uses(), std::pair(0, 0));
  EXPECT_EQ(prompts.text(), "");

  ASSERT_TRUE(select(chosen, "loadButton"));
  EXPECT_EQ(chosen.orderCode, "CT-1");
  EXPECT_EQ(uses(), std::pair(1, 1));
  EXPECT_THAT(prompts.text(), testing::HasSubstr("1 mm below crestal bone margin"));
}

TEST(GuideNumbers, DepthsFollowTheKit) {
  EXPECT_THAT(gingivalDepths("Fixation Screw (2.0)"), ElementsAre("2"));
  EXPECT_THAT(boneDepths("Fixation Screw (2.0)", 2), ElementsAre("4", "8"));
  // Outside the fixation screw, the number passed in and the first depth add up to 11: 2 and 9
  // here, 1 and 10 for Medium, 3 and 8 for Small Tapered. The last two also end at a sum of 16,
  // with 15 and 13.
  EXPECT_THAT(boneDepths("Lp (4.5-6.0)", 2), ElementsAre("9", "10"));
  EXPECT_THAT(boneDepths("Medium (3.7-4.3)", 1), ElementsAre("10", "11", "12", "13", "14", "15"));
  EXPECT_THAT(boneDepths("Small Tapered (3.0-3.5)", 3),
              ElementsAre("8", "9", "10", "11", "12", "13"));
  EXPECT_EQ(guideOrderCode("Medium Tapered (3.7-4.3)", "2", "9"), "Faltrum Medium Tapered-2-9");
  EXPECT_THAT(getSizeClassDrillDiameters("Large Posterior Tapered (4.5-6.0)"), ElementsAre("4.2"));
}

TEST_F(ImplantDialogs, ThePredefinedImplantIsOneRowOfAnOfferedCompany) {
  // Gives 3 by 6, 4 by 8, 5 by 10 and 6 by 12. The expected 5 by 10 is neither the first nor the
  // last of them, so taking an end of the list would not pass.
  for (const int size : {3, 4, 5, 6})
    addImplant("a (b", "One", "C-" + std::to_string(size), size, 2 * size);
  // The open bracket in the name is there to break code that would use a company's name as a
  // pattern. The unknown series gives way to One.
  const PredefinedImplantDialog dialog(open(), {}, {"a (b", "Unknown"}, prompts, nullptr);
  EXPECT_EQ(dialog.selection(), (ImplantSelection{"a (b", "One", "5", "10", "C-5"}));

  CataloguePolicy policy;
  // Once its company is on the black list there is no implant to fall back on within it, and the
  // defaults come back incomplete.
  policy.blackList.load(R"({"Companys": ["a (b"]})");
  EXPECT_FALSE(computeDefaults(open(policy), "a (b", "One").isComplete());
}

// Reads the items from top to bottom, so that front() of the result is the first company in the
// list.
QStringList listed(const QWidget& dialog, const char* name) {
  QStringList texts;
  const auto* list = dialog.findChild<QListWidget*>(name);
  for (int row = 0; row < list->count(); ++row) texts << list->item(row)->text();
  return texts;
}

TEST_F(ImplantDialogs, AClosedPredefinedDialogKeepsTheWholeImplantItHad) {
  addImplant("Other", "Wide", "O-1", 6, 6);
  PredefinedImplantDialog dialog(open(), {}, {kSample, "Tapered"}, prompts, nullptr);
  const ImplantSelection before = dialog.selection();
  // If the dialog had opened on an incomplete selection, the comparison after closing could hold
  // without anything being restored.
  ASSERT_TRUE(before.isComplete());
  EXPECT_EQ(before.series, "Tapered");

  dialog.show();
  auto* companies = dialog.findChild<QListWidget*>("companyTableView");
  // Changing the company changes the whole selection at once: series, sizes and code all become
  // those of Other's one implant.
  companies->setCurrentItem(companies->findItems("Other", Qt::MatchExactly).front());
  EXPECT_EQ(dialog.selection(), (ImplantSelection{"Other", "Wide", "6", "6", "O-1"}));
  // Closing is not accepting, so the selection goes back to all the values from before the click,
  // not just to the company.
  dialog.close();
  EXPECT_EQ(dialog.selection(), before);
}

TEST_F(ImplantDialogs, BlockedCompaniesAreNamesNotPatterns) {
  for (const char* company : {"a (b", "xa (by", "a b", "Other"})
    addImplant(company, "One", company, 4, 9);
  PredefinedImplantDialog dialog(open(), {}, {"a (b", "One"}, prompts, nullptr);
  // "Oth.r" would match Other if it were read as a pattern, and "a (b" would be a broken one with
  // its open group. A blocked name does, however, also hide a longer name that contains it: "xa
  // (by" is gone too, while "a b" stays.
  dialog.setExcludedCompanies({"a (b", "Oth.r"});
  EXPECT_THAT(listed(dialog, "companyTableView"),
              testing::UnorderedElementsAre(kSample, "a b", "Other"));
  // The selected company was just blocked, so the selection moves to the first one left.
  EXPECT_EQ(dialog.selection().company, listed(dialog, "companyTableView").front());
  dialog.setExcludedCompanies({});
  // An empty list lifts the block again: the four added companies and the sample one are back.
  EXPECT_EQ(listed(dialog, "companyTableView").size(), 5);
}

TEST(ImplantConsistency, APinMayBeOfAnotherSeriesButExcusesNoImplant) {
  const PlacedImplant one{3, 6, "A", "One"}, two{3, 5, "A", "Two"};
  const PlacedImplant pin{.company = "A", .series = "Pin", .fixationPin = true};
  const PlacedImplant foreignPin{.company = "B", .fixationPin = true};
  // A pin may differ in series from the implants but not in company: the last case fails with a
  // single implant, because its pin comes from B. With a pin left out of the comparison of series,
  // One beside Two is still inconsistent. No implants at all count as consistent.
  const std::pair<std::vector<PlacedImplant>, bool> cases[] = {{{}, true},
                                                               {{pin}, true},
                                                               {{pin, one, one}, true},
                                                               {{one, two}, false},
                                                               {{pin, one, two}, false},
                                                               {{one, foreignPin}, false}};
  for (const auto& [implants, consistent] : cases) {
    EXPECT_EQ(ImplantConsistencyCheck::checkImplants(implants), consistent) << implants.size();
  }
}

// Text and visibility are kept apart, so that a test can tell a hidden group from one that is
// shown but empty.
struct ListedImplants {
  QString implants, pins;
  bool implantsShown = false, pinsShown = false;
};

// Answers the question of the check with `button` and says what it listed.
ListedImplants answerCheck(std::span<const PlacedImplant> implants, bool universal,
                           QDialogButtonBox::StandardButton button, bool& approved) {
  ListedImplants listed;
  // Capturing the locals by reference works because showDialog() does not return before the timer
  // has answered it, so they are still alive.
  QTimer::singleShot(0, [&] {
    QWidget& dialog = *QApplication::activeModalWidget();
    listed = {dialog.findChild<QLabel*>("additionalTextLabel")->text(),
              dialog.findChild<QLabel*>("subInformationLabel")->text(),
              dialog.findChild<QWidget*>("additionalGroupBox")->isVisible(),
              dialog.findChild<QWidget*>("subInfoGroupBox")->isVisible()};
    dialog.findChild<QDialogButtonBox*>("buttonBox")->button(button)->click();
  });
  approved = ImplantConsistencyCheck::showDialog(implants, universal, nullptr);
  return listed;
}

TEST(ImplantConsistency, TheQuestionListsImplantsAndPinsApartAndApprovesOnYes) {
  // Quadrant 3 and tooth 6 are listed as "36", and the sizes lose their trailing zeros: "4.00" and
  // "10.00" become "4x10".
  const PlacedImplant implant{3, 6, "A", "One", "4.00", "10.00"};
  const PlacedImplant pin{4, 2, "B", "Pin", "2.5", "10", false, true};
  bool approved = false;
  ListedImplants listed =
      answerCheck(std::vector{implant, pin}, false, QDialogButtonBox::Yes, approved);
  EXPECT_TRUE(approved);
  EXPECT_EQ(listed.implants, "36 : A One - 4x10");
  EXPECT_EQ(listed.pins, "42 : B Pin - 2.5x10");
  EXPECT_TRUE(listed.implantsShown && listed.pinsShown);

  // The same pin is now named in the universal numbering, where 42 is 26. Equal entries are not
  // merged, each gets its own line, and the group for implants hides when there are none.
  listed = answerCheck(std::vector{pin, pin}, true, QDialogButtonBox::No, approved);
  EXPECT_FALSE(approved);
  EXPECT_EQ(listed.pins, "26 : B Pin - 2.5x10\n26 : B Pin - 2.5x10");
  EXPECT_FALSE(listed.implantsShown);
}

TEST(ToothChart, AClickNamesTheToothThatItShows) {
  InsertImplantsDlg chart(nullptr);
  chart.show();
  QSignalSpy clicks(&chart, &InsertImplantsDlg::implantPositionClicked);
  auto* molar = chart.findChild<QToolButton*>("leftFirstMolarToolButton");
  // Until UpdateTeeth() has told the chart its jaw, a tooth has no number to report, and the click
  // sends nothing.
  molar->click();
  EXPECT_TRUE(clicks.isEmpty());

  // The same button now stands for tooth 6 of quadrant 2, which is the first click recorded below.
  chart.UpdateTeeth({.jaw = 0});
  molar->click();
  chart.UpdateTeeth({.jaw = 1,
                     .americanNotation = true,
                     .implants = {{3, 6, kSample, "Straight", "4.00", "10.00"}, {1, 6}}});
  // A click on a table row reports its implant just as a tooth does. The row is found under its
  // American number, 19, but the signal still carries quadrant 3 and tooth 6. The implant in
  // quadrant 1 belongs to the other jaw and has no row in this table.
  clickRow(chart, "leftTableView", "19");
  EXPECT_THAT(clicks, ElementsAre(QVariantList{2, 6}, QVariantList{3, 6}));
  EXPECT_EQ(chart.findChild<QTableView*>("leftTableView")->model()->rowCount(), 1);
}

TEST(ToothChart, TheTableShowsAMakersWholeNameAndATooLongOneWholeInItsTip) {
  for (const QString& company : {QString(kSample), QString(150, 'M')}) {
    InsertImplantsDlg chart(nullptr);
    chart.UpdateTeeth({.jaw = 1, .implants = {{3, 6, company, "Straight", "4.00", "10.00"}}});
    chart.show();
    const auto* table = chart.findChild<QTableView*>("leftTableView");
    // The tip carries the whole name in both cases, so a name cut off in its cell can still be
    // read.
    EXPECT_EQ(table->model()->index(0, 1).data(Qt::ToolTipRole).toString(), company);
    // The width of the text and the margins of the cell's frame.
    const int whole = table->fontMetrics().horizontalAdvance(company) + 6;
    // One expectation for both cases: the sample company's name must fit its column, and the 150
    // letters must not, since a column that wide would push the window beyond the screen.
    EXPECT_EQ(table->columnWidth(1) >= whole, company == kSample);
    EXPECT_LE(chart.frameGeometry().width(), chart.screen()->availableGeometry().width());
  }
}

// The numbers on the teeth from the left of the screen to the right.
QStringList toothNumbers(const InsertImplantsDlg& chart) {
  QStringList numbers;
  for (const char* side : {"right", "left"}) {
    QStringList half;
    for (const char* tooth : {"CentralIncisor", "LateralIncisor", "Canine", "FirstPremolar",
                              "SecondPremolar", "FirstMolar", "SecondMolar"}) {
      const auto* button = chart.findChild<QToolButton*>(QString(side) + tooth + "ToolButton");
      // A tooth may hold labels without text, and these are passed over; a tooth without a number
      // thus makes the result shorter instead of leaving a gap.
      for (const QLabel* label : button->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) half << label->text();
      }
    }
    // The names run from the front tooth to the back one, which is the screen order for the left
    // side alone. In the upper jaw the right side is collected as 11 to 17 and turned round to 17
    // to 11, before 21 to 27 follow.
    if (side == std::string_view("right")) std::reverse(half.begin(), half.end());
    numbers << half;
  }
  return numbers;
}

TEST(ToothChart, TeethReadFromTheBackOfOneSideToTheBackOfTheOther) {
  InsertImplantsDlg chart(nullptr);
  // Each jaw has 14 teeth here, as the third molars are left out: the American numbers run from 2
  // to 15 and from 18 to 31. In jaw 1 the buttons named "right" carry quadrant 3 and those named
  // "left" quadrant 4.
  const std::pair<InsertImplantsDlg::State, const char*> cases[] = {
      {{.jaw = 0}, "17 16 15 14 13 12 11 21 22 23 24 25 26 27"},
      {{.jaw = 0, .americanNotation = true}, "2 3 4 5 6 7 8 9 10 11 12 13 14 15"},
      {{.jaw = 1}, "37 36 35 34 33 32 31 41 42 43 44 45 46 47"},
      {{.jaw = 1, .americanNotation = true}, "18 19 20 21 22 23 24 25 26 27 28 29 30 31"}};
  for (const auto& [state, numbers] : cases) {
    chart.UpdateTeeth(state);
    EXPECT_EQ(toothNumbers(chart).join(' '), numbers);
  }
  EXPECT_EQ(chart.findChild<QToolButton*>("rightThirdMolarToolButton"), nullptr);
}

TEST(ToothChart, AHoveredImplantOffersToDeleteItOrIfLockedToUnlockIt) {
  InsertImplantsDlg chart(nullptr);
  chart.show();
  // Tooth 36 is free, 35 is locked and the canine has no implant, which gives the three answers
  // expected below.
  chart.UpdateTeeth({.jaw = 1, .implants = {{3, 6}, {.quadrant = 3, .tooth = 5, .locked = true}}});
  QSignalSpy deletes(&chart, &InsertImplantsDlg::deleteImplantRequested);
  QSignalSpy unlocks(&chart, &InsertImplantsDlg::unlockImplantRequested);
  const auto hover = [&](const char* name) {
    auto* tooth = chart.findChild<QToolButton*>(name);
    QEvent enter(QEvent::Enter);
    // The enter event is sent straight to the tooth, so the test does not depend on where the real
    // pointer is.
    QApplication::sendEvent(tooth, &enter);
    auto* remove = tooth->findChild<QToolButton*>("deleteButton");
    auto* lock = tooth->findChild<QToolButton*>("lockButton");
    // Noted before the buttons are clicked, so that a click which hides its button cannot change
    // the answer.
    const QString offered =
        QString(remove->isVisible() ? "delete" : "") + (lock->isVisible() ? "lock" : "");
    if (remove->isVisible()) remove->click();
    if (lock->isVisible()) lock->click();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(tooth, &leave);
    return offered;
  };
  EXPECT_EQ(hover("rightFirstMolarToolButton"), "delete");
  EXPECT_EQ(hover("rightSecondPremolarToolButton"), "lock");
  EXPECT_EQ(hover("rightCanineToolButton"), "");
  // The buttons just ask: each sends one request with quadrant and tooth, and acting on it is left
  // to whoever listens.
  EXPECT_THAT(deletes, ElementsAre(QVariantList{3, 6}));
  EXPECT_THAT(unlocks, ElementsAre(QVariantList{3, 5}));
}

TEST(ToothChart, DetailsHideWithTheirToggleAndTheAxialViewTakesOver) {
  InsertImplantsDlg chart(nullptr);
  chart.show();
  auto* table = chart.findChild<QTableView*>("rightTableView");
  auto* toggle = chart.findChild<QToolButton*>("showHideDetailsToolButton");
  toggle->click();
  EXPECT_FALSE(table->isVisible());
  EXPECT_EQ(toggle->text(), "Show Details");
  toggle->click();
  EXPECT_TRUE(table->isVisible());

  // In contrast to the toggle, this takes the toggle away as well, so the user cannot bring the
  // details back with it.
  chart.setDetailsVisible(false);
  EXPECT_FALSE(table->isVisible() || toggle->isVisible());

  QSignalSpy axial(&chart, &InsertImplantsDlg::switchToAxileView);
  chart.findChild<QPushButton*>("axileSelectionPushButton")->click();
  EXPECT_EQ(axial.size(), 1);
  // The chart hides itself after the request, to leave the place to the other view.
  EXPECT_TRUE(chart.isHidden());
}

TEST(DrillDiameterDialog, OffersTheSizeClassAndGivesTheImplantTheChosenDrill) {
  oxaImplant implant(3, 6);
  implant.setSeries("Medium (3.7-4.3)");
  const auto offer = [&](const char* current) {
    implant.setImplantDrillDiameter(current);
    // Created without an owner, because the dialog deletes itself after it is closed.
    // showAbutmentSelectDialog() returns while the dialog is still open, so the test can go on to
    // operate it.
    auto* dialog = new QDlgSurgicalKitSelect;
    dialog->showAbutmentSelectDialog(&implant, 350);
    return dialog;
  };
  const auto items = [](const QDlgSurgicalKitSelect& dialog) {
    QStringList texts;
    const auto* box = dialog.findChild<QComboBox*>("comboBox");
    for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    return texts;
  };

  // The QPointer turns null when the dialog is deleted, which is how the test sees the deletion
  // without touching a dead object.
  QPointer dialog = offer("3.2");
  EXPECT_EQ(dialog->windowTitle(), "Select drill diameter");
  EXPECT_THAT(items(*dialog), ElementsAre("2.8", "3.0", "3.2", "3.4"));
  EXPECT_EQ(dialog->getSelectedKit(), "3.2");
  dialog->reject();
  // The deletion is only posted and would wait for an event loop, which this test does not run;
  // sending the posted events carries it out now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull());
  EXPECT_EQ(implant.getImplantDrillDiameter(), "3.2");

  // Nothing fits, so the widest is offered; nothing chosen yet is the first.
  EXPECT_EQ(QPointer(offer("3.6"))->getSelectedKit(), "3.4");
  dialog = offer("");
  EXPECT_EQ(dialog->getSelectedKit(), "2.8");
  std::vector<std::pair<oxaImplant*, int>> changed;
  // Connected after the dialog has opened, so what it does while filling its list is not recorded.
  QObject::connect(dialog, &QDlgSurgicalKitSelect::drillDiameterChanged,
                   [&](oxaImplant& of, int command) { changed.emplace_back(&of, command); });
  dialog->findChild<QComboBox*>("comboBox")->setCurrentIndex(1);
  dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
  // The number given when the dialog was opened comes back with the signal, beside the implant
  // that was changed.
  EXPECT_THAT(changed, ElementsAre(std::pair(&implant, 350)));
  EXPECT_EQ(implant.getImplantDrillDiameter(), "3.0");
  // The text and the number in microns must change together: "3.0" mm is 3000.
  EXPECT_EQ(implant.getDrillDiameterMicrons(), 3000);

  implant.setSeries("Large Posterior Tapered (4.5-6.0)");
  // The current 3.0 is not added to the offer when the size class does not have it.
  dialog = offer("3.0");
  EXPECT_THAT(items(*dialog), ElementsAre("4.2"));
  // A series without size class offers nothing, and Ok then leaves the implant its drill.
  implant.setSeries("Straight");
  dialog = offer("3.0");
  EXPECT_THAT(items(*dialog), ElementsAre());
  changed.clear();
  // Each offer is a new dialog, so the recorder has to be connected again, or an empty list would
  // prove nothing.
  QObject::connect(dialog, &QDlgSurgicalKitSelect::drillDiameterChanged,
                   [&](oxaImplant& of, int command) { changed.emplace_back(&of, command); });
  dialog->accept();
  EXPECT_THAT(changed, ElementsAre());
  EXPECT_EQ(implant.getImplantDrillDiameter(), "3.0");
  EXPECT_EQ(implant.getDrillDiameterMicrons(), 3000);

  // An implant that was locked while the dialog stood open keeps its drill.
  implant.setSeries("Medium (3.7-4.3)");
  dialog = offer("3.2");
  // Asked when the choice is to be applied, not when the dialog opens: it is set here with the
  // dialog already open and still prevents the change.
  dialog->mayChange = [](const oxaImplant&) { return false; };
  changed.clear();
  QObject::connect(dialog, &QDlgSurgicalKitSelect::drillDiameterChanged,
                   [&](oxaImplant& of, int command) { changed.emplace_back(&of, command); });
  // Picks 2.8, which differs from the implant's 3.2, so that an unchanged drill shows a refusal
  // and not an equal value.
  dialog->findChild<QComboBox*>("comboBox")->setCurrentIndex(0);
  dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
  EXPECT_TRUE(changed.empty());
  EXPECT_EQ(implant.getImplantDrillDiameter(), "3.2");
  // Deletes the closed dialogs while the implant they were given is still alive, since it is a
  // local of this test.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
