/*
 * Saves cases to disk, reads them back and compares, down to single cut or flipped bytes. The
 * fixture CaseFiles holds one document and a scratch folder: a test fills the document, save()
 * writes the geometry file with its side files, and open() reads both into a second document, so
 * that what is compared has come from disk. Screw and Volume stand for objects that carry a mesh
 * inside and objects that belong in another file. The tests at the end write mesh records by hand,
 * field by field, to get records of chosen versions.
 */
#include <vtkImageData.h>

#include <QDir>
#include <QImage>
#include <climits>
#include <optional>

#include "casefile/library/library_entry.h"
#include "casefile/meshes/mesh_content.h"
#include "casefile/objects/points.h"
#include "casefile/texts/archive_text.h"
#include "kernel/archive/archive_storage.h"
#include "tests/casefile/samples.h"
#include "tests/support/rhino3dm.h"
#include "tests/support/scripted_prompts.h"

namespace {

using namespace test;

/// Embeds its mesh object, as an implant does.
class Screw : public ON_Object, public CaseObject {
  ON_OBJECT_DECLARE(Screw);

  ON_UUID ModelObjectId() const override { return id; }
  bool Write(ON_BinaryArchive& out) const override {
    return out.WriteUuid(id) && out.WriteObject(body);
  }
  bool Read(ON_BinaryArchive& in) override { return in.ReadUuid(id) && in.ReadObject(body); }
  // Renews the screw's own id and leaves that of the body alone. True means that the new id is not
  // nil.
  bool renewIds() override { return (id = ON_CreateUuid()) != ON_nil_uuid; }
  oxaPolyData* bodyMesh() override { return &body; }
  // The key is the one addScrew() gives the body, so a relinked screw carries the same key as a
  // new one.
  void relink(oxaDocument&, int) override { body.setReference({.key = "a;b;c;d;e"}); }

  ON_UUID id = ON_CreateUuid();
  oxaPolyData body;
};
ON_OBJECT_IMPLEMENT(Screw, ON_Object, "0b6f1c1e-5d1a-4c57-9d43-6f1f0a7c2e11");

/// Has no record, so that writing it to the geometry file would fail.
struct Volume : ON_Geometry, CaseObject {
  bool livesInVolumeFile() const override { return true; }
};

class CaseFiles : public testing::Test {
 protected:
  // The value comes first, the name second; caseAttributeText() takes the name alone.
  CaseFiles() { document.setCaseAttribute("1", "Level"); }

  // A failed assertion leaves only this function; the test that called it runs on.
  void save() { ASSERT_TRUE(saveFirstVersion(document, path, prompts)); }

  std::unique_ptr<oxaDocument> open() {
    auto opened = std::make_unique<oxaDocument>();
    // The side files come first, so that the library holds the meshes and pictures when records
    // that refer to them are read. EXPECT is used because ASSERT cannot stand in a function that
    // returns a value.
    EXPECT_TRUE(opened->readSideFiles(path));
    EXPECT_TRUE(opened->Read(toPath(path)));
    opened->restoreVersionState();
    opened->relinkDataLibrary();
    return opened;
  }

  oxaReference addPicture() {
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save(qPath(folder / "texture.png"));
    return document.addImageFile(qPath(folder / "texture.png"));
  }

  Screw* addScrew(double size) {
    auto screw = std::make_shared<Screw>();
    attachOxaUserData(&screw->body, "Implant-36");
    screw->body.setPolyData(tetrahedron(size), "a;b;c;d;e");
    document.addObject(screw);
    return screw.get();
  }

