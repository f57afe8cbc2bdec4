/*
 * Checks the two stored forms of a design: the text, a version line followed by XML, and the
 * binary record that starts with a version number. Designs are written, read into a second stent
 * and compared, and refused input must leave the earlier design in place. The last test covers the
 * printer, whose id is kept as a user string and looked up in a repository supplied by the test.
 */
#include <gmock/gmock.h>

#include <tinyxml2.h>

#include <map>
#include <sstream>

#include "guide/design/design_values.h"
#include "guide/stent.h"
#include "kernel/archive/archive_storage.h"

namespace {

using testing::ElementsAre;

// Walks the element children in document order, skipping text and comments. The stent is not const
// because asking for the document may create it.
std::vector<std::string> rootChildren(oxaStent& stent) {
  std::vector<std::string> names;
  for (auto* child = stent.getDesignDocument().RootElement()->FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    names.emplace_back(child->Name());
  }
  return names;
}

TEST(StentDesignText, NewDesignPrintsTheDefaultDocumentAfterItsVersion) {
  oxaStent stent;
  const QByteArray text = stent.writeDesignText();
  // The text is the version, a line break and the root element, in that order. Writing alone is
  // enough to create the default document.
  EXPECT_TRUE(text.startsWith("2\n<oxaStent>")) << text.toStdString();
  EXPECT_THAT(rootChildren(stent),
              ElementsAre("Labels", "Model", "WorkingDirs", "Clamps", "BuccalWires", "LingualWires",
                          "Bridges", "MucosaSupports", "TrimRegions"));
  EXPECT_EQ(getChildText(stent.findGroupNode(Label), "Label"), "Unknown Surgeon");
  // Starts with values no default has, so that an untouched vector would be noticed.
  Vec3d direction{9, 9, 9};
  ASSERT_TRUE(stent.getWorkingDirection(direction));
  EXPECT_EQ(direction, (Vec3d{0, 0, 1}));
}

TEST(StentDesignText, RoundTripKeepsEveryValueAndPoint) {
  oxaStent stent;
  stent.currentKind = Clamp;
  // No element was listed beforehand, so the kind has to be set first: these points end up in
  // Clamp-1.
  stent.getCurrentPoints().push_back(
      {ON_nil_uuid, {1, 2, 3}, {0, 0, 1}, {1.5, 2.5, 3.5}, {0, 1, 0}});
  ASSERT_TRUE(stent.writePoints(Clamp, 0));
  setNumberChild(stent.findElementNode(Clamp, 0), "FootRadius", 2.35);
  const QByteArray text = stent.writeDesignText();

  oxaStent read;
  ASSERT_TRUE(read.readDesignText(text));
  EXPECT_EQ(read.writeDesignText(), text);
  // Reading restores the document, and parsing is a separate step that has to come before the
  // elements are looked at.
  ASSERT_TRUE(read.parseDesign());
  ASSERT_EQ(read.elements().size(), 1u);
  EXPECT_EQ(read.elements()[0].type, "Clamp-1");
  ASSERT_EQ(read.elements()[0].points.size(), 1u);
  EXPECT_EQ(read.elements()[0].points[0].worldPosition, (Point3d{1.5, 2.5, 3.5}));
  EXPECT_EQ(readDesignNumber(read.findElementNode(Clamp, 0), "FootRadius"), 2.35);
}

// Stored cases hold each point as twelve numbers of twelve significant digits, unpadded.
TEST(StentDesignText, PointsAreStoredWithTwelveDigitsEach) {
  oxaStent stent;
  stent.currentKind = Clamp;
  stent.getCurrentPoints().push_back(
      {ON_nil_uuid, {1.0 / 3, -2.5e-7, 1234567.891}, {0, 0, 1}, {1.5, 2.5, 3.5}, {0, 1, 0}});
  ASSERT_TRUE(stent.writePoints(Clamp, 0));
  // The twelve numbers are four triples, with the world position third. The point's id is not
  // among them. 1/3 is cut to twelve digits, while shorter numbers get no padding.
  EXPECT_THAT(stent.writeDesignText().toStdString(),
              testing::HasSubstr(">0.333333333333 -2.5e-07 1234567.891 0 0 1 1.5 2.5 3.5 0 1 0<"));
}

// A design text that is not one must leave the design as it was, not replace it by nothing.
TEST(StentDesignText, RefusedTextKeepsTheDesign) {
  oxaStent stent;
  setNumberChild(stent.findGroupNode(Clamp), "FootRadius", 3.25);
  // The same stent takes the refused texts in turn, so any trace one of them left would differ
  // from this copy.
  const QByteArray before = stent.writeDesignText();
  // The last has text beside the root, which the parser takes but would refuse once printed.
  for (const char* text : {"3\n<oxaStent/>", "", "2\n", "x\n<oxaStent/>", "2\n<oxaStent><Clamps>",
                           "2\nnot xml at all", "2\n<other/>", "2\n<oxaStent/>junk\n</x>"}) {
    EXPECT_FALSE(stent.readDesignText(text)) << text;
    EXPECT_EQ(stent.writeDesignText(), before) << text;
  }
  // Older versions are still read, and blanks before the root are allowed. A new stent is used for
  // each text so that no result depends on the one before.
  for (const char* text : {"0\n<oxaStent/>", "1\n<oxaStent/>", "2\n  <oxaStent/>"}) {
    oxaStent other;
    EXPECT_TRUE(other.readDesignText(text)) << text;
  }
}

TEST(StentRecord, WritesVersionTwoAndRefusesLaterOrUnreadableOnes) {
  for (const auto& [version, accepted] : {std::pair{0, true}, {1, true}, {2, true}, {3, false}}) {
    ON_BinaryBuffer out;
    // The version number alone is a complete record, so versions 0 to 2 are accepted with nothing
    // after it.
    ASSERT_TRUE(out.WriteInt(version));
    ON_BinaryBuffer in(out.Bytes());
    oxaStent stent;
    EXPECT_EQ(stent.Read(in), accepted) << version;
  }
  // An empty buffer fails already at the version number.
  ON_BinaryBuffer empty;
  oxaStent stent;
  EXPECT_FALSE(stent.Read(empty));
}

}  // namespace

