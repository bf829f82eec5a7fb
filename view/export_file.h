#pragma once

#include <cstdio>
#include <functional>
#include <string>

// The name the viewer's saved pictures start with: the lens file's name without its folders
// and its last extension ("lenses/nikkor_85mm.lens" gives "nikkor_85mm"); "kavoptic" when
// nothing is left.
std::string ExportStem(const std::string& lensPath);

// Fills an open file; false when it could not (errno then says why, when the system knows).
using FileWriter = std::function<bool(std::FILE*)>;

// Saves a new file "<stem>-<n><extension>" in the working directory, for the smallest n from 1
// whose name is free; an existing file or directory is never touched. The file appears whole or
// not at all: `write` fills a temporary file beside it, and only once that is written, on the
// disk and closed does it take its name (or, should another file take the name meanwhile, the
// next one); otherwise it is removed. True with the name in `name`; false with `name` holding
// "<name>: <reason>", the name the file would have had and the reason in the system's words
// ("No space left on device").
bool SaveNumberedFile(const std::string& stem, const std::string& extension,
                      const FileWriter& write, std::string& name);

// SaveNumberedFile with text as the contents.
bool WriteNumberedFile(const std::string& stem, const std::string& extension,
                       const std::string& contents, std::string& name);

// Writes text to the given path, replacing what is there, whole or not at all: a regular file
// (or none yet) is replaced only by a complete new one, keeping its permissions, and left as it
// was on failure; anything else (a terminal, a pipe) is written to directly. On failure `why`
// holds the reason in the system's words.
bool WriteTextFile(const std::string& path, const std::string& contents, std::string& why);
