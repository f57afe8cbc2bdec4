#pragma once

#include <vtkSmartPointer.h>

#include <array>

#include "casefile/objects/case_object.h"
#include "kernel/archive/object.h"

class oxaDataLib;
class vtkImageData;

/// A flat X-ray or photograph of the case: a rectangle around the origin in the plane x = 0, whose
/// rows run towards -y and follow each other towards -z. The file is in the data library.
class oxaTexturedPlane : public ON_Geometry, public CaseObject {
  ON_OBJECT_DECLARE(oxaTexturedPlane);

  oxaTexturedPlane();
  oxaTexturedPlane(const oxaTexturedPlane&);
  oxaTexturedPlane& operator=(const oxaTexturedPlane&);
  ~oxaTexturedPlane() override;

  /// False, changing nothing, unless the reference leads to a picture that can be decoded.
  bool setImage(const oxaDataLib& library, const oxaReference& reference);
  const oxaReference& getReference() const { return m_reference; }
  /// The grey values; null while the library has not given them.
  vtkImageData* getImage() const;

  /// A DICOM image knows its size; that of a photograph is the user's to say.
  bool isScalable() const { return m_scalable; }
  double getScale() const { return m_scale; }
  /// Limited to 0.01 to 100.
  void setScale(double scale);

  ON_BoundingBox GetBBox() const override;
  bool Write(ON_BinaryArchive& archive) const override;
  bool Read(ON_BinaryArchive& archive) override;
  std::vector<oxaReference> imageReferences() const override { return {m_reference}; }
  void relink(oxaDocument& document, int layerIndex) override;

 private:
  bool fetchImage(const oxaDataLib& library, const oxaReference& reference);

  oxaReference m_reference;
  vtkSmartPointer<vtkImageData> m_image;
  bool m_scalable = false;
  double m_scale = 1;
  /// Only passed on from record to record.
  std::array<double, 3> m_values{2000, 2000, 1};
};

/// That rectangle for an image of one slice.
ON_BoundingBox pictureRectangle(vtkImageData& image, double scale);
