// The phrase list reader, the sample index writer and the voice-script
// assembler (formats in voice_assembler.h).
#include "tools/voicegen/voice_assembler.h"

#include <cctype>
#include <memory>
#include <sstream>

namespace {

// Stores v low byte first at out[at..at+3]. It never grows the vector, so callers must size it
// beforehand.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

// Words of a line: quoted strings keep their blanks; "(" and ")" stand alone.
bool SplitLine(const std::string& line, std::vector<std::string>* words, std::vector<bool>* quoted,
               std::string* error) {
  words->clear();
  quoted->clear();
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
      break;
    } else if (c == '"') {
      const size_t end = line.find('"', i + 1);
      if (end == std::string::npos) {
        *error = "a quote is not closed";
        return false;
      }
      words->push_back(line.substr(i + 1, end - i - 1));
      quoted->push_back(true);
      i = end + 1;
    } else if (c == '(' || c == ')') {
      words->push_back(std::string(1, c));
      quoted->push_back(false);
      ++i;
    } else {
      size_t end = i;
      // A slash does not end a word, so "//" opens a comment only where a word could begin: "a//b"
      // stays one word.
      while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])) && line[end] != '(' &&
             line[end] != ')' && line[end] != '"')
        ++end;
      words->push_back(line.substr(i, end - i));
      quoted->push_back(false);
      i = end;
    }
  }
  return true;
}

enum Builtin : uint32_t { kNothing = 0, kSound = 1, kRandom = 2, kCall = 3, kSwitch = 4, kDelay = 5, kError = 6 };

struct Statement;
// The defaults make a plain value 0. nested is set only for kind 3, and value is then worked out
// when the statement is emitted.
struct Argument {
  uint32_t kind = 1;  // 1 value, 3 statement result, 4 parameter
  uint32_t value = 0;
  std::shared_ptr<Statement> nested;
};
// One "case" line. Each entry of values becomes its own case word, all pointing at the one emitted
// body.
struct Case {
  uint32_t compare = 8;
  std::vector<uint32_t> values;  // empty for "always"
  std::vector<Statement> body;
};
struct Statement {
  uint32_t builtin = kNothing;
  std::vector<Argument> args;
  std::vector<Case> cases;
};

constexpr uint32_t kMaxIndex = 0x1FFE;  // 13-bit fields; 0x1FFF is reserved in case words

// Turns one source into one compiled script: Run splits the lines, numbers the subs, parses
// everything into Statement trees, then flattens these into three word tables and writes them out.
// The tables and sub numbers are never reset, so an object serves a single Run.
class Assembler {
 public:
  Assembler(const std::vector<VoicePhrase>& phrases) {
    for (size_t i = 0; i < phrases.size(); ++i) phraseNumber_[phrases[i].name] = uint32_t(i);
  }