  CapturedDiagnostics diagnostics;
  // The order of the members matters: path is made from folder, so folder comes first, and
  // document is destroyed before the folder goes.
  ScratchFolder folder;
  QString path = qPath(folder / "fällig-geo.oxa");
  ScriptedPrompts prompts;
  oxaDocument document;
};

TEST_F(CaseFiles, TwoVersionsSurviveWithTextsPlacementsAndAnImage) {
  const ON_Xform placement = ON_Xform::Translation({1, 2, 3}) * ON_Xform::Rotation(0.3, {0, 1, 1});
  document.setBirthday("1.2.1970");
  document.addObject(std::make_shared<Volume>());
  addMesh(document, "CommonLJ", tetrahedron(2));
  document.addVersionLayer(1, "Zweite 🦷", "Ann");
  oxaPolyData* scan = addMesh(document, "Scan 🦷", tetrahedron(2));
  setObjectUserDataXform(scan, placement);
  scan->setTextureReference(addPicture());
  document.setObjectColor(scan, {10, 20, 30});
  const Screw* screw = addScrew(5);
  save();
  // One mesh file, as both versions hold the same tetrahedron, and one picture; the screw and the
  // volume add none.
  EXPECT_EQ(document.getSideFileNames().size(), 2);
  // The bytes are 1.2.1 in UTF-16, the start of the birthday, which must not stand readable in the
  // file. The literal is split because \02 would be read as one octal escape, and the length 10 is
  // given because the text contains zeros.
  EXPECT_EQ(readBytes(toPath(path))
                .find(std::string("1\0.\0"
                                  "2\0.\0"
                                  "1\0",
                                  10)),
            std::string::npos);

  const auto opened = open();
  EXPECT_EQ(opened->currentVersion, 2);
  EXPECT_EQ(opened->caseAttributeText("comment"), "Zweite 🦷");
  EXPECT_EQ(opened->getBirthday(), "1.2.1970");
  const oxaPolyData* read = opened->findObjectByName("Scan 🦷");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->ModelObjectId(), scan->ModelObjectId());
  EXPECT_EQ(getObjectUserDataXform(read), placement);
  EXPECT_EQ(read->color(), ON_Color(10, 20, 30));
  EXPECT_EQ(polygonsOf(read->getMesh()), kTetrahedronFaces);
  EXPECT_EQ(opened->getEntryType(read->getTextureReference()), EntryType::Png);
  const auto picture = opened->getImageData(read->getTextureReference());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetScalarComponentAsDouble(1, 1, 0, 0), 255);
  EXPECT_EQ(picture->GetScalarComponentAsDouble(1, 1, 0, 1), 0);
  EXPECT_EQ(sizeOf(opened->findObjectByName("Implant")), 5);
  EXPECT_EQ(opened->findObjectByUuid(screw->body.ModelObjectId()),
            opened->findObjectByName("Implant"));
  EXPECT_EQ(opened->getSideFileNames().size(), 2);
  opened->setCurrentVersion(1);
  // Compares the meshes themselves, not their content: both versions must share one mesh after
  // reading too.
  EXPECT_EQ(opened->findObjectByName("CommonLJ")->getMesh(), read->getMesh());

  const auto seen = readWithRhino3dm(toPath(path));
  EXPECT_EQ(seen["applicationName"], "oxa");
  EXPECT_EQ(seen["layers"][2]["userStrings"]["comment"], "Zweite 🦷");
  EXPECT_EQ(seen["groups"][0]["name"], "Default group");
}

