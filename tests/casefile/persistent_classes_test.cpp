/*
 * Checks the registry through which the archive creates, casts and copies its objects: UUIDs lead
 * to classes, registered bases decide on casts and copies, and a point list goes through a binary
 * buffer and back.
 */
#include "casefile/images/image_entry.h"
#include "casefile/objects/points.h"
#include "kernel/archive/archive_storage.h"
#include "tests/casefile/samples.h"

namespace {

TEST(PersistentClasses, AreFoundByTheirUuidInEitherCase) {
  // These UUIDs identify the class in stored objects, so changing one would leave existing records
  // without their class. Upper and lower case are mixed on purpose.
  for (const auto& [uuid, name] : {std::pair{"B646BE29-4D68-4928-8E16-958DE88AE80C", "oxaPolyData"},
                                   {"11c69803-8fdc-4b63-af69-2fac7c997a54", "oxaDataLibObject"},
                                   {"c815d588-ef27-423c-b9b4-3b7b05feea70", "oxa2DImageData"},
                                   {"CA847C51-285A-480D-AAE6-0063FC40DB10", "oxaPointList"},
                                   {"FC0ECFDB-7FF2-40B9-AD6E-F08BD792F2BB", "oxaPoint"},
                                   {"404f9fa4-b5af-4a94-a96a-320adab857b0", "oxaUserData"}}) {
    const ON_ClassId* id = ON_ClassId::Find(ON_UuidFromString(uuid));
    ASSERT_NE(id, nullptr) << name;
    EXPECT_STREQ(id->ClassName(), name);
  }
}

// The registrations name a base other than the class's own for two of them, and the archive's
// type tests follow the registrations.
TEST(PersistentClasses, CastAndCopyFollowTheRegisteredBases) {
  oxa2DImageData image;
  oxaPointList list;
  oxaPoint point;
  EXPECT_EQ(oxaDataLibObject::Cast(&image), nullptr);
  EXPECT_NE(ON_Geometry::Cast(&image), nullptr);
  EXPECT_EQ(ON_PointCloud::Cast(&list), nullptr);
  EXPECT_EQ(oxaPointList::Cast(&point), nullptr);

  point.point = {1, 2, 3};
  oxaPoint other;
  // The id is copied along with the position.
  EXPECT_TRUE(oxaPoint::classId.Copy(&point, &other));
  EXPECT_EQ(other.id, point.id);
  // Copying between a point and a point list is refused in both directions, and the target keeps
  // what it had.
  EXPECT_FALSE(oxaPointList::classId.Copy(&point, &list));
  EXPECT_FALSE(oxaPoint::classId.Copy(&list, &other));
  EXPECT_EQ(other.point, point.point);
}

TEST(PersistentClasses, APointListIsStoredAsACloudAlone) {
  oxaPointList list;
  list.m_P = {{1, 2, 3}, {4, 5, 6}};
  // Differs from the 0.5 of a new list, so the check below shows that the value is not stored. The
  // id is likewise a new one after reading.
  list.parameter = 0.9;
  ON_BinaryBuffer out;
  ASSERT_TRUE(out.WriteObject(list));

  ON_BinaryBuffer in(out.Bytes());
  std::unique_ptr<ON_Object> read;
  ASSERT_TRUE(in.ReadObject(read));
  const oxaPointList* back = oxaPointList::Cast(read.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->m_P, list.m_P);
  EXPECT_EQ(back->parameter, 0.5);
  EXPECT_NE(back->id, list.id);
}

}  // namespace
