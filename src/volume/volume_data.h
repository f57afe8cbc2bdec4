#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "casefile/objects/case_object.h"
#include "kernel/archive/object.h"
#include "kernel/base/interval.h"
#include "volume/itk_view.h"
#include "volume/voxels.h"

class vtkImageResample;
class vtkSmartVolumeMapper;
struct DicomFile;
struct DicomImportListener;
struct DicomImportOptions;
struct DicomPatient;
struct GreyStatistics;

/// The CT of a case.
///
/// Voxels never change once they have been handed over: an operation that alters them makes new
/// ones. A copy is therefore a cheap snapshot, which another thread may write or read.
class oxaVolumeData : public ON_Geometry, public CaseObject {
  ON_OBJECT_DECLARE(oxaVolumeData);

  oxaVolumeData();
  oxaVolumeData(const oxaVolumeData& source);
  /// Shares the voxels; the stages of the 3-D view stay each volume's own.
  oxaVolumeData& operator=(const oxaVolumeData& source);
  ~oxaVolumeData() override;

  /// The box around the voxels' centres.
  ON_BoundingBox GetBBox() const override;
  /// Both heed a `VolumeRecordOptions` on the archive. A record without voxels is a failure.
  bool Write(ON_BinaryArchive& archive) const override;
  bool Read(ON_BinaryArchive& archive) override;
  bool livesInVolumeFile() const override { return true; }

  /// The series identifier, or a uuid.
  const std::string& getName() const { return m_name; }
  void setName(const std::string& name) { m_name = name; }

  // The image.

  /// Null until there is one. It then stays the same object, whose modification time moves when it
  /// gets other voxels.
  vtkImageData* getImageData() const { return m_image; }
  /// The same voxels for ITK; null without an image.
  itk::SmartPointer<ItkVolume> getImage() const;
  /// Shares the voxels of `image`, which the caller must leave alone from then on. Its indices may
  /// start anywhere. False, changing nothing, unless it holds one signed 16-bit value a voxel.
  bool setImage(vtkImageData* image);

  /// Reverses the order of the slices; the volume keeps its place. False without an image.
  bool invertZ();
  /// Whether `invertZ` has left the slices in the reverse of the series' order, which exchanges
  /// the patient's left and right.
  bool isMirroredAlongZ() const;
  /// Whether the voxels are a difference of two scans (`computeDifferenceVolume`).
  bool holdsDifference() const;
  /// The middle half along every axis, in its place; null without an image.
  ImagePointer extractCentralBlock() const;

  /// Placeholders for a case without a CT. This one has 2 mm voxels that rise by 1024 along z.
  void createLinearTestVolume(const ON_3dVector& extents, std::int16_t base,
                              const ON_3dPoint& centre);
  /// Runs from `base` in the first corner to its absolute value in the opposite one.
  void createGradientVolume(const ON_3dVector& extents, std::int16_t base, const ON_3dPoint& centre,
                            double spacing);

  // Grey values.

  const Interval& getFullRange() const { return m_fullRange; }
  /// What display windows and the bone level's slider span.
  const Interval& getSignificantRange() const { return m_significantRange; }
  double getSignificantRangeWidth() const { return m_significantRange.length(); }
  void setGreyRanges(const Interval& full, const Interval& significant);

  /// Both ranges and the quantile list anew, from a tenth of the voxels along each axis. False
  /// without an image.
  bool computeHistogram();
  /// Both ranges from the lowest and the highest value. False without an image.
  bool computeGreyRanges();
  /// From the quantile list; 800 when that cannot say.
  double getQuantile(int percent) const;
  /// The default bone level.
  double getUpperQuantile() const { return getQuantile(95); }

  // DICOM.

