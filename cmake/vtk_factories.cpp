// Under vtk_module_autoinit these headers register the object factories that implement the modules.
#include <vtkRenderingCoreModule.h>
#include <vtkRenderingFreeTypeModule.h>
#include <vtkRenderingOpenGL2Module.h>
#include <vtkRenderingVolumeModule.h>