  bool Run(const std::string& source, std::vector<uint8_t>* out, std::string* error) {
    std::istringstream in(source);
    std::string line;
    // Blank and comment lines are dropped here, so numbers runs parallel to lines and keeps the
    // source line for messages.
    std::vector<std::vector<std::string>> lines;
    std::vector<int> numbers;
    int n = 0;
    while (std::getline(in, line)) {
      ++n;
      std::vector<std::string> words;
      std::vector<bool> quoted;
      if (!SplitLine(line, &words, &quoted, error)) return Fail(n, error);
      if (words.empty()) continue;
      lines.push_back(words);
      numbers.push_back(n);
    }
    // Subroutine numbers first, so calls may come before the definitions.
    for (const auto& w : lines)
      if (w[0] == "sub") {
        if (w.size() != 2) return Fail(numbers[&w - &lines[0]], error, "expected: sub <name>");
        if (subNumber_.count(w[1])) return Fail(numbers[&w - &lines[0]], error, "sub " + w[1] + " is defined twice");
        // The size is read before operator[] inserts the new key, so the first sub gets 0 and the
        // next 1.
        const uint32_t k = uint32_t(subNumber_.size());
        subNumber_[w[1]] = k;
      }
    // Sized before any parsing, because target below points into this vector and calls may already
    // name later subs.
    subs_.resize(subNumber_.size());
    bool haveMain = false;
    std::vector<Statement> mainList;
    size_t at = 0;
    while (at < lines.size()) {
      const auto& w = lines[at];
      std::vector<Statement>* target = nullptr;
      if (w[0] == "main") {
        if (haveMain) return Fail(numbers[at], error, "a second main");
        haveMain = true;
        target = &mainList;
      } else if (w[0] == "sub") {
        target = &subs_[subNumber_[w[1]]];
      } else {
        return Fail(numbers[at], error, "expected main or sub, not " + w[0]);
      }
      ++at;
      // ParseList has already put the line number in its message, so a second Fail here would
      // prefix it twice.
      if (!ParseList(lines, numbers, &at, target, false, error)) return false;
      // ParseList also returns true when the source runs out, so the closing "end" has to be
      // checked by the caller.
      if (at >= lines.size() || lines[at][0] != "end") return Fail(numbers.back(), error, "missing end");
      ++at;
    }
    if (!haveMain) return Fail(n, error, "no main list");
    // The main list is emitted first and so starts at statement 0; the subs follow in number
    // order.
    const uint32_t mainIndex = EmitList(mainList);
    std::vector<uint32_t> subFirst;
    for (auto& s : subs_) subFirst.push_back(EmitList(s));
    // Checked once at the end: Index only notes an overflow in ok_ and masks the value, so
    // emitting can run on and the result is dropped here.
    if (words_.size() > kMaxIndex || args_.size() > kMaxIndex || cases_.size() > kMaxIndex || !ok_)
      return Fail(n, error, "the script is too big for its 13-bit indexes");
    Write(mainIndex, subFirst, out);
    return true;
  }

 private:
  // With no text, the message already in *error is kept and only gets its line number.
  bool Fail(int line, std::string* error, const std::string& text = "") {
    if (!text.empty()) *error = text;
    *error = "line " + std::to_string(line) + ": " + *error;
    return false;
  }

  // Statements until "end" (or "case" inside a switch), which is left to the caller.
  bool ParseList(const std::vector<std::vector<std::string>>& lines, const std::vector<int>& numbers, size_t* at,
                 std::vector<Statement>* out, bool inSwitch, std::string* error) {
    while (*at < lines.size()) {
      const auto& w = lines[*at];
      const int number = numbers[*at];
      if (w[0] == "end" || (inSwitch && w[0] == "case")) return true;
      ++*at;
      if (w[0] == "switch") {
        Statement s;
        s.builtin = kSwitch;
        size_t k = 1;
        // A failed ParseArgs leaves its own message, while a wrong argument count leaves *error
        // empty. That difference picks the text below, so *error must be empty when Run starts.
        if (!ParseArgs(w, &k, &s.args, error) || s.args.size() != 1)
          return Fail(number, error, error->empty() ? "expected: switch <arg>" : "");
        while (*at < lines.size() && lines[*at][0] == "case") {
          const auto& c = lines[*at];
          Case cs;
          if (!ParseCase(c, &cs)) return Fail(numbers[*at], error, "expected: case <cmp> <values> or case always");
          ++*at;
          // The body stops at the next "case" or at the switch's "end", both left unread. A switch
          // nested in the body consumes its own "end", so that one cannot close this switch.
          if (!ParseList(lines, numbers, at, &cs.body, true, error)) return false;
          s.cases.push_back(std::move(cs));
        }
        if (*at >= lines.size() || lines[*at][0] != "end") return Fail(number, error, "switch without end");
        ++*at;
        out->push_back(std::move(s));
        continue;
      }
      // Shorthand for a switch with one "==" case per matching phrase. With phrases num1 and
      // num12, "pick num $1" compares $1 with 1 and 12 and plays the phrase that fits.
      if (w[0] == "pick") {
        if (w.size() != 3) return Fail(number, error, "expected: pick <prefix> <arg>");
        Statement s;
        s.builtin = kSwitch;
        size_t k = 2;
        if (!ParseArgs(w, &k, &s.args, error)) return Fail(number, error);
        for (const auto& [name, phrase] : phraseNumber_) {
          if (name.compare(0, w[1].size(), w[1]) != 0) continue;
          const std::string rest = name.substr(w[1].size());
          // Only a prefix followed purely by digits counts: for "num", the names "num" and
          // "numLow" are passed over.
          if (rest.empty() || rest.find_first_not_of("0123456789") != std::string::npos) continue;
          Case cs;
          cs.compare = 4;
          cs.values.push_back(uint32_t(std::stoul(rest)));
          Statement say;
          say.builtin = kSound;
          say.args.push_back(Argument{1, phrase, nullptr});
          cs.body.push_back(say);
          s.cases.push_back(std::move(cs));
        }
        if (s.cases.empty()) return Fail(number, error, "no phrase begins with " + w[1]);
        out->push_back(std::move(s));
        continue;
      }
      Statement s;
      size_t k = 0;
      if (!ParseStatement(w, &k, &s, error)) return Fail(number, error);
      // ParseArgs stops at any ")", so a stray one shows up here: "sound 1 )" leaves k at 2 of 3
      // words.
      if (k != w.size()) return Fail(number, error, "unexpected " + w[k]);
      out->push_back(std::move(s));
    }
    return true;
  }

