#pragma once

#include <cstdio>

// Reads the back buffer of the current GL window (width by height pixels, the frame just
// drawn) and writes it to `file` as an 8-bit RGB PNG, top row first; the caller closes the
// file. False when the image could not be written (errno then says why, when the system knows).
bool WriteWindowPng(std::FILE* file, int width, int height);
