#pragma once

#include <string>

#include "zmx/lens_prescription.h"
#include "zmx/zmx_file.h"

// The first stage of a .zmx import: the parsed file's surfaces and header keywords as a lens
// prescription in mm. Refuses, naming the first surface that cannot be taken, what a lens of
// refracting surfaces of revolution cannot be: a non-sequential file, an unknown unit, an object
// in glass, coordinate breaks, tilts and decentres, mirrors, surface types other than STANDARD
// and EVENASPH, lengths out of range, two stops. A file that marks no stop gets it on surface 1,
// as the format does (notes says so).
bool ReadZmxPrescription(const ZmxFile& file, LensPrescription& lens, ConversionNotes& notes,
                         std::string& why);
