// Scene graph hot paths: the per-frame hierarchy update and box culling, each beside a flat-array
// loop doing the same arithmetic.
#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <random>
#include <vector>

#include "ZorvAxisAlignedBox.h"
#include "ZorvCamera.h"
#include "ZorvMath.h"
#include "ZorvMovableObject.h"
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

// A unit box, the smallest honest attached object: its world box is derived from the node's full
// transform on every bounds update, as an entity's is.
class BoxObject : public MovableObject {
public:
    explicit BoxObject(const String& name) : MovableObject(name) { mBox.setExtents(-1, -1, -1, 1, 1, 1); }
    const String& getMovableType() const override {
        static const String t = "BenchBox";
        return t;
    }
    const AxisAlignedBox& getBoundingBox() const override { return mBox; }
    Real getBoundingRadius() const override { return Real(1.74); }
    void _updateRenderQueue(RenderQueue*) override {}
    void visitRenderables(Renderable::Visitor*, bool) override {}

private:
    AxisAlignedBox mBox;
};

// 100,000 nodes in five levels: 10, 100, 1,000, 10,000, then 88,890 leaves; and a 10,000-node
// hierarchy (10, 100, 1,000, 8,890) whose nodes all fit in the processor's caches.
constexpr size_t kLargeLevels[] = {10, 100, 1000, 10000, 88890};
constexpr size_t kSmallLevels[] = {10, 100, 1000, 8890};

/// The same hierarchy twice: as scene nodes, and as flat arrays (parents before children).
struct Hierarchy {
    BenchSceneManager sm;
    std::vector<SceneNode*> nodes;
    std::vector<std::unique_ptr<BoxObject>> objects;
    std::vector<int> parent; // −1 for children of the root
    // Children of node i are childIndex[childStart[i] .. childStart[i + 1]).
    std::vector<int> childStart, childIndex;

    template <size_t N> Hierarchy(const size_t (&levelSizes)[N], bool withObjects) {
        std::mt19937 rng(7);
        std::vector<int> previousLevel;
        SceneNode* root = sm.getRootSceneNode();
        for (size_t level = 0; level < N; ++level) {
            std::vector<int> thisLevel;
            for (size_t i = 0; i < levelSizes[level]; ++i) {
                // Siblings are created one after the other, each with its object, as a loader
                // building a scene does.
                const int p = previousLevel.empty() ? -1 : previousLevel[i * previousLevel.size() / levelSizes[level]];
                SceneNode* parentNode = p < 0 ? root : nodes[static_cast<size_t>(p)];
                SceneNode* n = parentNode->createChildSceneNode(
                    Vector3(Real(rng() % 100), Real(rng() % 100), Real(rng() % 100)),
                    Quaternion(Radian(Real(rng() % 628) / 100), Vector3(1, 2, 3).normalisedCopy()));
                if (withObjects) {
                    objects.push_back(std::make_unique<BoxObject>("box" + std::to_string(nodes.size())));
                    n->attachObject(objects.back().get());
                }
                nodes.push_back(n);
                parent.push_back(p);
                thisLevel.push_back(static_cast<int>(nodes.size() - 1));
            }
            previousLevel = thisLevel;
        }
        std::vector<std::vector<int>> children(nodes.size());
        for (size_t i = 0; i < parent.size(); ++i) {
            if (parent[i] >= 0) children[static_cast<size_t>(parent[i])].push_back(static_cast<int>(i));
        }
        for (const std::vector<int>& c : children) {
            childStart.push_back(static_cast<int>(childIndex.size()));
            childIndex.insert(childIndex.end(), c.begin(), c.end());
        }
        childStart.push_back(static_cast<int>(childIndex.size()));
        root->_update(true, false);
    }
    ~Hierarchy() {
        for (SceneNode* n : nodes) n->detachAllObjects();
    }

    /// A fixed random choice of moved nodes; every node that must be derived because of them
    /// (the moved nodes and their subtrees), in parent-before-child order; and every node whose
    /// bounds must be rebuilt (those and their ancestors), in child-before-parent order.
    void choose(double fraction, std::vector<int>& moved, std::vector<int>& updated, std::vector<int>& rebound) const {
        std::mt19937 rng(11);
        std::vector<char> isMoved(nodes.size(), 0);
        moved.clear();
        if (fraction >= 1) {
            for (size_t i = 0; i < nodes.size(); ++i) moved.push_back(static_cast<int>(i));
        } else {
            const size_t count = static_cast<size_t>(double(nodes.size()) * fraction);
            while (moved.size() < count) {
                const int i = static_cast<int>(rng() % nodes.size());
                if (!isMoved[static_cast<size_t>(i)]) {
                    isMoved[static_cast<size_t>(i)] = 1;
                    moved.push_back(i);
                }
            }
        }
        for (int i : moved) isMoved[static_cast<size_t>(i)] = 1;
        std::vector<char> dirty(nodes.size(), 0);
        updated.clear();
        // Node indices are already parent-before-child.
        for (size_t i = 0; i < nodes.size(); ++i) {
            const int p = parent[i];
            if (isMoved[i] || (p >= 0 && dirty[static_cast<size_t>(p)])) {
                dirty[i] = 1;
                updated.push_back(static_cast<int>(i));
            }
        }
        std::vector<char> reboundFlag(dirty);
        for (size_t i = nodes.size(); i-- > 0;) {
            if (reboundFlag[i] && parent[i] >= 0) reboundFlag[static_cast<size_t>(parent[i])] = 1;
        }
        rebound.clear();
        for (size_t i = nodes.size(); i-- > 0;) {
            if (reboundFlag[i]) rebound.push_back(static_cast<int>(i));
        }
    }
};

