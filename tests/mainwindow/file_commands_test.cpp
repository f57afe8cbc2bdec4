/*
 * Runs the file menu's commands against a real window with scripted answers. Each test queues
 * names, texts or files in `prompts`, calls the command, and then looks at the session, the files
 * written and the messages and requests that the prompts recorded. Where a file format matters, an
 * outside program such as sqlcipher, admesh or node writes or reads the file, so that the
 * program's own reader and writer can't agree on the same mistake.
 */
#include <vtkCellArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkSTLWriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/texts/user_strings.h"
#include "catalogue/catalogue.h"
#include "catalogue/database/connections.h"
#include "kernel/mesh/flat_mesh.h"
#include "mainwindow/menus/file_commands.h"
#include "mainwindow/point_matching.h"
#include "support/files/files.h"
#include "support/files/temporary_files.h"
#include "tests/casefile/samples.h"
#include "tests/mainwindow/menu_fixture.h"
#include "tests/support/captured_diagnostics.h"
#include "views/matching/mesh_view.h"

namespace {

using testing::HasSubstr;

// The name and the birthday are two questions but one change: cancelling either has to leave both
// values and the volume file as they were. The file's MD5 sum shows whether it was rewritten.
TEST_F(MenuCommands, ThePatientIsRenamedOnlyWhenBothQuestionsAreAnswered) {
  oxaVolumeData& volume = *getVolumeData(session.model());
  const QString volumeFile = session.getFilePath();
  const QString stored = md5OfFile(volumeFile);
  ASSERT_FALSE(stored.isEmpty());
  // The first round cancels at the name; the second gives a name and cancels at the birthday, when
  // a new name is already at hand but must not be kept.
  for (const auto& answers :
       {std::deque<std::optional<QString>>{std::nullopt}, {"Roe^Richard", std::nullopt}}) {
    prompts.texts = answers;
    editPatientNameAndBirthday(*window);
    EXPECT_EQ(getDicomPatientName(&volume), "Doe^Jane");
    EXPECT_EQ(session.model().getBirthday(), "");
    EXPECT_EQ(md5OfFile(volumeFile), stored);
  }

  // The rounds above have left their requests in the list, which would spoil the count of two
  // below.
  prompts.textRequests.clear();
  prompts.texts = {"Roe^Richard", "1970-01-02"};
  editPatientNameAndBirthday(*window);
  ASSERT_EQ(prompts.textRequests.size(), 2U);
  EXPECT_EQ(prompts.textRequests[0].proposal, "Doe^Jane");
  EXPECT_EQ(getDicomPatientName(&volume), "Roe^Richard");
  EXPECT_EQ(session.model().getBirthday(), "1970-01-02");
  EXPECT_NE(md5OfFile(volumeFile), stored);
}

TEST_F(MenuCommands, ThePlanComparisonReadsTheChosenFileAndRemembersItsFolder) {
  test::writeBytes(folder / "plans.ab", R"([{"A": [{"p1": {"L1": {"c": 6, "f": 0}}}]}])");
  // The first call gets no file and stands for a cancelled dialog, the second gets the plans. The
  // first must therefore print nothing and keep the remembered folder.
  prompts.files = {{}, {path("plans.ab")}};
  const test::CapturedDiagnostics diagnostics;
  const QString former = doc.window().settings().openDemoCaseDir;
  hurnelAB(*window);
  EXPECT_EQ(diagnostics.text(), "");
  EXPECT_EQ(doc.window().settings().openDemoCaseDir, former);
  hurnelAB(*window);
  // The expected text is literal, with no space between the count and "plans".
  EXPECT_THAT(diagnostics.text(), HasSubstr("reading 1plans\nName of Plan=A\n"));
  ASSERT_EQ(prompts.fileRequests.size(), 2U);
  EXPECT_EQ(prompts.fileRequests[0].title, "open ab");
  EXPECT_EQ(prompts.fileRequests[0].filter, "ab-files (*.ab)");
  EXPECT_EQ(doc.window().settings().openDemoCaseDir, QFileInfo(path("plans.ab")).absolutePath());
}

TEST_F(MenuCommands, TheEncryptedCatalogueOpensWithItsPasswordOnly) {
  const QString source = path("catalogue.db");
  ASSERT_TRUE(QFile::copy(sampleCataloguePath(), source));
  const Catalogue catalogue = buildRepositories({}, prompts, source);
  application.catalogueInUse = &catalogue;
  const QString target = path("encrypted.db");
  prompts.files = {{target}};
  encryptDatabase(*window);
  EXPECT_EQ(prompts.text(), "");

  // The query glues a marker to the count, giving for example "tables=12", so that the number can
  // be found among other output. Errors are sent to the same output, because the plain sqlite3
  // call is judged by its error message.
  const std::string count = " \"SELECT 'tables=' || count(*) FROM sqlite_master;\" 2>&1";
  // Plain sqlite3 must fail to read the file, which shows that the copy is really encrypted and
  // not just renamed.
  const auto plain = test::runCommand("sqlite3 '" + target.toStdString() + "'" + count);
  EXPECT_THAT(plain.output, HasSubstr("not a database"));
  // The key has to be set before the first query, since SQLCipher needs it to read the first page.
  const auto keyed = test::runCommand("sqlcipher '" + target.toStdString() + "' \"PRAGMA key = '" +
                                      getDatabasePassword().toStdString() + "';\"" + count);
  EXPECT_EQ(keyed.exitCode, 0);
  const auto tables = keyed.output.find("tables=");
  ASSERT_NE(tables, std::string::npos) << keyed.output;
  // Skips the seven characters of "tables=" and reads the digits. More than five tables shows that
  // the content came along, not just an empty encrypted file.
  EXPECT_GT(std::stoi(keyed.output.substr(tables + 7)), 5) << keyed.output;
}

// Half of an axis is counted with both end samples: 400 gives 400 / 2 + 1 = 201 and 300 gives 151.
TEST_F(MenuCommands, TheReducedVolumeIsTheMiddleHalfAlongEachAxis) {
  auto large = std::make_shared<oxaVolumeData>();
  large->createLinearTestVolume({800, 800, 600}, 0, {0, 0, 0});
  // The volume has half the requested samples along each axis. The expected sizes below start from
  // these numbers, so they are checked first.
  ASSERT_EQ(gridOf(*large->getImageData()).size, (std::array{400, 400, 300}));
  // The fixture's own volume has to go first, or the command could take that one instead of the
  // large one.
  session.model().removeObject(getVolumeData(session.model()));
  session.model().addObject(large);
  const QString file = path("reduced.mha");
  prompts.files = {{file}};
  createIOSVolumeFile(*window);
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << prompts.text();
  const QByteArray bytes = written.readAll();
  EXPECT_THAT(bytes.left(600).toStdString(), HasSubstr("DimSize = 201 201 151\n"));
  // The header's last line is 24 characters long with its newline, and all that follows is voxels.
  // At two bytes each, 201 * 201 * 151 of them make 12201102 bytes.
  EXPECT_EQ(bytes.size() - bytes.indexOf("ElementDataFile = LOCAL\n") - 24, 201 * 201 * 151 * 2);

  // Without a remembered folder the proposal is beside the case, or in the home folder before the
  // case is saved: never at the root of the disk, nor in the program's working folder.
  doc.window().settings().lastOpenMeshDir.clear();
  prompts.files = {{}};
  createIOSVolumeFile(*window);
  // No file was chosen this time, so the folder still holds just the one written above.
  EXPECT_EQ(QDir(QString::fromStdString(folder.path().string())).entryList({"*.mha"}).size(), 1);
  ASSERT_FALSE(prompts.fileRequests.empty());
  const QString caseFile = doc.session().getFilePath();
  EXPECT_EQ(QFileInfo(prompts.fileRequests.back().start).absolutePath(),
            caseFile.isEmpty() ? QDir::homePath() : QFileInfo(caseFile).absolutePath());
}

// The facets shown are compared with the count that admesh gives for the same solid, written as
// STL by VTK. The file's extension is in capitals, so the reader must not depend on its case.
TEST_F(MenuCommands, APolFileIsShownWithAllItsFacetsAndNoCopyIsLeft) {
  CFlatMesh mesh = *polyDataToFlatMesh(test::tetrahedron(3));
  ASSERT_TRUE(mesh.writePolFile((folder / "scan.POL").string()));
  const auto writer = vtkSmartPointer<vtkSTLWriter>::New();
  writer->SetInputData(test::tetrahedron(3));
  writer->SetFileName((folder / "same.stl").c_str());
  writer->Write();
  const auto report = test::runCommand("admesh '" + (folder / "same.stl").string() + "'");
  const auto at = report.output.find("Number of facets");
  ASSERT_NE(at, std::string::npos) << report.output;
  // The number stands behind the colon of a line such as "Number of facets : 4"; stoi skips the
  // blanks before it.
  const int facets = std::stoi(report.output.substr(report.output.find(':', at) + 1));
  // Listed before the command and compared by name afterwards, so a working copy left behind in
  // the temporary folder fails the test.
  const QStringList temporary = QDir(getTempPath()).entryList(QDir::Files);

  prompts.files = {{path("scan.POL")}};
  viewMesh(*window);
  const TLVTKView* viewer = window->pointMatching().meshView();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_EQ(viewer->mesh()->getMesh()->GetNumberOfPolys(), facets);
  EXPECT_EQ(QDir(getTempPath()).entryList(QDir::Files), temporary);
}

// The script writes two meshes of a square each, textured with "face.png".
constexpr char kTwoTexturedMeshes[] = R"(
const fs = require('fs');
require(process.argv[3])().then((rhino) => {
  const model = new rhino.File3dm();
  const material = new rhino.Material();
  material.setBitmapTextureFilename('face.png');
  model.materials().add(material);
  for (const x of [0, 5]) {
    const mesh = new rhino.Mesh();
    for (const [u, v] of [[0, 0], [1, 0], [1, 1], [0, 1]]) {
      mesh.vertices().add(x + 4 * u, 4 * v, 0);
      mesh.textureCoordinates().add(u, v);
    }
    mesh.faces().addQuadFace(0, 1, 2, 3);
    const attributes = new rhino.ObjectAttributes();
    attributes.materialSource = rhino.ObjectMaterialSource.MaterialFromObject;
    attributes.materialIndex = 0;
    model.objects().add(mesh, attributes);
  }
  fs.writeFileSync(process.argv[2], model.toByteArray());
});
)";

