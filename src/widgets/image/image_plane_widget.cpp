/*
 * Cuts an image along a rectangle and shows the cut as a texture on that rectangle. The plane
 * source holds the rectangle, and the methods that move it go through setRectangle(), which fits
 * it to the volume or the panorama curve before UpdatePlane() passes it to the source, the overlay
 * and the reslice filter together. Grey values run from the reslice filter through the colour map
 * into the texture. The sign of the window in `m_grey` records whether the lookup table stands
 * inverted, so window changes go through applyGreyWindow().
 */
#include "widgets/image/image_plane_widget.h"

#include <vtkActor.h>
#include <vtkCallbackCommand.h>
#include <vtkImageData.h>
#include <vtkImageMapToColors.h>
#include <vtkLookupTable.h>
#include <vtkObjectFactory.h>
#include <vtkPlaneSource.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkTexture.h>

#include <bit>

#include "slicing/image_reslice.h"
#include "slicing/vtk_bounds.h"
#include "widgets/image/kept_plane_actor.h"
#include "widgets/image/slice_view_host.h"

namespace {

// A power of two, so that a sample count cut down to it is still one.
constexpr int kLargestTextureSide = 16384;

// A box without thickness still has to give a rectangle with a normal.
Box3d widened(Box3d box, double fraction) {
  const Vec3d extent = box.extent();
  for (int axis = 0; axis < 3; ++axis) {
    // A side of 100 with a fraction of 0.2 grows by 20 at both ends to 140; a flat side becomes 1
    // thick.
    const double margin = extent[axis] > 0 ? fraction * extent[axis] : 0.5;
    box.min[axis] -= margin;
    box.max[axis] += margin;
  }
  return box;
}

vtkSmartPointer<vtkLookupTable> CreateDefaultLookupTable() {
  auto table = vtkSmartPointer<vtkLookupTable>::New();
  table->SetNumberOfColors(256);
  table->SetHueRange(0, 0);
  table->SetSaturationRange(0, 0);
  table->SetValueRange(0, 1);
  table->Build();
  return table;
}

}  // namespace

vtkStandardNewMacro(oxaImagePlaneWidget);

oxaImagePlaneWidget::oxaImagePlaneWidget() {
  EventCallbackCommand->SetCallback(dispatchEvent);
  PlaceFactor = 1;
  KeyPressActivationOff();
  m_planeSource->SetOutputPointsPrecision(vtkAlgorithm::DOUBLE_PRECISION);
  // Spacing, origin and extent come from setSampling() and are not derived from the input.
  m_reslice->TransformInputSamplingOff();
  m_reslice->SetInterpolationModeToCubic();

  m_colorMap->SetInputConnection(m_reslice->GetOutputPort());
  m_colorMap->SetOutputFormatToRGBA();
  m_colorMap->PassAlphaToOutputOn();
  // Null makes the default grey table. There is no image yet, so no grey range is read.
  SetLookupTable(nullptr);
  m_texture->SetInputConnection(m_colorMap->GetOutputPort());
  m_texture->SetQualityTo32Bit();
  // The colour map already delivers RGBA, which the texture must not map a second time.
  m_texture->SetColorModeToDirectScalars();
  m_texture->RepeatOff();
  m_texture->InterpolateOn();

  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputConnection(m_planeSource->GetOutputPort());
  m_actor->SetMapper(mapper);
  // A grey value must look the same from every side.
  m_actor->GetProperty()->LightingOff();
  m_actor->VisibilityOff();

  double unitBounds[6] = {-0.5, 0.5, -0.5, 0.5, -0.5, 0.5};
  // Gives the plane source a proper rectangle before any image arrives. The class is named because
  // a virtual call in a constructor does not reach a derived class.
  oxaImagePlaneWidget::PlaceWidget(unitBounds);
}

oxaImagePlaneWidget::~oxaImagePlaneWidget() = default;

vtkPolyDataAlgorithm* oxaImagePlaneWidget::GetPolyDataAlgorithm() { return m_planeSource; }

vtkImageData* oxaImagePlaneWidget::getImage() const { return m_image; }

vtkLookupTable* oxaImagePlaneWidget::GetLookupTable() const { return m_table; }

vtkActor* oxaImagePlaneWidget::GetTexturePlaneActor() const { return m_actor; }

vtkProperty* oxaImagePlaneWidget::GetTexturePlaneProperty() const { return m_actor->GetProperty(); }

