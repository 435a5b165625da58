// Never compiled: a render-layer source that reaches up into the scene layer, which the layer
// check must refuse.
#include "ZorvHardwareBuffer.h"
#include "ZorvSceneNode.h"
