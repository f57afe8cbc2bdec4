/*
 * Builds an SQLite catalogue from SQL scripts and, from a finished catalogue, writes one cutting
 * body per implant with a Qt resource list of them. The scripts can call functions registered here
 * that return meshes as blobs. An exception in such a function becomes an SQL error, which
 * runScripts turns back into an exception naming the script. makeCatalogue works on a draft beside
 * the target, so a failed run leaves an earlier catalogue as it was.
 */
#include "tools/sample_catalogue/catalogue_maker.h"

#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tools/sample_catalogue/shapes.h"

namespace fs = std::filesystem;

namespace {

std::string polBytes(const CFlatMesh& mesh) {
  std::ostringstream bytes;
  mesh.writePolStream(bytes);
  return std::move(bytes).str();
}

std::string stlModel(sqlite3_value** arguments) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
  // SQL NULL arrives as a null pointer, which std::string must not be given.
  const std::string path = text ? text : "";
  CFlatMesh mesh;
  std::string reason = "it has no triangles";
  if (!mesh.readStl(path, true, &reason) || mesh.getNumberOfPolygons() == 0) {
    throw std::runtime_error("cannot use " + path + ": " + reason);
  }
  return polBytes(mesh);
}

// SQLite reads NULL, or text that is no number, as 0, and that 0 goes to the shape.
template <CFlatMesh (*shape)(double, double, double)>
std::string shapeModel(sqlite3_value** sizes) {
  return polBytes(shape(sqlite3_value_double(sizes[0]), sqlite3_value_double(sizes[1]),
                        sqlite3_value_double(sizes[2])));
}

template <CFlatMesh (*shape)(double, double)>
std::string shapeModel2(sqlite3_value** sizes) {
  return polBytes(shape(sqlite3_value_double(sizes[0]), sqlite3_value_double(sizes[1])));
}

// The model is a template argument, so the lambda captures nothing and can serve as a C callback.
// Exceptions end here because they must not pass through SQLite's C code. SQLite refuses calls
// with a different number of arguments, so argumentCount must match what the model reads.
template <std::string (*model)(sqlite3_value**)>
void addModelFunction(sqlite3* database, const char* name, int argumentCount) {
  const auto call = [](sqlite3_context* context, int, sqlite3_value** arguments) {
    try {
      const std::string bytes = model(arguments);
      // The bytes die with this block, so SQLite has to copy them.
      sqlite3_result_blob64(context, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    } catch (const std::exception& error) {
      sqlite3_result_error(context, error.what(), -1);
    }
  };
  sqlite3_create_function(database, name, argumentCount, SQLITE_UTF8, nullptr, call, nullptr,
                          nullptr);
}

std::string readScript(const fs::path& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(file), {}};
}

void runScripts(const fs::path& file, const std::vector<fs::path>& scripts) {
  sqlite3* database = nullptr;
  const int opened = sqlite3_open(file.c_str(), &database);
  // Comes before the check, because a failed open can still leave a handle to close.
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> closer(database, sqlite3_close);
  if (opened != SQLITE_OK) throw std::runtime_error("cannot write " + file.string());
  const auto run = [database](const std::string& statements, const fs::path& source) {
    if (sqlite3_exec(database, statements.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      throw std::runtime_error(source.string() + ": " + sqlite3_errmsg(database));
    }
  };

  addModelFunction<shapeModel<sample::threadedImplant>>(database, "threaded_implant_model", 3);
  addModelFunction<stlModel>(database, "stl_model", 1);
  addModelFunction<shapeModel<sample::tube>>(database, "tube_model", 3);
  addModelFunction<shapeModel2<sample::straightAbutment>>(database, "straight_abutment_model", 2);
  addModelFunction<shapeModel<sample::scanBody>>(database, "scan_body_model", 3);
  run("PRAGMA foreign_keys = ON; BEGIN", file);
  for (const fs::path& script : scripts) run(readScript(script), script);
  run("COMMIT", file);
}

}  // namespace

void makeCatalogue(const fs::path& target, const std::vector<fs::path>& scripts) {
  // Made absolute because a bare file name has an empty parent path.
  fs::create_directories(fs::absolute(target).parent_path());
  const fs::path draft = target.string() + ".draft";
  // The scripts would otherwise run on top of a draft left by an interrupted run.
  fs::remove(draft);
  try {
    runScripts(draft, scripts);
    // The database is closed by now, and only a complete catalogue replaces the target.
    fs::rename(draft, target);
  } catch (...) {
    fs::remove(draft);
    throw;
  }
}

void writeCuttingBodies(const fs::path& catalogue, const fs::path& folder) {
  sqlite3* database = nullptr;
  const int opened = sqlite3_open_v2(catalogue.c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> closer(database, sqlite3_close);
  sqlite3_stmt* query = nullptr;
  if (opened != SQLITE_OK ||
      sqlite3_prepare_v2(database,
                         "SELECT order_code, diameter, appex_diam, length FROM implant "
                         "ORDER BY order_code",
                         -1, &query, nullptr) != SQLITE_OK) {
    throw std::runtime_error("cannot read the implants of " + catalogue.string() + ": " +
                             sqlite3_errmsg(database));
  }
  // Declared after closer and so destroyed first: SQLite does not close a database that still has
  // an unfinalized statement.
  const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> finisher(query,
                                                                            sqlite3_finalize);
  fs::create_directories(folder / "BoneStudy");
  std::ostringstream list;
  list << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/\">\n";
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(query)) == SQLITE_ROW) {
    const std::string code = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
    // The code becomes both a file name and XML text: a slash would name another folder, and & or
    // < would break the list.
    if (code.empty() || code.find_first_of("/\\<>&\"") != std::string::npos)
      throw std::runtime_error("an implant's order code cannot name a file: " + code);
    const CFlatMesh body =
        sample::cuttingBody(sqlite3_column_double(query, 1), sqlite3_column_double(query, 2),
                            sqlite3_column_double(query, 3));
    std::string reason;
    if (!body.writePolFile(folder / "BoneStudy" / code, &reason))
      throw std::runtime_error("cannot write the cutting body of " + code + ": " + reason);
    list << "    <file>BoneStudy/" << code << "</file>\n";
  }
  // The loop also ends on an error. The list is written only after this check, once every body has
  // its file.
  if (step != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(database));
  list << "  </qresource>\n</RCC>\n";
  std::ofstream(folder / "bone_study.qrc") << list.str();
}