TEST_F(CaseFiles, NoMeshIsLostHoweverItCameToItsObject) {
  addMesh(document, "Marker", tetrahedron(1), "slimarrow");
  // The same mesh as Marker but without its key; LikeAScrew and the screw below make such a pair
  // too. Equal content must not cost either object its mesh.
  addMesh(document, "LikeAMarker", tetrahedron(1));
  addMesh(document, "LikeAScrew", tetrahedron(2));
  addScrew(2);
  addMesh(document, "Edited", tetrahedron(9))->setPolyData(tetrahedron(3));
  oxaPolyData* undone = addMesh(document, "Undone", tetrahedron(4));
  undone->setTextureReference(addPicture());
  // The object is away during the first save and comes back before the second, which must then
  // bring its mesh and picture to disk.
  document.moveObjectToRemoved(undone);
  save();
  document.restoreRemovedObject(undone, 1);
  save();
  // Only writeGeometryFile() follows, not save(), and the mesh is swapped after the object was
  // added; 5 must still be read back.
  addMesh(document, "AfterTheSideFiles")->setPolyData(tetrahedron(5));
  ASSERT_TRUE(document.writeGeometryFile(path, prompts));

  const auto opened = open();
  for (const auto& [name, size] : {std::pair{"Marker", 1},
                                   {"LikeAMarker", 1},
                                   {"LikeAScrew", 2},
                                   {"Edited", 3},
                                   {"Undone", 4},
                                   {"AfterTheSideFiles", 5}}) {
    EXPECT_EQ(sizeOf(opened->findObjectByName(name)), size) << name;
  }
  EXPECT_FALSE(opened->findObjectByName("Undone")->getTextureReference().isEmpty());
}

TEST_F(CaseFiles, ADuplicateKeepsNameAndPlacementInTheFile) {
  oxaPointList original;
  original.m_P = {{1, 2, 3}};
  attachOxaUserData(&original, "Points");
  setObjectUserDataXform(&original, ON_Xform::Translation({4, 0, 0}));
  // Only the duplicate enters the document, so name and placement must have been copied along with
  // the points.
  document.addObject(original.Duplicate());
  save();

  const auto opened = open();
  const oxaPointList* read = opened->getPointLists(Scope::CurrentVersion).at(0);
  EXPECT_EQ(read->m_P, original.m_P);
  EXPECT_EQ(getObjectUserDataName(read), "Points");
  EXPECT_EQ(getObjectUserDataXform(read)[0][3], 4);
}

TEST_F(CaseFiles, TheOlderLayoutNeedsNoSideFilesAndIsKeptOnRequest) {
  addMesh(document, "CommonLJ", tetrahedron(2));
  document.prepareVersionsForSave(1);
  // The last argument asks for the older layout, in which records up to version 4 hold their mesh
  // themselves.
  ASSERT_TRUE(document.writeGeometryFile(path, prompts, false, true));
  const auto opened = open();
  EXPECT_EQ(sizeOf(opened->findObjectByName("CommonLJ")), 2);
  EXPECT_EQ(opened->minimumObjectRecordVersion(), 4);
  // Both passes write the same document. False leaves its objects below version 5 and true raises
  // them, so false has to come first.
  for (const bool keepCurrentLayout : {false, true}) {
    ASSERT_TRUE(opened->writeGeometryFile(path, prompts, keepCurrentLayout));
    EXPECT_EQ(opened->hasObjectBelowVersion5(), !keepCurrentLayout);
  }
}

TEST_F(CaseFiles, ARestoredVersionHasItsStoredObjectsUnderNewIds) {
  const Screw* screw = addScrew(5);
  oxaPolyData* scan = addMesh(document, "CommonLJ", tetrahedron(2));
  scan->setTextureReference(addPicture());
  // The text holds the screw's id, so restoring the version has to rewrite it to the new id.
  document.setCaseAttribute("on " + toQString(screw->id), "Stent");
  save();
  document.removeObjectAt(document.indexOfObject(scan));
  EXPECT_TRUE(document.getSideFileNames().isEmpty());
  const std::vector<int> edited = document.getCurrentLayerObjects();
  document.addVersionLayer(1, "next", "Ann");
  // The screw moves on to version 2, which leaves version 1 empty for restoring.
  document.setObjectsLayer(edited, 2);

  // The opened document is a temporary that is gone after this line, so what is restored must not
  // point into it.
  EXPECT_EQ(document.restoreVersion(*open(), 1), 2);
  save();
  const auto opened = open();
  opened->setCurrentVersion(1);
  const Screw* old = opened->objectsOf<Screw>(Scope::CurrentVersion).at(0);
  EXPECT_NE(old->id, screw->id);
  EXPECT_NE(old->body.ModelObjectId(), screw->body.ModelObjectId());
  EXPECT_EQ(opened->caseAttributeText("Stent"), "on " + toQString(old->id));
  EXPECT_EQ(sizeOf(opened->findObjectByName("CommonLJ")), 2);
  EXPECT_EQ(document.getSideFileNames().size(), 2);
}