  /// Fills the volume from the files of one series (see `readDicomSeries`) and names it `name`, or
  /// a new uuid. After a failure or a cancellation it is unchanged. May run on any thread.
  std::optional<DicomPatient> importDicomSeries(const std::string& name,
                                                std::span<const DicomFile> files,
                                                const DicomImportOptions& options,
                                                const DicomImportListener& listener);
  /// Writes "singleFileDicom.dcm" into `folder`, which is created: a new series in the study of
  /// the series that the volume was read from, for its patient and in its frame of reference,
  /// described by `identification`, which also names a patient whom the series does not name.
  /// The description says that a difference is one. `error` gets a failure's reason, as that of
  /// `dicomExportRefusal`.
  bool exportDicom(const QString& folder, const QString& identification,
                   QString* error = nullptr) const;
  /// Why `exportDicom` refuses this volume whatever the folder: it is mirrored, and a file would
  /// show the mirror image as the patient; its series' grey values are no densities, and the file
  /// would call them Hounsfield units; or its series says that it was compressed with loss but
  /// not how or how much, which the file must name. Nothing when it can be exported.
  std::optional<QString> dicomExportRefusal() const;
  /// For a volume that an earlier build read from a series turned against the patient's axes:
  /// by how many degrees. That build laid the slices along the nearest of the patient's axes and
  /// dropped the rest of the turn, so the volume stands turned in the patient's coordinates.
  /// Nothing for every other volume, and for a turn that moves no voxel by more than the import
  /// takes for straight.
  std::optional<double> droppedTurnDegrees() const;
  /// Writes a DICOM file that names no patient. It says what the voxels lost by compression, and
  /// is not written where a scan that they come from says that it lost but not how or how much.
  bool writeCompressedCopy(const QString& path, QString* error = nullptr) const;

  /// Shows a text for editing and returns the answer.
  using TextPrompt = std::function<QString(const QString& text)>;
  /// Asks for the grey range of both scans, subtracts `pre` in this volume's range from this volume
  /// and writes the result as "differenceValues.dcm" into `folder`. False with an empty `error`
  /// when the user quits.
  bool computeDifferenceVolume(const oxaVolumeData& pre, const ON_Xform& preToThis,
                               const TextPrompt& ask, const QString& folder,
                               QString* error = nullptr);

  // The 3-D view's stages, made on first use.

  vtkImageResample* getResampleFilter();
  vtkSmartVolumeMapper* getVolumeMapper();
  /// The next `getVolumeMapper` makes a new one.
  void releaseVolumeMapper();
  /// The resolution in per cent at which the volume fits a graphics adapter of that many MiB.
  int getViewReduction(int videoMemory);

 private:
  static constexpr char kMirroredAlongZ[] = "mirroredAlongZ";
  static constexpr char kDifference[] = "differenceOfScans";

  void setStatistics(const GreyStatistics& statistics);
  /// The voxels now also hold what `earlier` lost by compression, which the DICOM files say.
  void takeOverLossOf(const oxaVolumeData& earlier);

  ImagePointer m_image;
  std::string m_name;
  Interval m_fullRange{0, 0};
  Interval m_significantRange{0, 0};
  vtkSmartPointer<vtkImageResample> m_resampleFilter;
  vtkSmartPointer<vtkSmartVolumeMapper> m_volumeMapper;
};

/// The volumes of all versions, in table order.
std::vector<oxaVolumeData*> getVolumes(const oxaDocument& document);
/// Null when there are fewer.
oxaVolumeData* getVolumeData(const oxaDocument& document, int index = 0);
bool hasVolumes(const oxaDocument& document);
/// The name of the made-up volume behind a picture case, as stored cases carry it.
inline constexpr char kPictureVolumeName[] = "madeupZGradient";
/// Whether the first volume only stands in for a CT: one whose name holds "dummy", or the one
/// behind a picture case.
bool hasDummyVolume(const oxaDocument& document);
/// Whether the first volume is the one behind a picture case: the planning needs its box, and no
/// view shows its voxels, which would hide the picture.
bool hasPictureVolume(const oxaDocument& document);