namespace {

TEST(StentRecord, WriteFailsWhenTheArchiveDoes) {
  std::istringstream bytes("read only");
  // An archive over an input stream cannot be written to, so the write of the record has to report
  // failure.
  streamArchive readOnly(bytes);
  EXPECT_FALSE(oxaStent().Write(readOnly));
  ON_BinaryBuffer out;
  EXPECT_TRUE(oxaStent().Write(out));
  // The length is given explicitly because the text contains zero bytes. It is the number 2 in
  // four bytes, lowest byte first.
  EXPECT_EQ(out.Bytes(), std::string("\x02\0\0\0", 4));
}

}  // namespace

namespace {

/// A printer list that remembers which id was asked for.
class Printers final : public zarn::IObjectPrinterRepo {
 public:
  void clear() override { m_printers.clear(); }
  std::shared_ptr<zarn::IObjectPrinter> add(zarn::Id id, const std::string& maker,
                                            const std::string& model, double offset,
                                            const std::string& material) override {
    // Adding under an id already in use replaces the earlier printer.
    return m_printers[id] =
               std::make_shared<zarn::ObjectPrinter>(id, maker, model, offset, material);
  }
  std::shared_ptr<zarn::IObjectPrinter> getById(zarn::Id id) const override {
    asked = id;
    const auto found = m_printers.find(id);
    return found == m_printers.end() ? nullptr : found->second;
  }
  std::vector<std::shared_ptr<zarn::IObjectPrinter>> getAll() const override { return {}; }

  // Mutable because the lookup is const. It starts at 99, so that a recorded 0 proves that a
  // lookup took place.
  mutable zarn::Id asked = 99;

 private:
  std::map<zarn::Id, std::shared_ptr<zarn::IObjectPrinter>> m_printers;
};

TEST(StentPrinter, OffsetInWholeMicrometresAnd33WithoutPrinter) {
  oxaStent stent;
  EXPECT_EQ(stent.getPrinterOffset(), 33);
  EXPECT_EQ(stent.getPrinterName(), "");
  auto printers = std::make_shared<Printers>();
  stent.setPrinterRepository(printers);
  EXPECT_FALSE(stent.getPrinter());
  EXPECT_EQ(printers->asked, 0u) << "without a stored id, id 0 is looked up";
  stent.setPrinter(printers->add(7, "Maker", "P1", 0.0509, "resin"));
  // 0.0509 mm is 50.9 micrometres, and the fraction is dropped rather than rounded up to 51.
  EXPECT_EQ(stent.getPrinterOffset(), 50);
  EXPECT_EQ(stent.getPrinterName(), "Maker P1");
  ON_wString stored;
  ASSERT_TRUE(stent.GetUserString(u"printerID", stored));
  EXPECT_EQ(std::u16string(stored), u"7");
  EXPECT_NE(oxaStent().ModelObjectId(), oxaStent().ModelObjectId());
  EXPECT_FALSE(oxaStent::Cast(static_cast<ON_Object*>(nullptr)));
  ON_Object other;
  // Casting gives null for a null pointer and for an object of another class, so callers have to
  // check the result.
  EXPECT_FALSE(oxaStent::Cast(&other));
  EXPECT_EQ(oxaStent::Cast(static_cast<ON_Object*>(&stent)), &stent);
}

}  // namespace
