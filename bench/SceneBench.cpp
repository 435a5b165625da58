// Scene graph hot paths: the per-frame hierarchy update and box culling, each beside a flat-array
// loop doing the same arithmetic.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

#include "ZorvAxisAlignedBox.h"
#include "ZorvCamera.h"
#include "ZorvMath.h"
#include "ZorvSceneManager.h"
#include "ZorvSceneNode.h"

using namespace Zorv;

namespace {

// A minimal concrete scene manager, so the benchmarks can create one directly. The type name is a
// static local because the function returns a reference to it.
class BenchSceneManager : public SceneManager {
public:
    BenchSceneManager() : SceneManager("bench") {}
    const String& getTypeName() const override {
        static const String type = "BenchSceneManager";
        return type;
    }
};

// 100,000 nodes in five levels: 10, 100, 1,000, 10,000, then 88,890 leaves; and a 10,000-node
// hierarchy (10, 100, 1,000, 8,890) whose nodes all fit in the processor's caches.
constexpr size_t kLargeLevels[] = {10, 100, 1000, 10000, 88890};
constexpr size_t kSmallLevels[] = {10, 100, 1000, 8890};

/// The same hierarchy twice: as scene nodes, and as flat arrays (parents before children).
struct Hierarchy {
    // Owns the tree that the node pointers below refer to. Hierarchy never deletes those nodes
    // itself.
    BenchSceneManager sm;
    std::vector<SceneNode*> nodes;
    // Parallel to nodes: parent[i] is the index of the parent of nodes[i]. It is always smaller
    // than i, because levels are created from the top down.
    std::vector<int> parent; // −1 for children of the root
    std::vector<std::vector<int>> children;

    // Taking the array by reference lets the compiler deduce the number of levels, so both size
    // tables work without passing a count.
    template <size_t N> explicit Hierarchy(const size_t (&levelSizes)[N]) {
        std::mt19937 rng(7);
        std::vector<int> previousLevel;
        SceneNode* root = sm.getRootSceneNode();
        for (size_t level = 0; level < N; ++level) {
            std::vector<int> thisLevel;
            // Spreads a level evenly over the one above. With 100 nodes under 10 parents, i * 10 /
            // 100 gives parent 0 for i from 0 to 9, parent 1 for 10 to 19, and so on. The 88,890
            // leaves under 10,000 parents come out at 8 or 9 each.
            for (size_t i = 0; i < levelSizes[level]; ++i) {
                // Siblings are created one after the other, as a loader building a scene does.
                const int p = previousLevel.empty() ? -1 : previousLevel[i * previousLevel.size() / levelSizes[level]];
                SceneNode* parentNode = p < 0 ? root : nodes[static_cast<size_t>(p)];
                SceneNode* n = parentNode->createChildSceneNode(
                    Vector3(Real(rng() % 100), Real(rng() % 100), Real(rng() % 100)),
                    Quaternion(Radian(Real(rng() % 628) / 100), Vector3(1, 2, 3).normalisedCopy()));
                nodes.push_back(n);
                parent.push_back(p);
                // Holds indices into nodes, not positions within the level, so the next level can
                // use them as parents directly.
                thisLevel.push_back(static_cast<int>(nodes.size() - 1));
            }
            previousLevel = thisLevel;
        }
        children.resize(nodes.size());
        for (size_t i = 0; i < parent.size(); ++i) {
            if (parent[i] >= 0) children[static_cast<size_t>(parent[i])].push_back(static_cast<int>(i));
        }
        // Updates the whole new tree once here, before any timing, so that the first measured
        // frame doesn't carry the work left over from creating the nodes.
        root->_update(true, false);
    }

