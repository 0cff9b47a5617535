// The model file formats: .k7d models, .k7p cockpit models and .k7t terrain
// tiles, in their binary forms (read by the game) and the text forms arkpress
// turns them into. Each format's layout is given in its source file
// (K7D.cpp, K7P.cpp, K7T.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "arkpress/K7Records.h"

namespace arkpress {

// Binary forms. The readers check every count against the bytes present.
bool parseK7D(const uint8_t* data, size_t size, K7DModel& model);
std::vector<uint8_t> writeK7D(const K7DModel& model);
bool parseK7P(const uint8_t* data, size_t size, K7PModel& model);
std::vector<uint8_t> writeK7P(const K7PModel& model);
bool parseK7T(const uint8_t* data, size_t size, K7TTile& tile);
std::vector<uint8_t> writeK7T(const K7TTile& tile);

// Text forms.
std::string textK7D(const K7DModel& model);
bool readTextK7D(const std::string& text, K7DModel& model, K7TextError& error);
std::string textK7P(const K7PModel& model);
bool readTextK7P(const std::string& text, K7PModel& model, K7TextError& error);
std::string textK7T(const K7TTile& tile);
bool readTextK7T(const std::string& text, K7TTile& tile, K7TextError& error);

// 1 for the extension "K7D", 2 for "K7P", 3 for "K7T" (in any letter case, as the
// game's lookups ignore case), else 0.
int getK7Type(const std::string& path);

// Conversions of a whole file image by model type (1..3).
bool k7BinaryToText(int k7Type, const std::vector<uint8_t>& binary, std::string& text);
bool k7TextToBinary(int k7Type, const std::string& text, std::vector<uint8_t>& binary,
                    K7TextError& error);

// File conversions; failures are reported on the error stream.
bool exportK7D(const std::string& binaryPath, const std::string& textPath);
bool exportK7P(const std::string& binaryPath, const std::string& textPath);
bool exportK7T(const std::string& binaryPath, const std::string& textPath);
bool importK7D(const std::string& binaryPath, const std::string& textPath);
bool importK7P(const std::string& binaryPath, const std::string& textPath);
bool importK7T(const std::string& binaryPath, const std::string& textPath);

}  // namespace arkpress