TEST_F(CaseFiles, AFailedWriteIsToldAndLeavesTheOldFile) {
  save();
  const std::string before = readBytes(toPath(path));
  const auto point = std::make_shared<oxaPoint>();
  document.addObject(point);
  EXPECT_FALSE(document.writeGeometryFile(path, prompts));
  EXPECT_EQ(prompts.text(), "Critical error: Local file write failed.");

  QString error;
  ON_Object* const volumes[] = {point.get()};
  EXPECT_FALSE(writeVolumes(volumes, *document.getVersionLayer(0), path, &error));
  EXPECT_TRUE(error.contains("oxaPoint"));
  EXPECT_EQ(readBytes(toPath(path)), before);
  // Only the geometry file is there: no side file and, as hidden files are counted too, no
  // leftover of the failed writes.
  EXPECT_EQ(QDir(qPath(folder.path())).entryList(QDir::Files | QDir::Hidden).size(), 1);

  EXPECT_FALSE(document.writeGeometryFile(qPath(folder / "gone/case-geo.oxa"), prompts));
  EXPECT_THAT(prompts.text(), testing::HasSubstr("gone/case-geo.oxa' failed."));
}

TEST_F(CaseFiles, TheVolumeFileCarriesTheCaseLayer) {
  document.setCaseAttribute("17", "caseID", true);
  oxaPointList volume;
  volume.m_P = {{1, 2, 3}};
  ON_Object* const volumes[] = {&volume};
  // No save() here: open() reads the file that writeVolumes() made, so the id 17 comes from the
  // layer passed to it.
  ASSERT_TRUE(writeVolumes(volumes, *document.getVersionLayer(0), path));
  const auto opened = open();
  EXPECT_EQ(opened->getCaseId(), 17);
  EXPECT_EQ(opened->getPointLists(Scope::AllVersions).size(), 1u);
}

// A model as it would be stored again. The properties are left out: a damaged one is skipped as a
// record that a file need not have, and none of them is part of the case.
std::optional<std::string> contentAfterReading(const std::string& stored, oxaDataLib& library) {
  oxaDocument read;
  ON_BinaryBuffer in(stored);
  in.SetContext<oxaDataLib>(&library);
  if (!read.Read(in)) return {};
  ONX_Model content = read;
  content.m_properties = {};
  content.m_properties.m_revision_history.m_revision_count = 1;
  ON_BinaryBuffer out;
  out.SetContext<oxaDataLib>(&library);
  EXPECT_TRUE(content.Write(out)) << out.Error();
  return out.Bytes();
}

// The entry as its record stores it, and its id, which the record of a picture lacks.
std::optional<std::string> entryInFolder(const ScratchFolder& folder) {
  oxaDataLib library;
  if (!library.readSideFiles(qPath(folder.path()))) return {};
  EXPECT_EQ(library.entries().size(), 1u);
  ON_BinaryBuffer out;
  EXPECT_TRUE(out.WriteObject(*library.entries().at(0)));
  return ON_UuidToString(library.entries().at(0)->id) + out.Bytes();
}

