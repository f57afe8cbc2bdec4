find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Eigen3 3.4 REQUIRED NO_MODULE)
find_package(nlohmann_json REQUIRED)
find_package(Freetype REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

find_package(PkgConfig REQUIRED)
pkg_check_modules(tinyxml2 REQUIRED IMPORTED_TARGET tinyxml2)
# The window tests read how the X server stacks the windows of the main window's widgets.
pkg_check_modules(xcb REQUIRED IMPORTED_TARGET xcb)

find_package(Qt5 5.15 REQUIRED COMPONENTS
  Core Gui Widgets Network Sql Svg Test WebChannel WebEngineWidgets)

find_package(VTK 9.1 REQUIRED COMPONENTS
  CommonComputationalGeometry CommonCore CommonDataModel CommonExecutionModel CommonMath
  CommonTransforms
  FiltersCore FiltersExtraction FiltersGeneral FiltersGeometry FiltersHybrid FiltersModeling
  FiltersSources FiltersTexture
  GUISupportQt
  ImagingColor ImagingCore ImagingGeneral ImagingMath ImagingSources ImagingStatistics
  ImagingStencil
  InteractionImage InteractionStyle InteractionWidgets
  IOGeometry IOImage IOImport IOLegacy IOPLY IOXML
  RenderingAnnotation RenderingCore RenderingFreeType RenderingOpenGL2 RenderingVolume
  RenderingVolumeOpenGL2 RenderingUI)

find_package(GDCM REQUIRED)

# ITK's own use-file changes flags for the whole directory; `tl_itk` carries just what is needed.
set(ITK_NO_IO_FACTORY_REGISTER_MANAGER ON)
find_package(ITK 5.2 REQUIRED COMPONENTS
  ITKCommon ITKImageGrid ITKImageIntensity ITKIOGDCM ITKIOImageBase ITKIOJPEG ITKIOMeta ITKIOPNG
  ITKStatistics)
add_library(tl_itk INTERFACE)
target_include_directories(tl_itk SYSTEM INTERFACE ${ITK_INCLUDE_DIRS})
target_link_libraries(tl_itk INTERFACE ${ITK_LIBRARIES})

add_library(tl_gdcm INTERFACE)
target_include_directories(tl_gdcm SYSTEM INTERFACE ${GDCM_INCLUDE_DIRS})
target_link_libraries(tl_gdcm INTERFACE gdcmMSFF)

# Whatever renders links `tl_vtk_rendering`, which registers VTK's OpenGL classes once and puts
# in VTK's text tools a glyph cache that keeps its glyphs.
set(rendering_modules
  VTK::InteractionStyle VTK::RenderingCore VTK::RenderingFreeType VTK::RenderingOpenGL2
  VTK::RenderingVolume VTK::RenderingVolumeOpenGL2)
add_library(tl_vtk_factories STATIC cmake/vtk_factories.cpp cmake/vtk_glyph_cache.cpp)
target_link_libraries(tl_vtk_factories PRIVATE ${rendering_modules})
vtk_module_autoinit(TARGETS tl_vtk_factories MODULES ${rendering_modules})
# Our own drawing calls OpenGL beside VTK's.
find_package(OpenGL REQUIRED)
add_library(tl_vtk_rendering INTERFACE)
target_link_libraries(tl_vtk_rendering INTERFACE
  $<LINK_LIBRARY:WHOLE_ARCHIVE,tl_vtk_factories> ${rendering_modules} OpenGL::GL)