    /// A fixed random choice of moved nodes, and every node that must be derived because of them
    /// (the moved nodes and their subtrees), in parent-before-child order.
    void choose(double fraction, std::vector<int>& moved, std::vector<int>& updated) const {
        // The fixed seed gives the same choice on each call for a given hierarchy, so the scene
        // graph and the flat arrays update the same nodes.
        std::mt19937 rng(11);
        std::vector<char> isMoved(nodes.size(), 0);
        moved.clear();
        // Moving everything is handled apart, because drawing at random until the last few
        // unmarked nodes turn up would take very long.
        if (fraction >= 1) {
            for (size_t i = 0; i < nodes.size(); ++i) moved.push_back(static_cast<int>(i));
        } else {
            const size_t count = static_cast<size_t>(double(nodes.size()) * fraction);
            while (moved.size() < count) {
                const int i = static_cast<int>(rng() % nodes.size());
                // Repeated draws are dropped, so moved holds distinct indices. At 1 percent of
                // 100,000 nodes the loop ends with exactly 1,000.
                if (!isMoved[static_cast<size_t>(i)]) {
                    isMoved[static_cast<size_t>(i)] = 1;
                    moved.push_back(i);
                }
            }
        }
        // The branch for all nodes fills moved without setting the flags, and the pass below
        // relies on them.
        for (int i : moved) isMoved[static_cast<size_t>(i)] = 1;
        std::vector<char> dirty(nodes.size(), 0);
        updated.clear();
        // Node indices are already parent-before-child.
        for (size_t i = 0; i < nodes.size(); ++i) {
            const int p = parent[i];
            // One forward pass is enough, since the parent's flag is already final when a child is
            // reached. Moving node 0 alone marks it, its children 10 to 19, their children 110 to
            // 209, and so on down to the leaves.
            if (isMoved[i] || (p >= 0 && dirty[static_cast<size_t>(p)])) {
                dirty[i] = 1;
                updated.push_back(static_cast<int>(i));
            }
        }
    }
};

Hierarchy& hierarchy(int64_t nodeCount) {
    // Both hierarchies are built on the first call, whichever is asked for, and are shared by the
    // benchmarks. Positions set by one benchmark are therefore still there for the next.
    static Hierarchy large(kLargeLevels);
    static Hierarchy small(kSmallLevels);
    return nodeCount > 10000 ? large : small;
}

void BM_SceneGraphUpdate(benchmark::State& state) {
    Hierarchy& h = hierarchy(state.range(1));
    std::vector<int> moved, updated;
    // The first argument is the percentage of nodes moved, the second the node count that selects
    // the hierarchy.
    h.choose(double(state.range(0)) / 100, moved, updated);
    Real wobble = 0;
    for (auto _ : state) {
        // Climbs in steps of 0.01 until it passes 1, then starts again at 0, so each frame sets a
        // position different from the last one.
        wobble = wobble > 1 ? 0 : wobble + Real(0.01);
        for (int i : moved) h.nodes[static_cast<size_t>(i)]->setPosition(Vector3(wobble, 1, 2));
        // What a frame runs before culling: the queued updates, then the walk from the root.
        h.sm._updateSceneGraph(nullptr);
    }
    benchmark::DoNotOptimize(h.nodes.back()->_getDerivedPosition());
    // Counts the nodes that need deriving, not the ones moved, so the time per item can be
    // compared with the flat-array loop.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(updated.size()));
    state.counters["updated_per_frame"] = double(updated.size());
}
// Gives four runs: 1 and 100 percent moved, each on the large and the small hierarchy.
BENCHMARK(BM_SceneGraphUpdate)->ArgsProduct({{1, 100}, {100000, 10000}})->Unit(benchmark::kMicrosecond);

/// The derivation alone on flat arrays, over the same nodes.
void BM_FlatArrayUpdateBaseline(benchmark::State& state) {
    Hierarchy& h = hierarchy(state.range(1));
    std::vector<int> moved, updated;
    h.choose(double(state.range(0)) / 100, moved, updated);

    const size_t n = h.nodes.size();
    std::vector<Vector3> pos(n), scl(n, Vector3::UNIT_SCALE), dPos(n), dScl(n, Vector3::UNIT_SCALE);
    std::vector<Quaternion> rot(n), dRot(n);
    // Copies the local transforms before timing. Scales are not copied; they stay at one, but are
    // still multiplied below so the arithmetic is the same.
    for (size_t i = 0; i < n; ++i) {
        pos[i] = h.nodes[i]->getPosition();
        rot[i] = h.nodes[i]->getOrientation();
    }
    Real wobble = 0;
    for (auto _ : state) {
        wobble = wobble > 1 ? 0 : wobble + Real(0.01);
        for (int i : moved) pos[static_cast<size_t>(i)] = Vector3(wobble, 1, 2);
        // The list has parents before children, so when both are in it the child reads what was
        // just computed for its parent.
        for (int ii : updated) {
            const size_t i = static_cast<size_t>(ii);
            const int p = h.parent[i];
            // Children of the root take their local values unchanged, which treats the root as an
            // identity transform.
            if (p < 0) {
                dRot[i] = rot[i];
                dScl[i] = scl[i];
                dPos[i] = pos[i];
            } else {
                const size_t pi = static_cast<size_t>(p);
                dRot[i] = dRot[pi] * rot[i];
                dScl[i] = dScl[pi] * scl[i];
                // The order matters: the parent's scale stretches the local position, its rotation
                // turns the result, and its position is added last.
                dPos[i] = dRot[pi] * (dScl[pi] * pos[i]) + dPos[pi];
            }
        }
        // Makes the compiler treat the arrays as read after each pass, so it can't drop the
        // stores.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(dPos.back());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(updated.size()));
    state.counters["updated_per_frame"] = double(updated.size());
}
BENCHMARK(BM_FlatArrayUpdateBaseline)->ArgsProduct({{1, 100}, {100000, 10000}})->Unit(benchmark::kMicrosecond);

/// 100,000 boxes around a camera, about half of them inside its frustum.
struct BoxField {
    BenchSceneManager sm;
    // This initialiser uses sm, so sm has to stay declared above it.
    Camera* cam = sm.createCamera("cam");
    std::vector<AxisAlignedBox> boxes;
    BoxField() {
        cam->setNearClipDistance(1);
        cam->setFarClipDistance(500);
        cam->setPosition(0, 10, 0);
        cam->lookAt(Vector3(100, 0, -100));
        // Each benchmark below has its own static field, but the fixed seed fills them all with
        // the same boxes, so their "visible" counters can be compared.
        std::mt19937 rng(3);
        std::uniform_real_distribution<Real> coord(-400, 400), size(0.5, 20);
        for (int i = 0; i < 100000; ++i) {
            // Dividing the height by 4 gives a flat field: centres lie within 400 of the origin in
            // x and z, but within 100 in y.
            const Vector3 c(coord(rng), coord(rng) / 4, coord(rng));
            // Half sizes are always positive, so each box has its minimum below its maximum. Full
            // edges run from 1 to 40.
            const Vector3 half(size(rng), size(rng), size(rng));
            boxes.emplace_back(c - half, c + half);
        }
    }
};

void BM_CameraIsVisibleBox(benchmark::State& state) {
    static BoxField field;
    size_t visible = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter reported at the end is for one pass over the boxes,
        // not a sum.
        visible = 0;
        for (const AxisAlignedBox& b : field.boxes) visible += field.cam->isVisible(b) ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(field.boxes.size()));
    state.counters["visible"] = double(visible);
}
BENCHMARK(BM_CameraIsVisibleBox)->Unit(benchmark::kMicrosecond);

/// The same six-plane test written out by hand on the camera's planes.
void BM_HandWrittenBoxTestBaseline(benchmark::State& state) {
    static BoxField field;
    Plane planes[6];
    // The planes are copied before the loop, so this baseline doesn't pay for fetching them from
    // the camera.
    std::copy(field.cam->getFrustumPlanes(), field.cam->getFrustumPlanes() + 6, planes);
    size_t visible = 0;
    for (auto _ : state) {
        visible = 0;
        for (const AxisAlignedBox& b : field.boxes) {
            const Vector3 centre = b.getCenter();
            const Vector3 half = b.getHalfSize();
            bool in = true;
            for (const Plane& p : planes) {
                const Real dist = p.normal.dotProduct(centre) + p.d;
                const Real reach = std::fabs(p.normal.x * half.x) + std::fabs(p.normal.y * half.y) +
                                   std::fabs(p.normal.z * half.z);
                // The box is outside when its centre lies farther behind the plane than the box
                // reaches along the normal. With normal (1, 0, 0), d = 0 and a half width of 2, a
                // centre at x = -3 is rejected (-3 < -2), while one at x = -1 straddles the plane
                // and is kept.
                if (dist < -reach) {
                    in = false;
                    break;
                }
            }
            visible += in ? 1 : 0;
        }
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(field.boxes.size()));
    state.counters["visible"] = double(visible);
}
BENCHMARK(BM_HandWrittenBoxTestBaseline)->Unit(benchmark::kMicrosecond);

/// The hand-written test again, testing all six planes without early exits.
void BM_HandWrittenBranchFreeBoxTestBaseline(benchmark::State& state) {
    static BoxField field;
    Plane planes[6];
    std::copy(field.cam->getFrustumPlanes(), field.cam->getFrustumPlanes() + 6, planes);
    size_t visible = 0;
    for (auto _ : state) {
        visible = 0;
        for (const AxisAlignedBox& b : field.boxes) {
            const Vector3 centre = b.getCenter();
            const Vector3 half = b.getHalfSize();
            bool out = false;
            for (const Plane& p : planes) {
                const Real dist = p.normal.dotProduct(centre) + p.d;
                const Real reach = std::fabs(p.normal.x * half.x) + std::fabs(p.normal.y * half.y) +
                                   std::fabs(p.normal.z * half.z);
                // Collects the result of all six planes without a branch, so a box costs the same
                // whether it is in or out.
                out |= dist < -reach;
            }
            visible += out ? 0 : 1;
        }
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(field.boxes.size()));
    state.counters["visible"] = double(visible);
}
BENCHMARK(BM_HandWrittenBranchFreeBoxTestBaseline)->Unit(benchmark::kMicrosecond);

/// The hand-written test in its cheapest form: per plane, only the corner farthest along the normal.
void BM_HandWrittenFarCornerBoxTestBaseline(benchmark::State& state) {
    static BoxField field;
    Plane planes[6];
    std::copy(field.cam->getFrustumPlanes(), field.cam->getFrustumPlanes() + 6, planes);
    size_t visible = 0;
    for (auto _ : state) {
        visible = 0;
        for (const AxisAlignedBox& b : field.boxes) {
            const Vector3& lo = b.getMinimum();
            const Vector3& hi = b.getMaximum();
            bool out = false;
            for (const Plane& p : planes) {
                // Picks the maximum or minimum per axis by the sign of the normal. If this corner
                // is behind the plane, the whole box is. With normal (-1, 0, 0), d = 5 and x from
                // 6 to 8 it takes 6, and -6 + 5 = -1 puts the box outside.
                const Vector3 corner(p.normal.x >= 0 ? hi.x : lo.x, p.normal.y >= 0 ? hi.y : lo.y,
                                     p.normal.z >= 0 ? hi.z : lo.z);
                out |= p.normal.dotProduct(corner) + p.d < 0;
            }
            visible += out ? 0 : 1;
        }
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(field.boxes.size()));
    state.counters["visible"] = double(visible);
}
BENCHMARK(BM_HandWrittenFarCornerBoxTestBaseline)->Unit(benchmark::kMicrosecond);

} // namespace
