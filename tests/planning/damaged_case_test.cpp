#include <gmock/gmock.h>

#include "export/queries/case_queries.h"
#include "imports/partner/partner_case.h"
#include "imports/partner/prentix_data.h"
#include "planning/export/planning_batch.h"
#include "planning/export/volume_exports.h"
#include "storage/case_environment.h"
#include "storage/case_paths.h"
#include "storage/case_reading.h"
#include "support/files/files.h"
#include "tests/planning/export_fixtures.h"
#include "tests/support/folder_digests.h"

namespace {

using namespace test;
using enum oxaGuiCommand;
using testing::HasSubstr;
using testing::IsEmpty;

// Both refusals, of a case whose planning or whose CT could not be read.
constexpr char kRefusal[] = "when it was opened, so the case is read-only";

std::vector<std::pair<std::string, std::string>> attributesOf(const ON_Layer& layer) {
  std::vector<std::pair<std::string, std::string>> found;
  for (const ON_UserString& entry : layer.UserStrings())
    found.emplace_back(QString::fromStdU16String(entry.m_key).toStdString(),
                       QString::fromStdU16String(entry.m_string_value).toStdString());
  return found;
}

enum class Damage { GeometryCut, VolumeCut, VolumeChanged, VolumeMissing };

std::string nameOf(const testing::TestParamInfo<Damage>& damage) {
  constexpr const char* kNames[] = {"GeometryCut", "VolumeCut", "VolumeChanged", "VolumeMissing"};
  return kNames[static_cast<int>(damage.param)];
}

// Case 4711 saved with its template and implant, and then its geometry file or its volume file
// cut to two thirds, a byte of the volume file changed, or the volume file gone and the case opened
// through its geometry file: another run opens it as far as it can be read, read-only.
class DamagedCase : public TemplateExport, public testing::WithParamInterface<Damage> {
 protected:
  DamagedCase() {
    // The implant came after the case was created.
    session.SetModifiedFlag(true);
    EXPECT_TRUE(doc.storage().saveCase(true, false, false));
    caseFile = session.getFilePath();
    const QString geometry = doc.storage().getGeometryFilePath();
    switch (GetParam()) {
      case Damage::GeometryCut:
        QFile::resize(geometry, QFileInfo(geometry).size() * 2 / 3);
        break;
      case Damage::VolumeCut:
        QFile::resize(caseFile, QFileInfo(caseFile).size() * 2 / 3);
        break;
      case Damage::VolumeChanged: {
        QFile file(caseFile);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5a);
        EXPECT_TRUE(file.seek(0) && file.write(bytes) == bytes.size());
        break;
      }
      case Damage::VolumeMissing:
        EXPECT_TRUE(QFile::remove(caseFile));
        caseFile = geometry;
        break;
    }
    session.removeAllFromViews();

    makeCasesThrough(damaged, shell);
    damaged.account().settings.cf602Flag = true;
    damaged.surroundings().window = &window;
    EXPECT_TRUE(damaged.storage().openCase(caseFile));
    EXPECT_TRUE(damaged.storage().isDamaged());
    EXPECT_FALSE(damaged.session().isEditable());
  }

  bool volumeDamaged() const { return GetParam() != Damage::GeometryCut; }

  QString caseFile;
  ScriptedPrompts seen;
  CTarveluneDoc damaged{seen};
};

INSTANTIATE_TEST_SUITE_P(, DamagedCase,
                         testing::Values(Damage::GeometryCut, Damage::VolumeCut,
                                         Damage::VolumeChanged, Damage::VolumeMissing),
                         nameOf);

