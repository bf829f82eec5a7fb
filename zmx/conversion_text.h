#pragma once

#include <string>

// Text helpers shared by the stages of a conversion: formatted numbers, names from the file made
// fit for a header or a one-line message.

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A number as the header and the messages write it: six significant digits.
std::string Num(double value);

std::string Upper(std::string text);

// Text from the file for the header or a message: control characters become blanks, so that it
// stays on its line; at most 200 bytes, cut between characters.
std::string Clean(const std::string& text);

// Text from the file for a one-line message: control characters escaped (\xHH), at most 200
// bytes of it, cut between characters.
std::string Shown(const std::string& text);

// "surface N", as messages name a surface of the file.
std::string SurfaceName(int number);

// A glass name that means no glass: none at all, or AIR.
bool IsAir(const std::string& glass);
