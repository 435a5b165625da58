// Math hot paths beside the same work done with glm. Every case walks arrays of prepared
// inputs so that nothing folds away; items per second are reported per element.
//
// The machines are shared and noisy: compare the pairs from one run with interleaved
// repetitions, for example
//   bench_math --benchmark_repetitions=20 --benchmark_enable_random_interleaving=true
//              --benchmark_min_time=0.05 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/intersect.hpp>

#include <random>
#include <vector>

#include "ZorvAxisAlignedBox.h"
#include "ZorvMath.h"
#include "ZorvMatrix4.h"
#include "ZorvPlane.h"
#include "ZorvQuaternion.h"
#include "ZorvRay.h"
#include "ZorvVector3.h"

using namespace Zorv;

namespace {

// Length of every input array and the number of elements one pass of a timed loop walks. The loops
// index without bounds checks and setItems multiplies by this value, so the arrays, the loops and
// the reported rates must all keep using it.
constexpr size_t kCount = 1024;

// Parallel arrays: index i means the same vector, box, plane or triangle in the Zorv containers
// and in their glm twins. The constructor fills every container by one element per turn, so a new
// input needs a push in the same loop.
struct Data {
    std::vector<Vector3> vectors, boxDirections, triDirections, triA, triB, triC;
    std::vector<Quaternion> quats;
    std::vector<Matrix4> matrices;
    std::vector<AxisAlignedBox> boxes;
    std::vector<Plane> planes;

    std::vector<glm::vec3> gVectors, gBoxDirections, gTriDirections;
    std::vector<glm::vec3> gTriA, gTriB, gTriC, gBoxMin, gBoxMax, gPlaneN;
    std::vector<float> gPlaneD;
    std::vector<glm::quat> gQuats;
    std::vector<glm::mat4> gMatrices;