TEST_F(CaseFiles, ACutOrFlippedFileFailsOrReadsUnchanged) {
  addScrew(5);
  oxaPolyData* scan = addMesh(document, "CommonLJ 🦷", tetrahedron(2));
  setObjectUserDataXform(scan, ON_Xform::Scale(1, 2, 3));
  scan->setTextureReference(addPicture());
  document.setObjectColor(scan, {10, 20, 30});
  document.addVersionLayer(1, "Zweite 𠮷", "Ann");
  addMesh(document, "Scan", tetrahedron(3));
  save();

  const std::string bytes = readBytes(toPath(path));
  const auto content = contentAfterReading(bytes, document);
  ASSERT_TRUE(content);
  // Three readings for each byte: one cut before it and two with it changed. Neither mask is zero,
  // so the byte always differs: 0x41 becomes 0x14 or 0xC1. The work grows with the square of the
  // file's size, so keep the case small.
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    ASSERT_FALSE(contentAfterReading(bytes.substr(0, at), document)) << at;
    for (const char mask : {'\x55', '\x80'}) {
      std::string changed = bytes;
      changed[at] ^= mask;
      const auto read = contentAfterReading(changed, document);
      ASSERT_TRUE(!read || read == content) << at << " " << int(mask);
    }
  }
}

TEST_F(CaseFiles, ACutOrFlippedSideFileFailsOrReadsUnchanged) {
  addMesh(document, "CommonLJ", tetrahedron(2))->setTextureReference(addPicture());
  save();
  const QStringList names = document.getSideFileNames();
  ASSERT_EQ(names.size(), 2);

  for (const QString& name : names) {
    const std::string bytes = readBytes(folder / name.toStdString());
    // The folder holds one file at a time, so a result can only come from that file; each pass
    // starts again from the whole bytes.
    ScratchFolder damaged;
    writeBytes(damaged / name.toStdString(), bytes);
    const auto entry = entryInFolder(damaged);
    ASSERT_TRUE(entry) << name.toStdString();
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      writeBytes(damaged / name.toStdString(), bytes.substr(0, at));
      ASSERT_FALSE(entryInFolder(damaged)) << at;
      std::string changed = bytes;
      changed[at] ^= 0x55;
      writeBytes(damaged / name.toStdString(), changed);
      const auto read = entryInFolder(damaged);
      ASSERT_TRUE(!read || read == entry) << name.toStdString() << " " << at;
    }
  }
}

TEST(GeometryFile, GetsWhatOtherReadersNeedAndANewRevisionEachTime) {
  const ScratchFolder folder;
  const QString path = qPath(folder / "case-geo.oxa");
  ScriptedPrompts prompts;
  oxaDocument document;
  ASSERT_TRUE(document.writeGeometryFile(path, prompts));
  ASSERT_TRUE(document.writeGeometryFile(path, prompts));
  EXPECT_THAT(readBytes(toPath(path)), testing::HasSubstr("src/src/oxaON_ToolsSaved OXA Document"));

  ONX_Model read;
  ASSERT_TRUE(read.Read(toPath(path)));
  // Two writes, two revisions: the second write has to carry on the count of the first.
  EXPECT_EQ(read.m_properties.m_revision_history.m_revision_count, 2);
  EXPECT_EQ(read.m_properties.m_application_name, u"oxa");
  EXPECT_EQ(read.m_properties.m_notes, u"This file was made with the OXA Save Method.");
  ASSERT_EQ(read.m_layer_table.size(), 1u);
  const ON_Layer& layer = read.m_layer_table[0];
  EXPECT_EQ(layer.m_name, u"Default");
  EXPECT_TRUE(layer.m_visible && !layer.m_locked);
  EXPECT_EQ(layer.m_color, ON_Color(0, 0, 0));
  ASSERT_EQ(read.m_group_table.size(), 1u);
  EXPECT_EQ(read.m_group_table[0].m_group_name, u"Default group");
}

