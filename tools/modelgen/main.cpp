// modelgen: builds the sample models from the parameter files of a folder
// (one file per type, its "generate" key saying what it is) into a staging
// folder, with the catalog.dat that arkpress packs the archive from.
//
//   modelgen <parameter folder> <staging folder>
//
// Written per parameter file, by model kind:
//   aircraft   <TYPE>.LST: three levels of detail <TYPE>_L1..L3.k7d and the
//              damaged DAM<TYPE>.k7d; the shadows named by "shadows".
//   vehicle    "model" and its "wreck".
//   structure  "model", its destroyed "damaged" model and "list", a model
//              list of the two.
//   tree       "list" of the levels <TYPE>_L1..L3.k7d with "lod_distances".
//   store      "models": one or more file names of the same shape (stores,
//              rounds, effects, markers).
//   figure     "model": frames as sibling roots.
//   cockpit    "cockpit", "cockpit_lo", "damaged", "damaged_lo", the insets
//              "inset1".."inset9" (file name, then its needles), and, for the
//              one family that makes the shared ones, "sight" and "arrow".
//              "gauges" lists the panel's gauges (needles of one gauge
//              joined by commas; the P-51 panel without it), "controls"
//              stick or yoke.
// Files ending in .table hold one model a line ("TYPE key=value...", see
// BuildFromTable) for the many vehicles and structures that differ only in
// their sizes.
// TEXTURES.txt in the same folder paints every bitmap the models name, as
// <name>.bmp; a bitmap without a line, or a line no model uses, fails.
// The output is the same byte for byte on every run.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "arkpress/K7.h"
#include "core/resources/model_part_names.h"
#include "tools/modelgen/aircraft.h"
#include "tools/modelgen/ground.h"
#include "tools/modelgen/misc.h"
#include "tools/modelgen/skins.h"

namespace fs = std::filesystem;
using namespace modelgen;

namespace {

struct Output {
  std::string name;
  std::vector<uint8_t> bytes;
  int type;  // archive member type: 1 binary, 2 text
};

std::vector<Output> gOutputs;
std::set<std::string> gBitmaps;  // every bitmap a model names

bool Fail(const std::string& text) {
  std::fprintf(stderr, "modelgen: %s\n", text.c_str());
  return false;
}

bool Add(const std::string& name, std::vector<uint8_t> bytes, int type) {
  if (name.size() > 31) return Fail("member name longer than 31 characters: " + name);
  for (const Output& o : gOutputs)
    if (o.name == name) return Fail("model written twice: " + name);
  gOutputs.push_back({name, std::move(bytes), type});
  return true;
}

// The program draws a node's own faces unless its part id marks it as a
// group or a point (flame, hardpoint, light, exhaust, tyre and the like);
// names it does not know draw.
bool DrawsOwnFaces(const std::string& name) {
  const int32_t id = ClassifyPartName(name.c_str());
  return (id & 0x1FF0000) == 0;
}

bool AddModel(const std::string& name, const Model& built) {
  Model m = built;
  m.MoveFacesOffGroups(DrawsOwnFaces);
  if (m.FaceCount() == 0) return Fail("model without faces: " + name);
  gBitmaps.insert(m.Bitmaps().begin(), m.Bitmaps().end());
  bool cockpit = name.find(".k7p") != std::string::npos || name.find(".K7P") != std::string::npos;
  std::vector<uint8_t> bytes = cockpit ? arkpress::writeK7P(m.ToK7P()) : arkpress::writeK7D(m.ToK7D());
  // Face and vertex numbers are 16-bit in the file.
  arkpress::K7DModel check = m.ToK7D();
  if (check.vertices.size() > 32767 || check.faces.size() > 32767) return Fail("model too large: " + name);
  return Add(name, std::move(bytes), 1);
}

// A model list: the count, an optional damaged model, then file and
// threshold per line.
bool AddList(const std::string& name, const std::vector<std::pair<std::string, float>>& entries,
             const std::string& damaged) {
  std::string text = std::to_string(entries.size()) + "\n";
  if (!damaged.empty()) text += "DAMVERSION " + damaged + "\n";
  for (const auto& e : entries) {
    char line[96];
    std::snprintf(line, sizeof line, "%s %g\n", e.first.c_str(), double(e.second));
    text += line;
  }
  return Add(name, std::vector<uint8_t>(text.begin(), text.end()), 2);
}

std::string Required(const Params& p, const std::string& key, const std::string& file, bool& ok) {
  std::string v = p.Text(key, "");
  if (v.empty()) ok = Fail(file + ": missing key " + key);
  return v;
}

bool Build(const Params& p, const std::string& file);

bool BuildFromFile(const fs::path& path) {
  Params p;
  std::string error;
  if (!p.Read(path.string(), error)) return Fail(error);
  return Build(p, path.filename().string());
}

// A model table: one model a line, "TYPE key=value...", '#' comments. A
// structure's model, destroyed model and list default to TYPE.k7d,
// DAMTYPE.k7d and TYPE.LST.
bool BuildFromTable(const fs::path& path) {
  std::ifstream in(path);
  if (!in) return Fail("cannot open " + path.string());
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> list;
    for (std::string w; words >> w;) list.push_back(w);
    if (list.empty()) continue;
    std::string where = path.filename().string() + ":" + std::to_string(number);
    Params p;
    std::string error;
    if (!p.FromWords(std::vector<std::string>(list.begin() + 1, list.end()), error)) return Fail(where + ": " + error);
    const std::string& type = list[0];
    p.Set("type", type);
    if (p.Text("generate", "") == "structure") {
      if (!p.Has("model")) p.Set("model", type + ".k7d");
      if (!p.Has("damaged")) p.Set("damaged", "DAM" + type + ".k7d");
      if (!p.Has("list")) p.Set("list", type + ".LST");
    }
    if (!Build(p, where)) return false;
  }
  return true;
}

