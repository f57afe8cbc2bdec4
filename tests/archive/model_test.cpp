/*
 * Checks whole models on their way to a file and back. A sample model is written and handed to
 * rhino3dm, files that rhino3dm wrote are read, and the model's own bytes are read back whole, cut
 * short, with flipped bits, with damaged records and with a class that is not known. The later
 * tests turn to the file system: a failed write must leave the old file alone, and only
 * temporaries that no writer holds may be removed. Helpers turn a model into bytes and back; the
 * tests rely on the order of the sample's layers and objects.
 */
#include "kernel/archive/model.h"

#include <gmock/gmock.h>
#include <sys/resource.h>

#include <csignal>
#include <set>

#include "kernel/archive/archive_storage.h"
#include "kernel/archive/curves.h"
#include "kernel/archive/mesh.h"
#include "kernel/archive/point_cloud.h"
#include "tests/support/rhino3dm.h"

namespace {

using nlohmann::json;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr char kRemarkUuid[] = "0F5C2A3E-7b1d-4c59-9a60-3d2e8f41b7c5";

// An application's own class, with a field that its first version lacks.
class Remark : public ON_Object {
  ON_OBJECT_DECLARE(Remark);

  bool Write(ON_BinaryArchive& archive) const override {
    // A false writable makes the write fail while the model is being saved, which a test below
    // uses to break off a save.
    return writable && archive.WriteInt(3) &&
           archive.WriteCompressedBuffer(bytes.data(), bytes.size()) && archive.WriteString(text);
  }
  bool Read(ON_BinaryArchive& archive) override {
    // The version comes first because it decides what follows: below 3 no text is read, and the
    // field keeps the value it had.
    int version = 0;
    return archive.ReadInt(version) && archive.ReadCompressedBuffer(bytes) &&
           (version < 3 || archive.ReadString(text));
  }

