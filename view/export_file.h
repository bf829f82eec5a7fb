#pragma once

#include <cstdio>
#include <string>

// The name the viewer's saved pictures start with: the lens file's name without its folders
// and its last extension ("lenses/nikkor_85mm.lens" gives "nikkor_85mm"); "kavoptic" when
// nothing is left.
std::string ExportStem(const std::string& lensPath);

// Creates a new file "<stem>-<n><extension>" in the working directory for the smallest n from 1
// whose file does not exist yet; an existing file is never opened. Returns the open file (for
// writing, binary) and its name in `name`, or nullptr when no file could be created.
std::FILE* CreateNumberedFile(const std::string& stem, const std::string& extension,
                              std::string& name);

// Writes text into a new numbered file as CreateNumberedFile names it. On success the name is in
// `name`; on failure `name` holds a short reason.
bool WriteNumberedFile(const std::string& stem, const std::string& extension,
                       const std::string& contents, std::string& name);

// Writes text to the given path, replacing what is there. False when it could not be written.
bool WriteTextFile(const std::string& path, const std::string& contents);