void oxaImagePlaneWidget::SetInputData(vtkDataSet* input) {
  if (m_host && m_host->isInterpolationOff()) {
    SetResliceInterpolate(VTK_NEAREST_INTERPOLATION);
    SetTextureInterpolate(false);
  }
  Superclass::SetInputData(input);
  m_image = vtkImageData::SafeDownCast(input);
  // An image without points is treated like none: it has no grey range and no box to lay a plane
  // in.
  if (m_image && m_image->GetNumberOfPoints() == 0) {
    const int* e = m_image->GetExtent();
    vtkErrorMacro("Invalid extent [" << e[0] << ", " << e[1] << ", " << e[2] << ", " << e[3] << ", "
                                     << e[4] << ", " << e[5] << "]."
                                     << " Perhaps the input data is empty?");
    m_image = nullptr;
  }
  m_reslice->SetInputData(m_image);
  // Without this the picture of the former volume would stay on the screen.
  m_actor->SetTexture(m_image ? m_texture.Get() : nullptr);
  m_actor->SetVisibility(m_image != nullptr);
  if (!m_image) return;
  showAllGreyValues();
  // Lays the plane anew for the new volume; where it stood in the former one is not kept.
  SetPlaneOrientation(PlaneOrientation);
}

Box3d oxaImagePlaneWidget::imageBox() const {
  return m_image ? boxFromBounds(m_image->GetBounds()) : Box3d();
}

// Needs an image and a direction of unit length. The spacings are weighted by the direction: (0.6,
// 0.8, 0) with a spacing of 0.5 gives 0.3 + 0.4 = 0.7.
double oxaImagePlaneWidget::voxelSizeAlong(const Vec3d& direction) const {
  double size = 0;
  for (int axis = 0; axis < 3; ++axis)
    size += std::abs(direction[axis] * m_image->GetSpacing()[axis]);
  return size;
}

SliceRectangle oxaImagePlaneWidget::getRectangle() const {
  const Point3d origin(m_planeSource->GetOrigin());
  return {origin, Point3d(m_planeSource->GetPoint1()) - origin,
          Point3d(m_planeSource->GetPoint2()) - origin};
}

void oxaImagePlaneWidget::SetPlaneOrientation(int orientation, const std::optional<Box3d>& box) {
  // Kept even when the call fails for want of an image, so SetInputData() can apply it later.
  PlaneOrientation = orientation;
  if (!box && !m_image) {
    vtkErrorMacro("SetInputData() before setting plane orientation.");
    return;
  }
  // Anything but X and Z, an oblique plane included, is laid across Y.
  const int axis = orientation == kAcrossX || orientation == kAcrossZ ? orientation : kAcrossY;
  // The low face of the widened image box lies just outside the volume; with RestrictPlaneToVolume
  // set, restrictedToVolume() brings it back to the boundary.
  const Box3d covered = box ? widened(*box, 0.2) : widened(imageBox(), 0.25);
  if (!covered.isEmpty()) setRectangle(SliceRectangle::lowFaceOf(covered, axis));
}

void oxaImagePlaneWidget::PlaceWidget(double bounds[6]) {
  double adjusted[6];
  Point3d center;
  AdjustBounds(bounds, adjusted, center.data());
  const int axis = PlaneOrientation == kOblique ? kAcrossX : PlaneOrientation;
  const SliceRectangle face = SliceRectangle::lowFaceOf(boxFromBounds(adjusted), axis);
  // Moves the face from the box's low side to its middle.
  setRectangle(face.moved(center - face.center()));
}

void oxaImagePlaneWidget::setPlaneNormal(const Vec3d& normal) {
  if (!normal.isFinite() || normal.length() < kLengthFloor) {
    vtkErrorMacro("Specified zero normal");
    return;
  }
  setRectangle(getRectangle().facing(normal));
}

void oxaImagePlaneWidget::fitPlaneToVolume(const Point3d& point, const std::optional<Box3d>& box) {
  const Box3d covered = box.value_or(imageBox());
  if (covered.isEmpty()) {
    // Without a box the size stays, and the plane shifts by the point's signed distance from it
    // until it contains the point.
    moveAlongNormal(dot(point - GetCenter(), GetNormal()));
  } else {
    setRectangle(SliceRectangle::covering(covered, point, GetNormal()));
  }
}

