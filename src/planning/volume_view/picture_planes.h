#pragma once

#include <list>

#include "planning/volume_view/view_prop.h"

class CTarveluneDoc;
class vtkActor;
class vtkImageData;

/// The flat pictures in the 3-D view.
class PicturePlanes {
 public:
  explicit PicturePlanes(CTarveluneDoc& doc);
  ~PicturePlanes();

  /// Shows the case's textured planes as they are now, and no other picture.
  void showThoseOfCase();
  /// `level` is the middle of the grey ramp, as a fraction of the image's range.
  void add(vtkImageData& image, double scale, double level);
  /// Turns the 3-D view to the pictures' faces, seen from the patient's right as a lateral X-ray
  /// is read, and fills the view with them. False when no picture is shown.
  bool lookAtThem();
  /// Asks for the scale of the version's first picture plane, if its picture is a photograph
  /// (a DICOM picture knows its own size), and shows the plane at that size. A cancel or an empty
  /// answer changes nothing; an answer that is no number is asked again.
  void changeScaleOf2dImage();

 private:
  CTarveluneDoc& m_doc;
  std::list<ViewProp<vtkActor>> m_actors;
};
