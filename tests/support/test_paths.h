#pragma once

#include <string>
#include <vector>

// Absolute path of a file in the source tree, e.g. SourcePath("lenses/x.lens").
std::string SourcePath(const std::string& relative);

// Absolute path of a test lens file in tests/fixtures.
std::string FixturePath(const std::string& name);

// The bundled lens the viewer opens by default.
std::string BundledLensPath();

// Absolute paths of every lens file in lenses/, sorted: a lens added there is tested at once.
std::vector<std::string> BundledLensPaths();
