/*
 * Finds slot fields by matching text patterns, without compiling the headers. Each header is
 * stripped of comments, then read twice: once for structs with function-pointer or std::function
 * members, once for extern objects. The tree walk collects both results across the library folders
 * and joins them by type name into "object.field" strings. Directory order is unspecified, so
 * callers should not rely on the order of the final list.
 */
#include "tests/app/slot_scan.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace slotscan {

namespace {

std::string WithoutComments(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') ++i;
      // The newline is put back because ExternObjects works line by line: without it, a
      // declaration after a comment would join the line before.
      if (i < text.size()) out += '\n';
    } else if (text.compare(i, 2, "/*") == 0) {
      const size_t end = text.find("*/", i + 2);
      // Stops on the closing slash, which the loop's own increment then passes; an unclosed
      // comment drops the rest of the text.
      i = end == std::string::npos ? text.size() : end + 1;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The body with every nested brace pair's inside dropped, so members of
// nested structs and default bodies do not count.
std::string TopLevel(const std::string& body) {
  std::string out;
  int depth = 0;
  for (char c : body) {
    if (c == '{') {
      // The outermost braces stay as an empty pair, so a member such as `std::function<void()>
      // f{...}` still ends in the `{` its pattern needs.
      if (depth++ == 0) out += '{';
    } else if (c == '}') {
      if (--depth == 0) out += '}';
    } else if (depth == 0) {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::vector<std::pair<std::string, std::vector<std::string>>> SlotStructs(const std::string& raw) {
  const std::string text = WithoutComments(raw);
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  static const std::regex head(R"(\bstruct\s+(\w+)\s*(?::[^{;]*)?\{)");
  static const std::regex pointer(R"(\(\s*\*\s*(\w+)\s*\)\s*\()");
  static const std::regex function(R"(std::function<[^;]*>\s+(\w+)\s*[;={])");
  // The search resumes after the opening brace, not after the body, so a nested struct gets an
  // entry of its own.
  for (auto it = std::sregex_iterator(text.begin(), text.end(), head); it != std::sregex_iterator(); ++it) {
    size_t at = it->position() + it->length();
    int depth = 1;
    const size_t start = at;
    while (depth && at < text.size()) {
      if (text[at] == '{') ++depth;
      if (text[at] == '}') --depth;
      ++at;
    }
    // `at` is one past the closing brace: for "struct A { int x; };" start is 10 and at is 19,
    // giving the 8 characters between the braces.
    const std::string body = TopLevel(text.substr(start, at - start - 1));
    std::vector<std::pair<size_t, std::string>> fields;
    for (const std::regex* r : {&pointer, &function})
      for (auto f = std::sregex_iterator(body.begin(), body.end(), *r); f != std::sregex_iterator(); ++f)
        fields.emplace_back(f->position(), (*f)[1].str());
    if (fields.empty()) continue;
    // The two patterns ran one after the other; sorting by position restores declaration order.
    std::sort(fields.begin(), fields.end());
    std::vector<std::string> names;
    for (auto& [pos, name] : fields) names.push_back(name);
    out.emplace_back((*it)[1].str(), names);
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> ExternObjects(const std::string& raw) {
  const std::string text = WithoutComments(raw);
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream lines(text);
  static const std::regex line(R"(^extern\s+([\w:]+)\s+(\w+)\s*;)");
  std::smatch m;
  for (std::string l; std::getline(lines, l);)
    if (std::regex_search(l, m, line)) out.emplace_back(m[1].str(), m[2].str());
  return out;
}

std::vector<std::string> SlotsOfTree(const std::filesystem::path& root, const std::vector<std::string>& skipTypes) {
  namespace fs = std::filesystem;
  static const char* const kLeftOut[] = {"tests", "bench", "tools", "data", "cmake"};
  std::map<std::string, std::vector<std::string>> structs;
  std::vector<std::pair<std::string, std::string>> externs;
  for (const auto& top : fs::directory_iterator(root)) {
    const std::string name = top.path().filename().string();
    if (!top.is_directory() || name[0] == '.' || name.rfind("build", 0) == 0 ||
        std::find_if(std::begin(kLeftOut), std::end(kLeftOut), [&](const char* s) { return name == s; }) !=
            std::end(kLeftOut))
      continue;
    for (const auto& entry : fs::recursive_directory_iterator(top.path())) {
      if (entry.path().extension() != ".h") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (auto& [type, fields] : SlotStructs(text)) structs[type] = fields;
      for (auto& e : ExternObjects(text)) externs.push_back(e);
    }
  }
  // Joined only after the whole walk, since an object may be declared in a header read before its
  // struct's.
  std::vector<std::string> slots;
  for (const auto& [type, object] : externs) {
    if (std::find(skipTypes.begin(), skipTypes.end(), type) != skipTypes.end()) continue;
    auto found = structs.find(type);
    // Types without slot fields, or with a qualified name like std::string, have no entry here.
    if (found == structs.end()) continue;
    for (const std::string& field : found->second) slots.push_back(object + "." + field);
  }
  return slots;
}

}  // namespace slotscan
