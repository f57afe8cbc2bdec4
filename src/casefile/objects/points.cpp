/*
 * Registers the two point classes with the archive and gives their objects a fresh id on request.
 */
#include "casefile/objects/points.h"

ON_OBJECT_IMPLEMENT(oxaPoint, ON_Geometry, "fc0ecfdb-7ff2-40b9-ad6e-f08bd792f2bb");
ON_OBJECT_IMPLEMENT(oxaPointList, ON_Geometry, "ca847c51-285a-480d-aae6-0063fc40db10");

bool oxaPoint::renewIds() {
  id = ON_CreateUuid();
  return true;
}

bool oxaPointList::renewIds() {
  id = ON_CreateUuid();
  return true;
}
