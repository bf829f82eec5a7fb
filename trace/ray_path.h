#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "geometry/point.h"

// The points a traced ray passes through, in order: its start, then one point per surface it
// crosses, then where it ends. Owned by the caller; the traces only append. The first
// kInlineCapacity points live inside the object, so tracing any ordinary lens needs no heap
// allocation; longer paths move to the heap and keep growing (and keep that storage through
// clear(), so a path reused for lenses of any length allocates only when it outgrows itself).
class RayPath {
public:
    static constexpr std::size_t kInlineCapacity = 40;

    RayPath() = default;
    RayPath(const RayPath& other) : discards_(other.discards_) { *this = other; }
    RayPath& operator=(const RayPath& other);

    // A path that keeps none of the points appended to it and stays empty: for the traces of the
    // paraxial constructions, whose points nobody reads, on lenses of any length without
    // allocating.
    static RayPath Discarding() { return RayPath(true); }

    void push_back(const Point& p);
    void clear();

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Point* begin() const { return data(); }
    const Point* end() const { return data() + size_; }
    const Point& operator[](std::size_t i) const { return data()[i]; }
    const Point& front() const { return data()[0]; }
    const Point& back() const { return data()[size_ - 1]; }

private:
    explicit RayPath(bool discards) : discards_(discards) {}

    const Point* data() const { return onHeap_ ? heap_.data() : inline_.data(); }

    std::array<Point, kInlineCapacity> inline_{};
    std::vector<Point> heap_;
    std::size_t size_ = 0;
    bool onHeap_ = false;
    bool discards_ = false;
};
