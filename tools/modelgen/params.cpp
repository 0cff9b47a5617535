/*
 * Collects settings as a map from key to a list of words, read from a file by Read or from
 * key=value words by FromWords, and looks them up by key. Both check numbers as they come in, so
 * the getters convert without a check of their own. Neither stores an empty list, which is why
 * Number and Text can take the first word of a key they find.
 */
#include "tools/modelgen/params.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace modelgen {
namespace {

// Every value that starts like a number must be one: a typo in a dimension
// must not turn silently into 0. Model file names (some begin with a
// digit) are not numbers.
bool NumberLooksRight(const std::string& w) {
  auto endsWith = [&](const char* ext) {
    size_t n = std::char_traits<char>::length(ext);
    return w.size() > n && w.compare(w.size() - n, n, ext) == 0;
  };
  if (endsWith(".k7p") || endsWith(".k7d") || endsWith(".LST")) return true;
  // Other words pass as text, even with a leading plus; "12m" and a lone "-" go on to the
  // conversion below and are refused.
  if (!((w[0] >= '0' && w[0] <= '9') || w[0] == '-' || w[0] == '.')) return true;
  char* end = nullptr;
  std::strtof(w.c_str(), &end);
  return *end == 0;
}

}  // namespace

bool Params::Read(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string key, word;
    // Blank and comment-only lines are skipped but still counted, so messages give the true line
    // number.
    if (!(words >> key)) continue;
    std::vector<std::string> list;
    while (words >> word) list.push_back(word);
    if (list.empty()) {
      error = path + ":" + std::to_string(number) + ": key " + key + " without a value";
      return false;
    }
    for (const std::string& w : list)
      if (!NumberLooksRight(w)) {
        error = path + ":" + std::to_string(number) + ": bad number " + w;
        return false;
      }
    // A key given again replaces its earlier list; values from lines before a failing one stay
    // stored.
    values_[key] = list;
  }
  return true;
}

bool Params::FromWords(const std::vector<std::string>& words, std::string& error) {
  for (const std::string& w : words) {
    size_t eq = w.find('=');
    // The first '=' splits the word; "=5" and "length=" are both refused.
    if (eq == std::string::npos || eq == 0 || eq + 1 == w.size()) {
      error = "not a key=value word: " + w;
      return false;
    }
    std::vector<std::string> list;
    size_t from = eq + 1;
    for (size_t comma; (comma = w.find(',', from)) != std::string::npos; from = comma + 1)
      list.push_back(w.substr(from, comma - from));
    // The part after the last comma, or the whole value without one; "a=1,,2" leaves an empty
    // middle part, refused below.
    list.push_back(w.substr(from));
    for (const std::string& v : list)
      if (v.empty() || !NumberLooksRight(v)) {
        error = "bad value in " + w;
        return false;
      }
    values_[w.substr(0, eq)] = list;
  }
  return true;
}

float Params::Number(const std::string& key, float fallback) const {
  auto it = values_.find(key);
  // Text that is not a number converts to 0 here, not to the fallback.
  return it == values_.end() ? fallback : std::strtof(it->second[0].c_str(), nullptr);
}

std::string Params::Text(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second[0];
}

std::vector<std::string> Params::Words(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? std::vector<std::string>{} : it->second;
}

std::vector<float> Params::Numbers(const std::string& key) const {
  std::vector<float> out;
  for (const std::string& w : Words(key)) out.push_back(std::strtof(w.c_str(), nullptr));
  return out;
}

}  // namespace modelgen
