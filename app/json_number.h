#pragma once

#include <cmath>
#include <nlohmann/json.hpp>

// A float or double as a JSON number, exactly as stored (a float widens to double exactly);
// null when it is infinite or not a number: the reports' one rule for numbers.
inline nlohmann::ordered_json JsonNumber(double value) {
    if (!std::isfinite(value)) return nullptr;
    return value;
}
