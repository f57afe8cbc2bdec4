// The main window's entries of the research studies.

#include "mainwindow/main_window.h"
#include "mainwindow/menus/menu_commands.h"
#include "planning/analysis/studies.h"
#include "planning/tarvelune_doc.h"

// Like its neighbours, this entry keeps no state: it looks the study up through `m_doc` at each
// call and leaves the work to it.
void MainWindow::insertStudyImplants() { m_doc.studies().fits.insertStudyImplants(); }
// This and the next two entries share one routine and differ only in its flags: false/false,
// true/false and true/true. The second flag is set only together with the first.
void MainWindow::fitImplant() { m_doc.studies().fits.fitSleevePin(false, false); }
void MainWindow::fitPlasticSleeve() { m_doc.studies().fits.fitSleevePin(true, false); }
void MainWindow::fitSteelSleeve() { m_doc.studies().fits.fitSleevePin(true, true); }
void MainWindow::fitCommon() {
  // The one entry here with a condition of its own: when `activeOrTell` returns false, the study
  // is not started.
  if (activeOrTell(*this)) m_doc.studies().fits.fitCommon();
}
void MainWindow::insertScannedTooth() { m_doc.studies().fits.insertScannedTooth(); }
void MainWindow::analyzeFit() { m_doc.studies().implantPosition.analyzeFit(); }
void MainWindow::OnAnalyzeTalixSoftTissue() {
  m_doc.studies().softTissue.analyzeSoftTissueExtension();
}
void MainWindow::test_geom_params() { m_doc.studies().generators.testGeometryGenerators(); }
void MainWindow::pr_FQRegister() { m_doc.studies().fq.registerFqModel(); }
void MainWindow::analyzeVelkFit() { m_doc.studies().velk.analyzeVelkFit(); }
// The number is fixed here, so this entry cannot import with another.
void MainWindow::pr_importPostScanKessat() { m_doc.studies().postScan.importPostScan(170000); }
void MainWindow::pr_Kessat() { m_doc.studies().postScan.analyzePostScan(); }
void MainWindow::pr_KessatFitSimplant() { m_doc.studies().postScan.fitCylinderOnHits(); }
void MainWindow::pr_ZOZ24() { m_doc.studies().planningVersusScan.analyzePlanningVersusScan(); }
void MainWindow::pr_ZOZ24_fitBone() { m_doc.studies().planningVersusScan.fitPlanningBone(); }
void MainWindow::pr_ZOZ24_fitImplant() { m_doc.studies().planningVersusScan.fitPlanningImplant(); }
// Belongs to the same `planningVersusScan` study as the three entries above.
void MainWindow::prePostImageFusion() { m_doc.studies().planningVersusScan.prePostImageFusion(); }
