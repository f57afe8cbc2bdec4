#pragma once

class CTarveluneDoc;
struct ComparedPair;

/// The comparison of scans of one situation taken at different times: the comparison surfaces
/// ("VCSurface" and a number; 1 is the reference) come in one by one, are fitted to the reference
/// by the point picking's fits, and are measured against each other inside a region that the user
/// picks on them. Each compared pair leaves its layer as a surface "VCSurface-Analyse" and a
/// number.
class VolumeComparison {
 public:
  /// Enters the comparison's step, import and analysis commands.
  explicit VolumeComparison(CTarveluneDoc& doc);

  /// Compares the shown comparison surfaces inside the region of the point dialog's picks, shows
  /// the report in the dialog and puts it on the clipboard. False, comparing nothing, without the
  /// dialog, with fewer than three picks or with fewer than two shown surfaces.
  bool defineAnalyseRegion();

 private:
  void addCommands();
  bool importSurface();
  void addLayerSurface(const ComparedPair& pair);
  void showDistances(const ComparedPair& pair);

  CTarveluneDoc& m_doc;
};
