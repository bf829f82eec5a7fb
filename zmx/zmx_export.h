#pragma once

#include <string>
#include <vector>

#include "dispersion/glass_table.h"
#include "zmx/lens_rows.h"

// Writes lens rows as a sequential .zmx file in the format's standard keywords only: UNIT MM,
// the design's aperture (ENPD, FNUM or OBNA, as the lens file's "# aperture:" line keeps it;
// FLOA, the stop's own DIAM setting it, without one), an axial field at the d-line, the object
// at the "# object distance:" or at infinity, one SURF per row with CURV, DISZ, model glasses
// (GLAS with nd and Vd), DIAM as semi-diameters and STOP on the stop row, then the image
// surface. A spherical row is TYPE STANDARD; an aspheric one TYPE EVENASPH with its conic (CONI)
// and PARM 1 to 8, its coefficients of r^2 to r^16. A lens file has no Abbe numbers: each glass
// gets the Vd of the table glass nearest in nd (50 without a table). Padding rows are left out
// (the import adds them again); the medium behind the last surface is air, as the loader has it.
//
// Writes only what the import reads back as the same rows. False, with the reason in why (the
// row, 1 at the front, and what cannot be written), for a lens without exactly one stop row, a
// value the import does not take or changes (a radius of 0, below a micrometre or beyond the
// plane's 1e8; a clear aperture that is not positive, or wider than the import keeps on its
// surface; an index outside 1 to 4; a length beyond 10 km), a plane in air in front of the lens
// (the import leaves it out), or an object-space NA without a finite object.
bool ZmxText(const LensFileRows& lens, const std::string& name, const GlassTable* table,
             std::string& zmx, std::string& why);

// Reads a lens description file and writes it as .zmx text, with the glass table found as the
// import finds it. False, with the reason in why, when the file cannot be read or written.
bool ExportLensFile(const std::string& path, std::string& zmx, std::string& why);
