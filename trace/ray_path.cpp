/*
 * Appends fill the inline array until the 41st point moves them all to the vector, keeping the
 * points contiguous for data().
 */
#include "trace/ray_path.h"

RayPath& RayPath::operator=(const RayPath& other) {
    if (this == &other) return *this;
    // The target keeps its own discards_, so a discarding path stays empty after assignment.
    clear();
    for (const Point& p : other) push_back(p);
    return *this;
}

void RayPath::push_back(const Point& p) {
    if (discards_) return;
    if (!onHeap_ && size_ == kInlineCapacity) {
        heap_.assign(inline_.begin(), inline_.end());
        onHeap_ = true;
    }
    if (onHeap_) {
        heap_.push_back(p);
    } else {
        inline_[size_] = p;
    }
    ++size_;
}

void RayPath::clear() {
    heap_.clear();
    onHeap_ = false;
    size_ = 0;
}
