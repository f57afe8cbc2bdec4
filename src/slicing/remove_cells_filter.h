#pragma once

#include <vtkNew.h>
#include <vtkPolyDataAlgorithm.h>

/// Shows some of the cells of an input that only ever grows: those it had when the filter was first
/// used, and those added since with `AddLastCell`.
class vtkRemoveCellsFilter : public vtkPolyDataAlgorithm {
 public:
  static vtkRemoveCellsFilter* New();
  vtkTypeMacro(vtkRemoveCellsFilter, vtkPolyDataAlgorithm);
  void PrintSelf(ostream& stream, vtkIndent indent) override;

  /// Shows the input's newest cell.
  void AddLastCell();
  /// Hides the newest of the cells shown.
  void RemoveLastCell();
  vtkIdType GetNumberOfRemovedCells();

 protected:
  vtkRemoveCellsFilter();
  ~vtkRemoveCellsFilter() override;

  int RequestData(vtkInformation*, vtkInformationVector** inputs,
                  vtkInformationVector* outputs) override;

 private:
  vtkIdType inputCellCount();
  void InitializeObject();

  vtkNew<vtkIdList> m_shown;
  bool m_initialized = false;
};
