#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "geometry/point.h"

// The points a traced ray passes through, in order: its start, then one point per surface it
// crosses, then where it ends. Owned by the caller; the traces only append. The first
// kInlineCapacity points live inside the object, so tracing any ordinary lens needs no heap
// allocation; longer paths move to the heap and keep growing.
class RayPath {
public:
    static constexpr std::size_t kInlineCapacity = 40;

    RayPath() = default;
    RayPath(const RayPath& other) { *this = other; }
    RayPath& operator=(const RayPath& other);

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
    const Point* data() const { return onHeap_ ? heap_.data() : inline_.data(); }

    std::array<Point, kInlineCapacity> inline_{};
    std::vector<Point> heap_;
    std::size_t size_ = 0;
    bool onHeap_ = false;
};