// The user learns on opening which file could not be read, why, and what to do; a case without
// its CT offers nothing to plan on.
TEST_P(DamagedCase, SaysOnOpeningWhatCouldNotBeReadAndWhatToDo) {
  if (!volumeDamaged()) {
    EXPECT_THAT(seen.text(), HasSubstr("cannot be read completely"));
    return;
  }
  const auto told = std::ranges::find(seen.shown, QStringLiteral("Volume Data"), &Prompt::title);
  ASSERT_NE(told, seen.shown.end()) << seen.text();
  EXPECT_THAT(told->text.toStdString(), HasSubstr("The CT of this case cannot be read"));
  const std::string advice = told->informativeText.toStdString();
  EXPECT_THAT(advice, HasSubstr("import the CT again from its DICOM series"));
  if (GetParam() == Damage::VolumeMissing) {
    EXPECT_THAT(advice,
                HasSubstr(toVolumeFilePath(caseFile).toStdString() + ": the file is missing"));
  } else {
    EXPECT_THAT(advice, HasSubstr(caseFile.toStdString() + ": "));
    EXPECT_THAT(advice, HasSubstr("md5=" + md5OfFile(caseFile).toStdString()));
  }
  // Not even what was read before the damage.
  EXPECT_EQ(getVolumeData(damaged.session().model()), nullptr);
  // The planning itself was read whole.
  EXPECT_NE(damaged.session().findObjectByName("StentLJ"), nullptr);
}

// Every road by which the planning leaves the program or its folder is written: each refuses,
// saying why, before it asks anything, and leaves the case's files, its version's marks and the
// chosen places as they were.
TEST_P(DamagedCase, NothingWritesIntoItsFolderOrExportsItsPlanning) {
  const struct {
    const char* writer;
    std::function<void(CTarveluneDoc&)> run;
  } writers[] = {
      {"save",
       [](CTarveluneDoc& doc) {
         doc.session().setMode(kEditingMode, false, false);
         doc.session().SetModifiedFlag(true);
         doc.storage().saveCase(true);
         doc.session().setMode(kReadOnlyMode, false, false);
       }},
      {"new version", [](CTarveluneDoc& doc) { doc.storage().saveAsNewVersion(); }},
      {"volume file", [](CTarveluneDoc& doc) { doc.storage().saveVolumeAsync(true); }},
      {"surgical plan", [](CTarveluneDoc& doc) { doc.executeCommand(ExportSurgicalPlan); }},
      {"drilling plan", [](CTarveluneDoc& doc) { doc.executeCommand(ExportX1); }},
      {"planning data", [](CTarveluneDoc& doc) { doc.executeCommand(ExportCAD); }},
      {"template", [](CTarveluneDoc& doc) { doc.executeCommand(ExportStent); }},
      {"order", [](CTarveluneDoc& doc) { doc.executeCommand(ExportCreatePO); }},
      {"volume and surfaces", [](CTarveluneDoc& doc) { exportVolumeAsDicom(doc); }},
  };
  const QString caseFolder = QFileInfo(caseFile).absolutePath();
  const auto before = digestsBelow(caseFolder);
  const auto marks = attributesOf(*damaged.session().model().getCurrentVersionLayer());
  for (const auto& [writer, run] : writers) {
    SCOPED_TRACE(writer);
    const ScratchFolder chosen;
    // What a user would answer who goes on wherever asked.
    seen.shown.clear();
    seen.fileRequests.clear();
    seen.files = {{qPath(chosen.path())}, {qPath(chosen / "template.stl")}};
    seen.answers.assign(8, QMessageBox::Yes);
    seen.texts = {QStringLiteral("Damaged"), QStringLiteral("Damaged")};
    run(damaged);

    EXPECT_THAT(seen.text(), HasSubstr(kRefusal));
    EXPECT_THAT(seen.fileRequests, IsEmpty());
    EXPECT_EQ(digestsBelow(caseFolder), before);
    EXPECT_THAT(digestsBelow(qPath(chosen.path())), IsEmpty());
    const ON_Layer& version = *damaged.session().model().getCurrentVersionLayer();
    EXPECT_EQ(attributesOf(version), marks);
    EXPECT_FALSE(version.m_locked);
  }

  // The batch runs read the case whole or not at all, its CT too, which they do not write, and
  // miss a lost volume file as the window does, for the same reason.
  ScriptedPrompts quiet;
  const std::string why = GetParam() == Damage::VolumeMissing
                              ? toVolumeFilePath(caseFile).toStdString() + ": the file is missing"
                          : volumeDamaged()
                              ? "The CT of this case cannot be read from its volume file"
                              : "Error reading the 3dm file";
  for (const QString format : {"3dm", "stl"}) {
    QString error;
    EXPECT_FALSE(
        exportPlanningBatch(caseFolder, {}, format, CaseEnvironment{quiet}, error).exists());
    EXPECT_THAT(error.toStdString(), HasSubstr(why));
  }
  QString error;
  EXPECT_THAT(exportStentBatch(caseFolder, CaseEnvironment{quiet}, error), IsEmpty());
  EXPECT_THAT(error.toStdString(), HasSubstr(why));
  const QueryAnswer older =
      answerCaseQuery("-writeAsVolCF=" + caseFolder, CaseEnvironment{quiet}).value();
  EXPECT_EQ(older.output, "");
  EXPECT_THAT(older.error.toStdString(), HasSubstr(why));
  EXPECT_EQ(digestsBelow(caseFolder), before);
}

}  // namespace

