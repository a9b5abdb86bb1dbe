#include "core/render/rect_packer.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace KS50 {

namespace {

struct PackNode {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    std::unique_ptr<PackNode> child[2];  // both absent or both present
    TImageInfo* image = nullptr;         // not owned; only a leaf holds one

    PackNode(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};

// The key pair that orders images for packing: (longer side, shorter side) for an image that
// may turn, (height, width) for one that may not.
std::pair<int32_t, int32_t> PackingKey(const TImageInfo* image) {
    const int32_t w = image->Width();
    const int32_t h = image->Height();
    if (image->noRotate) {
        return {h, w};
    }
    return w >= h ? std::make_pair(w, h) : std::make_pair(h, w);
}

// The cuts leave the row (or column) at `at` to neither child: the gap between neighbours.
void CutHorizontally(PackNode& node, int32_t at) {
    node.child[0].reset(new PackNode(node.left, node.top, node.right, node.top + at));
    node.child[1].reset(new PackNode(node.left, node.top + at + 1, node.right, node.bottom));
}

void CutVertically(PackNode& node, int32_t at) {
    node.child[0].reset(new PackNode(node.left, node.top, node.left + at, node.bottom));
    node.child[1].reset(new PackNode(node.left + at + 1, node.top, node.right, node.bottom));
}

// In 64 bits so that no page size can overflow the product.
int64_t SixTenths(int32_t side) {
    return static_cast<int64_t>(side) * 6 / 10;
}

PackNode* Place(PackNode& node, TImageInfo* image, bool turned) {
    node.image = image;
    image->left = node.left;
    image->top = node.top;
    image->right = node.right;
    image->bottom = node.bottom;
    image->rotated = turned;
    return &node;
}

// Every cut leaves child 0 strictly smaller than its node unless the image fits that child
// exactly, so following child 0 after a cut always ends.
PackNode* Insert(PackNode* node, TImageInfo* image) {
    const int32_t w = image->Width();
    const int32_t h = image->Height();
    const int32_t longSide = std::max(w, h);
    const int32_t shortSide = std::min(w, h);
    for (;;) {
        const int32_t nw = node->Width();
        const int32_t nh = node->Height();
        if (image->noRotate ? (w > nw || h > nh) : (longSide > nw && longSide > nh)) {
            return nullptr;
        }
        if (node->child[0]) {
            if (PackNode* found = Insert(node->child[0].get(), image)) {
                return found;
            }
            return Insert(node->child[1].get(), image);
        }
        if (node->image != nullptr) {
            return nullptr;
        }
        if (w == nw && h == nh) {
            return Place(*node, image, false);
        }
        if (image->noRotate) {
            if (nw - w > nh - h) {
                CutVertically(*node, w);
            } else {
                CutHorizontally(*node, h);
            }
            node = node->child[0].get();
            continue;
        }
        if (w == nh && h == nw) {
            return Place(*node, image, true);
        }
        // Cuts along the long side prepare an exact fit in the next step; a strip is cut off
        // when the long side takes more than six tenths of the node.
        bool vertical;
        int32_t at;
        if (nw == longSide) {
            vertical = false;
            at = shortSide;
        } else if (nh == longSide) {
            vertical = true;
            at = shortSide;
        } else if (nw > longSide && SixTenths(nw) < longSide) {
            vertical = true;
            at = longSide;
        } else if (nh > longSide && SixTenths(nh) < longSide) {
            vertical = false;
            at = longSide;
        } else {
            vertical = nw >= nh;
            at = longSide;
        }
        if (at > (vertical ? nw : nh)) {
            return nullptr;
        }
        if (vertical) {
            CutVertically(*node, at);
        } else {
            CutHorizontally(*node, at);
        }
        node = node->child[0].get();
    }
}

void CollectPlaced(const PackNode& root, std::vector<TImageInfo*>& out) {
    std::vector<const PackNode*> pending{&root};
    while (!pending.empty()) {
        const PackNode* node = pending.back();
        pending.pop_back();
        if (node->image != nullptr) {
            out.push_back(node->image);
        }
        if (node->child[0]) {
            pending.push_back(node->child[1].get());
            pending.push_back(node->child[0].get());
        }
    }
}

}  // namespace

int PackRectangles(const TRect& page, std::vector<TImageInfo*>& images) {
    PackNode root(page.left, page.top, page.right, page.bottom);
    // Largest first; a stable sort keeps images of equal keys in the order given.
    std::vector<TImageInfo*> order = images;
    std::stable_sort(order.begin(), order.end(), [](const TImageInfo* a, const TImageInfo* b) {
        return PackingKey(b) < PackingKey(a);
    });
    std::vector<TImageInfo*> failed;
    for (TImageInfo* image : order) {
        if (image->Width() < 0 || image->Height() < 0 || Insert(&root, image) == nullptr) {
            failed.push_back(image);
        }
    }
    images.clear();
    CollectPlaced(root, images);
    const int placed = static_cast<int>(images.size());
    images.insert(images.end(), failed.begin(), failed.end());
    return placed;
}

}  // namespace KS50
