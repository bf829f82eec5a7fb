#include "analysis/run_aiming.h"

bool RunAimer::Aim(double x, double y, AimedRay& aimed) {
    bool found = false;
    if (found_ >= 3) {
        found = aimer_.AimFrom(x, y, 3.0 * u_[0] - 3.0 * u_[1] + u_[2],
                               3.0 * v_[0] - 3.0 * v_[1] + v_[2], aimed);
    } else if (found_ == 2) {
        found = aimer_.AimFrom(x, y, 2.0 * u_[0] - u_[1], 2.0 * v_[0] - v_[1], aimed);
    } else {
        found = aimer_.Aim(x, y, aimed);
    }
    if (!found) {
        found_ = 0;
        return false;
    }
    u_[2] = u_[1];
    v_[2] = v_[1];
    u_[1] = u_[0];
    v_[1] = v_[0];
    u_[0] = aimed.u;
    v_[0] = aimed.v;
    if (found_ < 3) ++found_;
    return true;
}