// The model is written by the rhino3dm module under node, which gets the target file and the
// module's path as arguments. Both meshes share one material, and each has to arrive with its own
// coordinates and a texture that can be found.
TEST_F(MenuCommands, EachTexturedMeshOfAModelBecomesASurfaceOfTheFilesName) {
  test::writeBytes(folder / "write.js", kTwoTexturedMeshes);
  QImage face(8, 8, QImage::Format_RGB32);
  face.fill(Qt::green);
  // The model stores the bare name "face.png", so the picture is put into the same folder as the
  // model.
  ASSERT_TRUE(face.save(path("face.png")));
  const auto written = test::runCommand(
      "node '" + (folder / "write.js").string() + "' '" + (folder / "pair.3dm").string() + "' '" +
      test::sourcePath("tests/node_modules/rhino3dm").string() + "' 2>&1");
  ASSERT_EQ(written.exitCode, 0) << written.output;

  prompts.files = {{path("pair.3dm")}};
  importVRML(*window);
  EXPECT_EQ(prompts.text(), "");
  // Both surfaces take the name of the file without its extension, so one name finds two objects.
  const std::vector<oxaPolyData*> surfaces = session.model().findObjectsByName("pair");
  ASSERT_EQ(surfaces.size(), 2U);
  for (const oxaPolyData* surface : surfaces) {
    vtkDataArray* coordinates = surface->getMesh()->GetPointData()->GetTCoords();
    ASSERT_NE(coordinates, nullptr);
    // A texture needs one coordinate pair per point; a different count would mean that points were
    // merged or split without their coordinates.
    EXPECT_EQ(coordinates->GetNumberOfTuples(), surface->getMesh()->GetNumberOfPoints());
    EXPECT_EQ(attributeText(surface, "texImageFileName"), "face.png");
    EXPECT_TRUE(session.model().getImageData(surface->getTextureReference()));
  }
}

