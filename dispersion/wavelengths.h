#pragma once

// The Fraunhofer lines at which catalogue glasses are specified, in nm: the d-line (helium) is the
// wavelength of every index column, F and C (hydrogen) fix the Abbe number
// νd = (nd − 1) / (nF − nC), and g (mercury) the partial dispersion P_g,F = (ng − nF) / (nF − nC).
constexpr double kFLineNm = 486.1327;
constexpr double kDLineNm = 587.5618;
constexpr double kCLineNm = 656.2725;
constexpr double kGLineNm = 435.8343;

// A wavelength in nm as the glass formulas take it, in µm. Every conversion goes through here,
// so that the d-line in µm is one and the same number wherever it is compared.
constexpr double Micrometres(double nm) { return nm * 1e-3; }
