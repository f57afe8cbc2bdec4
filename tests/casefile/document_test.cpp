/*
 * Checks the case document in memory: how version layers arise and get chosen, how attributes pass
 * between text and numbers, how object names and the user data record behind them behave, and how
 * objects are looked up. The tests fill a document through addMesh, setCaseAttribute and
 * addVersionLayer, then read it back through its getters or as raw attribute text. State carries
 * through a test, since the version that is current decides which attributes and objects later
 * lookups see.
 */
#include "casefile/objects/points.h"
#include "casefile/texts/protected_text.h"
#include "kernel/archive/archive_storage.h"
#include "support/settings/settings.h"
#include "support/texts/text_cipher.h"
#include "tests/casefile/samples.h"
#include "tests/support/comma_locale.h"

namespace {

using namespace test;
using testing::ElementsAre;

TEST(Versions, TheFirstAttributeCreatesTheLayersItNeeds) {
  oxaDocument document;
  document.user = {"12", "Ann"};
  // With true as third argument the attribute goes to the case's own layer, so one layer is
  // enough. The call below without it needs a version to hold the value, and the count goes from 1
  // to 2.
  document.setCaseAttribute("7", "UserID", true);
  EXPECT_EQ(document.versionCount(), 1);
  document.setCaseAttribute("300", "Level");
  ASSERT_EQ(document.versionCount(), 2);
  EXPECT_EQ(attributeText(document.getVersionLayer(0), "comment"), "Volume and Case Data");
  EXPECT_EQ(attributeText(document.getVersionLayer(1), "comment"), "Version 1");
  EXPECT_EQ(attributeText(document.getVersionLayer(1), "creatorUserName"), "Ann");

  // A further version sees the case's attributes and not its sibling's.
  const ON_Layer* second = document.addVersionLayer(1, "second", "Ann");
  EXPECT_EQ(document.findLayer(*second), document.getVersionLayer(1));
  EXPECT_EQ(document.getUserId(), 7);
  EXPECT_EQ(document.caseAttributeText("Level"), "");
  // The stamp ends in the case's UserID attribute, 7, and not in the 12 of document.user.
  EXPECT_TRUE(attributeText(document.getVersionLayer(1), "lastSaveDate").endsWith(" 7"));
  // Level was written before the second version came and belongs to the first one, so it can be
  // read again once that version is current.
  document.setCurrentVersion(1);
  EXPECT_EQ(document.caseAttributeText("Level"), "300");
}

TEST(Versions, OpeningChoosesTheActiveVersionUnlessItIsDeleted) {
  oxaDocument document;
  // Without version layers there is nothing to restore, and the result is false.
  EXPECT_FALSE(document.restoreVersionState());
  for (int i = 0; i < 3; ++i) document.addVersionLayer(-1, "v", "Ann");
  document.prepareVersionsForSave(1);
  ON_Layer* first = document.setCurrentVersion(1);
  // Prepared again now that version 1 is current; the argument is the number that lastSaveDate
  // ends in further down.
  document.prepareVersionsForSave(1);
  setAttribute(first, "2021-01-01 00:00:00", "lockDate");
  setAttribute(first, "1", "lockUserID");

  EXPECT_TRUE(document.restoreVersionState());
  EXPECT_EQ(document.currentVersion, 1);
  // With the lock attributes set the stamp reports false. It still writes lastLayerSaveDate with
  // the 99, while lastSaveDate keeps the 1 of the save before the lock.
  EXPECT_FALSE(document.stampVersionSave(1, 99));
  EXPECT_TRUE(attributeText(first, "lastLayerSaveDate").endsWith(" 99"));
  EXPECT_TRUE(attributeText(first, "lastSaveDate").endsWith(" 1"));

  // A deleted layer cannot stay the active one, so restoring falls back to version 0 and still
  // succeeds.
  setAttribute(first, "true", "oxaDeletedLayer");
  EXPECT_TRUE(document.restoreVersionState());
  EXPECT_EQ(document.currentVersion, 0);
}

TEST(Attributes, NumbersAreReadAndWrittenInNoLocale) {
  // The guard lives to the end of the test, so writing and reading both run under it. A conversion
  // that followed the locale would fail on the decimal point.
  const CommaLocale locale;
  oxaPoint object;
  // Values are written with six significant digits: 0.1 + 0.2 loses its rounding tail, and 1234567
  // comes back as 1234570.
  for (const auto& [value, text] : {std::pair{0.1 + 0.2, "0.3"},
                                    {1234567.0, "1.23457e+06"},
                                    {-1000.0, "-1000"},
                                    {0.00001, "1e-05"}}) {
    setDoubleAttribute(&object, value, "n");
    EXPECT_EQ(attributeText(&object, "n"), text);
    // The quotient makes the tolerance relative, so one bound serves 0.00001 as well as 1234567,
    // where the error is 3 in 1234567, about 2.4e-6.
    EXPECT_NEAR(doubleAttributeOr(&object, "n", 0) / value, 1, 1e-5);
  }
  // Integers are read from the start of the text up to the first character that does not fit,
  // after leading blanks: " 12abc" gives 12 and "7.5" gives 7. Text without a leading number, or a
  // number too large for int, gives the fallback -1.
  for (const auto& [text, value] :
       {std::pair{" 12abc", 12}, {"7.5", 7}, {"abc", -1}, {"", -1}, {"99999999999", -1}}) {
    setAttribute(&object, text, "n");
    EXPECT_EQ(intAttributeOr(&object, "n", -1), value) << text;
  }
}

TEST(Attributes, AnArrayIsTakenWholeOrNotAtAll) {
  oxaDocument document;
  std::array<double, 3> values{};
  int count = 0;
  // The first number announces how many follow. Here four do not fit the array of three, three are
  // announced but two are there, the count is negative, or it is no number. The array must keep
  // its zeros, so a failed read leaves no half-filled result.
  for (const char* text : {"4 1 2 3 4", "3 1 2", "-1", "x"}) {
    document.setCaseAttribute(text, "BiteSplineP0");
    EXPECT_FALSE(document.getDoubleArrayAttribute(values, count, "BiteSplineP0")) << text;
    EXPECT_THAT(values, ElementsAre(0, 0, 0));
  }
  document.setCaseAttribute("3 1.5 -2 3e1", "BiteSplineP0");
  EXPECT_TRUE(document.getDoubleArrayAttribute(values, count, "BiteSplineP0"));
  EXPECT_THAT(values, ElementsAre(1.5, -2, 30));
}

TEST(Attributes, ProtectedTextsReadTheirOlderFormsAndCanBeCleared) {
  oxaDocument document;
  // Stored directly and not through setAliasName, so the getter meets plain text and has to return
  // it as it stands.
  document.setCaseAttribute("old", "AliasName", true);
  EXPECT_EQ(document.getAliasName(), "old");
  document.setAliasName("Jürgen");
  EXPECT_EQ(document.getAliasName(), "Jürgen");
  // Clearing must hide the earlier values too: neither "Jürgen" nor "old" may show through.
  document.setAliasName("");
  EXPECT_EQ(document.getAliasName(), "");

  oxaPoint volume;
  // The byte FC is ü in Latin-1 and cannot occur in UTF-8, so the deciphered text has to be
  // recognised as the older encoding. The escape ends before the r, which is no hexadecimal digit.
  const std::string latin1 = cipherString("J\xFCrgen", kPatientNamePassPhrase.utf8());
  setAttribute(&volume, latin1.c_str(), "DicomPatientNameCr");
  EXPECT_EQ(getDicomPatientName(&volume), "Jürgen");
}

TEST(ObjectNames, EndInNumbers) {
  oxaPoint object;
  EXPECT_EQ(getObjectUserDataNumber(&object), -1);
  attachOxaUserData(&object, "");
  // In "a-2-7" the first number is 2 and the last 7. A name without a hyphen gives 0, and a hyphen
  // with nothing behind it gives -1, the same as an object without a record.
  for (const auto& [name, first, last] :
       {std::tuple{"CheckSurface-1", 1, 1}, {"a-2-7", 2, 7}, {"Model", 0, 0}, {"a-", -1, -1}}) {
    setObjectUserDataName(&object, name);
    EXPECT_EQ(getObjectUserDataNumber(&object), first) << name;
    EXPECT_EQ(getObjectUserDataLastNumber(&object), last) << name;
  }
}

TEST(NameRecord, StoresPlacementAndNameAndGoesWithEveryCopy) {
  oxaPoint object;
  oxaUserData* record = attachOxaUserData(&object, "oxaPolyData");
  record->m_userdata_xform = ON_Xform::Translation({1, 2, 3});

  const std::unique_ptr<oxaPoint> copy = object.Duplicate();
  const oxaUserData* copied = findOxaUserData(copy.get());
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->m_str, u"oxaPolyData");
  EXPECT_EQ(copied->m_userdata_xform, record->m_userdata_xform);
  // The copy takes the next serial number, so no other record may be created between the original
  // and its copy in this test.
  EXPECT_EQ(copied->m_sn, record->m_sn + 1);
  EXPECT_EQ(copied->m_userdata_copycount, 2);
  // What has no application is not stored by other writers.
  EXPECT_EQ(copied->m_application_uuid, record->m_application_uuid);
  EXPECT_FALSE(copied->m_application_uuid.isNil());
  ON_ErrorLog log;
  copied->Dump(log);
  EXPECT_THAT(
      log.text(),
      testing::EndsWith("  m_str: oxaPolyData\n  m_sn: " + std::to_string(copied->m_sn) + "\n"));

