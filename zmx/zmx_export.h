#pragma once

#include <string>
#include <vector>

#include "zmx/glass_table.h"
#include "zmx/lens_rows.h"

// Writes lens rows as a sequential .zmx file in the format's standard keywords only: UNIT MM,
// FLOA (the stop's own DIAM sets the aperture), an axial field at the d-line, the object at
// infinity, one SURF per row with CURV, DISZ, model glasses (GLAS with nd and Vd), DIAM as
// semi-diameters and STOP on the stop row, then the image surface. A spherical row is TYPE
// STANDARD; an aspheric one TYPE EVENASPH with its conic (CONI) and PARM 1 to 8, its
// coefficients of r^2 to r^16. A lens file has no Abbe numbers: each glass gets the Vd of the
// table glass nearest in nd (50 without a table).
// name goes to NAME. False, with the reason in why, when the rows cannot be written so that
// the file reads back to them (no stop row, or more than one).
bool ZmxText(const std::vector<LensRow>& rows, const std::string& name, const GlassTable* table,
             std::string& zmx, std::string& why);

// Reads a lens description file and writes it as .zmx text, with the glass table found as the
// import finds it. False, with the reason in why, when the file cannot be read.
bool ExportLensFile(const std::string& path, std::string& zmx, std::string& why);
