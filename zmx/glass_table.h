#pragma once

// The glass table lives with the rest of the dispersion code; the .zmx import names it here,
// with the rules by which a .zmx file's glass names are found in it.
#include "dispersion/glass_table.h"
#include "zmx/glass_matching.h"