  std::string bytes = std::string(200, 'x');
  ON_wString text = u"last field";
  bool writable = true;
};
// Ties the class to its UUID and its base. The UUID is what the reader knows a stored object by:
// with another in its place the object counts as unknown.
ON_OBJECT_IMPLEMENT(Remark, ON_Object, kRemarkUuid);

// Vertices in two columns, x = 0 and 1, with y going up by one every two: vertex 15 is (1, 7, 1).
// One quad uses the first four and one triangle the last three, so the highest index occurs in a
// face. It takes at least four vertices.
std::shared_ptr<ON_Mesh> strip(int vertexCount) {
  auto mesh = std::make_shared<ON_Mesh>();
  for (int i = 0; i < vertexCount; ++i) mesh->m_V.emplace_back(i % 2, i / 2, 1);
  mesh->m_F = {{0, 1, 3, 2}, {vertexCount - 3, vertexCount - 1, vertexCount - 2}};
  return mesh;
}

ONX_Model sampleModel() {
  ONX_Model model;
  model.m_properties.m_application_name = u"oxa";
  model.AddLayer(u"Case").SetUserString(u"caseID", u"17");
  ON_Layer& plan = model.AddLayer(u"Plan 🦷");
  // A parent is named by its id and not by its place in the table.
  plan.m_parent_layer_id = model.m_layer_table[0].m_layer_id;
  plan.m_locked = true;
  plan.m_color = {10, 20, 30};
  plan.SetUserString(u"comment", u"𠮷田 Müller");
  model.m_group_table.emplace_back().m_group_name = u"Default group";

  const auto mesh = strip(16);
  mesh->SetUserString(u"ToothParams", u"3 6 0.25");
  ON_3dmObjectAttributes& attributes = model.AddObject(mesh, 1, u"Scan").m_attributes;
  attributes.m_color = {200, 100, 50};
  attributes.m_color_source = ON::color_from_object;
  attributes.m_groups = {0};
  attributes.SetUserString(u"side", u"left");

  // The second object of six. Tests below count on it: one makes its write fail, and where it is
  // damaged or unknown the line curve moves up from index 2 to 1.
  model.AddObject(std::make_shared<Remark>(), 1);
  model.AddObject(std::make_shared<ON_LineCurve>(ON_3dPoint(1, 2, 3), ON_3dPoint(4, 5, 6)));
  model.AddObject(std::make_shared<ON_PolylineCurve>(std::vector<ON_3dPoint>{{}, {1, 2, 0}}));
  const auto arc = std::make_shared<ON_NurbsCurve>(3, true, 3, 3);
  arc->m_knot = {0, 0, 1, 1};
  // Weighted coordinates: the middle one is the point (2, 2, 0) with the weight 0.5.
  arc->m_cv = {{2, 0, 0, 1}, {1, 1, 0, 0.5}, {0, 2, 0, 1}};
  model.AddObject(arc);
  const auto cloud = std::make_shared<ON_PointCloud>();
  cloud->m_P = {{7, 8, 9}};
  cloud->m_N = {{0, 0, 1}};
  model.AddObject(cloud);
  return model;
}

// Takes temporaries as well as named models. A failed write is reported here, but the bytes
// written so far are still returned.
std::string bytesOf(auto&& model) {
  ON_BinaryBuffer archive;
  EXPECT_TRUE(model.Write(archive)) << archive.Error();
  return archive.Bytes();
}

// All but the properties, whose records are optional and so can go missing unnoticed.
std::string contentOf(ONX_Model& model) {
  // This changes the caller's model, whose properties are gone afterwards.
  model.m_properties = {};
  model.m_properties.m_revision_history.m_revision_count = 1;
  return bytesOf(model);
}

bool read(ONX_Model& model, const std::string& bytes) {
  std::istringstream stream(bytes);
  streamArchive archive(stream);
  const bool succeeded = model.Read(archive);
  // Checked with every read made through this helper: a failure must leave an error text, and a
  // success none.
  EXPECT_EQ(succeeded, archive.Error().empty());
  return succeeded;
}

ON_wString userString(const ON_Object& object, std::u16string_view key) {
  ON_wString value;
  object.GetUserString(key, value);
  return value;
}

template <class Class>
const Class& objectAt(const ONX_Model& model, int index) {
  // A wrong index or another class throws and so fails the test, instead of giving a reference to
  // something else.
  return dynamic_cast<const Class&>(*model.m_object_table.at(index).m_object);
}

TEST(Model, Rhino3dmFindsWhatWeWrite) {
  const test::ScratchFolder folder;
  ONX_Model model = sampleModel();
  // The highest vertex indices are 255, the last that fits one byte, and 65537, which two bytes
  // cannot hold.
  model.AddObject(strip(256));
  model.AddObject(strip(65538));
  ASSERT_TRUE(model.Write(folder / "ours.3dm", "a comment"));

  const json found = test::readWithRhino3dm(folder / "ours.3dm");
  EXPECT_EQ(found["archiveVersion"], 4);
  EXPECT_EQ(found["applicationName"], "oxa");
  EXPECT_EQ(found["revision"], 1);
  EXPECT_EQ(found["groups"][0]["name"], "Default group");
  const json& plan = found["layers"][1];
  EXPECT_EQ(plan["name"], "Plan 🦷");
  EXPECT_EQ(plan["parentId"], ON_UuidToString(model.m_layer_table[0].m_layer_id));
  EXPECT_EQ(plan["locked"], true);
  EXPECT_EQ(plan["color"], json({10, 20, 30}));
  EXPECT_EQ(plan["userStrings"]["comment"], "𠮷田 Müller");

  const json& scan = found["objects"][0];
  EXPECT_EQ(scan["name"], "Scan");
  EXPECT_EQ(scan["layerIndex"], 1);
  EXPECT_EQ(scan["color"], json({200, 100, 50}));
  EXPECT_EQ(scan["userStrings"]["side"], "left");
  EXPECT_EQ(scan["geometryUserStrings"]["ToothParams"], "3 6 0.25");

  json shapes;
  for (const json& object : found["objects"]) {
    EXPECT_EQ(object["valid"], true) << object;
    shapes.push_back({object["type"], object["boundingBox"]["max"]});
  }
  // Seven shapes from eight objects: the Remark does not show up in what rhino3dm finds. The
  // corners follow from the strips, as in 255 / 2 = 127 and 65537 / 2 = 32768.
  EXPECT_EQ(shapes, json::parse(R"([["Mesh", [1, 7, 1]], ["LineCurve", [4, 5, 6]],
      ["PolylineCurve", [1, 2, 0]], ["NurbsCurve", [2, 2, 0]], ["PointCloud", [7, 8, 9]],
      ["Mesh", [1, 127, 1]], ["Mesh", [1, 32768, 1]]])"));
}

TEST(Model, ReadsWhatRhino3dmWritesInEveryVersion) {
  const test::ScratchFolder folder;
  const auto script = test::sourcePath("tests/archive/write_samples.js");
  // The script leaves a file for each version from 4 to 8 in the folder; without them the loop
  // would have nothing to read.
  ASSERT_EQ(test::runCommand("node '" + script.string() + "' " + folder.path().string()).exitCode,
            0);

  for (int version = 4; version <= 8; ++version) {
    SCOPED_TRACE(version);
    ONX_Model model;
    ON_ErrorLog log;
    ASSERT_TRUE(model.Read(folder / (std::to_string(version) + ".3dm"), &log)) << log.text();
    EXPECT_TRUE(model.IsValid());
    EXPECT_EQ(model.m_unknown_object_count, 1);  // the sphere

    const ON_Layer& plan = model.m_layer_table.at(1);
    EXPECT_TRUE(plan.m_locked);
    EXPECT_EQ(plan.m_color, ON_Color(10, 20, 30));
    EXPECT_EQ(userString(plan, u"comment"), u"about Plan 🦷");

    const ON_3dmObjectAttributes& attributes = model.m_object_table.at(0).m_attributes;
    EXPECT_EQ(attributes.m_name, u"Scan");
    EXPECT_EQ(attributes.m_layer_index, 1);
    EXPECT_EQ(attributes.m_color, ON_Color(200, 100, 50));
    EXPECT_EQ(attributes.m_color_source, ON::color_from_object);
    EXPECT_EQ(userString(attributes, u"side"), u"left");
    EXPECT_EQ(model.m_material_table.at(attributes.m_material_index).m_textures.at(0).m_filename,
              u"face.png");

    const auto& mesh = objectAt<ON_Mesh>(model, 0);
    // Of 300 vertices this is the last: 299 is odd, so x is 1, and y is 299 / 2 = 149.
    EXPECT_EQ(mesh.m_V.at(299), ON_3fPoint(1, 149, 0.5));
    EXPECT_EQ(mesh.m_T.at(299), (ON_2fPoint{1, 0.25}));
    EXPECT_THAT(mesh.m_F, ElementsAre(ON_MeshFace(0, 1, 3, 2), ON_MeshFace(297, 299, 298)));
    EXPECT_EQ(userString(mesh, u"ToothParams"), u"3 6 0.25");

    const auto& circle = objectAt<ON_NurbsCurve>(model, 1);
    // The circle has radius 2 about the origin, so the distance is the same at whatever share of
    // the domain is taken.
    EXPECT_NEAR(circle.PointAt(circle.Domain().ParameterAt(0.6)).DistanceTo({}), 2, 1e-12);
    EXPECT_EQ(objectAt<ON_LineCurve>(model, 2).PointAtEnd(), ON_3dPoint(4, 5, 6));
    EXPECT_EQ(objectAt<ON_PolylineCurve>(model, 3).PointAtEnd(), ON_3dPoint(1, 2, 0));
    EXPECT_THAT(objectAt<ON_PointCloud>(model, 4).m_P, ElementsAre(ON_3dPoint(7, 8, 9)));
  }
}

TEST(Model, RoundTripKeepsEveryByte) {
  ONX_Model model = sampleModel();
  model.m_properties.m_notes = u"notes";
  model.AddObject(strip(65538));
  const std::string bytes = bytesOf(model);
  // Read into the model that is already full: equal bytes afterwards show that reading replaces
  // the content and does not add to it.
  ASSERT_TRUE(read(model, bytes));
  EXPECT_TRUE(bytesOf(model) == bytes);
}

TEST(Model, CutFileFailsAtAnyLength) {
  const std::string bytes = bytesOf(sampleModel());
  // Stops one byte short of the whole, so even a file that lacks only its last byte must be
  // refused.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    ONX_Model model;
    ASSERT_FALSE(read(model, bytes.substr(0, length))) << length;
  }
}