void oxaImagePlaneWidget::moveAlongNormal(double distance) {
  setRectangle(getRectangle().moved(distance * GetNormal()));
}

// Sends the present rectangle through the checks again, so that a changed curve, restriction or
// margin takes effect.
void oxaImagePlaneWidget::UpdatePlacement() { setRectangle(getRectangle()); }

// With an image and a curve the argument is ignored, since the panorama dictates its own
// rectangle. Otherwise a rectangle that is not finite, or has collapsed so that its normal has no
// length, is dropped and the former one stays.
void oxaImagePlaneWidget::setRectangle(const SliceRectangle& rectangle) {
  if (m_image && m_reslice->getCurve()) {
    UpdatePlane(panoramaRectangle());
  } else if (rectangle.center().isFinite() && rectangle.normal().length() > 0.5) {
    UpdatePlane(m_image && RestrictPlaneToVolume ? restrictedToVolume(rectangle) : rectangle);
  }
}

void oxaImagePlaneWidget::UpdatePlane(const SliceRectangle& rectangle) {
  m_planeSource->SetOrigin(rectangle.origin.data());
  m_planeSource->SetPoint1(rectangle.at(1, 0).data());
  m_planeSource->SetPoint2(rectangle.at(0, 1).data());
  m_planeSource->Update();
  m_overlay.place(rectangle, MarginSizeX, MarginSizeY);
  if (m_image) setSampling(rectangle);
  Modified();
}

SliceRectangle oxaImagePlaneWidget::panoramaRectangle() {
  const PanoramaCurve& curve = *m_reslice->getCurve();
  const auto [bottom, top] = spanAlong(imageBox(), curve.up());
  // The span is measured along the curve's up direction from the world origin. Adding the origin's
  // own height turns it into curve heights: 10 to 60 with an origin at -20 becomes -10 to 40.
  const double lowest = bottom + curve.heightOf({0, 0, 0});
  // A flat image still needs some height, or the rectangle would have no normal.
  const double height = std::max(top - bottom, 1e-3);
  m_reslice->setPanoramaHeights(lowest, lowest + height);
  return {{0, m_reslice->getSliceOffset(), lowest}, {curve.length(), 0, 0}, {0, 0, height}};
}

SliceRectangle oxaImagePlaneWidget::restrictedToVolume(const SliceRectangle& rectangle) const {
  const Vec3d normal = rectangle.normal();
  // Finds the axis the normal leans to most. The loop ends at the latest on the component that
  // equals the maximum.
  int axis = 0;
  while (std::abs(normal[axis]) < normal.maxAbsComponent()) ++axis;
  const double position = rectangle.center()[axis];
  Vec3d correction;
  // Moves by the least amount, along that axis alone: a centre at 120 in a volume from 0 to 100
  // gives -20. The centre is what counts; the edges may still stick out.
  correction[axis] = std::clamp(position, imageBox().min[axis], imageBox().max[axis]) - position;
  return rectangle.moved(correction);
}

void oxaImagePlaneWidget::setSampling(const SliceRectangle& rectangle) {
  const int columns = sampleCount(rectangle.side1, 'X');
  const int rows = sampleCount(rectangle.side2, 'Y');
  // sampleCount() returns 0 for a side it rejects, hence the floor of 1 in the divisor.
  const double width = rectangle.side1.length() / std::max(columns, 1);
  const double height = rectangle.side2.length() / std::max(rows, 1);
  m_reslice->SetResliceAxesDirectionCosines(rectangle.side1.normalized().data(),
                                            rectangle.side2.normalized().data(),
                                            rectangle.normal().data());
  m_reslice->SetResliceAxesOrigin(rectangle.origin.data());
  m_reslice->SetOutputSpacing(width, height, 1);
  // Samples sit at pixel centres: a side of 100 in 128 columns has a spacing of 0.78125 and starts
  // at 0.390625 from the corner.
  m_reslice->SetOutputOrigin(width / 2, height / 2, 0);
  m_reslice->SetOutputExtent(0, columns - 1, 0, rows - 1, 0, 0);
}

int oxaImagePlaneWidget::sampleCount(const Vec3d& side, char axisName) {
  const double voxels = side.length() / voxelSizeAlong(side.normalized());
  // Written as a negation so that NaN, from a side without length, is refused too. Half the
  // integer range leaves room for rounding up to a power of two.
  if (!(voxels <= VTK_INT_MAX / 2)) {
    vtkErrorMacro("Invalid " << axisName << " extent: " << voxels);
    return 0;
  }
  // 300 voxels give 512 samples. The cap below does not apply to a panorama.
  const int count = std::bit_ceil(static_cast<unsigned>(std::ceil(voxels)));
  return m_reslice->getCurve() ? count : std::min(count, kLargestTextureSide);
}

