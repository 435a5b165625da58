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
    math/ZorvStringConverterMath.cpp
    math/ZorvSimpleSpline.cpp
    math/ZorvRotationalSpline.cpp
)
# Public headers without a source file of their own.
list(APPEND ZORV_HEADER_ONLY
    ZorvPlane.h
    ZorvRay.h
    ZorvSphere.h
)
