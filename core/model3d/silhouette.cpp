#include "core/model3d/silhouette.h"

#include "core/model3d/vertex_set.h"

namespace KS50 {

float* TSilhouette::scratch_ = nullptr;
int TSilhouette::scratchCapacity_ = 0;
TVertex2d* TSilhouette::outline_ = nullptr;
int TSilhouette::outlineCapacity_ = 0;

TSilhouette::TSilhouette(float width, const TColor& color) : width_(width) {
    color_.FromColor(color);
}

void TSilhouette::GrowScratch(int count) {
    if (count <= scratchCapacity_) {
        return;
    }
    const int capacity = count * 3 / 2;
    delete[] scratch_;
    scratch_ = new float[size_t(capacity)];
    scratchCapacity_ = capacity;
}

void TSilhouette::FreeSharedBuffers() {
    delete[] scratch_;
    scratch_ = nullptr;
    scratchCapacity_ = 0;
    delete[] outline_;
    outline_ = nullptr;
    outlineCapacity_ = 0;
}

}  // namespace KS50
