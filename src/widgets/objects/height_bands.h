#pragma once

class vtkPolyDataMapper;

/// Colours the cells of an implant's model by their height: below and above the shoulder, and a
/// band each at 5, 6, 7 and 8 mm. The mapper gets a copy of its input. False without cells.
bool colorMapperCellsByHeight(vtkPolyDataMapper* mapper);
