#pragma once

#include <string>
#include <vector>

#include "lens/lens_system.h"
#include "zmx/zmx_import.h"

// Opening the file a user names, whichever of the two forms it is: a lens description file, or
// a .zmx lens file, recognised by its content (whatever its name), converted in memory and
// loaded through the same loader.

// True when the bytes begin like a .zmx file: a UTF-16 byte-order mark, or (after an optional
// UTF-8 mark and blanks) one of the format's upper-case keywords. A lens description file
// begins with a number or a "#".
bool LooksLikeZmx(const std::string& bytes);

// Loads the file into lens. A lens description file goes to LensSystem::Load as it is; a .zmx
// file is converted (with the glass overrides) and its lens text loaded. False when the lens
// cannot be loaded: why is then the one-line reason (a .zmx that could not be converted, or the
// loader's own reason, such as a bad asphere line), or empty when the loader gives none.
bool LoadLensFile(LensSystem& lens, const char* path, const std::vector<GlassOverride>& overrides,
                  std::string& why);

// Reads the file's bytes, all of them or the first `limit` when limit is not 0. False when it
// cannot be opened or read (a directory, say).
bool ReadFileBytes(const char* path, std::string& bytes, std::size_t limit = 0);

// How many bytes of a file LooksLikeZmx needs to see.
constexpr std::size_t kZmxSniffBytes = 4096;

// Takes every "--glass NAME=INDEX" (or "--glass=NAME=INDEX") out of the argument vector,
// keeping the other arguments in their order, and adds the overrides. False, with the fault in
// why, for a --glass without a value or with a malformed one.
bool TakeGlassOptions(int& argc, char** argv, std::vector<GlassOverride>& overrides,
                      std::string& why);