  bool ParseCase(const std::vector<std::string>& w, Case* c) {
    if (w.size() == 2 && w[1] == "always") {
      c->compare = 8;
      return true;
    }
    // Codes for the low four bits of a case word, next to 8 for "always". They are not a pure bit
    // mask: ">=" is 1|4 and "<=" is 2|4, but "!=" is 7.
    static const std::map<std::string, uint32_t> kCompare = {{">", 1}, {"<", 2}, {"==", 4},
                                                            {">=", 5}, {"<=", 6}, {"!=", 7}};
    if (w.size() < 3 || !kCompare.count(w[1])) return false;
    c->compare = kCompare.at(w[1]);
    for (size_t i = 2; i < w.size(); ++i) {
      uint32_t v;
      if (!Number(w[i], &v)) return false;
      c->values.push_back(v);
    }
    return true;
  }

  static bool Number(const std::string& word, uint32_t* v) {
    // Digits only, so a sign is refused. Eight digits at most keep the result within 32 bits,
    // since 99999999 is below 4294967295.
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos || word.size() > 8) return false;
    *v = uint32_t(std::stoul(word));
    return true;
  }

  // Parses one statement from word *k on and leaves *k at the first unused word. It serves whole
  // lines as well as the inside of parentheses, so it does not insist on reaching the end of the
  // line.
  bool ParseStatement(const std::vector<std::string>& w, size_t* k, Statement* s, std::string* error) {
    static const std::map<std::string, uint32_t> kBuiltins = {
        {"sound", kSound}, {"random", kRandom}, {"call", kCall}, {"delay", kDelay}, {"error", kError}};
    if (*k >= w.size() || !kBuiltins.count(w[*k])) {
      *error = *k < w.size() ? "unknown statement " + w[*k] : "a statement is missing";
      return false;
    }
    s->builtin = kBuiltins.at(w[*k]);
    ++*k;
    if (s->builtin == kCall) {
      if (*k >= w.size() || !subNumber_.count(w[*k])) {
        *error = "call needs a known sub";
        return false;
      }
      // The sub's number goes in as the first argument: if greet is sub 2, "call greet 5" gets the
      // arguments 2 and 5.
      s->args.push_back(Argument{1, subNumber_.at(w[*k]), nullptr});
      ++*k;
    }
    if (!ParseArgs(w, k, &s->args, error)) return false;
    const size_t want = s->builtin == kRandom ? 2 : 1;
    // A call may pass any number of arguments, so only the other statements are counted.
    if (s->builtin != kCall && s->args.size() != want) {
      *error = w[0] + " takes " + std::to_string(want) + " argument(s)";
      return false;
    }
    return true;
  }

  // Works with ParseStatement by mutual recursion, which lets parentheses nest. It stops at ")"
  // without consuming it, so whoever read the "(" can check for it.
  bool ParseArgs(const std::vector<std::string>& w, size_t* k, std::vector<Argument>* out, std::string* error) {
    while (*k < w.size() && w[*k] != ")") {
      const std::string& word = w[*k];
      Argument a;
      uint32_t v;
      if (word == "(") {
        ++*k;
        auto nested = std::make_shared<Statement>();
        if (!ParseStatement(w, k, nested.get(), error)) return false;
        if (*k >= w.size() || w[*k] != ")") {
          *error = "a ( is not closed";
          return false;
        }
        // *k now stands on the ")", and the shared step at the loop's end moves past it. In "sound
        // (random 1 3)" that takes k from 5 to 6, the end of the line.
        a.kind = 3;
        a.nested = nested;
      } else if (word == "$channel") {
        // Parameters 1 to 9 are $1 to $9, so the two named ones take 10 and 11.
        a = Argument{4, 10, nullptr};
      } else if (word == "$nation") {
        a = Argument{4, 11, nullptr};
      } else if (word.size() == 2 && word[0] == '$' && word[1] >= '1' && word[1] <= '9') {
        a = Argument{4, uint32_t(word[1] - '0'), nullptr};
      } else if (Number(word, &v)) {
        // Numbers are tried before phrase names, so a phrase called "12" cannot be reached by its
        // name here.
        a = Argument{1, v, nullptr};
      } else if (phraseNumber_.count(word)) {
        a = Argument{1, phraseNumber_.at(word), nullptr};
      } else {
        *error = "unknown word " + word;
        return false;
      }
      out->push_back(a);
      ++*k;
    }
    return true;
  }

  uint32_t Index(size_t i) {
    if (i > kMaxIndex) ok_ = false;
    return uint32_t(i) & 0x1FFF;
  }

  // Lays a list out as consecutive words and returns the index of the first. The last word carries
  // the end flag 0x20, so an empty list is given one kNothing statement to hold it.
  uint32_t EmitList(std::vector<Statement>& list) {
    if (list.empty()) list.push_back(Statement{kNothing, {Argument{}}, {}});
    const size_t first = words_.size();
    // All slots are reserved before any is filled, because Fill appends nested statements and case
    // bodies to the same table. For a list of two whose first holds a (random ...), the list takes
    // words 0 and 1 and the nested one word 2.
    words_.resize(first + list.size());
    for (size_t i = 0; i < list.size(); ++i) Fill(first + i, list[i], i + 1 == list.size());
    return Index(first);
  }

  // Takes an index rather than a reference, as the recursion may grow words_ and move its storage.
  // The same holds for args_ and cases_ below.
  void Fill(size_t at, Statement& s, bool last) {
    if (s.args.empty()) s.args.push_back(Argument{});
    const size_t argFirst = args_.size();
    args_.resize(argFirst + s.args.size());
    for (size_t j = 0; j < s.args.size(); ++j) {
      Argument& a = s.args[j];
      uint32_t value = a.value;
      if (a.kind == 3) {
        const size_t nested = words_.size();
        words_.push_back(0);
        // A nested statement is a list of one, so it always carries the end flag.
        Fill(nested, *a.nested, true);
        value = Index(nested);
      }
      // Argument word: kind in the low bits, 0x20 on the last argument, value from bit 6 up. A
      // final plain 5 gives 1 | 0x20 | 5 << 6 = 0x161.
      args_[argFirst + j] = a.kind | (j + 1 == s.args.size() ? 0x20u : 0u) | value << 6;
    }
    uint32_t caseFirst = 0;
    if (s.builtin == kSwitch) {
      size_t total = 0;
      // One word per value and one for "always": "case == 1 2" with "case always" makes three.
      for (const Case& c : s.cases) total += c.values.empty() ? 1 : c.values.size();
      const size_t first = cases_.size();
      // Reserved before the bodies are emitted, since a switch inside a body appends its own cases
      // and would otherwise split this run.
      cases_.resize(first + (total ? total : 1));
      caseFirst = Index(first);
      if (!total) cases_[first] = 3 | 0x20;  // a switch without cases stops at once
      size_t k = first;
      for (size_t ci = 0; ci < s.cases.size(); ++ci) {
        Case& c = s.cases[ci];
        // Emitted once per case, outside the value loop, so several values share the same body
        // index.
        const uint32_t body = EmitList(c.body);
        const size_t n = c.values.empty() ? 1 : c.values.size();
        for (size_t vi = 0; vi < n; ++vi, ++k) {
          const uint32_t value = c.values.empty() ? 0 : c.values[vi];
          uint32_t word = c.compare | body << 19;
          if (value <= kMaxIndex) {
            // Bit 0x10 marks a value held in the word itself. "== 7" with its body at statement 3
            // gives 4 | 0x10 | 7 << 6 | 3 << 19 = 0x1801D4, before any end flag.
            word |= 0x10 | value << 6;
          } else {
            // From 8191 up the value goes into the argument table, and the word holds its index
            // with bit 0x10 left clear.
            args_.push_back(1 | 0x20 | value << 6);
            word |= Index(args_.size() - 1) << 6;
          }
          if (k + 1 == first + total) word |= 0x20;
          cases_[k] = word;
        }
      }
    }
    // Statement word: builtin in the low bits, 0x20 for the end of the list, argument index in
    // bits 6 to 18, case index in bits 19 to 31. It is written last because the case index is
    // known only now.
    words_[at] = s.builtin | (last ? 0x20u : 0u) | Index(argFirst) << 6 | caseFirst << 19;
  }

  // Order: a 32-byte header, 36 bytes per sub, then statements, arguments and cases, with offsets
  // counted from the start of the output. One sub, 3 statements, 4 arguments and 2 cases put the
  // tables at 68, 80 and 96, in 104 bytes.
  void Write(uint32_t mainIndex, const std::vector<uint32_t>& subFirst, std::vector<uint8_t>* out) {
    const size_t subAt = 32;
    const size_t statementsAt = subAt + 36 * subFirst.size();
    const size_t argsAt = statementsAt + 4 * words_.size();
    const size_t casesAt = argsAt + 4 * args_.size();
    // Everything starts as zero, so header and sub record bytes not set below stay 0.
    out->assign(casesAt + 4 * cases_.size(), 0);
    (*out)[0] = 1;
    (*out)[2] = uint8_t(mainIndex);
    (*out)[3] = uint8_t(mainIndex >> 8);
    // Offset 0 stands for an absent table, here and for the cases.
    Put32(*out, 4, subFirst.empty() ? 0 : uint32_t(subAt));
    Put32(*out, 12, uint32_t(statementsAt));
    Put32(*out, 20, uint32_t(argsAt));
    Put32(*out, 28, cases_.empty() ? 0 : uint32_t(casesAt));
    for (size_t i = 0; i < subFirst.size(); ++i) {
      (*out)[subAt + 36 * i + 2] = uint8_t(subFirst[i]);
      (*out)[subAt + 36 * i + 3] = uint8_t(subFirst[i] >> 8);
    }
    for (size_t i = 0; i < words_.size(); ++i) Put32(*out, statementsAt + 4 * i, words_[i]);
    for (size_t i = 0; i < args_.size(); ++i) Put32(*out, argsAt + 4 * i, args_[i]);
    for (size_t i = 0; i < cases_.size(); ++i) Put32(*out, casesAt + 4 * i, cases_[i]);
  }

  // Being sorted by name, this map also sets the order of the cases "pick" makes: num10 comes
  // before num2.
  std::map<std::string, uint32_t> phraseNumber_;
  std::map<std::string, uint32_t> subNumber_;
  std::vector<std::vector<Statement>> subs_;
  std::vector<uint32_t> words_, args_, cases_;
  // Cleared by Index when an index does not fit, and read once in Run.
  bool ok_ = true;
};

}  // namespace

