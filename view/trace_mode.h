#pragma once

// How the ray fan is traced: exactly, surface by surface, or through the thick-lens model.
enum class TraceMode { Precise, ThickLens };

// "precise" or "thick lens", as the status line shows the mode.
const char* TraceModeLabel(TraceMode mode);