bool Build(const Params& p, const std::string& file) {
  std::string kind = p.Text("generate", "");
  std::string type = p.Text("type", "");
  bool ok = !type.empty() || Fail(file + ": missing key type");
  if (!ok) return false;
  if (kind == "aircraft") {
    std::vector<float> sizes = p.Numbers("lod_sizes");
    if (sizes.size() != 3) return Fail(file + ": lod_sizes needs three sizes");
    std::vector<std::pair<std::string, float>> entries;
    for (int level = 0; level < 3; ++level) {
      std::string name = type + "_L" + std::to_string(level + 1) + ".k7d";
      ok = ok && AddModel(name, BuildAircraft(p, level, false));
      entries.push_back({name, sizes[size_t(level)]});
    }
    ok = ok && AddModel("DAM" + type + ".k7d", BuildAircraft(p, 0, true));
    // Broken-off parts are drawn from a model holding every part node.
    std::string fragment = p.Text("fragment", "");
    if (!fragment.empty()) ok = ok && AddModel(fragment, BuildAircraft(p, 1, false));
    ok = ok && AddList(type + ".LST", entries, "DAM" + type + ".k7d");
    std::vector<std::string> shadows = p.Words("shadows");
    for (size_t i = 0; ok && i < shadows.size(); ++i) ok = AddModel(shadows[i], BuildAircraftShadow(p, i > 0));
    return ok;
  }
  if (kind == "vehicle") {
    // A wreck that several types share is made by one of them only.
    std::string model = Required(p, "model", file, ok), wreck = p.Text("wreck", "");
    if (!ok || !AddModel(model, BuildVehicle(p, false))) return false;
    return wreck.empty() || AddModel(wreck, BuildVehicle(p, true));
  }
  if (kind == "structure") {
    std::string model = Required(p, "model", file, ok), damaged = Required(p, "damaged", file, ok);
    std::string list = Required(p, "list", file, ok);
    return ok && AddModel(model, BuildStructure(p, false)) && AddModel(damaged, BuildStructure(p, true)) &&
           AddList(list, {{model, 0.0f}}, damaged);
  }
  if (kind == "tree") {
    std::string list = Required(p, "list", file, ok);
    std::vector<float> distances = p.Numbers("lod_distances");
    if (distances.size() != 3) return Fail(file + ": lod_distances needs three distances");
    std::vector<std::pair<std::string, float>> entries;
    for (int level = 0; ok && level < 3; ++level) {
      std::string name = type + "_L" + std::to_string(level + 1) + ".k7d";
      ok = AddModel(name, BuildTree(p, level));
      entries.push_back({name, distances[size_t(level)]});
    }
    return ok && AddList(list, entries, "");
  }
  if (kind == "store") {
    std::vector<std::string> models = p.Words("models");
    if (models.empty()) return Fail(file + ": missing key models");
    for (const std::string& name : models) ok = ok && AddModel(name, BuildStore(p));
    return ok;
  }
  if (kind == "figure") {
    std::string model = Required(p, "model", file, ok);
    return ok && AddModel(model, BuildFigure(p));
  }
  if (kind == "cockpit") {
    std::string full = Required(p, "cockpit", file, ok), lo = Required(p, "cockpit_lo", file, ok);
    std::string dam = Required(p, "damaged", file, ok), damLo = Required(p, "damaged_lo", file, ok);
    ok = ok && AddModel(full, BuildCockpit(p, 0, false)) && AddModel(lo, BuildCockpit(p, 1, false)) &&
         AddModel(dam, BuildCockpit(p, 0, true)) && AddModel(damLo, BuildCockpit(p, 1, true));
    for (int i = 1; ok && i <= 9; ++i) {
      std::vector<std::string> words = p.Words("inset" + std::to_string(i));
      if (words.empty()) continue;
      if (words.size() < 2) return Fail(file + ": inset without needles");
      std::string name = words[0];
      std::string rootName = name.substr(0, name.find('.'));
      ok = AddModel(name, BuildInset(p.Text("type", "P51"), rootName, std::vector<std::string>(words.begin() + 1, words.end())));
    }
    // The sight and the padlock arrow are shared: one family makes them.
    std::string sight = p.Text("sight", ""), arrow = p.Text("arrow", "");
    if (ok && !sight.empty()) ok = AddModel(sight, BuildSight());
    if (ok && !arrow.empty()) ok = AddModel(arrow, BuildArrow());
    return ok;
  }
  return Fail(file + ": unknown model kind \"" + kind + "\"");
}

