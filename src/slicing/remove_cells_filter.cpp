/*
 * Passes on a chosen subset of the input's cells, kept as a list of shown ids that callers shorten
 * or extend at its end. The list is filled with all present cells once, on the first add, remove
 * or execution; cells appended to the input afterwards stay out until `AddLastCell` takes in the
 * newest.
 */
#include "slicing/remove_cells_filter.h"

#include <vtkCellData.h>
#include <vtkIdList.h>
#include <vtkObjectFactory.h>
#include <vtkPointData.h>

vtkStandardNewMacro(vtkRemoveCellsFilter);

vtkRemoveCellsFilter::vtkRemoveCellsFilter() = default;
vtkRemoveCellsFilter::~vtkRemoveCellsFilter() = default;

void vtkRemoveCellsFilter::PrintSelf(ostream& stream, vtkIndent indent) {
  Superclass::PrintSelf(stream, indent);
  stream << indent << "Number of cells removed: " << GetNumberOfRemovedCells() << '\n';
}

void vtkRemoveCellsFilter::AddLastCell() {
  InitializeObject();
  if (inputCellCount() == 0) return;
  // Inserting uniquely keeps repeated calls from listing a cell twice.
  m_shown->InsertUniqueId(inputCellCount() - 1);
  Modified();
}

void vtkRemoveCellsFilter::RemoveLastCell() {
  InitializeObject();
  if (m_shown->GetNumberOfIds() == 0) return;
  // `DeleteId` removes by value, which hits just the last entry because ids do not repeat.
  m_shown->DeleteId(m_shown->GetId(m_shown->GetNumberOfIds() - 1));
  Modified();
}

vtkIdType vtkRemoveCellsFilter::GetNumberOfRemovedCells() {
  // Seeded with 5 cells, then grown to 6, this gives 1.
  return m_initialized ? inputCellCount() - m_shown->GetNumberOfIds() : 0;
}

vtkIdType vtkRemoveCellsFilter::inputCellCount() {
  vtkPolyData* input = GetNumberOfInputConnections(0) > 0 ? GetPolyDataInput(0) : nullptr;
  return input ? input->GetNumberOfCells() : 0;
}

void vtkRemoveCellsFilter::InitializeObject() {
  if (m_initialized) return;
  m_initialized = true;
  for (vtkIdType id = 0, count = inputCellCount(); id < count; ++id) m_shown->InsertNextId(id);
}

int vtkRemoveCellsFilter::RequestData(vtkInformation*, vtkInformationVector** inputs,
                                      vtkInformationVector* outputs) {
  InitializeObject();
  if (m_shown->GetNumberOfIds() == 0) return 1;

  // Cells appended straight to a cell array are missing from the input's own table of cells.
  vtkNew<vtkPolyData> input;
  // Building the table on a shallow copy leaves the upstream object as it was.
  input->ShallowCopy(vtkPolyData::GetData(inputs[0]));
  input->BuildCells();

  vtkPolyData* output = vtkPolyData::GetData(outputs);
  // Attribute arrays must be prepared before `CopyCells`, which fills them along with the cells.
  output->GetPointData()->CopyAllocate(input->GetPointData());
  output->GetCellData()->CopyAllocate(input->GetCellData());
  output->AllocateCopy(input);
  output->CopyCells(input, m_shown);
  return 1;
}