namespace {

// Every save writes the volume file before the geometry file; a case that lacks it and holds no
// planning bound to the bone, such as one built from scans alone, opens for editing as it is.
TEST_F(TemplateExport, ACaseWithoutPlanningOnTheBoneOpensWithoutAVolumeFile) {
  ASSERT_TRUE(QFile::remove(session.getFilePath()));
  const QString geometry = doc.storage().getGeometryFilePath();
  session.removeAllFromViews();
  ScriptedPrompts seen;
  CTarveluneDoc reopened{seen};
  makeCasesThrough(reopened, shell);
  reopened.surroundings().window = &window;
  ASSERT_TRUE(reopened.storage().openCase(geometry));
  EXPECT_FALSE(reopened.storage().isDamaged());
  EXPECT_TRUE(reopened.session().isEditable());
  EXPECT_THAT(seen.text(), testing::Not(HasSubstr("volume file")));
  EXPECT_NE(reopened.session().findObjectByName("StentLJ"), nullptr);
}

}  // namespace

namespace {

// A case built around a partner's order, which brings no CT, is one that its creation marked so
// and whose version holds the order. An order imported later into a case of a CT, from the menu,
// leaves the version's copy without the mark: that case had its CT, and opens read-only without it,
// as one with the mark and no order on its version does.
TEST_F(TemplateExport, AMissingVolumeFileIsLostUnlessTheCaseWasBuiltAroundAPartnerOrder) {
  const struct {
    const char* name;
    bool order, mark;
  } cases[] = {{"order imported", true, false}, {"mark alone", false, true}, {"both", true, true}};
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    model.setCaseAttribute(one.order ? "true" : "", kPrentixRecordName);
    model.setCaseAttribute(one.mark ? "true" : "", "bPrentix", true);
    session.SetModifiedFlag(true);
    ASSERT_TRUE(doc.storage().saveCase(true, false, false));
    ASSERT_TRUE(QFile::remove(session.getFilePath()));
    const QString geometry = doc.storage().getGeometryFilePath();
    ScriptedPrompts seen;
    CTarveluneDoc reopened{seen};
    makeCasesThrough(reopened, shell);
    reopened.surroundings().window = &window;
    ASSERT_TRUE(reopened.storage().openCase(geometry));
    const bool partner = one.order && one.mark;
    EXPECT_EQ(hasPrentixData(reopened.session().model()), one.order);
    EXPECT_EQ(reopened.storage().isDamaged(), !partner) << seen.text();
    EXPECT_EQ(reopened.session().isEditable(), partner);
    QString error;
    EXPECT_EQ(isVolumeFileReadable(reopened.session().model(), CaseEnvironment{seen}, error),
              partner)
        << error.toStdString();
    reopened.session().removeAllFromViews();
  }
}

}  // namespace
