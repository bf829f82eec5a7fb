/*
 * Aims successive rays at stop points along a curve, starting each from a polynomial through the
 * last rays found, or from the aimer's own start while fewer than two are stored.
 */
#include "analysis/run_aiming.h"

bool RunAimer::Aim(double x, double y, double t, AimedRay& aimed) {
    bool found = false;
    if (found_ >= 2) {
        // Lagrange's polynomial through the last two or three rays, at t.
        const int n = found_ >= 3 ? 3 : 2;
        double u = 0.0, v = 0.0;
        for (int i = 0; i < n; ++i) {
            double w = 1.0;
            for (int k = 0; k < n; ++k) {
                // The stored places must differ, or this divides by zero. Evenly spaced places
                // give weights 3, −3 and 1, latest first.
                if (k != i) w *= (t - t_[k]) / (t_[i] - t_[k]);
            }
            u += w * u_[i];
            v += w * v_[i];
        }
        found = aimer_.AimFrom(x, y, u, v, aimed);
    } else {
        found = aimer_.Aim(x, y, aimed);
    }
    if (!found) {
        found_ = 0;
        return false;
    }
    for (int i = 2; i > 0; --i) {
        t_[i] = t_[i - 1];
        u_[i] = u_[i - 1];
        v_[i] = v_[i - 1];
    }
    t_[0] = t;
    u_[0] = aimed.u;
    v_[0] = aimed.v;
    if (found_ < 3) ++found_;
    return true;
}
