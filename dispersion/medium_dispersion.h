#pragma once

#include "dispersion/abbe_model.h"
#include "dispersion/glass_table.h"

// How the index of the medium behind one row of a lens file varies with wavelength, from the
// row's glass or abbe line. The row's index column stays the d-line index and wins there: every
// value is exactly the column's at the d-line.
struct MediumDispersion {
    enum class Source {
        Unknown,  // no line for the row
        Glass,    // "# glass:": a catalogue glass, by its formula
        Abbe,     // "# abbe:" (or a catalogue glass the table gives no formula for): AbbeModel
    };
    Source source = Source::Unknown;
    double nd = 0.0;               // the row's index column (the float the loader read)
    const Glass* glass = nullptr;  // Source::Glass: the table's row; nullptr otherwise
    AbbeModel model;               // Source::Abbe, and a Glass without a formula
    // Source::Glass with a formula: the formula's index at the d-line, which the formula's
    // values are shifted by so that they equal the column there.
    double formulaAtD = 0.0;

    // The index at wavelengthNm (nm): for a glass with a formula nd + (formula(λ) − formula(d)),
    // otherwise the Abbe model of nd and νd. False, writing nothing, for Unknown or where the
    // formula gives no index.
    bool IndexAt(double wavelengthNm, double& n) const;

    // The Abbe number the row's dispersion has: the line's νd for an abbe line, the table's
    // Vd for a glass; 0 for Unknown.
    double Vd() const;
};

// A row's dispersion from a table glass, by its formula (its table Vd through AbbeModel when
// the table gives no formula); false, writing nothing, when the formula gives no index at the
// d-line, or the table gives neither a formula nor an Abbe number.
bool GlassDispersion(const Glass& glass, double nd, MediumDispersion& out);

// A row's dispersion from an Abbe number.
MediumDispersion AbbeDispersion(double nd, double vd);
