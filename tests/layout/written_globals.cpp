/*
 * Finds the global variables that headers declare extern and tells which of a set of names a piece
 * of source text appears to write. It works on characters, not on a parsed program: Code blanks
 * comments and literals, Written picks out whole words that are in the set, and IsWrite judges
 * each use by what stands just before and after it. DeclaredGlobals can supply the names that
 * WrittenIn and WrittenInFolders take. The flag passed down as callsWrite changes two things at
 * once: whether a bare argument counts as a write, and whether a file's own definitions hide its
 * writes.
 */
#include "tests/layout/written_globals.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace written_globals {

namespace {

// The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be.
bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A file that cannot be opened reads as empty text and so yields no names.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Comments and string literals blanked out (newlines kept), so that a name in
// a comment or a message is not read as a use.
std::string Code(const std::string& text) {
  // Each blanked character becomes one space, so the result has the length of the input and
  // offsets and columns stay true.
  std::string out = text;
  size_t i = 0;
  const size_t n = out.size();
  while (i < n) {
    if (out[i] == '/' && i + 1 < n && out[i + 1] == '/') {
      while (i < n && out[i] != '\n') out[i++] = ' ';
    } else if (out[i] == '/' && i + 1 < n && out[i + 1] == '*') {
      while (i < n && !(out[i] == '*' && i + 1 < n && out[i + 1] == '/')) {
        if (out[i] != '\n') out[i] = ' ';
        ++i;
      }
      // Blanks the two characters that close the comment, unless the text ended first.
      if (i < n) out[i++] = ' ';
      if (i < n) out[i++] = ' ';
    } else if (out[i] == '"' || out[i] == '\'') {
      const char quote = out[i++];
      // Stops at the end of the line too, so a stray quote cannot swallow the rest of the file.
      while (i < n && out[i] != quote && out[i] != '\n') {
        // An escape is blanked with the character after it, so \" does not end the string.
        if (out[i] == '\\' && i + 1 < n) out[i++] = ' ';
        out[i++] = ' ';
      }
      ++i;
    } else {
      ++i;
    }
  }
  return out;
}

// Returns the text's length when only blanks remain, so callers check the bound before reading.
size_t SkipSpaceForward(const std::string& s, size_t i) {
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

// The index of the last non-space character before i, or npos.
size_t SkipSpaceBack(const std::string& s, size_t i) {
  while (i > 0) {
    --i;
    if (!std::isspace(static_cast<unsigned char>(s[i]))) return i;
  }
  return std::string::npos;
}

// The identifier that ends at index `end` (inclusive), or "".
std::string IdentBefore(const std::string& s, size_t end) {
  // Accepts npos, so the result of SkipSpaceBack can be passed straight in.
  if (end == std::string::npos || !IdentChar(s[end])) return "";
  size_t start = end;
  while (start > 0 && IdentChar(s[start - 1])) --start;
  return s.substr(start, end - start + 1);
}

// Past a run of subscripts and member accesses after a name; the last member
// named is left in `member`.
size_t SkipAccessors(const std::string& s, size_t i, std::string* member) {
  // For "name[i].pos = 3" it steps over [i], then .pos, leaves "pos" in member and returns the
  // index of the equals sign. Without any member access, member is left untouched.
  for (;;) {
    size_t j = SkipSpaceForward(s, i);
    if (j < s.size() && s[j] == '[') {
      // Counts depth so that a nested subscript such as name[map[i]] ends at its outer bracket.
      int depth = 0;
      for (; j < s.size(); ++j) {
        if (s[j] == '[') ++depth;
        if (s[j] == ']' && --depth == 0) break;
      }
      // A subscript that is never closed leaves the index past the end of the text, which IsWrite
      // tests for.
      i = j + 1;
    } else if (j < s.size() && (s[j] == '.' || (s[j] == '-' && j + 1 < s.size() && s[j + 1] == '>'))) {
      j += s[j] == '.' ? 1 : 2;
      j = SkipSpaceForward(s, j);
      const size_t start = j;
      while (j < s.size() && IdentChar(s[j])) ++j;
      *member = s.substr(start, j - start);
      i = j;
    } else {
      return j;
    }
  }
}

bool StartsWith(const std::string& s, size_t i, const char* word) { return s.compare(i, std::strlen(word), word) == 0; }

// A file-scope definition: the line starts in column 0 with a declaration
// (not a preprocessor line, a closing brace or an extern), and the name
// stands before any parenthesis, followed by an initialiser, a size or the
// end of the declaration.
bool DefinitionAt(const std::string& s, size_t lineStart, size_t at, size_t afterName) {
  // An indented line fails here, so a local declaration or an assignment inside an indented body
  // is not taken for a file-scope definition.
  const char first = s[lineStart];
  if (std::isspace(static_cast<unsigned char>(first)) || first == '#' || first == '}' || first == '{') return false;
  if (StartsWith(s, lineStart, "extern") || StartsWith(s, lineStart, "return")) return false;
  // After a parenthesis the name would be a parameter or an argument, and after an equals sign it
  // is read by another variable's initialiser.
  for (size_t k = lineStart; k < at; ++k)
    if (s[k] == '(' || s[k] == '=' || s[k] == ';' || s[k] == '{') return false;
  const size_t j = SkipSpaceForward(s, afterName);
  return j < s.size() && (s[j] == '=' || s[j] == '[' || s[j] == '{' || s[j] == ';' || s[j] == ',');
}

// Asked only about a name right after the opening parenthesis: memcpy(name, src, n) is a write by
// this test, memcpy(dst, name, n) is not. The namespace is not looked at, so std::fill matches as
// "fill".
const std::set<std::string>& CopyCalls() {
  static const std::set<std::string> calls = {"snprintf", "sprintf", "vsnprintf", "strcpy",  "strncpy",
                                              "strcat",   "strncat", "memcpy",    "memmove", "memset",
                                              "fill",     "copy",    "fread",     "fgets",   "swap"};
  return calls;
}

// Compared with the last member before a parenthesis: name.items.push_back(x) changes name,
// name.size() does not.
const std::set<std::string>& MutatingMembers() {
  static const std::set<std::string> members = {"push_back", "emplace_back", "clear",  "insert", "emplace",
                                                "erase",     "resize",       "assign", "fill",   "swap"};
  return members;
}

// Looks at the characters around one use, at being the index of its first character and afterName
// the index just past its last. The first sign of a write decides; when none is found the use is a
// read.
bool IsWrite(const std::string& s, size_t at, size_t afterName, bool callsWrite) {
  // Before the name: ++ / --, an address taken, a reference bound to it, or
  // the destination of a copy.
  const size_t b = SkipSpaceBack(s, at);
  if (b != std::string::npos) {
    if (b >= 1 && ((s[b] == '+' && s[b - 1] == '+') || (s[b] == '-' && s[b - 1] == '-'))) return true;
    // The ampersand must touch the name and not follow an operand: f(&name) takes an address,
    // while a&name is a bitwise and, and a && name is logic.
    if (s[b] == '&' && b + 1 == at &&
        (b == 0 || !(IdentChar(s[b - 1]) || s[b - 1] == ')' || s[b - 1] == ']' || s[b - 1] == '&')))
      return true;
    // Leaves out ==, !=, <=, += and the like, where the character before the equals sign belongs
    // to the operator.
    if (s[b] == '=' && b >= 1 && std::string("=!<>+-*/%&|^").find(s[b - 1]) == std::string::npos) {
      const size_t e = SkipSpaceBack(s, b);
      const std::string bound = IdentBefore(s, e);
      if (!bound.empty()) {
        // In "int& r = name" the word before the equals sign is r and an ampersand stands before
        // it, so name can be changed through r from then on.
        const size_t amp = SkipSpaceBack(s, e + 1 - bound.size());
        if (amp != std::string::npos && s[amp] == '&') return true;
      }
    }
    if (s[b] == '(') {
      const std::string call = IdentBefore(s, SkipSpaceBack(s, b));
      if (CopyCalls().count(call)) return true;
    }
  }
  // After it: an assignment, an increment, or a member call that changes it.
  std::string member;
  // Writes through a subscript or a member count as writes of the variable itself: name.x = 1 is
  // judged at its equals sign.
  const size_t j = SkipAccessors(s, afterName, &member);
  if (j < s.size()) {
    const char c = s[j];
    // A null character stands for the end of the text, so the tests below need no further bound
    // checks on d.
    const char d = j + 1 < s.size() ? s[j + 1] : '\0';
    if (c == '=' && d != '=') return true;
    if ((c == '+' || c == '-') && (d == '=' || d == c)) return true;
    if (std::string("*/%|&^").find(c) != std::string::npos && d == '=') return true;
    // Shift-assignments need a third character; a lone << or >> is a read.
    if ((c == '<' || c == '>') && d == c && j + 2 < s.size() && s[j + 2] == '=') return true;
    if (c == '(' && MutatingMembers().count(member)) return true;
    // Text alone does not show whether a callee takes a reference, so with callsWrite a name
    // passed by itself, as in f(a, name), counts as written, while f(name + 1) does not.
    if (callsWrite && b != std::string::npos && (s[b] == '(' || s[b] == ',') && (c == ',' || c == ')')) return true;
  }
  return false;
}

std::set<std::string> Written(const std::string& raw, const std::set<std::string>& names, bool callsWrite) {
  const std::string s = Code(raw);
  // own holds names defined at file scope in this text. A definition goes there and not into uses,
  // so the initialiser in "int count = 0;" is not counted as a write.
  std::set<std::string> own, written;
  std::vector<std::pair<std::string, std::pair<size_t, size_t>>> uses;
  size_t lineStart = 0;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '\n') {
      // Kept at the first character of the current line, which DefinitionAt needs to tell column
      // 0.
      lineStart = ++i;
      continue;
    }
    if (!IdentChar(s[i]) || (i > 0 && IdentChar(s[i - 1]))) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < s.size() && IdentChar(s[end])) ++end;
    // Whole words only, so a name that is part of a longer identifier never matches.
    const std::string word = s.substr(i, end - i);
    if (names.count(word)) {
      const size_t b = SkipSpaceBack(s, i);
      // After a dot, an arrow or a colon the word is taken for a member or a name of another scope
      // that merely shares the spelling.
      const bool qualified =
          b != std::string::npos && (s[b] == '.' || (s[b] == '>' && b > 0 && s[b - 1] == '-') || s[b] == ':');
      const size_t a = SkipSpaceForward(s, end);
      // Followed by a parenthesis the word is a function, and followed by :: it is a scope.
      const bool call = a < s.size() && (s[a] == '(' || (s[a] == ':' && a + 1 < s.size() && s[a + 1] == ':'));
      if (!qualified && !call) {
        if (DefinitionAt(s, lineStart, i, end))
          own.insert(word);
        else
          uses.push_back({word, {i, end}});
      }
    }
    i = end;
  }
  for (const auto& [word, where] : uses)
    if (IsWrite(s, where.first, where.second, callsWrite)) written.insert(word);
  // A file that defines a variable of the same name writes its own, not the
  // program's, unless it is the program's definition itself.
  if (!callsWrite)
    for (const std::string& name : own) written.erase(name);
  return written;
}

}  // namespace