TEST(Model, FlippedByteFailsOrChangesNothing) {
  const std::string bytes = bytesOf(sampleModel());
  ONX_Model model;
  ASSERT_TRUE(read(model, bytes));
  const std::string content = contentOf(model);

  for (std::size_t position = 0; position < bytes.size(); ++position) {
    // Each bit of the byte on its own, and then all eight at once.
    for (const int mask : {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0xFF}) {
      std::string damaged = bytes;
      damaged[position] ^= mask;
      // A damaged file may still be read, but then all but its properties must be as before. The
      // content is compared only after a successful read.
      ASSERT_TRUE(!read(model, damaged) || contentOf(model) == content) << position << " " << mask;
    }
  }
}

TEST(Model, DamagedRecordsAreReportedAndTheRestKeepsItsPlace) {
  std::string bytes = bytesOf(sampleModel());
  for (const std::u16string_view text : {u"Case", u"last field"}) {
    // The texts are searched as UTF-16, two bytes a character, and the first byte is overwritten,
    // so every length stays right and only the checksum can tell. If a text is not found, at()
    // throws.
    bytes.at(bytes.find({reinterpret_cast<const char*>(text.data()), 2 * text.size()})) = '?';
  }
  ON_BinaryBuffer archive(bytes);
  ON_ErrorLog log;
  ONX_Model model;
  // Read reports failure and yet keeps what it could read, as the checks below show.
  EXPECT_FALSE(model.Read(archive, &log));
  EXPECT_THAT(log.text(), HasSubstr("checksum"));
  // The damaged layer still takes up its place, or the layer indices of the objects would point to
  // the wrong layers.
  EXPECT_EQ(model.m_layer_table.at(1).m_name, u"Plan 🦷");
  // One less than the sample's six: the damaged Remark is left out.
  EXPECT_EQ(model.m_object_table.size(), 5u);
}