  // The transform, then the name's UTF-16 units with a final zero and their count first.
  ON_BinaryBuffer out;
  ASSERT_TRUE(record->Write(out));
  // 128 bytes are the sixteen doubles of the transform. The name has 11 characters and a final
  // zero, hence the count 12 (0x0c) and 24 bytes of text. The lengths are given explicitly because
  // the literals contain zero bytes, at which a plain string constructor would stop.
  const std::string placement(reinterpret_cast<const char*>(record->m_userdata_xform.data()), 128);
  EXPECT_EQ(out.Bytes(), placement + std::string("\x0c\0\0\0", 4) +
                             std::string("o\0x\0a\0P\0o\0l\0y\0D\0a\0t\0a\0\0\0", 24));

  // An empty name is stored as the count 0 with no final zero behind it, four bytes in place of a
  // count of 1 and a terminator.
  ON_BinaryBuffer unnamed;
  ASSERT_TRUE(oxaUserData("").Write(unnamed));
  const ON_Xform identity = ON_Xform::Identity();
  EXPECT_EQ(unnamed.Bytes(), std::string(reinterpret_cast<const char*>(identity.data()), 128) +
                                 std::string(4, '\0'));
  oxaUserData read;
  // The default name differs from the empty one, which proves that Read replaces it.
  EXPECT_EQ(read.m_str, u"oxaUnNamed");
  ON_BinaryBuffer in(unnamed.Bytes());
  EXPECT_TRUE(read.Read(in));
  EXPECT_EQ(read.m_str, u"");
}