    Data() {
        // The fixed seed repeats the same inputs on each run of a given build. All values come
        // from this one engine, so adding or moving a draw changes every input drawn after it.
        std::mt19937 engine(7);
        std::uniform_real_distribution<float> u(-1, 1);
        std::uniform_real_distribution<float> u01(0, 1);
        // The glm copies are made from finished Zorv values and never drawn again, which keeps
        // both sides of a pair on the same numbers.
        auto toGlm = [](const Vector3& v) { return glm::vec3(v.x, v.y, v.z); };
        auto vec = [&](float s) { return Vector3(u(engine) * s, u(engine) * s, u(engine) * s); };
        for (size_t i = 0; i < kCount; ++i) {
            Vector3 v = vec(10);
            vectors.push_back(v);
            Quaternion q(u(engine), u(engine), u(engine), u(engine));
            // Four random numbers seldom form a unit quaternion, and glm's rotation and mat3_cast
            // assume one. Without this step the glm results would carry a scale as well as a
            // rotation.
            q.normalise();
            quats.push_back(q);
            Matrix4 m;
            // The middle vector stays positive on each axis: x lies in about 1.1 to 1.9, y in 0.6
            // to 1.4 and z in 0.1 to 0.9, so no axis is flattened or mirrored.
            m.makeTransform(vec(20), Vector3(1.5f, 1, 0.5f) + vec(0.4f), q);
            matrices.push_back(m);
            // Half sizes lie between about 0.1 and 1.9, so c - h is below c + h on every axis. For
            // example, c.x = 2 and h.x = 0.5 span 1.5 to 2.5.
            Vector3 c = vec(5), h = Vector3(1, 1, 1) + vec(0.9f);
            boxes.push_back(AxisAlignedBox(c - h, c + h));
            Vector3 n = vec(1).normalisedCopy();
            planes.push_back(Plane(n, u(engine) * 5));
            triA.push_back(vec(3));
            triB.push_back(vec(3));
            triC.push_back(vec(3));
            // Rays aimed near each box and into each triangle's plane so that about half of
            // them hit: a realistic mix for the branches.
            boxDirections.push_back((c + h * vec(2) - v).normalisedCopy());
            // Two weights in 0 to 1 along the edges from A cover a parallelogram, and the triangle
            // is the half where their sum is at most 1. Weights 0.3 and 0.5 land inside, while 0.8
            // and 0.5 sum to 1.3 and land beyond edge BC.
            Vector3 target = triA.back() + (triB.back() - triA.back()) * u01(engine) +
                             (triC.back() - triA.back()) * u01(engine);
            triDirections.push_back((target - v).normalisedCopy());
            gBoxDirections.push_back(toGlm(boxDirections.back()));
            gTriDirections.push_back(toGlm(triDirections.back()));

            gVectors.emplace_back(v.x, v.y, v.z);
            // This glm constructor takes w first, so the order here must not be changed to x, y,
            // z, w.
            gQuats.emplace_back(q.w, q.x, q.y, q.z);
            glm::mat4 gm;
            // glm is column-major: column j holds our m[.][j].
            for (int r = 0; r < 4; ++r)
                for (int col = 0; col < 4; ++col) gm[col][r] = m[r][col];
            gMatrices.push_back(gm);
            gBoxMin.emplace_back(c.x - h.x, c.y - h.y, c.z - h.z);
            gBoxMax.emplace_back(c.x + h.x, c.y + h.y, c.z + h.z);
            gPlaneN.emplace_back(n.x, n.y, n.z);
            // Read back from the built plane instead of reusing the drawn number, so that glm gets
            // exactly the constant the plane stores, whatever its constructor did with the
            // argument.
            gPlaneD.push_back(planes.back().d);
            gTriA.emplace_back(triA.back().x, triA.back().y, triA.back().z);
            gTriB.emplace_back(triB.back().x, triB.back().y, triB.back().z);
            gTriC.emplace_back(triC.back().x, triC.back().y, triC.back().z);
        }
    }
};

// Built on the first call and shared read-only afterwards. Each case calls it before its timed
// loop, so the cost of preparing the inputs stays out of the measurement.
const Data& data() {
    static const Data d;
    return d;
}

// Call it after the timed loop, when the iteration count is final. One iteration handles kCount
// elements, so 1,000 iterations report 1,024,000 items. Both factors are widened to 64 bits before
// multiplying.
void setItems(benchmark::State& state) { state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount)); }

// --- Matrix4 concatenation -------------------------------------------------------------------

