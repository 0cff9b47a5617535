// Parameter files of the sample models: one "key value..." line each, "#"
// starts a comment. A missing key gives the caller's default.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace modelgen {

class Params {
 public:
  bool Read(const std::string& path, std::string& error);
  // One line of a model table: "key=value[,value...]" words; false with a
  // message when a word has no '='.
  bool FromWords(const std::vector<std::string>& words, std::string& error);
  void Set(const std::string& key, const std::string& value) { values_[key] = {value}; }
  float Number(const std::string& key, float fallback) const;
  std::string Text(const std::string& key, const std::string& fallback) const;
  std::vector<std::string> Words(const std::string& key) const;
  std::vector<float> Numbers(const std::string& key) const;
  bool Has(const std::string& key) const { return values_.count(key) != 0; }

 private:
  std::map<std::string, std::vector<std::string>> values_;
};

}  // namespace modelgen
