#include "dispersion/medium_dispersion.h"

#include "dispersion/wavelengths.h"

bool MediumDispersion::IndexAt(double wavelengthNm, double& n) const {
    const double um = Micrometres(wavelengthNm);
    switch (source) {
        case Source::Unknown:
            return false;
        case Source::Glass:
            if (glass->formula.kind != 0) {
                double value = 0.0;
                if (!glass->formula.Index(um, value)) return false;
                // A shift, not a scaling of n − 1: a column that differs from the catalogue
                // (a rounded or a melt's value) differs by an added amount, and the shift keeps
                // the glass's own dispersion, nF − nC and its partial dispersions, unchanged.
                n = nd + (value - formulaAtD);
                return true;
            }
            n = model.Index(um);
            return true;
        case Source::Abbe:
            n = model.Index(um);
            return true;
    }
    return false;
}

double MediumDispersion::Vd() const {
    switch (source) {
        case Source::Unknown:
            return 0.0;
        case Source::Glass:
            return glass->vd;
        case Source::Abbe:
            return model.vd;
    }
    return 0.0;
}

bool GlassDispersion(const Glass& glass, double nd, MediumDispersion& out) {
    MediumDispersion d;
    d.source = MediumDispersion::Source::Glass;
    d.nd = nd;
    d.glass = &glass;
    if (glass.formula.kind != 0) {
        if (!glass.formula.Index(Micrometres(kDLineNm), d.formulaAtD)) return false;
    } else if (glass.vd > 0.0) {
        d.model = MakeAbbeModel(nd, glass.vd);
    } else {
        return false;
    }
    out = d;
    return true;
}

MediumDispersion AbbeDispersion(double nd, double vd) {
    MediumDispersion d;
    d.source = MediumDispersion::Source::Abbe;
    d.nd = nd;
    d.model = MakeAbbeModel(nd, vd);
    return d;
}
