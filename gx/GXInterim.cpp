// Interim forms of the functions that the context start-up, the scene reset
// and the frame calls use from the lighting, drawing, texture, font and
// statistics modules. Each does the least those callers need; the module that
// brings the full version deletes its entry here (a duplicate definition at
// link time points at any that were missed).
#include <cstdio>
#include <cstring>

#include "gx/GXContext.h"
#include "gx/GXDraw.h"
#include "gx/GXFont.h"
#include "gx/GXLight.h"
#include "gx/GXSkipList.h"
#include "gx/GXStats.h"
#include "gx/GXTexture.h"

