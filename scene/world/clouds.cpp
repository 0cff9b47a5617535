// The cloud layer table, the bands it makes, the entries it queues and the
// seeded placement of the 3D cloud puffs.
#include "scene/world/clouds.h"

#include <cmath>
#include <cstring>

#include "core/base/random.h"
#include "core/text/settings.h"
#include "gx/GX.h"

// Density factor of the effect detail: 0 for no puffs.
static float CloudPuffDensityFactor(int effectDetail);

namespace {

// DrawCloudLayer replaces the ambient and emissive colours in its copy, so only the remaining
// fields set here carry through to the drawing.
constexpr GXMaterial OvercastMaterial = {{1, 1, 1, 0}, {0.2f, 0.2f, 0.2f, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};

// The name starts zeroed and at most its size less one is copied, so it stays terminated; a longer
// name is cut.
CloudLayer Layer(int32_t kind, float base, float top, float lower, float upper, float density, const char* texture,
                 const GXMaterial& material) {
  CloudLayer l{kind, base, top, lower, upper, density, {}, material};
  std::strncpy(l.textureName, texture, sizeof l.textureName - 1);
  return l;
}

// The number of slots of the order passed before the first empty one or the
// first whose base is above the limit.
int LayersAtOrBelow(float limit) {
  // Stopping at the first miss is right only because CloudLayerOrder is sorted by base, with the
  // empty slots at the far end.
  int n = 0;
  while (n < CloudLayerSlots) {
    const CloudLayer& l = CloudLayerTable[CloudLayerOrder[n]];
    if (l.kind == CloudLayerEmpty || l.base > limit) break;
    ++n;
  }
  return n;
}

int BandDistance(int a, int b) { return a > b ? a - b : b - a; }

// Linear congruential step; the product wraps at 32 bits by design of unsigned arithmetic, so
// equal seeds give equal sequences.
uint32_t NextSeed(uint32_t s) { return s * 1664525u + 1013904223u; }

}  // namespace

const CloudLayer TopCloudLayer = Layer(CloudLayerTop, 50000, 50000, 50000, 50000, 0, "", GXMaterial{});
const CloudLayer EmptyCloudLayer = Layer(CloudLayerEmpty, 50000, 50000, 50000, 50000, 0, "", GXMaterial{});
const CloudLayer Clouds3DLayer = Layer(CloudLayer3D, 1000, 1000, 1000, 1000, 0.08f, "", GXMaterial{});
// Indexed by visibility less 1. The numbers are base, top, lower edge and upper edge; the edges
// lie outside base and top and give FlythroughFade its ramps. Not const, because
// SelectCloudTextures rewrites the texture names.
CloudLayer VisibilityCloudLayers[4] = {
    Layer(CloudLayerOvercast, 2800, 3000, 2700, 3100, 0, "cld3", OvercastMaterial),
    Layer(CloudLayerOvercast, 2200, 2500, 2140, 2620, 0, "cld3", OvercastMaterial),
    Layer(CloudLayerOvercast, 1700, 2200, 1630, 2300, 0, "cld3", OvercastMaterial),
    Layer(CloudLayerOvercast, 100, 3000, 50, 3150, 0, "cld3", OvercastMaterial),
};

// Copies the layers defined above. Initialization within a file follows the order of definition,
// so this has to stay below them.
CloudLayer CloudLayerTable[CloudLayerSlots] = {TopCloudLayer,   EmptyCloudLayer, EmptyCloudLayer,
                                               EmptyCloudLayer, EmptyCloudLayer, EmptyCloudLayer};
int32_t CloudLayerOrder[CloudLayerSlots] = {0, 1, 2, 3, 4, 5};
int32_t CameraCloudBand = 0;
int32_t CloudVisibility = 0;
// The queued entries point into this array, so a record must stay untouched until its entry has
// been used.
CloudPuffRecord CloudPuffs[MaxCloudPuffs];
int32_t CloudPuffCount = 0;
uint32_t CloudPuffSeed = 0;

// Null for visibility 0, which has no overcast, and for values out of range.
const CloudLayer* VisibilityCloudLayer(int visibility) {
  return visibility >= 1 && visibility <= 4 ? &VisibilityCloudLayers[visibility - 1] : nullptr;
}

// Stores a copy and sorts the order again by rising base. With bases 50000, 2800 and 1000 in slots
// 0 to 2 and the rest empty, the order becomes 2, 1, 0, 3, 4, 5. A bad slot or a null definition
// changes nothing.
void SetCloudLayer(int slot, const CloudLayer* definition) {
  if (slot < 0 || slot >= CloudLayerSlots || !definition) return;
  CloudLayerTable[slot] = *definition;
  // Sorting starts from slot order each time, so the result depends on the table alone and not on
  // earlier calls.
  for (int i = 0; i < CloudLayerSlots; ++i) CloudLayerOrder[i] = i;
  // Equal bases never swap, so the top layer of slot 0 stays ahead of the
  // empty slots that share its base.
  for (int p = 0; p < CloudLayerSlots; ++p)
    for (int q = p; q < CloudLayerSlots; ++q)
      if (CloudLayerTable[CloudLayerOrder[p]].base > CloudLayerTable[CloudLayerOrder[q]].base) {
        const int32_t t = CloudLayerOrder[p];
        CloudLayerOrder[p] = CloudLayerOrder[q];
        CloudLayerOrder[q] = t;
      }
}

// Slot 0 holds the top layer, slot 1 the overcast of the visibility and slot 2 the 3D puffs. An
// unknown visibility counts as 0.
void ResetCloudLayers(int visibility, int clouds3D, float eyeY) {
  for (CloudLayer& l : CloudLayerTable) l = EmptyCloudLayer;
  SetCloudLayer(0, &TopCloudLayer);
  CloudVisibility = visibility >= 0 && visibility <= 4 ? visibility : 0;
  if (const CloudLayer* v = VisibilityCloudLayer(CloudVisibility)) SetCloudLayer(1, v);
  if (clouds3D) SetCloudLayer(2, &Clouds3DLayer);
  // Has to follow the SetCloudLayer calls, since the band is counted from the finished table.
  CameraCloudBand = CloudBandAt(eyeY);
  CloudPuffCount = 0;
}

// The band is the number of layers whose base is at or below y. With bases 1000 and 2800, y 500 is
// in band 0, 2000 in band 1 and 3000 in band 2.
int CloudBandAt(float y) { return LayersAtOrBelow(y); }

void AddCloudBandEntries(CloudEntrySink add) {
  for (int s = 0; s < CloudLayerSlots; ++s) {
    const CloudLayer& l = CloudLayerTable[s];
    if (l.kind == CloudLayerEmpty) continue;
    // The band just below the layer: the layers at least 1 below it.
    const int i = LayersAtOrBelow(l.base - 1.0f);
    // The pointer argument carries the band number itself, not an address, so the receiver must
    // not dereference it.
    add(ParticleBandEntry, 1.0e9f, BandDistance(CameraCloudBand, i), reinterpret_cast<void*>(intptr_t{i}));
  }
}

void AddCloudLayerEntry(const CloudLayer* definition, CloudEntrySink add) {
  if (!definition || CloudVisibility == 0 || Settings.CloudLayers == 0) return;
  // The layer's own copy in the table counts it.
  const int i = CloudBandAt(definition->base);
  // i is the band above the layer, so a camera in that band or higher needs one more step to cross
  // the layer. For i = 2, camera bands 1 and 2 both give 1, and band 0 gives 2.
  const int layer = BandDistance(CameraCloudBand, i) + (CameraCloudBand >= i ? 1 : 0);
  add(CloudLayerEntry, 0.0f, layer, const_cast<CloudLayer*>(definition));
}

float CloudPuffDensityFactor(int effectDetail) {
  switch (effectDetail) {
    case 0:
    case 1: return 0;
    case 2: return 0.5f;
    case 3: return 1.0f;
    case 4: return 1.33f;
    // Details outside the table count as detail 2.
    default: return 0.5f;
  }
}

// Appends to CloudPuffs from the current CloudPuffCount, which it does not reset, and returns the
// new total.
int Queue3DCloudPuffs(const CloudView& view, CloudEntrySink add) {
  const float k = CloudPuffDensityFactor(Settings.EffectDetail);
  if (k == 0) return CloudPuffCount;
  // One extra cell on each side lets in puffs whose centre lies outside the bounds but which reach
  // into view. The upper limits are exclusive.
  const int cx0 = static_cast<int>(std::floor(view.minX / CloudCellSize)) - 1;
  const int cx1 = static_cast<int>(std::ceil(view.maxX / CloudCellSize)) + 1;
  const int cz0 = static_cast<int>(std::floor(view.minZ / CloudCellSize)) - 1;
  const int cz1 = static_cast<int>(std::ceil(view.maxZ / CloudCellSize)) + 1;
  for (const CloudLayer& layer : CloudLayerTable) {
    if (layer.kind != CloudLayer3D) continue;
    const float d = layer.density * k;
    for (int cz = cz0; cz < cz1; ++cz)
      for (int cx = cx0; cx < cx1; ++cx) {
        // The seed is a function of the cell alone: the same puffs every frame.
        const uint32_t ux = static_cast<uint32_t>(cx), uz = static_cast<uint32_t>(cz);
        // Negative cell numbers are converted to unsigned first, so the products wrap in a defined
        // way.
        uint32_t s = NextSeed((ux * ux + uz * (uz + ux + 1u)) ^ ux);
        // With s % 100 at 50 and d at 0.08, n is 4. The loop includes n, so this cell tries 5
        // places, and every cell tries at least one.
        const long n = std::lround(static_cast<float>(s % 100u) * d);
        for (long t = 0; t <= n; ++t) {
          s = NextSeed(s);
          const uint32_t ox = s % 4000u;
          s = NextSeed(s);
          const uint32_t oz = s % 4000u;
          CloudPuffSeed = s;
          const GXVec3 p{static_cast<float>(cx) * CloudCellSize + static_cast<float>(ox), layer.base,
                         static_cast<float>(cz) * CloudCellSize + static_cast<float>(oz)};
          // The rejections come after both random steps, so a puff out of view does not shift the
          // places of the others in its cell.
          if (!GXSphereInView(&p, CloudPuffRadius)) continue;
          float w = 0, h = 0;
          GXSphereScreenExtent(&w, &h, &p, CloudPuffRadius);
          if (w <= 10.0f) continue;
          CloudPuffRecord& r = CloudPuffs[CloudPuffCount++];
          r = CloudPuffRecord{p.x, p.y, p.z, CloudPuffRadius};
          const float dx = p.x - view.eye[0], dy = p.y - view.eye[1], dz = p.z - view.eye[2];
          // The sink gets the address of the stored record, not of the local point.
          add(CloudPuffEntry, ApproximateSqrt(dx * dx + dy * dy + dz * dz),
              BandDistance(CameraCloudBand, CloudBandAt(p.y)), &r);
          // At the limit the remaining cells and layers are left out.
          if (CloudPuffCount >= MaxCloudPuffs) return CloudPuffCount;
        }
        CloudPuffSeed = s;
      }
  }
  return CloudPuffCount;
}

// Templates: a dome of sub-spheres, largest at the centre; the sizes can go
// negative at the corners of the small templates, which mirrors the sphere.
CloudPuffTemplate CloudPuffTemplates[8];

void BuildCloudPuffTemplates() {
  // range and offset bound the random steps: 50 and 30 give -30 to 19, so a puff is slightly off
  // centre. The factors then stretch x more than z.
  struct Row {
    int count;
    float radius;
    int range, offset;
    float xFactor, zFactor;
  };
  static const Row rows[8] = {{40, 45, 50, 30, 15.6f, 3.2f}, {40, 45, 50, 30, 19.6f, 2.0f},
                              {30, 30, 40, 20, 11.6f, 3.2f}, {30, 30, 40, 20, 7.6f, 3.2f},
                              {30, 20, 40, 20, 11.6f, 3.2f}, {30, 20, 30, 15, 7.6f, 3.2f},
                              {30, 15, 30, 15, 7.6f, 3.2f},  {30, 15, 20, 10, 5.6f, 3.2f}};
  for (int t = 0; t < 8; ++t) {
    const Row& r = rows[t];
    CloudPuffTemplate& T = CloudPuffTemplates[t];
    T.count = r.count;
    T.radius = r.radius;
    for (int i = 0; i < r.count; ++i) {
      const float a = static_cast<float>(RuntimeRand() % r.range - r.offset);
      const float b = static_cast<float>(RuntimeRand() % r.range - r.offset);
      T.x[i] = a * r.xFactor;
      T.z[i] = b * r.zFactor;
      // Measured before the stretching. In the first row the centre gives 45 * 4 = 180 and the
      // corner -30, -30 about 10; in the seventh the corner -15, -15 gives about -25.
      T.size[i] = (r.radius - std::sqrt(a * a + b * b)) * 4.0f;
      // Whole degrees turned into radians, as DrawSubSphere needs them.
      T.angle1[i] = static_cast<float>(RuntimeRand() % 360) * 0.017453292f;
      T.angle2[i] = static_cast<float>(RuntimeRand() % 360) * 0.017453292f;
      T.angle3[i] = static_cast<float>(RuntimeRand() % 360) * 0.017453292f;
    }
  }
}

// Halving the bits of a float roughly halves its exponent, which gives a first guess, and one
// Newton step refines it. For 2 the guess is 1.5 and the result 1.4167; for 4 both are exactly 2.
// Zero and negative input return 0, which also keeps the guess out of the division.
float ApproximateSqrt(float squared) {
  if (squared <= 0) return 0;
  uint32_t bits, one;
  const float f1 = 1.0f;
  std::memcpy(&bits, &squared, 4);
  std::memcpy(&one, &f1, 4);
  const uint32_t g = (one >> 1) + (bits >> 1);
  float guess;
  std::memcpy(&guess, &g, 4);
  return (guess * guess + squared) / (2.0f * guess);
}

// Uses only the fraction of x and gives -40 to 0 degrees, in radians. An x of 10.25 gives -0.25 *
// 40 = -10 degrees.
float CloudPuffYaw(float x) { return (x - std::nearbyint(x) - 0.5f) * 40.0f * 0.017453292f; }
// The low three bits of the rounded x pick one of the 8 templates. The mask also works for
// negative numbers: -3 gives 5.
int CloudPuffTemplateOf(float x) { return static_cast<int>(std::nearbyint(x)) & 7; }

// Writes one name into all four overcast definitions: visibility 1 takes cloud2, and a value out
// of range takes cloud0. Copies already in CloudLayerTable keep their old name until SetCloudLayer
// stores them again.
int SelectCloudTextures(int visibility) {
  static const char* const names[8] = {"cloud0", "cloud1", "cloud2", "cloud3",
                                       "cloud4", "cloud5", "cloud6", "cloud7"};
  static const int index[5] = {0, 2, 4, 5, 7};
  const char* name = names[index[visibility >= 0 && visibility <= 4 ? visibility : 0]];
  for (CloudLayer& l : VisibilityCloudLayers) {
    std::memset(l.textureName, 0, sizeof l.textureName);
    std::strncpy(l.textureName, name, sizeof l.textureName - 1);
  }
  return 0;
}

// Uses the projection and view in force at the call, so callers set those first. It leaves the
// model stack selected.
void ViewVolumeBounds(float eye[3], float angles[3], float min[3], float max[3], float nearest[3]) {
  GXSelectMatrixStack(GXStackView);
  GXDecomposeMatrix(&eye[0], &eye[1], &eye[2], &angles[0], &angles[1], &angles[2]);
  GXSelectMatrixStack(GXStackModel);
  GXVec4 corners[8];
  GXGetFrustumCorners(corners);
  for (int a = 0; a < 3; ++a) {
    // Indexing from x relies on x, y and z lying next to each other in GXVec4.
    min[a] = max[a] = nearest[a] = (&corners[0].x)[a];
    float best = 1e30f;
    for (const GXVec4& c : corners) {
      const float v = (&c.x)[a];
      min[a] = std::fmin(min[a], v);
      max[a] = std::fmax(max[a], v);
      // Each axis is judged alone, so nearest can mix coordinates of different corners and need
      // not be a corner itself.
      const float d = (v - eye[a]) * (v - eye[a]);
      if (d < best) best = d, nearest[a] = v;
    }
  }
}
