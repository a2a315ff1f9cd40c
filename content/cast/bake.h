// Turns the rig, the poses and the part meshes into model files' data.
#pragma once

#include "content/cast/cast.h"
#include "content/writers/writers.h"

// The finished model of one part of one kind: every animation baked.
ModelData BakePart(CastKind kind, CastPart part);