bool AddTextures(const fs::path& list) {
  std::vector<TextureLine> lines;
  std::string error;
  if (!ReadTextureList(list.string(), lines, error)) return Fail(error);
  std::set<std::string> painted;
  for (const TextureLine& l : lines) {
    if (!gBitmaps.count(l.name)) return Fail(list.string() + ": no model uses " + l.name);
    if (!painted.insert(l.name).second) return Fail(list.string() + ": " + l.name + " listed twice");
    std::vector<uint8_t> bmp;
    if (!PaintTexture(l, bmp, error)) return Fail(error);
    if (!Add(l.name + ".bmp", std::move(bmp), 1)) return false;
  }
  for (const std::string& b : gBitmaps)
    if (!painted.count(b)) return Fail(list.string() + ": no line paints the bitmap " + b);
  return true;
}

bool WriteAll(const fs::path& stage) {
  std::error_code ec;
  fs::remove_all(stage, ec);
  fs::create_directories(stage, ec);
  if (ec) return Fail("cannot create " + stage.string());
  std::sort(gOutputs.begin(), gOutputs.end(), [](const Output& a, const Output& b) { return a.name < b.name; });
  std::string catalog;
  for (const Output& o : gOutputs) {
    // arkpress converts members whose extension is K7D, K7P or K7T (any case)
    // from their text form when it packs; other members go in as they are.
    std::vector<uint8_t> staged = o.bytes;
    if (int k7 = arkpress::getK7Type(o.name)) {
      std::string text;
      if (!arkpress::k7BinaryToText(k7, o.bytes, text)) return Fail("cannot write the text form of " + o.name);
      staged.assign(text.begin(), text.end());
    }
    std::ofstream out(stage / o.name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(staged.data()), std::streamsize(staged.size()));
    if (!out) return Fail("cannot write " + (stage / o.name).string());
    catalog += std::to_string(staged.size()) + " " + std::to_string(o.type) + " " + o.name + "\n";
  }
  std::ofstream cat(stage / "catalog.dat", std::ios::binary | std::ios::trunc);
  cat << catalog;
  return bool(cat) || Fail("cannot write the catalog");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <parameter folder> <staging folder>\n", argv[0]);
    return 2;
  }
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(argv[1], ec))
    if ((entry.path().extension() == ".txt" && entry.path().filename() != "TEXTURES.txt" &&
         entry.path().filename() != "MODELS.txt") ||
        entry.path().extension() == ".table")
      files.push_back(entry.path());
  if (ec || files.empty()) return Fail(std::string("no parameter files in ") + argv[1]), 1;
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files)
    if (!(f.extension() == ".table" ? BuildFromTable(f) : BuildFromFile(f))) return 1;
  if (!AddTextures(fs::path(argv[1]) / "TEXTURES.txt") || !WriteAll(argv[2])) return 1;
  std::printf("modelgen: %zu models, lists and bitmaps from %zu parameter files\n", gOutputs.size(), files.size());
  return 0;
}