// Maps each variable's name to the header that declares it, with the path relative to root. Each
// declaration must stand on one line.
std::map<std::string, std::string> DeclaredGlobals(const fs::path& root, const std::vector<std::string>& folders) {
  std::map<std::string, std::string> out;
  for (const std::string& folder : folders) {
    // The directory iterator throws on a folder that does not exist, so a missing one is skipped
    // first.
    if (!fs::exists(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".h") continue;
      // Blanked as a whole before it is split, because a block comment may run over several lines.
      std::istringstream lines(Code(Slurp(entry.path())));
      std::string line;
      while (std::getline(lines, line)) {
        const size_t e = line.find_first_not_of(" \t");
        if (e == std::string::npos || line.compare(e, 7, "extern ") != 0) continue;
        // A parenthesis marks a function declaration, not a plain variable.
        if (line.find('(') != std::string::npos || line.find("\"C\"") != std::string::npos) continue;
        const size_t semi = line.find(';');
        if (semi == std::string::npos) continue;
        std::string decl = line.substr(e + 7, semi - e - 7);
        // Cuts off array sizes so that the name comes last: "extern Foo bar[8];" leaves "Foo bar",
        // whose last word is bar.
        const size_t bracket = decl.find('[');
        if (bracket != std::string::npos) decl.resize(bracket);
        // Constants cannot be written, and a list of several names is not taken apart.
        if (decl.find("const ") != std::string::npos || decl.find(',') != std::string::npos) continue;
        size_t last = decl.find_last_not_of(" \t");
        if (last == std::string::npos) continue;
        const std::string name = IdentBefore(decl, last);
        // A single word has no type before it and so declares no variable.
        if (name.empty() || name.size() == decl.size()) continue;
        out.emplace(name, fs::relative(entry.path(), root).generic_string());
      }
    }
  }
  return out;
}

std::set<std::string> WrittenIn(const std::string& text, const std::set<std::string>& names, bool program) {
  return Written(text, names, program);
}

// Each file is judged on its own and the results are joined, so without the program flag a
// definition in one file hides only that file's writes.
std::set<std::string> WrittenInFolders(const fs::path& root, const std::vector<std::string>& folders,
                                       const std::set<std::string>& names, bool program) {
  std::set<std::string> out;
  for (const std::string& folder : folders) {
    if (!fs::exists(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      if (!entry.is_regular_file()) continue;
      const fs::path ext = entry.path().extension();
      if (ext != ".cpp" && ext != ".h") continue;
      for (const std::string& name : Written(Slurp(entry.path()), names, program)) out.insert(name);
    }
  }
  return out;
}

}  // namespace written_globals