int oxaImagePlaneWidget::GetSliceIndex() {
  if (!m_image) return 0;
  if (m_reslice->getCurve()) return m_reslice->getCurrentSliceIndex();
  if (PlaneOrientation < kAcrossX || PlaneOrientation > kAcrossZ) {
    vtkGenericWarningMacro("only works for ortho planes: set plane orientation first");
    return 0;
  }
  const int axis = PlaneOrientation;
  const double distance = m_planeSource->GetOrigin()[axis] - m_image->GetOrigin()[axis];
  // Counted from the image's origin and rounded to the nearest slice: 12.6 at a spacing of 0.5 is
  // 25.2, slice 25. The result is not clamped to the extent.
  return static_cast<int>(std::lround(distance / m_image->GetSpacing()[axis]));
}

void oxaImagePlaneWidget::SetResliceInterpolate(int mode) {
  const bool known = mode == VTK_NEAREST_INTERPOLATION || mode == VTK_LINEAR_INTERPOLATION;
  m_reslice->SetInterpolationMode(known ? mode : VTK_CUBIC_INTERPOLATION);
}

int oxaImagePlaneWidget::GetResliceInterpolate() const { return m_reslice->GetInterpolationMode(); }

void oxaImagePlaneWidget::SetTextureInterpolate(bool on) { m_texture->SetInterpolate(on); }

void oxaImagePlaneWidget::SetTextureVisibility(bool visible) {
  // Remembered while disabled as well; SetEnabled() applies it later.
  TextureVisibility = visible;
  if (!Enabled) return;
  if (visible) {
    CurrentRenderer->AddViewProp(m_actor);
  } else {
    CurrentRenderer->RemoveViewProp(m_actor);
  }
}

// Null replaces the table with a fresh default one. Passing the present table again keeps it along
// with its inversion, but still resets the grey window unless the user controls the table.
void oxaImagePlaneWidget::SetLookupTable(vtkLookupTable* table) {
  if (!table || table != m_table) {
    m_table = table ? vtkSmartPointer(table) : CreateDefaultLookupTable();
    // The sign tells whether the table has been inverted, and this one has not.
    m_grey.window = std::abs(m_grey.window);
  }
  m_colorMap->SetLookupTable(m_table);
  if (m_image && !UserControlledLookupTable) showAllGreyValues();
}

void oxaImagePlaneWidget::showAllGreyValues() {
  m_originalGrey = GreyWindow::covering(m_image->GetScalarRange());
  // Build() does not refill a table whose entries were set one by one, so an inverted table stays
  // inverted and `m_grey` still describes it.
  if (!UserControlledLookupTable) m_table->Build();
  applyGreyWindow(m_originalGrey);
}

void oxaImagePlaneWidget::SetWindowLevel(double window, double level, bool copy) {
  const GreyWindow grey{window, level};
  // With `copy` just the numbers are taken: the comparison below then finds them equal and returns
  // before touching the table.
  if (copy) m_grey = grey;
  if (grey == m_grey) return;
  applyGreyWindow(grey);
  if (Enabled) Interactor->Render();
}

void oxaImagePlaneWidget::applyGreyWindow(const GreyWindow& grey) {
  if (!UserControlledLookupTable) {
    // Compared with the old window, so `m_grey` must be replaced last. Going from 400 to -400
    // inverts the table; going on to -200 does not.
    if ((grey.window < 0) != (m_grey.window < 0)) InvertTable();
    m_table->SetTableRange(grey.range().data());
  }
  m_grey = grey;
}

// Swaps the entries from both ends inwards, opacity included, so a second call restores the table.
void oxaImagePlaneWidget::InvertTable() {
  for (vtkIdType low = 0, high = m_table->GetNumberOfTableValues() - 1; low < high; ++low, --high) {
    double lowColor[4];
    double highColor[4];
    m_table->GetTableValue(low, lowColor);
    m_table->GetTableValue(high, highColor);
    m_table->SetTableValue(low, highColor);
    m_table->SetTableValue(high, lowColor);
  }
}