// A phrase's place in *out is its number, so order matters and blank lines take no number. On
// failure *out keeps the phrases read so far.
bool ParsePhraseList(const std::string& text, std::vector<VoicePhrase>* out, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  out->clear();
  std::map<std::string, int> seen;
  while (std::getline(in, line)) {
    ++number;
    std::vector<std::string> w;
    std::vector<bool> quoted;
    if (!SplitLine(line, &w, &quoted, error)) {
      *error = "line " + std::to_string(number) + ": " + *error;
      return false;
    }
    if (w.empty()) continue;
    // The size tests come first, so the quoted flags are read only for words that exist. Name and
    // stem must be bare, caption and spoken text quoted.
    if (w.size() < 3 || w.size() > 4 || quoted[0] || quoted[1] || !quoted[2] || (w.size() == 4 && !quoted[3])) {
      *error = "line " + std::to_string(number) + ": expected: <name> <stem> \"<caption>\" [\"<spoken>\"]";
      return false;
    }
    if (seen.count(w[0])) {
      *error = "line " + std::to_string(number) + ": phrase " + w[0] + " is defined twice";
      return false;
    }
    seen[w[0]] = number;
    // The caption stands in only when the fourth word is absent; an explicit "" stays empty.
    out->push_back({w[0], w[1], w[2], w.size() == 4 ? w[3] : w[2]});
  }
  return true;
}