TEST(MeshRecord, OlderVersionsAreReadAndNewerOrDamagedOnesRefused) {
  // Builds a record as that version lays it out: version and mesh, from 2 on an id, from 3 on the
  // times of creation and activation. The result is null unless the reader takes the record to its
  // last byte.
  const auto readRecord = [](std::uint32_t version, const std::string& mesh, UserPrompts* prompts) {
    ON_BinaryBuffer out;
    out.WriteFields(version);
    out.WriteCompressedBuffer(mesh.data(), mesh.size());
    if (version >= 2) out.WriteUuid(ON_CreateUuid());
    if (version >= 3) out.WriteFields(INT64_MAX, std::int64_t{1000});
    ON_BinaryBuffer in(out.Bytes());
    in.SetContext(prompts);
    auto object = std::make_unique<oxaPolyData>();
    return object->Read(in) && in.AtEnd() ? std::move(object) : nullptr;
  };
  const std::string mesh = meshToBytes(*tetrahedron(3));
  for (const int version : {0, 1, 2, 3}) {
    EXPECT_EQ(sizeOf(readRecord(version, mesh, nullptr).get()), 3) << version;
  }
  EXPECT_EQ(readRecord(3, mesh, nullptr)->activationTime(), 1000);
  // INT64_MAX was written as the creation time and must not be taken over.
  EXPECT_LT(readRecord(3, mesh, nullptr)->creationTime(), INT64_MAX);
  EXPECT_EQ(readRecord(1, "no mesh", nullptr), nullptr);

  // As an unsigned number -1 is 4294967295, so it too lies above 6, the highest version these
  // tests read.
  for (const int version : {7, 10, -1}) {
    ScriptedPrompts prompts;
    EXPECT_EQ(readRecord(version, mesh, &prompts), nullptr);
    EXPECT_EQ(prompts.shown.at(0).title, "Version conflict");
  }
}

// A record of that version, with a mesh where the version holds one.
std::shared_ptr<oxaPolyData> meshReadWithVersion(std::uint32_t version) {
  ON_BinaryBuffer out;
  out.WriteFields(version);
  // Up to version 4 the mesh is in the record, from 5 on a false stands in its place. The id and
  // both times are written without a condition, so this fits versions from 3 to 6; 4 adds a
  // colour, 5 a second id, 6 a text.
  if (version <= 4) {
    const std::string bytes = meshToBytes(*tetrahedron());
    out.WriteCompressedBuffer(bytes.data(), bytes.size());
  } else {
    out.WriteBool(false);
  }
  out.WriteFields(ON_CreateUuid(), std::int64_t{0}, std::int64_t{0});
  if (version >= 4) out.WriteFields(ON_Color());
  if (version >= 5) out.WriteUuid(ON_nil_uuid);
  if (version >= 6) out.WriteString(std::u16string_view());
  ON_BinaryBuffer in(out.Bytes());
  auto mesh = std::make_shared<oxaPolyData>();
  EXPECT_TRUE(mesh->Read(in) && in.AtEnd()) << version << in.Error();
  return mesh;
}

TEST(RecordVersions, CountEveryMeshAndTheCurrentVersionsImplants) {
  oxaDocument document;
  EXPECT_EQ(document.minimumObjectRecordVersion(), INT_MAX);
  EXPECT_FALSE(document.hasObjectBelowVersion5());

  document.addVersionLayer(-1, "case", "Ann");
  document.addVersionLayer(-1, "one", "Ann");
  document.addObject(std::make_shared<Screw>());
  document.addVersionLayer(-1, "two", "Ann");
  document.addObject(meshReadWithVersion(6));
  // The screw lies in version 1 and counts as 4, but only while that version is current: the least
  // is 6 here, 5 with the next mesh and 4 after the switch to version 1.
  EXPECT_EQ(document.minimumObjectRecordVersion(), 6);
  document.addObject(meshReadWithVersion(5));
  EXPECT_EQ(document.minimumObjectRecordVersion(), 5);
  document.setCurrentVersion(1);
  EXPECT_EQ(document.minimumObjectRecordVersion(), 4);
  // The screw's 4 lowers the least version, yet it is not reported as an object below version 5.
  EXPECT_FALSE(document.hasObjectBelowVersion5());

  oxaDocument older;
  older.addObject(meshReadWithVersion(3));
  // A mesh read from a record of version 3 counts as 4.
  EXPECT_EQ(older.minimumObjectRecordVersion(), 4);
}

}  // namespace
