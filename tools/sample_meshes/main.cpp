// Writes the sample meshes that the program carries as resources. They are drawings of this
// program's own, made up and not any maker's body.
//
// Usage: sample_meshes FOLDER
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>

#include "tools/sample_meshes/sample_meshes.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: sample_meshes FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const std::pair<const char*, CFlatMesh> meshes[] = {{"slimarrow", sampleSafetyPin()},
                                                      {"brick3002VolumeView", sampleBrick(true)},
                                                      {"brick3002ScanSurface", sampleBrick(false)},
                                                      {"Q2Holder", sampleScaleHolder()},
                                                      {"5M3P-runners", samplePyramid()},
                                                      {"FaltrumFit", samplePyramid()}};
  for (const auto& [name, mesh] : meshes) {
    std::string reason;
    if (!mesh.writePolFile(folder / name, &reason)) {
      std::cerr << "sample_meshes: " << reason << '\n';
      return 1;
    }
  }
  return 0;
}
