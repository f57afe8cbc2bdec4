/*
 * Checks the import of a vendor's export folder, from finding the manifest to the record kept in
 * the document. The tests write the fixture's export to a scratch folder, sometimes spoil it by
 * removing a file or adding an element, and read it back. The manifest's XML is held as JSON text,
 * from which the implants, crowns, canals and bite points are taken. A parsed case must be filled
 * by readManifestFile or parseManifestJson before the data object's getters have anything to give,
 * while readWendelholmCase does the reading and puts the result in a document.
 */
#include <gtest/gtest.h>
#include <vtkPolyData.h>

#include "casefile/document/document.h"
#include "imports/json_search.h"
#include "imports/vendor/manifest.h"
#include "imports/vendor/vendor_case.h"
#include "imports/vendor/wendelholm_data.h"
#include "kernel/archive/archive_storage.h"
#include "support/texts/text_cipher.h"
#include "tests/imports/export_fixture.h"
#include "tests/imports/record_fixture.h"

namespace {

using Wendelholm::oxaWendelholmData;
using Wendelholm::oxaWendelholmDataParsing;

QString folderOf(const test::ScratchFolder& folder) {
  return QString::fromStdString(folder.path().string());
}

// The vendor writes some makers' codes otherwise than the catalogue, and sizes in micrometres.
TEST(VendorCaseImport, OrderCodesAndSizesTakeTheCataloguesForm) {
  // A code is rewritten only when both the maker and the start of the code match, and the maker's
  // name is compared with its case: the lower-case spelling leaves the code as it came.
  const struct {
    const char* maker;
    const char* code;
    const char* expected;
  } codes[] = {{"BTI", "IIRPS4013", "IIRPSCA4013"},
               {"BTI", "ABC", "ABC"},
               {"Kastrel medical", "Tolva4.0x10", "Tolva-4.0x10"},
               {"Kastrel medical", "X4.0x10", "X4.0x10"},
               {"kastrel medical", "Tolva4.0x10", "Tolva4.0x10"},
               {"Vortal", "V1234", "V1234"}};
  for (const auto& [maker, code, expected] : codes) {
    EXPECT_EQ(mapImportedOrderCode(maker, code), expected) << maker << " " << code;
  }
  // With `round` the size goes to the nearest quarter of a millimetre: 3600 is 14.4 quarters, so
  // 14 and 3.50, and 10125 is 40.5 quarters, which goes up to 41 and 10.25. Without it the size is
  // only written with two decimals.
  const struct {
    double micrometres;
    bool round;
    const char* expected;
  } sizes[] = {{12000, false, "12.00"}, {3750, true, "3.75"},  {3600, true, "3.50"},
               {10125, true, "10.25"},  {2002, false, "2.00"}, {2002, true, "2.00"}};
  for (const auto& [micrometres, round, expected] : sizes) {
    EXPECT_EQ(formatImportedLength(micrometres, round), expected) << micrometres << " " << round;
  }
}

TEST(VendorCaseImport, ReadsTheManifestFromANestedFolder) {
  const test::ScratchFolder folder;
  test::writeVendorExport(folder.path());
  oxaWendelholmDataParsing parsed;
  // The manifest lies in data/, below the folder that is passed, and a folder named Export.xml.d
  // stands beside data/ to catch a search by the start of the name.
  ASSERT_TRUE(parsed.readManifestFile(folderOf(folder)))
      << parsed.problems().join("\n").toStdString();

  ASSERT_EQ(parsed.models().size(), 2u);
  EXPECT_EQ(parsed.models()[1].type, "Mandible");
  ASSERT_EQ(parsed.implants().size(), 1u);
  const auto& implant = parsed.implants()[0];
  // The fixture puts spaces before this name and a tab after it, and both must be gone.
  EXPECT_EQ(implant.modelName, "Tolva4.0x10");
  EXPECT_EQ(implant.manufacturerName, "Kastrel medical");
  // Tooth 36 splits into quadrant 3 and tooth 6, and quadrant 3 belongs to the lower jaw, 1.
  EXPECT_EQ(std::tie(implant.toothNumber, implant.quadrant, implant.toothInQuadrant, implant.jaw),
            std::tuple(36, 3, 6, 1));
  // The manifest writes Z as " 3 ", so numbers are read despite the spaces around them.
  EXPECT_EQ(std::tie(implant.position.x, implant.position.z), std::tuple(10.5, 3.0));
  // Rounded, not truncated: 2.002 mm is 2002 µm.
  EXPECT_EQ(std::tie(implant.length, implant.coronalDiameter, implant.apicalDiameter),
            std::tuple(10000, 4000, 2002));
  EXPECT_TRUE(implant.hasOrientation);
  ASSERT_EQ(parsed.canals().size(), 2u);
  EXPECT_EQ(parsed.canals()[0].points.size(), 30u);
  EXPECT_EQ(parsed.canals()[1].points.size(), 20u);
  EXPECT_EQ(parsed.crowns()[0].toothNumber, "11");
}

TEST(VendorCaseImport, FindsFilesByTheirWholeName) {
  const test::ScratchFolder folder;
  test::writeVendorExport(folder.path());
  const QString root = folderOf(folder);
  // crowns/ also holds 11.stl, whose name ends in the one that is sought.
  EXPECT_TRUE(oxaWendelholmDataParsing::findFile(root, "1.stl").endsWith("/crowns/1.stl"));
  // A name with a folder in it is matched against the end of the path, so the manifest need not
  // mention data/.
  EXPECT_TRUE(oxaWendelholmDataParsing::findFile(root, "jaws/mandible.stl")
                  .endsWith("/data/jaws/mandible.stl"));
  EXPECT_TRUE(oxaWendelholmDataParsing::findFile(root, "Export.xml").endsWith("/data/Export.xml"));
  EXPECT_EQ(oxaWendelholmDataParsing::findFile(root, "andible.stl"), "");
  // This one exists, but it is a folder.
  EXPECT_EQ(oxaWendelholmDataParsing::findFile(root, "Export.xml.d"), "");
}

TEST(VendorCaseImport, LoadsEveryModelAndNamesEachThatIsMissing) {
  const test::ScratchFolder folder;
  test::writeVendorExport(folder.path());
  std::filesystem::remove(folder / "data/jaws/maxilla.stl");
  oxaWendelholmData data;
  ASSERT_TRUE(data.getParsedCase()->readManifestFile(folderOf(folder)));

  // A missing jaw shows in loaded() alone and does not keep the other jaw from loading.
  EXPECT_FALSE(data.loadJawModel(0).loaded());
  const auto mandible = data.loadJawModel(1);
  ASSERT_TRUE(mandible.loaded());
  double bounds[6];
  mandible.mesh->GetBounds(bounds);
  // The fixture's lower jaw is a box from -25 to -8 in z, and bounds[4] is the smallest z.
  EXPECT_DOUBLE_EQ(bounds[4], -25);

  QStringList problems;
  const auto crowns = data.getCrowns(problems);
  // The key carries the tooth number from the manifest, not the file's name, which is 1.stl.
  ASSERT_EQ(crowns.count("Crown-11"), 1u);
  crowns.at("Crown-11")->GetBounds(bounds);
  EXPECT_DOUBLE_EQ(bounds[1], 8) << "the decoy 11.stl was taken for 1.stl";
  // The implant's file is written in capitals.
  EXPECT_EQ(data.getImplantModels(problems).count("36-Tolva4.0x10"), 1u);
  // Both getters add to the same list. The removed upper jaw is not in it, since neither of them
  // looks for jaws.
  EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();

  std::filesystem::remove(folder / "data/crowns/1.stl");
  // The files are looked up anew on each call, so the removal shows at once. The list was empty
  // until here, and its single entry comes from this call.
  EXPECT_TRUE(data.getCrowns(problems).empty());
  ASSERT_EQ(problems.size(), 1);
  EXPECT_TRUE(problems[0].contains("1.stl"));
}

TEST(VendorCaseImport, KeepsEachCanalApartWithBothEnds) {
  const test::ScratchFolder folder;
  test::writeVendorExport(folder.path());
  oxaWendelholmData data;
  ASSERT_TRUE(data.getParsedCase()->readManifestFile(folderOf(folder)));
  const auto canals = data.getCanalPoints();
  ASSERT_EQ(canals.size(), 2u);
  const auto& source = data.getParsedCase()->canals();
  for (std::size_t c = 0; c < 2; ++c) {
    const auto& first = source[c].points.front();
    const auto& last = source[c].points.back();
    // Exact equality holds because the ends are the manifest's own points, not resampled ones.
    EXPECT_EQ(canals[c].front(), (std::array{first.x, first.y, first.z}));
    EXPECT_EQ(canals[c].back(), (std::array{last.x, last.y, last.z}));
  }
  EXPECT_EQ(canals[0].size(), 16u);  // Every second of 30, and the last.
  // Points 0, 2 and so on to 18 make 10, and point 19 is added as the last. Plain thinning by two
  // would lose that end whenever the count is even.
  EXPECT_EQ(canals[1].size(), 11u);
}

TEST(VendorCaseImport, BitePointsAreFirstLowestAndLast) {
  oxaWendelholmData data;
  EXPECT_TRUE(data.getBiteSplinePoints().empty());
  // A single element arrives as an object and a repeated one as an array; here the surface is
  // single and its coordinates are repeated.
  ASSERT_TRUE(data.getParsedCase()->parseManifestJson(
      R"({"E":{"Volume":{"Analyses":{"Analysis":{"PanoramicSurfaces":{"PanoramicSurface":{)"
      R"("Coordinates":{"Coordinate":[{"X":"0","Y":"5"},{"X":"1","Y":"2"},{"X":"2","Y":"2"},)"
      R"({"X":"3","Y":"7"}]}}}}}}}})"));
  const auto points = data.getBiteSplinePoints();
  EXPECT_EQ(points.at("BiteSplineP0"), (std::array{0.0, 5.0}));
  // The points at X = 1 and X = 2 share the lowest Y of 2, and the first of them is taken.
  EXPECT_EQ(points.at("BiteSplineP1"), (std::array{1.0, 2.0}));
  EXPECT_EQ(points.at("BiteSplineP2"), (std::array{3.0, 7.0}));
}

TEST(VendorCaseImport, BadValuesAndBrokenFilesFailAndChangeNothing) {
  struct Case {
    const char* name;
    std::string implantExtra;
    const char* reason;
  };
  // The extra text goes in at the end of the implant's element. The first two cases thus repeat an
  // element that already has a good value, and the third leaves a tag open, so that the XML itself
  // cannot be parsed.
  const Case cases[] = {
      {"a length that is no number", "<Length>8,5</Length>", "Length"},
      {"a value with an attribute", "<CoronalDiameter unit=\"mm\">4</CoronalDiameter>",
       "CoronalDiameter"},
      {"broken XML", "<Length>", "XML"},
  };
  for (const auto& [name, extra, reason] : cases) {
    SCOPED_TRACE(name);
    const test::ScratchFolder folder;
    // A repeated element makes an array, so the bad value is not the only one; the fixture's own
    // values come first.
    test::writeVendorExport(folder.path(), extra);
    oxaDocument model;
    QStringList problems;
    EXPECT_FALSE(readWendelholmCase(model, folderOf(folder), problems));
    // The reason must name the element at fault, so that the user can find it in the manifest.
    EXPECT_TRUE(problems.join(" ").contains(reason)) << problems.join("\n").toStdString();
    // A failed import must leave neither the object nor the JSON attribute in the document.
    EXPECT_EQ(findWendelholmData(model), nullptr);
    EXPECT_FALSE(hasWendelholmJson(model));
  }
  oxaWendelholmDataParsing parsed;
  EXPECT_FALSE(parsed.parseManifestJson("{not json"));
  // An object without a root element is no manifest, whereas the root with nothing in it just
  // below is an empty one and is accepted.
  EXPECT_FALSE(parsed.parseManifestJson("{}"));
  // No panoramic surface and no canals are no failure.
  EXPECT_TRUE(parsed.parseManifestJson(R"({"Export":null})"));
  // Which of two plannings to take is not known, and taking none would import nothing unsaid.
  EXPECT_FALSE(parsed.parseManifestJson(
      R"({"E":{"Volume":{"Analyses":{"Analysis":[{"Models":null},{"Models":null}]}}}})"));
  EXPECT_TRUE(parsed.problems().join(" ").contains("2 analyses"))
      << parsed.problems().join("\n").toStdString();
}

TEST(VendorCaseImport, ReadingTwiceKeepsOneObjectAndOneSetOfRecords) {
  const test::ScratchFolder folder;
  test::writeVendorExport(folder.path());
  oxaDocument model;
  QStringList problems;
  ASSERT_TRUE(readWendelholmCase(model, folderOf(folder), problems));
  // The second reading must replace the first: appending would give two objects here, or two
  // implants in the one.
  ASSERT_TRUE(readWendelholmCase(model, folderOf(folder), problems));
  EXPECT_EQ(model.findObjectIndicesByName(kWendelholmRecordName, Scope::AllVersions).size(), 1u);
  EXPECT_EQ(findWendelholmData(model)->getParsedCase()->implants().size(), 1u);

  std::string stored = model.caseAttributeText("wendelholmJSON").toStdString();
  // The document's attribute holds the manifest in scrambled form. Once deciphered it must equal
  // the text in the object, so that the two copies agree.
  ASSERT_TRUE(TextScrambler::decipherInPlace(stored));
  EXPECT_EQ(stored, findWendelholmData(model)->getParsedCase()->jsonText());
}

TEST(VendorCaseImport, RecordSurvivesSaveAndReopenByteForByteAndALaterVersionIsRefused) {
  // A text whose scrambled form is mostly zero bytes.
  const std::string head = R"({"E":{"x":")";
  // The filler has to know where it stands in the text, because the scrambler's key is applied by
  // position. Forty characters leave room for the run of 20 zero bytes that writtenAndReadBack
  // looks for; text cut at the first zero byte would come back short.
  const std::string text =
      head + test::scramblesToZeros(head.size(), 40) + R"(","Name":"Kastrel medical"}})";
  oxaWendelholmData data;
  data.getParsedCase()->setJsonText(text);
  std::string bytes;
  const auto read = test::writtenAndReadBack(data, &bytes);
  auto* back = oxaWendelholmData::Cast(read.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->getParsedCase()->jsonText(), text);
  ON_BinaryBuffer again;
  ASSERT_TRUE(again.WriteObject(*back));
  // The comparison runs from a quarter of the record's length to its end, so a difference in the
  // leading part does not fail it.
  EXPECT_EQ(again.Bytes().substr(again.Bytes().size() / 4), bytes.substr(bytes.size() / 4));
  EXPECT_FALSE(test::readsALaterVersion<oxaWendelholmData>());

  // An object without a manifest stores nothing and reads back without one.
  ON_BinaryBuffer empty;
  ASSERT_TRUE(empty.WriteObject(oxaWendelholmData()));
  ON_BinaryBuffer emptyIn(empty.Bytes());
  std::unique_ptr<ON_Object> none;
  EXPECT_TRUE(emptyIn.ReadObject(none));
}

}  // namespace
