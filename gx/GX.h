// The whole GX interface in one include.
#pragma once
#include "gx/GXClock.h"
#include "gx/GXContext.h"
#include "gx/GXDraw.h"
#include "gx/GXFont.h"
#include "gx/GXImage.h"
#include "gx/GXLight.h"
#include "gx/GXMath.h"
#include "gx/GXSkipList.h"
#include "gx/GXState.h"
#include "gx/GXStats.h"
#include "gx/GXTexture.h"