TEST(Model, UnknownClassesAreSkipped) {
  std::string bytes = bytesOf(sampleModel());
  // The UUID as it is stored, followed by its own CRC. The replacement needs a matching one, or it
  // would count as damage and not as an unknown class.
  const auto stored = [](const ON_UUID& uuid) {
    ON_BinaryBuffer archive;
    archive.WriteFields(uuid, ON_CRC32(0, sizeof uuid, &uuid));
    return archive.Bytes();
  };
  const std::string known = stored(ON_UuidFromString(kRemarkUuid));
  // Both are of the same length, so nothing behind them moves.
  bytes.replace(bytes.find(known), known.size(), stored(ON_CreateUuid()));

  ONX_Model model;
  EXPECT_TRUE(read(model, bytes));
  EXPECT_EQ(model.m_unknown_object_count, 1);
  EXPECT_EQ(objectAt<ON_LineCurve>(model, 1).m_from, ON_3dPoint(1, 2, 3));
}

TEST(Model, FailedWriteLeavesTheOldFileAndNothingElse) {
  const test::ScratchFolder folder;
  // Not a model at all: only its bytes matter, which must still be there at the end.
  test::writeBytes(folder / "case.3dm", "the only copy");
  ON_ErrorLog log;

  ONX_Model model = sampleModel();
  Remark::Cast(model.m_object_table[1].m_object.get())->writable = false;
  EXPECT_FALSE(model.Write(folder / "case.3dm", "", &log));
  EXPECT_THAT(log.text(), HasSubstr("Remark could not be written"));

  // A full disk.
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  // Only the soft limit is lowered, as the process may raise that again up to the hard one.
  const rlimit small{1000, limit.rlim_max};
  // By default this signal ends the process; ignored, it lets the write fail with an error once
  // 1000 bytes are reached.
  std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  const bool written = sampleModel().Write(folder / "case.3dm");
  // The limit holds for the whole process, so it is put back before a result is reported: the
  // test's own output may go to a file too.
  setrlimit(RLIMIT_FSIZE, &limit);
  EXPECT_FALSE(written);

  EXPECT_FALSE(sampleModel().Write(folder / "missing/case.3dm"));
  EXPECT_EQ(test::readBytes(folder / "case.3dm"), "the only copy");
  // One entry means that none of the three failures left a temporary file behind.
  EXPECT_EQ(std::ranges::distance(std::filesystem::directory_iterator(folder.path())), 1);
}