void BM_Zorv_Matrix4Concatenate(benchmark::State& state) {
    const Data& d = data();
    // Allocated before the timed loop, as in the other cases, so only the writes into it are
    // measured.
    std::vector<Matrix4> out(kCount);
    for (auto _ : state) {
        // Each matrix is multiplied by its neighbour, and the remainder wraps the last one, 1023,
        // round to matrix 0 instead of reading past the end.
        for (size_t i = 0; i < kCount; ++i) out[i] = d.matrices[i] * d.matrices[(i + 1) % kCount];
        // Handing the pointer to the library makes the results count as used, and the clobber
        // below forces the stores out to memory. Without the two the compiler could drop the work
        // or keep only the last pass.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setItems(state);
}
void BM_Glm_Matrix4Concatenate(benchmark::State& state) {
    const Data& d = data();
    std::vector<glm::mat4> out(kCount);
    for (auto _ : state) {
        // The factors keep the same order as in the Zorv case, because gMatrices holds the same
        // rows and columns and differs only in how they are stored.
        for (size_t i = 0; i < kCount; ++i) out[i] = d.gMatrices[i] * d.gMatrices[(i + 1) % kCount];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setItems(state);
}

// --- Matrix4 transformAffine (point) -----------------------------------------------------------

void BM_Zorv_Matrix4TransformAffine(benchmark::State& state) {
    const Data& d = data();
    std::vector<Vector3> out(kCount);
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) out[i] = d.matrices[i].transformAffine(d.vectors[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setItems(state);
}
void BM_Glm_Matrix4TransformAffine(benchmark::State& state) {
    const Data& d = data();
    std::vector<glm::vec3> out(kCount);
    for (auto _ : state) {
        // Setting w to 1 brings in the translation column. The cast back drops the fourth
        // component without dividing by it, which is correct only because these matrices are
        // affine.
        for (size_t i = 0; i < kCount; ++i) out[i] = glm::vec3(d.gMatrices[i] * glm::vec4(d.gVectors[i], 1.0f));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setItems(state);
}

// --- Quaternion * Vector3 --------------------------------------------------------------------

void BM_Zorv_QuaternionRotateVector(benchmark::State& state) {
    const Data& d = data();
    std::vector<Vector3> out(kCount);
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) out[i] = d.quats[i] * d.vectors[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setItems(state);
}
void BM_Glm_QuaternionRotateVector(benchmark::State& state) {
    const Data& d = data();
    std::vector<glm::vec3> out(kCount);
    for (auto _ : state) {
        // glm picks its vector rotation for this operand order, with the quaternion on the left;
        // swapping the operands would apply the inverse rotation.
        for (size_t i = 0; i < kCount; ++i) out[i] = d.gQuats[i] * d.gVectors[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setItems(state);
}

// --- Quaternion to rotation matrix -------------------------------------------------------------

void BM_Zorv_QuaternionToRotationMatrix(benchmark::State& state) {
    const Data& d = data();
    std::vector<Matrix3> out(kCount);
    for (auto _ : state) {
        // The result is written straight into the output slot through a reference, whereas the glm
        // case assigns a returned matrix.
        for (size_t i = 0; i < kCount; ++i) d.quats[i].ToRotationMatrix(out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setItems(state);
}
void BM_Glm_QuaternionToRotationMatrix(benchmark::State& state) {
    const Data& d = data();
    std::vector<glm::mat3> out(kCount);
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) out[i] = glm::mat3_cast(d.gQuats[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setItems(state);
}

// --- AxisAlignedBox::transformAffine -----------------------------------------------------------

void BM_Zorv_BoxTransformAffine(benchmark::State& state) {
    const Data& d = data();
    // Copying the inputs is just a way to get kCount constructed slots; each one is overwritten in
    // every pass.
    std::vector<AxisAlignedBox> boxes(d.boxes);
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) {
            // transformAffine changes the box it is called on and the shared inputs are const, so
            // each turn works on a copy. The copy in and the copy out are part of the measured
            // time.
            AxisAlignedBox b = d.boxes[i];
            b.transformAffine(d.matrices[i]);
            boxes[i] = b;
        }
        benchmark::DoNotOptimize(boxes.data());
        benchmark::ClobberMemory();
    }
    setItems(state);
}
// The same centre and half-size method written with glm types (glm has no box type).
void BM_Glm_BoxTransformAffine(benchmark::State& state) {
    const Data& d = data();
    std::vector<glm::vec3> outMin(kCount), outMax(kCount);
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) {
            const glm::mat4& m = d.gMatrices[i];
            glm::vec3 centre = (d.gBoxMin[i] + d.gBoxMax[i]) * 0.5f;
            glm::vec3 half = (d.gBoxMax[i] - d.gBoxMin[i]) * 0.5f;
            glm::vec3 newCentre = glm::vec3(m * glm::vec4(centre, 1.0f));
            // m[0], m[1] and m[2] are the columns, the images of the box axes. Absolute values add
            // up the furthest reach on each axis whatever the signs. With a quarter turn about z,
            // half sizes (1, 2, 3) become (2, 1, 3); without glm::abs the column (-1, 0, 0) would
            // give -2.
            glm::vec3 newHalf = glm::abs(glm::vec3(m[0])) * half.x + glm::abs(glm::vec3(m[1])) * half.y +
                                glm::abs(glm::vec3(m[2])) * half.z;
            outMin[i] = newCentre - newHalf;
            outMax[i] = newCentre + newHalf;
        }
        // The results live in two arrays, so each needs its own call to be kept.
        benchmark::DoNotOptimize(outMin.data());
        benchmark::DoNotOptimize(outMax.data());
        benchmark::ClobberMemory();
    }
    setItems(state);
}

// --- Plane::getSide(box) -----------------------------------------------------------------------

void BM_Zorv_PlaneSideOfBox(benchmark::State& state) {
    const Data& d = data();
    std::vector<int> out(kCount);
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) out[i] = d.planes[i].getSide(d.boxes[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setItems(state);
}
void BM_Glm_PlaneSideOfBox(benchmark::State& state) {
    const Data& d = data();
    std::vector<int> out(kCount);
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) {
            glm::vec3 centre = (d.gBoxMin[i] + d.gBoxMax[i]) * 0.5f;
            glm::vec3 half = (d.gBoxMax[i] - d.gBoxMin[i]) * 0.5f;
            float dist = glm::dot(d.gPlaneN[i], centre) + d.gPlaneD[i];
            // The furthest any corner reaches from the centre along the normal. The absolute
            // normal picks the worst corner without visiting all eight.
            float maxAbs = glm::dot(glm::abs(d.gPlaneN[i]), half);
            // 2 means wholly on the negative side, 1 wholly on the positive side and 3 cut by the
            // plane; a box that just touches also gives 3. With normal (1, 0, 0), d = -2 and half
            // size 1, a centre at x = 5 gives distance 3 and side 1, while x = 2.5 gives 0.5 and
            // side 3.
            out[i] = dist < -maxAbs ? 2 : (dist > maxAbs ? 1 : 3);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setItems(state);
}

// --- Vector3::normalise ------------------------------------------------------------------------

void BM_Zorv_Vector3Normalise(benchmark::State& state) {
    const Data& d = data();
    std::vector<Vector3> out(kCount);
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) out[i] = d.vectors[i].normalisedCopy();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setItems(state);
}
void BM_Glm_Vector3Normalise(benchmark::State& state) {
    const Data& d = data();
    std::vector<glm::vec3> out(kCount);
    for (auto _ : state) {
        // glm::normalize has no check for zero length, so this relies on the random inputs being
        // non-zero.
        for (size_t i = 0; i < kCount; ++i) out[i] = glm::normalize(d.gVectors[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setItems(state);
}

// --- Ray against box ---------------------------------------------------------------------------

void BM_Zorv_RayBox(benchmark::State& state) {
    const Data& d = data();
    std::vector<float> out(kCount);
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) {
            // The ray is built inside the loop, so its construction is timed along with the test.
            std::pair<bool, Real> r = Math::intersects(Ray(d.vectors[i], d.boxDirections[i]), d.boxes[i]);
            // Folding the flag and the distance into one float makes the output depend on both; -1
            // marks a miss, as in the glm case.
            out[i] = r.first ? r.second : -1.0f;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setItems(state);
}
// The same nearest-face method written with glm types (glm has no ray/box test).
void BM_Glm_RayBox(benchmark::State& state) {
    const Data& d = data();
    std::vector<float> out(kCount);
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) {
            const glm::vec3& o = d.gVectors[i];
            const glm::vec3& dir = d.gBoxDirections[i];
            const glm::vec3& mn = d.gBoxMin[i];
            const glm::vec3& mx = d.gBoxMax[i];
            float result = -1;
            // Both comparisons are strict, so an origin lying exactly on a face is not inside and
            // goes on to the face tests, where it can still hit at distance 0.
            if (glm::all(glm::greaterThan(o, mn)) && glm::all(glm::lessThan(o, mx))) {
                result = 0;
            } else {
                bool hit = false;
                float lowt = 0;
                for (int a = 0; a < 3; ++a) {
                    // The two axes that span the face: for a = 1 they are 2 and 0.
                    int b = (a + 1) % 3, c = (a + 2) % 3;
                    for (int side = 0; side < 2; ++side) {
                        float face = side ? mx[a] : mn[a];
                        // Only a face the origin is on or outside of, with the ray heading
                        // inwards, can be the entry point. This leaves at most one face per axis
                        // and also rules out dir[a] == 0 before the division below.
                        bool facing = side ? (o[a] >= mx[a] && dir[a] < 0) : (o[a] <= mn[a] && dir[a] > 0);
                        if (!facing) continue;
                        float t = (face - o[a]) / dir[a];
                        glm::vec3 p = o + dir * t;
                        // The point must lie within the face's rectangle, edges included, and the
                        // smallest t wins. For a box from 0 to 1 on each axis, origin (-2, 0.5,
                        // 0.5) and direction (1, 0, 0), t is 2 and the point (0, 0.5, 0.5) is
                        // accepted.
                        if (t >= 0 && p[b] >= mn[b] && p[b] <= mx[b] && p[c] >= mn[c] && p[c] <= mx[c] &&
                            (!hit || t < lowt)) {
                            hit = true;
                            lowt = t;
                        }
                    }
                }
                result = hit ? lowt : -1;
            }
            out[i] = result;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setItems(state);
}

// --- Ray against triangle ----------------------------------------------------------------------

void BM_Zorv_RayTriangle(benchmark::State& state) {
    const Data& d = data();
    std::vector<float> out(kCount);
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) {
            std::pair<bool, Real> r =
                Math::intersects(Ray(d.vectors[i], d.triDirections[i]), d.triA[i], d.triB[i], d.triC[i]);
            out[i] = r.first ? r.second : -1.0f;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setItems(state);
}
// The same test through the inline member, free of the call into the shared library.
void BM_Zorv_RayTriangleInline(benchmark::State& state) {
    const Data& d = data();
    std::vector<float> out(kCount);
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) {
            // Same inputs and same encoding of a miss as the case above, so the difference between
            // the two is the way the test is reached.
            std::pair<bool, Real> r = Ray(d.vectors[i], d.triDirections[i]).intersects(d.triA[i], d.triB[i], d.triC[i]);
            out[i] = r.first ? r.second : -1.0f;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setItems(state);
}
// glm tests the whole line; a ray also needs the distance to be ahead of the origin.
void BM_Glm_RayTriangle(benchmark::State& state) {
    const Data& d = data();
    std::vector<float> out(kCount);
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) {
            // glm requires this output for the barycentric position; the benchmark does not use
            // it.
            glm::vec2 bary;
            float distance;
            // The order of the operands matters: distance starts uninitialised and is read only
            // once glm has reported a hit.
            bool hit = glm::intersectRayTriangle(d.gVectors[i], d.gTriDirections[i], d.gTriA[i], d.gTriB[i],
                                                 d.gTriC[i], bary, distance) &&
                       distance >= 0;
            out[i] = hit ? distance : -1.0f;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setItems(state);
}

} // namespace

// Registration is what makes a case run, and the function name becomes the reported name. Partners
// stand next to each other so that their rows can be read as pairs.
BENCHMARK(BM_Zorv_Matrix4Concatenate);
BENCHMARK(BM_Glm_Matrix4Concatenate);
BENCHMARK(BM_Zorv_Matrix4TransformAffine);
BENCHMARK(BM_Glm_Matrix4TransformAffine);
BENCHMARK(BM_Zorv_QuaternionRotateVector);
BENCHMARK(BM_Glm_QuaternionRotateVector);
BENCHMARK(BM_Zorv_QuaternionToRotationMatrix);
BENCHMARK(BM_Glm_QuaternionToRotationMatrix);
BENCHMARK(BM_Zorv_BoxTransformAffine);
BENCHMARK(BM_Glm_BoxTransformAffine);
BENCHMARK(BM_Zorv_PlaneSideOfBox);
BENCHMARK(BM_Glm_PlaneSideOfBox);
BENCHMARK(BM_Zorv_Vector3Normalise);
BENCHMARK(BM_Glm_Vector3Normalise);
BENCHMARK(BM_Zorv_RayBox);
BENCHMARK(BM_Glm_RayBox);
BENCHMARK(BM_Zorv_RayTriangle);
BENCHMARK(BM_Zorv_RayTriangleInline);
BENCHMARK(BM_Glm_RayTriangle);