Hierarchy& hierarchy(int64_t nodeCount, bool withObjects) {
    if (withObjects) {
        static Hierarchy large(kLargeLevels, true);
        static Hierarchy small(kSmallLevels, true);
        return nodeCount > 10000 ? large : small;
    }
    static Hierarchy large(kLargeLevels, false);
    static Hierarchy small(kSmallLevels, false);
    return nodeCount > 10000 ? large : small;
}

// Arguments: percentage of nodes moved per frame, node count, one object per node (1) or none (0).
void BM_SceneGraphUpdate(benchmark::State& state) {
    Hierarchy& h = hierarchy(state.range(1), state.range(2) != 0);
    std::vector<int> moved, updated, rebound;
    h.choose(double(state.range(0)) / 100, moved, updated, rebound);
    Real wobble = 0;
    for (auto _ : state) {
        wobble = wobble > 1 ? 0 : wobble + Real(0.01);
        for (int i : moved) h.nodes[static_cast<size_t>(i)]->setPosition(Vector3(wobble, 1, 2));
        // What a frame runs before culling: the queued updates, then the walk from the root.
        h.sm._updateSceneGraph(nullptr);
    }
    benchmark::DoNotOptimize(h.nodes.back()->_getDerivedPosition());
    benchmark::DoNotOptimize(h.sm.getRootSceneNode()->_getWorldAABB());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(updated.size()));
    state.counters["updated_per_frame"] = double(updated.size());
}
BENCHMARK(BM_SceneGraphUpdate)
    ->ArgsProduct({{1, 100}, {100000, 10000}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

/**
 * The same frame on flat arrays: the derivation of every node that must be derived and, with
 * objects, the full transform, the object's world box and the bounds of every node on the way up.
 */
void BM_FlatArrayUpdateBaseline(benchmark::State& state) {
    const bool withObjects = state.range(2) != 0;
    Hierarchy& h = hierarchy(state.range(1), withObjects);
    std::vector<int> moved, updated, rebound;
    h.choose(double(state.range(0)) / 100, moved, updated, rebound);

    const size_t n = h.nodes.size();
    std::vector<Vector3> pos(n), scl(n, Vector3::UNIT_SCALE), dPos(n), dScl(n, Vector3::UNIT_SCALE);
    std::vector<Quaternion> rot(n), dRot(n);
    std::vector<Matrix4> full(n);
    std::vector<Vector3> objMin(n), objMax(n), boxMin(n), boxMax(n);
    for (size_t i = 0; i < n; ++i) {
        pos[i] = h.nodes[i]->getPosition();
        rot[i] = h.nodes[i]->getOrientation();
    }
    const Vector3 localHalf(1, 1, 1);
    auto frame = [&](const std::vector<int>& derive, const std::vector<int>& bound) {
        for (int ii : derive) {
            const size_t i = static_cast<size_t>(ii);
            const int p = h.parent[i];
            if (p < 0) {
                dRot[i] = rot[i];
                dScl[i] = scl[i];
                dPos[i] = pos[i];
            } else {
                const size_t pi = static_cast<size_t>(p);
                dRot[i] = dRot[pi] * rot[i];
                dScl[i] = dScl[pi] * scl[i];
                dPos[i] = dRot[pi] * (dScl[pi] * pos[i]) + dPos[pi];
            }
            if (withObjects) {
                Matrix4& m = full[i];
                m.makeTransform(dPos[i], dScl[i], dRot[i]);
                // The unit box centred on the origin: the centre goes to the translation.
                const Vector3 centre(m[0][3], m[1][3], m[2][3]);
                const Vector3 half(
                    std::fabs(m[0][0]) * localHalf.x + std::fabs(m[0][1]) * localHalf.y + std::fabs(m[0][2]) * localHalf.z,
                    std::fabs(m[1][0]) * localHalf.x + std::fabs(m[1][1]) * localHalf.y + std::fabs(m[1][2]) * localHalf.z,
                    std::fabs(m[2][0]) * localHalf.x + std::fabs(m[2][1]) * localHalf.y + std::fabs(m[2][2]) * localHalf.z);
                objMin[i] = centre - half;
                objMax[i] = centre + half;
            }
        }
        if (withObjects) {
            for (int ii : bound) {
                const size_t i = static_cast<size_t>(ii);
                Vector3 lo = objMin[i], hi = objMax[i];
                for (int c = h.childStart[i]; c < h.childStart[i + 1]; ++c) {
                    const size_t ci = static_cast<size_t>(h.childIndex[static_cast<size_t>(c)]);
                    lo.makeFloor(boxMin[ci]);
                    hi.makeCeil(boxMax[ci]);
                }
                boxMin[i] = lo;
                boxMax[i] = hi;
            }
        }
    };
    // Everything once, so that the unchanged nodes hold their real values.
    std::vector<int> all, allUp;
    for (size_t i = 0; i < n; ++i) {
        all.push_back(static_cast<int>(i));
        allUp.push_back(static_cast<int>(n - 1 - i));
    }
    frame(all, allUp);

    Real wobble = 0;
    for (auto _ : state) {
        wobble = wobble > 1 ? 0 : wobble + Real(0.01);
        for (int i : moved) pos[static_cast<size_t>(i)] = Vector3(wobble, 1, 2);
        frame(updated, rebound);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(dPos.back());
    benchmark::DoNotOptimize(boxMin.front());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(updated.size()));
    state.counters["updated_per_frame"] = double(updated.size());
}
BENCHMARK(BM_FlatArrayUpdateBaseline)
    ->ArgsProduct({{1, 100}, {100000, 10000}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

/// 100,000 boxes around two cameras with the same view, about a fifth of the boxes inside it:
/// one camera placed by itself, one on a scene node as cameras are in a real frame.
struct BoxField {
    BenchSceneManager sm;
    Camera* cam = sm.createCamera("cam");
    Camera* attachedCam = sm.createCamera("attachedCam");
    std::vector<AxisAlignedBox> boxes;
    BoxField() {
        for (Camera* c : {cam, attachedCam}) {
            c->setNearClipDistance(1);
            c->setFarClipDistance(500);
        }
        cam->setPosition(0, 10, 0);
        cam->lookAt(Vector3(100, 0, -100));
        SceneNode* camNode = sm.getRootSceneNode()->createChildSceneNode(Vector3(0, 10, 0));
        camNode->attachObject(attachedCam);
        sm._updateSceneGraph(nullptr);
        attachedCam->lookAt(Vector3(100, 0, -100));
        std::mt19937 rng(3);
        std::uniform_real_distribution<Real> coord(-400, 400), size(0.5, 20);
        for (int i = 0; i < 100000; ++i) {
            const Vector3 c(coord(rng), coord(rng) / 4, coord(rng));
            const Vector3 half(size(rng), size(rng), size(rng));
            boxes.emplace_back(c - half, c + half);
        }
    }
};

BoxField& boxField() {
    static BoxField field;
    return field;
}

// Argument: 0 for the camera placed by itself, 1 for the camera on a node.
void BM_CameraIsVisibleBox(benchmark::State& state) {
    BoxField& field = boxField();
    const Camera* cam = state.range(0) ? field.attachedCam : field.cam;
    size_t visible = 0;
    for (auto _ : state) {
        visible = 0;
        for (const AxisAlignedBox& b : field.boxes) visible += cam->isVisible(b) ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(field.boxes.size()));
    state.counters["visible"] = double(visible);
}
BENCHMARK(BM_CameraIsVisibleBox)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

/**
 * The fastest test written by hand: the planes copied once into one array per component, with
 * the absolute normals and doubled distances worked out beforehand; per box, the doubled centre
 * and extent (the sum and difference of its corners) against four planes per SSE register.
 */
void BM_HandWrittenBestBoxTestBaseline(benchmark::State& state) {
    BoxField& field = boxField();
    alignas(16) float nx[8], ny[8], nz[8], ax[8], ay[8], az[8], d2[8];
    for (int i = 0; i < 8; ++i) {
        // Lanes past the six planes accept everything.
        const Plane p = i < 6 ? field.cam->getFrustumPlanes()[i] : Plane(Vector3::ZERO, 1);
        nx[i] = p.normal.x;
        ny[i] = p.normal.y;
        nz[i] = p.normal.z;
        ax[i] = std::fabs(p.normal.x);
        ay[i] = std::fabs(p.normal.y);
        az[i] = std::fabs(p.normal.z);
        d2[i] = 2 * p.d;
    }
    __m128 NX[2], NY[2], NZ[2], AX[2], AY[2], AZ[2], D2[2];
    for (int g = 0; g < 2; ++g) {
        NX[g] = _mm_load_ps(nx + 4 * g);
        NY[g] = _mm_load_ps(ny + 4 * g);
        NZ[g] = _mm_load_ps(nz + 4 * g);
        AX[g] = _mm_load_ps(ax + 4 * g);
        AY[g] = _mm_load_ps(ay + 4 * g);
        AZ[g] = _mm_load_ps(az + 4 * g);
        D2[g] = _mm_load_ps(d2 + 4 * g);
    }
    size_t visible = 0;
    for (auto _ : state) {
        visible = 0;
        for (const AxisAlignedBox& b : field.boxes) {
            const Vector3& lo = b.getMinimum();
            const Vector3& hi = b.getMaximum();
            const __m128 sx = _mm_set1_ps(lo.x + hi.x), sy = _mm_set1_ps(lo.y + hi.y), sz = _mm_set1_ps(lo.z + hi.z);
            const __m128 ex = _mm_set1_ps(hi.x - lo.x), ey = _mm_set1_ps(hi.y - lo.y), ez = _mm_set1_ps(hi.z - lo.z);
            int out = 0;
            for (int g = 0; g < 2; ++g) {
                __m128 v = _mm_add_ps(_mm_mul_ps(NX[g], sx), D2[g]);
                v = _mm_add_ps(v, _mm_mul_ps(NY[g], sy));
                v = _mm_add_ps(v, _mm_mul_ps(NZ[g], sz));
                v = _mm_add_ps(v, _mm_mul_ps(AX[g], ex));
                v = _mm_add_ps(v, _mm_mul_ps(AY[g], ey));
                v = _mm_add_ps(v, _mm_mul_ps(AZ[g], ez));
                out |= _mm_movemask_ps(v);
            }
            visible += out ? 0 : 1;
        }
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(field.boxes.size()));
    state.counters["visible"] = double(visible);
}
BENCHMARK(BM_HandWrittenBestBoxTestBaseline)->Unit(benchmark::kMicrosecond);

/// The same with the far corner picked per axis by the larger product (max), which needs only the
/// normals and distances.
void BM_HandWrittenBestMaxBoxTestBaseline(benchmark::State& state) {
    BoxField& field = boxField();
    alignas(16) float nx[8], ny[8], nz[8], dd[8];
    for (int i = 0; i < 8; ++i) {
        const Plane p = i < 6 ? field.cam->getFrustumPlanes()[i] : Plane(Vector3::ZERO, 1);
        nx[i] = p.normal.x;
        ny[i] = p.normal.y;
        nz[i] = p.normal.z;
        dd[i] = p.d;
    }
    __m128 NX[2], NY[2], NZ[2], DD[2];
    for (int g = 0; g < 2; ++g) {
        NX[g] = _mm_load_ps(nx + 4 * g);
        NY[g] = _mm_load_ps(ny + 4 * g);
        NZ[g] = _mm_load_ps(nz + 4 * g);
        DD[g] = _mm_load_ps(dd + 4 * g);
    }
    size_t visible = 0;
    for (auto _ : state) {
        visible = 0;
        for (const AxisAlignedBox& b : field.boxes) {
            const Vector3& lo = b.getMinimum();
            const Vector3& hi = b.getMaximum();
            const __m128 lx = _mm_set1_ps(lo.x), ly = _mm_set1_ps(lo.y), lz = _mm_set1_ps(lo.z);
            const __m128 hx = _mm_set1_ps(hi.x), hy = _mm_set1_ps(hi.y), hz = _mm_set1_ps(hi.z);
            int out = 0;
            for (int g = 0; g < 2; ++g) {
                __m128 v = _mm_add_ps(_mm_max_ps(_mm_mul_ps(NX[g], lx), _mm_mul_ps(NX[g], hx)), DD[g]);
                v = _mm_add_ps(v, _mm_max_ps(_mm_mul_ps(NY[g], ly), _mm_mul_ps(NY[g], hy)));
                v = _mm_add_ps(v, _mm_max_ps(_mm_mul_ps(NZ[g], lz), _mm_mul_ps(NZ[g], hz)));
                out |= _mm_movemask_ps(_mm_cmplt_ps(v, _mm_setzero_ps()));
            }
            visible += out ? 0 : 1;
        }
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(field.boxes.size()));
    state.counters["visible"] = double(visible);
}
BENCHMARK(BM_HandWrittenBestMaxBoxTestBaseline)->Unit(benchmark::kMicrosecond);

/// The same six-plane test written out by hand on the camera's planes.
void BM_HandWrittenBoxTestBaseline(benchmark::State& state) {
    BoxField& field = boxField();
    Plane planes[6];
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
    BoxField& field = boxField();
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
    BoxField& field = boxField();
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