TEST(Lookups, GoByTheStartOfTheNameInTheCurrentVersion) {
  oxaDocument document;
  oxaPolyData* older = addMesh(document, "WaxupLJ");
  document.addVersionLayer(0, "next", "Ann");
  addMesh(document, "DigitalWaxupLJ");
  // Two near misses: the older WaxupLJ sits in another version, and DigitalWaxupLJ has the word in
  // its middle.
  EXPECT_EQ(document.findObjectByName("Waxup"), nullptr);
  oxaPolyData* waxup = addMesh(document, "WaxupLJ");
  EXPECT_EQ(document.findObjectByName("Waxup"), waxup);
  EXPECT_EQ(document.findObjectByUuid(older->ModelObjectId()), older);
  // Indices count through the document in order of adding: 0 is the older mesh, 1 the digital one,
  // 2 the new one.
  EXPECT_THAT(document.findObjectIndicesByName("WaxupLJ", Scope::AllVersions), ElementsAre(0, 2));
  // The object is in the document already, so adding it a second time is refused.
  EXPECT_FALSE(document.addObject(ON_Borrow(*waxup), true));

  oxaPolyData* one = addMesh(document, "VCSurface-1");
  addMesh(document, "VCSurface-Analyse-1");
  oxaPolyData* two = addMesh(document, "VCSurface-2");
  // Stepping passes over VCSurface-Analyse-1 although its name starts alike, and wraps from the
  // last surface to the first. An object outside the series has no neighbour.
  EXPECT_EQ(document.getVCSurface(one, 1), two);
  EXPECT_EQ(document.getVCSurface(two, 1), one);
  EXPECT_EQ(document.getVCSurface(waxup, 1), nullptr);
}

TEST(Lookups, MarkersAreInOrderThoughOneHasNoNumberAndTheBrickClosesTheirCircle) {
  oxaDocument document;
  const auto marker = [&](const char* number) {
    oxaPolyData* object = addMesh(document, "ReferenceMarkerLowerJaw");
    setAttribute(object, number, "ReferenceNumber");
    return object;
  };
  // Declarators are initialised from left to right, so the markers are added as 3, none, 1, 2 and
  // the sorted result cannot come from the order of adding.
  oxaPolyData *three = marker("3"), *none = marker(""), *one = marker("1"), *two = marker("2");
  EXPECT_THAT(document.getReferenceMarkers(Scope::CurrentVersion),
              ElementsAre(one, two, three, none));

  document.removeObject(none);
  // Without a brick the step after marker 3 leads to 1. Once the brick is added it stands between
  // them: 1, 2, 3, brick.
  EXPECT_EQ(document.stepReferenceMarker(three, 1, false), one);
  oxaPolyData* brick = addMesh(document, "Lego3002LJ");
  EXPECT_EQ(document.stepReferenceMarker(three, 1, false), brick);
  EXPECT_EQ(document.stepReferenceMarker(brick, -1, false), three);
  EXPECT_EQ(document.stepReferenceMarker(two, -1, false), one);
}

}  // namespace
