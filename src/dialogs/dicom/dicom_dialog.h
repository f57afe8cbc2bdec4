#pragma once

#include <QDialog>

#include "volume/dicom/series_search.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class SearchDicomDlg;
class UserPrompts;

struct DicomDlgOptions {
  /// Searched at once, unless empty.
  QString folder = {};
  /// The UID of a series that is taken without asking.
  std::string requestedSeriesId = {};
  /// Whether a picture may be chosen in place of a series.
  bool hasFRSImport = false;
  QString pictureFolder = {};
};

/// Finds the DICOM series below a folder and lets the user choose one. It accepts by itself when
/// it finds the requested series, or when there is nothing to choose.
class DicomDlg : public QDialog {
  Q_OBJECT

 public:
  DicomDlg(DicomDlgOptions options, UserPrompts& prompts, QWidget* parent = nullptr);

  /// The chosen series as the import takes it, with its headers read. Empty when none is chosen.
  std::span<const DicomFile> getSeriesFiles() const;
  std::string getSelectedSeriesId() const;
  /// Every series that the search found, one a row of the table.
  const std::vector<DicomSeries>& foundSeries() const { return m_series; }
  /// Empty unless a picture was chosen.
  QString getPictureFileName() const { return m_pictureFileName; }
  /// The folder that was searched last, as the user gave it.
  QString searchedFolder() const;

  void done(int result) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void createButtons();
  void createTable();
  void layOut();
  void fitColumns();

  void changeDir();
  void setDirectory(const QString& folder);
  void startSearch();
  void abandonSearch();
  void setSearching(bool searching);
  void searchFinished(std::optional<DicomSearchResult> result);
  void fillSeriesTable();
  void selectLikeliestSeries();
  void loadPictureData();
  void cancel();
  const DicomSeries* selectedSeries() const;

  const DicomDlgOptions m_options;
  UserPrompts& m_prompts;
  QString m_pictureFileName;
  /// One a row of the table.
  std::vector<DicomSeries> m_series;
  /// Null unless a search is being waited for.
  SearchDicomDlg* m_searchThread = nullptr;

  QComboBox* m_dirBox = nullptr;
  QLabel* m_statusLabel = nullptr;
  QPushButton* m_changeDirButton = nullptr;
  QPushButton* m_loadDataButton = nullptr;
  QPushButton* m_cancelButton = nullptr;
  QPushButton* m_pictureButton = nullptr;
  QTableWidget* m_table = nullptr;
};
