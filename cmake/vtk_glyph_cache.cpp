// VTK's text tools, with a glyph cache that keeps what it holds.
//
// FreeType 2.12 leaves the weight of a new cache manager unset. Laid in reused memory, the manager
// believes itself full from the start and throws out every glyph as soon as it is made, so each
// text that VTK lays out or draws is loaded and hinted again, glyph by glyph: the tooltip that
// follows a drag did so three times per mouse move. Here the library that VTK's text tools use
// takes its memory zeroed, which the manager's weight then starts from.
#include <ft2build.h>
#include <vtkFreeTypeTools.h>
#include <vtkNew.h>
#include <vtkObjectFactory.h>

#include <cstdlib>

#include FT_FREETYPE_H
#include FT_MODULE_H

namespace {

void* allocateZeroed(FT_Memory, long size) { return std::calloc(1, static_cast<size_t>(size)); }

void release(FT_Memory, void* block) { std::free(block); }

void* reallocate(FT_Memory, long, long size, void* block) {
  return std::realloc(block, static_cast<size_t>(size));
}

/// As FT_Init_FreeType makes it, but on zeroed memory. FT_Done_FreeType frees the memory record.
FT_Library newLibraryOnZeroedMemory() {
  auto* memory = static_cast<FT_Memory>(std::malloc(sizeof(FT_MemoryRec_)));
  if (!memory) return nullptr;
  *memory = {nullptr, allocateZeroed, release, reallocate};
  FT_Library library = nullptr;
  if (FT_New_Library(memory, &library) != 0) {
    std::free(memory);
    return nullptr;
  }
  FT_Add_Default_Modules(library);
  FT_Set_Default_Properties(library);
  return library;
}

class GlyphKeepingFreeTypeTools final : public vtkFreeTypeTools {
 public:
  static GlyphKeepingFreeTypeTools* New();
  vtkTypeMacro(GlyphKeepingFreeTypeTools, vtkFreeTypeTools);

 private:
  // The cache manager is made on first use, from whichever library is in place by then.
  GlyphKeepingFreeTypeTools() {
    FT_Library library = newLibraryOnZeroedMemory();
    if (!library) return;
    FT_Done_FreeType(*Library);
    *Library = library;
  }
};

vtkStandardNewMacro(GlyphKeepingFreeTypeTools);

// Before anything draws text: VTK's text renderer keeps the tools it first finds.
const bool kInstalled = [] {
  const vtkNew<GlyphKeepingFreeTypeTools> tools;
  vtkFreeTypeTools::SetInstance(tools);
  return true;
}();

}  // namespace
