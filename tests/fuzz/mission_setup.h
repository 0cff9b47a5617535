// The tables the mission fuzz entries read missions over: the entity tables
// of the sample data set and the test aerodynamic table for every aircraft.
// No structure tables: the fixed world stays empty; no models are loaded.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/text/text_reader.h"
#include "core/world/entity_models.h"

namespace fuzzmission {

inline int OpenTable(TextReader* reader, const char* name) {
  const char* root = std::getenv("VARNHOLD_TEST_DATA");
  std::filesystem::path data = std::filesystem::path(root ? root : "tests/data");
  std::filesystem::path source = data.parent_path().parent_path() / "data";
  std::string n = name;
  if (n == "bridges.dat" || n == "buildings.dat" || n == "airbases.dat") return 0;
  for (const std::filesystem::path& p : {source / n, source / "tables" / n})
    if (std::filesystem::exists(p)) return reader->Open(p.string().c_str(), 1);
  if (n.size() > 9 && n.substr(n.size() - 9) == "_aero.txt")
    return reader->Open((data / "missions" / "P51_aero.txt").string().c_str(), 1);
  return 0;
}

inline Shape* NoShape(const char*, float) { return nullptr; }

}  // namespace fuzzmission