TEST_F(MenuCommands, AnUnreadableModelIsNamedAndAddsNothing) {
  test::writeBytes(folder / "broken.3dm", "not a model");
  // The count is taken before the import, as the fixture's case may hold surfaces of its own.
  const size_t before = session.model().getPolyDataList(Scope::CurrentVersion).size();
  prompts.files = {{path("broken.3dm")}};
  importVRML(*window);
  EXPECT_THAT(prompts.text(), HasSubstr("broken.3dm"));
  EXPECT_EQ(session.model().getPolyDataList(Scope::CurrentVersion).size(), before);
}

}  // namespace

namespace {

// The body is not supplied: its engraving fails with the message, and asks for no file.
TEST_F(MenuCommands, WithoutTheEvaluationBodyNothingIsEngravedOrAskedFor) {
  ASSERT_FALSE(hasEvaluationBody());
  // An empty text ends the command silently, while "Lab 7" gets as far as the missing body and
  // reports it. Neither may ask where to save.
  for (const auto& answer : {std::optional<QString>(""), std::optional<QString>("Lab 7")}) {
    prompts.shown.clear();
    prompts.texts = {answer};
    imprintTextOntoVortalBody(*window);
    EXPECT_TRUE(prompts.fileRequests.empty());
    // Compares two truths, so the message has to be present for the filled text and absent for the
    // empty one.
    EXPECT_EQ(prompts.text().find("PrintBody: an error occured.") != std::string::npos,
              !answer->isEmpty());
  }
  // The proposal is a time stamp: four digits, at least three letters or dots, two digits, a
  // hyphen and the time, as in "2024Mar05-12:30:45". Dots are allowed for shortened names.
  EXPECT_THAT(prompts.textRequests.front().proposal.toStdString(),
              testing::MatchesRegex("[0-9]{4}[A-Za-z.]{3,}[0-9]{2}-[0-9]{2}:[0-9]{2}:[0-9]{2}"));
}

}  // namespace
