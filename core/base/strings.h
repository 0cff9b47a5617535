#pragma once
// Letter-case helpers for names in data files, archives and settings. Names
// are ASCII and compared without regard to case, independently of the C
// locale; the order is that of the names upper-cased.

#include <cstdint>

inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline int CompareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int x = static_cast<uint8_t>(UpperAscii(*a));
    int y = static_cast<uint8_t>(UpperAscii(*b));
    if (x != y || !x) return x - y;
  }
}

inline bool EqualNoCase(const char* a, const char* b) { return CompareNoCase(a, b) == 0; }