// A 20-byte header, one 20-byte record per phrase, then the strings, each ending in a zero byte.
// Two phrases put the pool at 60.
std::vector<uint8_t> BuildSampleIndex(const std::vector<VoicePhrase>& phrases) {
  const size_t table = 20;
  const size_t pool = table + 20 * phrases.size();
  std::vector<uint8_t> out(pool + 1, 0);  // the pool starts with the empty string
  std::map<std::string, uint32_t> strings;
  // Returns a string's offset within the pool, adding it only the first time, so equal strings
  // share one copy. Offset 0 is the empty string; if "ab" comes first it gets 1 and the next new
  // string 4.
  auto intern = [&](const std::string& s) -> uint32_t {
    if (s.empty()) return 0;
    auto it = strings.find(s);
    if (it != strings.end()) return it->second;
    const uint32_t at = uint32_t(out.size() - pool);
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
    strings[s] = at;
    return at;
  };
  Put32(out, 0, uint32_t(phrases.size()));
  Put32(out, 12, uint32_t(table));
  Put32(out, 16, uint32_t(pool));
  for (size_t i = 0; i < phrases.size(); ++i) {
    const uint32_t stem = phrases[i].stem == "-" ? 0 : intern(phrases[i].stem);
    const uint32_t caption = intern(phrases[i].caption);
    // All four voices get the same stem offset, and the caption offset fills the record's last
    // four bytes.
    for (int v = 0; v < 4; ++v) Put32(out, table + 20 * i + 4 * size_t(v), stem);
    Put32(out, table + 20 * i + 16, caption);
  }
  return out;
}

bool AssembleVoiceScript(const std::string& source, const std::vector<VoicePhrase>& phrases,
                         std::vector<uint8_t>* out, std::string* error) {
  // Needed by the switch parsing, which takes an empty *error to mean that nothing has been
  // reported yet.
  error->clear();
  return Assembler(phrases).Run(source, out, error);
}
