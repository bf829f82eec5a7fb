#pragma once

// The glass table lives with the rest of the dispersion code; the .zmx import names it here.
#include "dispersion/glass_table.h"
