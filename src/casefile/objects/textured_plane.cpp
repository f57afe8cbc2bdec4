/*
 * Shows a library picture as a flat rectangle, copying its ITK pixels into a one-slice VTK image
 * whose pixel counts, spacing and scale give the bounding box. setImage picks the picture and its
 * starting scale. Read restores the reference's uuid, the scale and three passed-on values but no
 * pixels, so relink has to follow it to fetch the image and to settle again whether it is
 * scalable.
 */
#include "casefile/objects/textured_plane.h"

#include <itkImage.h>
#include <vtkImageData.h>

#include "casefile/document/document.h"
#include "casefile/library/library_entry.h"
#include "kernel/archive/binary_archive.h"

ON_OBJECT_IMPLEMENT(oxaTexturedPlane, ON_Geometry, "1AE8C377-378A-49A7-8483-7019A9829E5E");

namespace {

constexpr std::int32_t kRecordVersion = 2;
constexpr double kScaleOfPhotographs = 0.2;

}  // namespace

oxaTexturedPlane::oxaTexturedPlane() = default;
oxaTexturedPlane::oxaTexturedPlane(const oxaTexturedPlane&) = default;
oxaTexturedPlane& oxaTexturedPlane::operator=(const oxaTexturedPlane&) = default;
oxaTexturedPlane::~oxaTexturedPlane() = default;

bool oxaTexturedPlane::fetchImage(const oxaDataLib& library, const oxaReference& reference) {
  const ItkPicturePointer picture = library.getItkImage(reference);
  if (!picture) return false;
  const auto size = picture->GetBufferedRegion().GetSize();
  // A new image rather than a refilled one, because copies of the plane share theirs through the
  // smart pointer.
  m_image = vtkSmartPointer<vtkImageData>::New();
  m_image->SetDimensions(static_cast<int>(size[0]), static_cast<int>(size[1]), 1);
  m_image->SetSpacing(picture->GetSpacing()[0], picture->GetSpacing()[1], 1);
  // Takes its size from the dimensions, so it comes after SetDimensions; the type has to match the
  // short pointer written through below.
  m_image->AllocateScalars(VTK_SHORT, 1);
  std::copy_n(picture->GetBufferPointer(), size[0] * size[1],
              static_cast<short*>(m_image->GetScalarPointer()));
  m_scalable = library.getEntryType(reference) != EntryType::Dicom;
  return true;
}

bool oxaTexturedPlane::setImage(const oxaDataLib& library, const oxaReference& reference) {
  if (!fetchImage(library, reference)) return false;
  m_reference = reference;
  // fetchImage has just set m_scalable. A photograph 2000 pixels wide with spacing 1 starts out
  // 400 wide.
  m_scale = m_scalable ? kScaleOfPhotographs : 1;
  return true;
}

void oxaTexturedPlane::relink(oxaDocument& document, int) { fetchImage(document, m_reference); }

void oxaTexturedPlane::setScale(double scale) {
  // A NaN fails the comparison and so becomes 0.01 too.
  m_scale = scale > 0.01 ? std::min(scale, 100.0) : 0.01;
}

vtkImageData* oxaTexturedPlane::getImage() const { return m_image; }

ON_BoundingBox pictureRectangle(vtkImageData& image, double scale) {
  // Half the width: 1000 pixels with spacing 0.1 at scale 1 give 50, so y runs from -50 to 50.
  const double y = image.GetDimensions()[0] * image.GetSpacing()[0] * scale / 2;
  const double z = image.GetDimensions()[1] * image.GetSpacing()[1] * scale / 2;
  return {{0, -y, -z}, {0, y, z}};
}

ON_BoundingBox oxaTexturedPlane::GetBBox() const {
  return m_image ? pictureRectangle(*m_image, m_scale) : ON_BoundingBox();
}

bool oxaTexturedPlane::Write(ON_BinaryArchive& archive) const {
  const ON_3dPoint corner = m_image ? GetBBox().m_max : ON_3dPoint();
  return archive.WriteFields(kRecordVersion, m_reference.uuid, corner,
                             ON_3dPoint(0, -corner.y, corner.z), ON_3dPoint(0, corner.y, -corner.z),
                             ON_3dPoint(), m_values[0], m_values[1], m_values[2], m_scale);
}

bool oxaTexturedPlane::Read(ON_BinaryArchive& archive) {
  std::int32_t version = 0;
  if (!archive.ReadFields(version)) return false;
  if (version > kRecordVersion) return refuseNewerRecord(archive);
  double scale = 1;
  // The four skipped points are the corners and the default point that Write puts there; they must
  // be passed over to reach the values behind them.
  const bool read = archive.ReadFields(m_reference.uuid) &&
                    archive.IgnoreFields<ON_3dPoint, ON_3dPoint, ON_3dPoint, ON_3dPoint>() &&
                    archive.ReadFields(m_values[0], m_values[1], m_values[2]) &&
                    (version < 2 || archive.ReadFields(scale));
  // A version 1 record holds no scale and gets 1.
  setScale(scale);
  return read;
}