// A lock tells a running writer's temporary file from one that a killed writer left; none is
// judged by its age.
TEST(KilledSaves, OnlyTemporariesThatNoWriterHoldsAreRemoved) {
  const test::ScratchFolder folder;
  const auto entries = [&] {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  };
  test::writeBytes(folder / "case.3dm", "the old case");
  ON_BinaryFile running(folder / "case.3dm", ON_BinaryFile::Mode::write3dm);
  ASSERT_TRUE(running.IsOpen());
  const std::string abandoned = ".0f5c2a3e-7b1d-4c59-9a60-3d2e8f41b7c5.tmp";
  test::writeBytes(folder / abandoned, "half a case");
  // Near misses: no UUID, a UUID cut short, and another character in place of the leading dot.
  const std::set<std::string> others = {"notes.tmp", ".0f5c2a3e.tmp",
                                        "x0f5c2a3e-7b1d-4c59-9a60-3d2e8f41b7c5.tmp"};
  for (const std::string& other : others) test::writeBytes(folder / other, "not ours");
  // Taken while the writer is open, so its temporary file is in the set without the test having to
  // know its name.
  const std::set<std::string> before = entries();

  EXPECT_EQ(removeAbandonedTemporaries(folder.path()), 1);
  std::set<std::string> expected = before;
  expected.erase(abandoned);
  EXPECT_EQ(entries(), expected);

  // The writer can still finish after the sweep, which shows that its file was left alone.
  ASSERT_TRUE(sampleModel().Write(running) && running.Commit()) << running.Error();
  // Until the commit this name held plain text, so a model that can be read shows that the new
  // file took its place.
  ONX_Model read;
  EXPECT_TRUE(read.Read(folder / "case.3dm"));
  EXPECT_EQ(removeAbandonedTemporaries(folder.path()), 0);
  expected = others;
  expected.insert("case.3dm");
  EXPECT_EQ(entries(), expected);
}

TEST(Model, CopiesOfARecordShareItsObject) {
  ONX_Model target;
  ON_Mesh borrowed;
  {
    ONX_Model source = sampleModel();
    // The mesh lives on the stack, so the pointer that ON_Borrow makes must not delete it,
    // whichever table is the last to hold it.
    source.AddObject(ON_Borrow(borrowed));
    target.m_object_table = source.m_object_table;
  }
  // The source model is gone by now; the shared pointer in the copied record alone keeps the mesh
  // alive.
  EXPECT_EQ(objectAt<ON_Mesh>(target, 0).VertexCount(), 16);
  EXPECT_EQ(target.m_object_table.back().m_object.get(), &borrowed);
}

}  // namespace
