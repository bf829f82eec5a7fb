#include "analysis/fan_aiming.h"

#include <cmath>

Ray RayFromObject(const Point& object, double aimY, double aimZ, float startZ) {
    const double dy = aimY - object.y;
    const double dz = aimZ - object.z;
    const double length = std::hypot(dy, dz);
    Ray ray(object, Vector(0.0f, static_cast<float>(dy / length), static_cast<float>(dz / length)));
    if (object.z > startZ) {
        const double t = (static_cast<double>(startZ) - object.z) / dz;
        ray.origin = Point(0.0f, static_cast<float>(object.y + t * dy), startZ);
    }
    return ray;
}

AimResult AimFromObject(TracedLens& traced, const Point& object, double aimZ, double guessY,
                        double slope, double fallbackY, double stopHeight, double tolerance) {
    auto heightAt = [&](double aimY, double& height) {
        return HeightOnPlane(traced.fromFrontToStop,
                             RayFromObject(object, aimY, aimZ, traced.startZ), traced.stopZ,
                             traced.path, height);
    };
    return Aim(heightAt, guessY, slope, fallbackY, stopHeight, tolerance);
}
