list(APPEND ZORV_CORE_SOURCES
    math/ZorvMath.cpp
    math/ZorvMathIntersections.cpp
    math/ZorvVector2.cpp
    math/ZorvVector3.cpp
    math/ZorvVector4.cpp
    math/ZorvQuaternion.cpp
    math/ZorvMatrix3.cpp
    math/ZorvMatrix3Euler.cpp
    math/ZorvMatrix3Svd.cpp
    math/ZorvMatrix4.cpp
    math/ZorvPlaneBoundedVolume.cpp
    math/ZorvAxisAlignedBox.cpp
    math/ZorvColourValue.cpp
    math/ZorvSimpleSpline.cpp
    math/ZorvRotationalSpline.cpp
)
