// moviegen: writes the sample movies listed in data/movies/movies.txt into
// a folder. Pictures are a fly-by over the sample map (its ground built from
// the map's terrain description and drawn through the game's graphics
// library on the OpenGL back end, headless) and title cards set in the
// DejaVu face;
// the sound track is synthesised (engine drone, wind, a swelling chord).
// Everything is computed from the sources: the same bytes on every run.
//
//   moviegen <movies.txt> <terrain.txt> <font.ttf> <out folder> [name...]
//   moviegen --seeds <fuzz seed folder>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gx/GX.h"
#include "gx/GXContext.h"
#include "gx/null/GXNullBackEnd.h"
#include "gx/opengl/GXOpenGL.h"
#include "tools/moviegen/moviegen.h"

namespace {

using moviegen::RgbImage;

// Rate / Fps is a whole number, 1470 sound frames to a picture.
constexpr int W = 320, H = 240, Fps = 15, Rate = 22050;

// One line of the list: name, video kind, seconds, sound kind and scene, then the title, whose
// lines are parted by bars.
struct MovieSpec {
  std::string name, video, sound, scene;
  int seconds = 2;
  std::vector<std::string> title;
};

// A file that cannot be opened gives an empty list, which main reports.
std::vector<MovieSpec> ReadList(const std::string& path) {
  std::vector<MovieSpec> list;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // A comment needs its # in the first column.
    if (line.empty() || line[0] == '#' || line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::istringstream words(line);
    MovieSpec m;
    words >> m.name >> m.video >> m.seconds >> m.sound >> m.scene;
    std::string rest;
    // The title may hold blanks, so it is taken as the rest of the line and not word by word.
    std::getline(words, rest);
    // When only blanks are left the search returns npos and the erase empties the string, so no
    // title line is added.
    rest.erase(0, rest.find_first_not_of(" \t"));
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ')) rest.pop_back();
    size_t at;
    // "Over the lake|A sample" becomes two lines. What follows the last bar is added after the
    // loop, if there is anything.
    while ((at = rest.find('|')) != std::string::npos) {
      m.title.push_back(rest.substr(0, at));
      rest.erase(0, at + 1);
    }
    if (!rest.empty()) m.title.push_back(rest);
    list.push_back(m);
  }
  return list;
}

// ---- The sample map, from the terrain description's main numbers.

struct Terrain {
  // These values stand for every keyword the description leaves out, and for all of them if it
  // cannot be opened.
  double rollingAmplitude = 10, rollingWavelength = 1400;
  double hillsNorth = 69000, hillsPeak = 260, hillsWavelength = 1700;
  double airfieldX = 86086, airfieldZ = 66066, airfieldHeight = 40, airfieldRadius = 2600;
  double runwayLength = 1500, runwayWidth = 50;
  double lakeX = 81086, lakeZ = 60566, lakeRadius = 1500;
  double townX = 90586, townZ = 63066, townRadius = 800;
  double fieldSize = 450;

  // The first word of a line picks the fields it sets. Lines with other keywords are passed over,
  // and a later line overrides an earlier one.
  void Read(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream w(line);
      std::string key;
      w >> key;
      if (key == "rolling") w >> rollingAmplitude >> rollingWavelength;
      else if (key == "hills") w >> hillsNorth >> hillsPeak >> hillsWavelength;
      else if (key == "airfield") w >> airfieldX >> airfieldZ >> airfieldHeight >> airfieldRadius;
      else if (key == "runway") w >> runwayLength >> runwayWidth;
      else if (key == "lake") w >> lakeX >> lakeZ >> lakeRadius;
      else if (key == "town") w >> townX >> townZ >> townRadius;
      else if (key == "fields") w >> fieldSize;
    }
  }
  // A repeatable pseudo-random number for a grid cell: the low 24 bits of the mixed hash over
  // 2^24, so 0 is possible and 1 is not. Using no random source keeps the ground the same on every
  // run.
  static double Hash(int64_t a, int64_t b) {
    uint64_t h = uint64_t(a) * 0x9E3779B97F4A7C15ull ^ uint64_t(b) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return double(h & 0xFFFFFF) / double(0x1000000);
  }
  // Height is built in layers and the order matters: rolling ground, hills, then the flattening
  // around the airfield, and the lake last so that nothing rises through it.
  double Height(double x, double z) const {
    const double k = 2 * M_PI / rollingWavelength;
    double h = airfieldHeight + rollingAmplitude * std::sin(x * k) * std::cos(z * k * 0.8);
    if (z > hillsNorth) {
      // The hills grow in over 3000 m, so there is no cliff at their southern edge; 1500 m north
      // of it they have half their height. They only ever add to the ground, between 0 and t *
      // hillsPeak.
      const double t = std::min(1.0, (z - hillsNorth) / 3000.0);
      const double kh = 2 * M_PI / hillsWavelength;
      h += t * hillsPeak * 0.5 * (1 + std::sin(x * kh) * std::sin(z * kh * 0.7));
    }
    const double da = std::hypot(x - airfieldX, z - airfieldZ);
    // The distance from airfieldHeight shrinks with the square of the radius: at half the radius a
    // quarter of it is left, at the centre none. At the rim the factor is 1, so the ground joins
    // without a step.
    if (da < airfieldRadius) h = airfieldHeight + (h - airfieldHeight) * std::pow(da / airfieldRadius, 2);
    // Caps the bed 4 m below the airfield; ground that is already lower stays as it is.
    if (std::hypot(x - lakeX, z - lakeZ) < lakeRadius) h = std::min(h, airfieldHeight - 4);
    return h;
  }
  // The first match wins: lake, runway, roofs, then fields.
  void Colour(double x, double z, double out[3]) const {
    if (std::hypot(x - lakeX, z - lakeZ) < lakeRadius) {
      out[0] = 50, out[1] = 80, out[2] = 130;
      return;
    }
    // The runway lies along x, centred on the airfield.
    if (std::fabs(z - airfieldZ) < runwayWidth / 2 && std::fabs(x - airfieldX) < runwayLength / 2) {
      out[0] = out[1] = out[2] = 95;
      return;
    }
    // Floor rather than a plain cast, which would merge the two cells on either side of zero.
    const int64_t fx = int64_t(std::floor(x / fieldSize)), fz = int64_t(std::floor(z / fieldSize));
    const double r = Hash(fx, fz);
    // Inside the town circle about half of the 40 m plots become roofs; the others fall through to
    // the field colours.
    if (std::hypot(x - townX, z - townZ) < townRadius && Hash(int64_t(x / 40), int64_t(z / 40)) < 0.5) {
      out[0] = 150, out[1] = 90, out[2] = 70;  // roofs
      return;
    }
    static const double fields[4][3] = {{70, 110, 45}, {105, 125, 55}, {140, 125, 70}, {55, 85, 40}};
    // The cell's number picks one of four colours for the whole field: 0.6 * 4 is 2.4, which takes
    // entry 2.
    const double* c = fields[int(r * 4) & 3];
    // Patches of 12 m vary the brightness between 0.9 and 1.1 so that a field does not look flat.
    const double grain = 0.9 + 0.2 * Hash(int64_t(x / 12), int64_t(z / 12));
    for (int i = 0; i < 3; ++i) out[i] = c[i] * grain;
  }
};

// One frame of the fly-by as a height-field ray cast, column by column: the
// picture where no OpenGL device can be had.
RgbImage FlyBy(const Terrain& t, double time) {
  RgbImage image = moviegen::MakeImage(W, H);
  const double speed = 120.0;  // metres a second
  // The angle is in radians from the x axis towards z. Speed, heading and camera formulas are
  // repeated in GxFlyBy::Frame and must change together, or the two ways of drawing no longer show
  // the same flight.
  const double heading = 0.35 + 0.08 * time;  // turning slowly to the north
  const double camX = t.lakeX - 3500 + speed * time * std::cos(heading);
  const double camZ = t.lakeZ - 2500 + speed * time * std::sin(heading);
  // The camera follows the ground below it, 140 to 180 m above.
  const double camY = t.Height(camX, camZ) + 160 + 20 * std::sin(time);
  const double bank = 0.06 * std::sin(time * 0.7);
  // Half the picture's width, 160 pixels, spans 0.5 radians, which makes the focal length about
  // 293 pixels.
  const double focal = 160.0 / std::tan(0.5);
  const double horizon = H * 0.42;
  const double sky[2][3] = {{70, 110, 190}, {175, 195, 215}};
  for (int x = 0; x < W; ++x) {
    const double angle = heading + std::atan((x - W / 2.0) / focal);
    const double dx = std::cos(angle), dz = std::sin(angle);
    // The bank is a vertical shift that grows with the distance from the middle column: at 0.06
    // the outer columns move by 9.6 rows.
    const double shift = (x - W / 2.0) * bank;
    int lowest = H;  // first row not yet drawn, from the bottom
    // Marches from near to far in steps that grow by 1.2 percent, fine in front and coarse in the
    // distance, and stops early once the column is full.
    for (double d = 30; d < 6000 && lowest > 0; d *= 1.012) {
      const double wx = camX + dx * d, wz = camZ + dz * d;
      const double h = t.Height(wx, wz);
      // In the middle column, ground 160 m below the camera and 1600 m away lands 0.1 * 293, about
      // 29 rows, under the horizon.
      const int y = int(horizon + shift + (camY - h) / d * focal * std::cos(angle - heading));
      // Ground that projects at or below the rows already filled is hidden by nearer ground. This
      // test does the work of a depth buffer and relies on the march going outwards.
      if (y >= lowest) continue;
      double c[3];
      t.Colour(wx, wz, c);
      // The fog reaches full strength at 6000 m, where the march ends, so the farthest ground
      // fades into the sky's horizon colour.
      const double fog = std::min(1.0, d / 6000.0);
      for (int row = std::max(y, 0); row < lowest; ++row) {
        uint8_t* p = image.At(x, row);
        for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::clamp(c[k] * (1 - fog) + sky[1][k] * fog, 0.0, 255.0));
      }
      lowest = std::max(y, 0);
    }
    // Rows that no ground reached become sky, shading from the top colour to the horizon colour.
    for (int row = 0; row < lowest; ++row) {
      const double s = std::clamp(double(row) / (horizon + shift), 0.0, 1.0);
      uint8_t* p = image.At(x, row);
      for (int k = 0; k < 3; ++k) p[k] = uint8_t(sky[0][k] * (1 - s) + sky[1][k] * s);
    }
  }
  return image;
}

// The same flight drawn through the game's graphics library on its OpenGL
// back end (headless: SDL's off-screen driver with the software renderer):
// the ground a lit, textured height mesh around the camera, the sky a
// gradient behind it.
namespace gxfiles {
// Files held in memory for the graphics library, which gets at them through Load. They must be
// filled in before GXInit is handed these callbacks.
std::map<std::string, std::vector<uint8_t>> files;
// Memory comes back zeroed, and a request for 0 bytes still gets a block of its own.
void* Allocate(uint32_t size) { return std::calloc(1, size ? size : 1); }
void Free(void* p) { std::free(p); }
// Hands out a fresh copy that FreeFile releases, so the map keeps its own bytes. An unknown name
// returns null and leaves size unset.
void* Load(int32_t* size, const char* name) {
  auto it = files.find(name ? name : "");
  if (it == files.end()) return nullptr;
  // The extra byte keeps the request above zero for an empty file.
  void* copy = std::malloc(it->second.size() + 1);
  std::memcpy(copy, it->second.data(), it->second.size());
  *size = int32_t(it->second.size());
  return copy;
}
void FreeFile(void* p) { std::free(p); }
void Reserved() {}
}  // namespace gxfiles

// Start must succeed before Frame is called. Start builds the texture and mesh once; Frame only
// moves the camera. The Terrain is kept by pointer and has to outlive this object.
class GxFlyBy {
 public:
  static constexpr int Grid = 128;       // vertices along each side
  static constexpr double Spacing = 40;  // metres between them
  bool Start(const Terrain& t) {
    terrain_ = &t;
    // The ground texture: the map's colours over the mesh's square, 16 m a texel.
    const double size = Grid * Spacing;
    // The square lies ahead of the flight's start (heading east-north-east).
    x0_ = t.lakeX - 3500 - 800;
    // Together with x0_ this puts the camera's starting point 800 m inside the square along x and
    // 1500 m along z.
    z0_ = t.lakeZ - 2500 - 1500;
    (void)size;
    RgbImage texture = moviegen::MakeImage(256, 256);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        double c[3];
        // The square is 128 * 40 = 5120 m wide, so a texel covers 20 m and takes the colour at its
        // centre.
        t.Colour(x0_ + (x + 0.5) * size / 256, z0_ + (y + 0.5) * size / 256, c);
        for (int k = 0; k < 3; ++k) texture.At(x, y)[k] = uint8_t(std::clamp(c[k], 0.0, 255.0));
      }
    // The texture is handed over as a palettised bitmap, so its colours are first reduced to 256
    // at most.
    moviegen::Palette palette = moviegen::BuildPalette({&texture}, 256);
    const std::vector<uint8_t> indices = moviegen::MapToPalette(texture, palette);
    std::vector<uint32_t> colours;
    for (int i = 0; i < palette.count; ++i)
      colours.push_back(uint32_t(palette.rgb[i][0]) << 16 | uint32_t(palette.rgb[i][1]) << 8 | palette.rgb[i][2]);
    gxfiles::files["ground.bmp"] = GXNullMakeBMP(256, 256, indices, colours);
    // Load matches names exactly, so each bitmap is stored both with and without its extension.
    gxfiles::files["ground"] = gxfiles::files["ground.bmp"];
    gxfiles::files["k7font.bmp"] = GXNullFontBMP();
    gxfiles::files["k7fonta.bmp"] = GXNullFontBMP();
    gxfiles::files["k7font"] = gxfiles::files["k7font.bmp"];
    gxfiles::files["k7fonta"] = gxfiles::files["k7fonta.bmp"];
    GXSetReportHook([](const char* text) { std::fprintf(stderr, "moviegen: %s\n", text); });
    // The back end has to be registered before GXInit can be asked for it by GXApiOpenGL.
    GXRegisterOpenGL();
    GXResetDeviceTable();
    // The device has twice the movie's width and height, for the averaging in Frame. On failure
    // started_ stays false, so the destructor does not shut down a library that never started.
    if (!GXInit(&context_, gxfiles::Allocate, gxfiles::Free, gxfiles::Load, gxfiles::FreeFile, gxfiles::Reserved,
                nullptr, GXApiOpenGL, 0, 2 * W, 2 * H, 16, 16, nullptr))
      return false;
    started_ = true;
    // The mesh: heights and normals from the map, texture over the square.
    for (int r = 0; r < Grid; ++r)
      for (int c = 0; c < Grid; ++c) {
        const double x = x0_ + c * Spacing, z = z0_ + r * Spacing;
        const double h = t.Height(x, z);
        // Slopes are taken from points 5 m to either side, hence the division by 10 in the normal:
        // a rise of 1 m along x gives (-0.1, 1, 0) before scaling to unit length.
        const double dx = t.Height(x + 5, z) - t.Height(x - 5, z), dz = t.Height(x, z + 5) - t.Height(x, z - 5);
        double n[3] = {-dx / 10, 1, -dz / 10};
        const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // Positions are relative to the square's corner. Map coordinates run to tens of thousands
        // of metres, where a float has less precision to spare; Frame subtracts the same corner
        // from the camera.
        vertices_.push_back(K7DVertex{float(x - x0_), float(h), float(z - z0_), 1.0f, float(n[0] / l), float(n[1] / l),
                                      float(n[2] / l), 0.0f, float(c) / (Grid - 1), float(r) / (Grid - 1)});
      }
    for (int r = 0; r + 1 < Grid; ++r)
      for (int c = 0; c + 1 < Grid; ++c) {
        // a and b are neighbours in one row, d and e lie below them in the next. The first cell
        // gives triangles 0, 128, 1 and 1, 128, 129. The highest index is 16383, which fits
        // int16_t; a Grid above 181 would not.
        const int16_t a = int16_t(r * Grid + c), b = int16_t(a + 1), d = int16_t(a + Grid), e = int16_t(d + 1);
        for (int16_t i : {a, d, b, b, d, e}) indices_.push_back(i);
      }
    return true;
  }
  ~GxFlyBy() {
    if (started_) GXShutdown(&context_);
  }
  RgbImage Frame(double time) {
    const Terrain& t = *terrain_;
    // The same flight as in FlyBy, number for number.
    const double speed = 120.0, heading = 0.35 + 0.08 * time;
    const double camX = t.lakeX - 3500 + speed * time * std::cos(heading);
    const double camZ = t.lakeZ - 2500 + speed * time * std::sin(heading);
    const double camY = t.Height(camX, camZ) + 160 + 20 * std::sin(time);
    GXLight ambient{}, sun{};
    ambient.type = GXLightTypeAmbient;
    ambient.ambient[0] = ambient.ambient[1] = ambient.ambient[2] = 0.45f;
    ambient.intensity = 1.0f;
    sun.type = GXLightTypeDirectional;
    sun.diffuse[0] = sun.diffuse[1] = sun.diffuse[2] = 0.7f;
    sun.direction[0] = 0.4f;
    sun.direction[1] = -0.8f;
    sun.direction[2] = 0.3f;
    sun.intensity = 1.0f;
    const uint32_t skyKey = 0xFFFF00FFu;  // a colour the ground never has
    GXBeginScene(0, 0, 2 * W - 1, 2 * H - 1);
    // The background is cleared to the key, and each pixel still showing it is turned into sky
    // after reading back.
    GXClear(skyKey, 3);
    GXSelectMatrixStack(GXStackProjection);
    GXPerspective(0.8f, float(W) / float(H), 10.0f, 8000.0f);
    GXSelectMatrixStack(GXStackModel);
    // Pushed and popped within the frame, so the matrix stack does not grow from one picture to
    // the next. The texture below is paired in the same way.
    GXPushMatrix();
    // Looking along the heading, a little down, banking gently.
    GXSetCamera(float(camX - x0_), float(camY), float(camZ - z0_), float(0.06 * std::sin(time * 0.7)), -0.12f,
                float(M_PI / 2 - heading));
    GXSetLight(0, &ambient);
    GXSetLight(1, &sun);
    GXPushTextureByName("ground", GXFormatRGB565, 0);
    GXDrawMesh(vertices_.data(), int(vertices_.size()), indices_.data(), int(indices_.size()), nullptr, 1);
    GXPopTexture();
    GXPopMatrix();
    GXEndScene();
    // Drawn at twice the size, each movie pixel the mean of four.
    RgbImage image = moviegen::MakeImage(W, H);
    // Room for two device rows of 2 * W pixels at 4 bytes each, the source of one movie row.
    std::vector<uint8_t> rgba(size_t(W) * 8 * 2);
    GXFrameBufferLock lock{};
    GXPixelFormat format{};
    // The frame buffer is read after the scene has ended and is unlocked again before the frame is
    // closed.
    context_.lockFrameBuffer(&lock, &format, 1, 0);
    for (int y = 0; y < H; ++y) {
      context_.readFrameBuffer(&lock, 0, 2 * y, W * 8, rgba.data());
      context_.readFrameBuffer(&lock, 0, 2 * y + 1, W * 8, rgba.data() + W * 8);
      for (int x = 0; x < W; ++x) {
        uint8_t* p = image.At(x, y);
        int sum[3] = {0, 0, 0};
        for (int k = 0; k < 4; ++k) {
          // k walks the 2 x 2 group: k / 2 picks the row, k % 2 the column.
          const uint8_t* q = &rgba[size_t(k / 2) * W * 8 + size_t(2 * x + k % 2) * 4];
          // The test allows some slack around the key's FF 00 FF. It is made for each of the four
          // samples, so a pixel on the skyline mixes ground and sky instead of showing a tint of
          // the key.
          if (q[0] >= 240 && q[1] <= 16 && q[2] >= 240) {
            // Sky behind the ground.
            const double s = double(y) / H;
            // Runs between the same two sky colours as FlyBy, (70, 110, 190) at the top and (175,
            // 195, 215) at the bottom.
            sum[0] += int(70 + 105 * s), sum[1] += int(110 + 85 * s), sum[2] += int(190 + 25 * s);
          } else {
            for (int c = 0; c < 3; ++c) sum[c] += q[c];
          }
        }
        for (int c = 0; c < 3; ++c) p[c] = uint8_t(sum[c] / 4);
      }
    }
    context_.unlockFrameBuffer(&lock);
    GXEndFrame();
    return image;
  }

 private:
  const Terrain* terrain_ = nullptr;
  GXC context_{};
  bool started_ = false;
  double x0_ = 0, z0_ = 0;
  std::vector<K7DVertex> vertices_;
  std::vector<int16_t> indices_;
};

// ---- Title cards.

struct Typeface {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The face is only tried once the library is up. After a failure face stays null, and Draw then
  // does nothing.
  bool Open(const std::string& path) {
    return FT_Init_FreeType(&library) == 0 && FT_New_Face(library, path.c_str(), 0, &face) == 0;
  }
  // Draws centred lines onto the image, blended by `alpha` (0..1).
  void Draw(RgbImage& image, const std::vector<std::string>& lines, double alpha, const double colour[3]) {
    if (!face || alpha <= 0) return;
    // Pixel heights: the first line is the heading, the others are smaller.
    const int sizes[2] = {34, 20};
    const int count = int(lines.size());
    for (int l = 0; l < count; ++l) {
      FT_Set_Pixel_Sizes(face, 0, FT_UInt(sizes[l ? 1 : 0]));
      // A first pass adds up the advances so that the line can be centred before anything is
      // drawn.
      int width = 0;
      for (char ch : lines[size_t(l)]) {
        // Advances come in 64ths of a pixel, so 640 is 10 pixels. Each byte counts as one
        // character code; the cast to uint8_t keeps codes above 127 from turning negative.
        if (FT_Load_Char(face, FT_ULong(uint8_t(ch)), FT_LOAD_DEFAULT) == 0) width += int(face->glyph->advance.x >> 6);
      }
      int pen = (W - width) / 2;
      // A single line has its baseline on row 132; a pair sits on rows 116 and 150. The layout is
      // made for two lines at most.
      const int baseline = H / 2 + (l == 0 ? (count > 1 ? -4 : 12) : 30);
      for (char ch : lines[size_t(l)]) {
        if (FT_Load_Char(face, FT_ULong(uint8_t(ch)), FT_LOAD_RENDER) != 0) continue;
        const FT_Bitmap& b = face->glyph->bitmap;
        for (unsigned r = 0; r < b.rows; ++r)
          for (unsigned c = 0; c < b.width; ++c) {
            // bitmap_top is measured upwards from the baseline while rows count downwards, hence
            // the subtraction.
            const int x = pen + face->glyph->bitmap_left + int(c), y = baseline - face->glyph->bitmap_top + int(r);
            // Clips text that is wider than the picture; pen starts negative in that case.
            if (x < 0 || y < 0 || x >= W || y >= H) continue;
            // The glyph's coverage, 0 to 255, times the fade gives the weight of the text colour
            // over the picture.
            const double a = alpha * b.buffer[r * unsigned(b.pitch) + c] / 255.0;
            uint8_t* p = image.At(x, y);
            for (int k = 0; k < 3; ++k) p[k] = uint8_t(p[k] * (1 - a) + colour[k] * a);
          }
        pen += int(face->glyph->advance.x >> 6);
      }
    }
  }
  ~Typeface() {
    // The face belongs to the library and has to go first.
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

RgbImage TitleBackground(double time) {
  RgbImage image = moviegen::MakeImage(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // A slow wave down the rows, kept within 0..1 so that the colour sums below stay inside a
      // byte.
      const double v = 0.5 + 0.5 * std::sin(y * 0.02 + time * 0.3);
      uint8_t* p = image.At(x, y);
      p[0] = uint8_t(24 + 20 * v);
      p[1] = uint8_t(28 + 18 * v);
      p[2] = uint8_t(40 + 30 * v);
    }
  return image;
}

// Not owned: it points at the object in main. While it is null, Picture falls back to FlyBy.
GxFlyBy* TheGxFlyBy = nullptr;  // when the graphics library started

RgbImage Picture(const MovieSpec& m, const Terrain& t, Typeface& type, int frame) {
  const double time = double(frame) / Fps, length = m.seconds;
  const double white[3] = {235, 230, 210};
  if (m.scene == "title") {
    RgbImage image = TitleBackground(time);
    // The title fades in over 0.6 s, which is 9 frames.
    type.Draw(image, m.title, std::min(1.0, time / 0.6), white);
    return image;
  }
  // Both ways of drawing start one second into the flight, so a movie shows the same stretch
  // whichever is used.
  RgbImage image = TheGxFlyBy ? TheGxFlyBy->Frame(time + 1.0) : FlyBy(t, time + 1.0);
  // For "both" the title is full until 30 percent of the length and gone at 90 percent: 3 s and 9
  // s of a 10 s movie. For "flyby" it appears 1.2 s before the end and is full for the last 0.2 s.
  // Other scene names get no title.
  if (m.scene == "both") type.Draw(image, m.title, std::clamp(1.5 - time / (length * 0.6), 0.0, 1.0), white);
  else if (m.scene == "flyby") type.Draw(image, m.title, std::clamp(time - length + 1.2, 0.0, 1.0), white);
  return image;
}

// ---- Sound.

std::vector<int16_t> SoundTrack(const MovieSpec& m, int channels) {
  const size_t frames = size_t(m.seconds) * Rate;
  std::vector<int16_t> s(frames * size_t(channels));
  // A fixed seed makes the noise, and so the whole movie, the same on every run.
  uint32_t noise = 12345;
  double wind[2] = {0, 0};
  const bool title = m.scene == "title";
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / Rate;
    // Fades in and out over 0.3 s, so the track starts at silence and closes without a click.
    const double fade = std::min({1.0, t / 0.3, (m.seconds - t) / 0.3});
    for (int c = 0; c < channels; ++c) {
      // Stepped once for each channel, so left and right get different noise. The unsigned product
      // wraps at 2^32, which is part of the generator.
      noise = noise * 1664525u + 1013904223u;
      // The top 24 bits, shifted to lie around zero and scaled to -1..1.
      const double white = double(int32_t(noise >> 8) - (1 << 23)) / double(1 << 23);
      // A one-pole low-pass filter: most of the old value stays and little of the new comes in,
      // which turns white noise into a soft rumble. Each channel has its own state.
      wind[c] = wind[c] * 0.985 + white * 0.015;
      double v;
      if (title) {
        // A chord that swells: root, fifth and octave.
        const double f = 110.0 * (c ? 1.002 : 1.0);
        v = 0.25 * (std::sin(2 * M_PI * f * t) + 0.6 * std::sin(2 * M_PI * f * 1.5 * t) +
                    0.4 * std::sin(2 * M_PI * f * 2 * t)) *
            std::min(1.0, t / 1.0);
      } else {
        // Used as the drone's base frequency in cycles a second, swaying between 69 and 75. Six
        // harmonics follow, each weaker by its number.
        const double rpm = 72.0 + 3.0 * std::sin(t * 1.3);
        double drone = 0;
        for (int h = 1; h <= 6; ++h) drone += std::sin(2 * M_PI * rpm * h * t + h) / h;
        v = 0.22 * drone + 2.5 * wind[c];
      }
      // Drone and wind can add up beyond full scale, so the sum is clamped before the cast to 16
      // bits.
      s[i * size_t(channels) + size_t(c)] = int16_t(std::clamp(v * fade * 14000.0, -32767.0, 32767.0));
    }
  }
  return s;
}

MovieAudioFormat SoundFormat(const std::string& sound) {
  if (sound == "pcm") return {16, 2, Rate, MovieCodecPcm};
  if (sound == "pcm1") return {16, 1, Rate, MovieCodecPcm};
  if (sound == "ima") return {16, 2, Rate, MovieCodecIma};
  if (sound == "xa1") return {16, 1, Rate, MovieCodecXa};
  // Any name not listed above means stereo XA.
  return {16, 2, Rate, MovieCodecXa};
}

bool WriteMovie(const MovieSpec& m, const Terrain& t, Typeface& type, const std::string& path) {
  const int frames = m.seconds * Fps;
  const MovieAudioFormat format = SoundFormat(m.sound);
  const std::vector<int16_t> track = SoundTrack(m, format.channels);
  const size_t ch = size_t(format.channels);
  moviegen::MovieWriter w;
  w.AudioHeader(format);
  moviegen::ImaEncoder ima;
  moviegen::XaEncoder xa(format.channels);
  size_t cursor = 0;  // sound frames written
  std::vector<RgbImage> pictures;
  // All pictures are drawn before any is encoded, since the shared palette has to be built from
  // the whole movie.
  for (int f = 0; f < frames; ++f) pictures.push_back(Picture(m, t, type, f));
  // The palette kinds share one palette over the whole movie.
  moviegen::Palette palette;
  if (m.video == "key" || m.video == "vq") {
    std::vector<const RgbImage*> all;
    for (const RgbImage& p : pictures) all.push_back(&p);
    palette = moviegen::BuildPalette(all);
  }
  moviegen::Zq2Encoder zq2(W, H, 85, m.video == "zq2s");
  std::vector<uint8_t> previous;
  for (int f = 0; f < frames; ++f) {
    // Sound up to the end of this frame (whole 28-frame blocks for XA).
    size_t end = std::min(track.size() / ch, size_t(f + 1) * Rate / Fps);
    // The last frame takes whatever sound is left.
    if (f == frames - 1) end = track.size() / ch;
    size_t n = end - cursor;
    // What rounding cuts off is not lost, as cursor moves on by n only. The first frame reaches
    // 1470 and writes 1456, leaving 14; the second then has 1484, exactly 53 blocks.
    if (format.codec == MovieCodecXa) n = n / 28 * 28;
    const int16_t* s = track.data() + cursor * ch;
    std::vector<uint8_t> body = format.codec == MovieCodecPcm ? moviegen::EncodePcmChunk(s, n, format.channels)
                                : format.codec == MovieCodecIma ? ima.Encode(s, n)
                                                                : xa.Encode(s, n);
    cursor += n;
    // The sound goes out ahead of its picture, the order that AudioHeader's extra chunk sets up.
    w.Chunk(MovieTag::AudioData, body);
    const RgbImage& picture = pictures[size_t(f)];
    if (m.video == "key" || m.video == "vq") {
      const std::vector<uint8_t> indices = moviegen::MapToPalette(picture, palette);
      std::vector<uint8_t> vq;
      // The first frame has nothing to differ from and is always a key frame. An empty result from
      // EncodeVqFrame also falls back to one.
      if (m.video == "vq" && !previous.empty()) vq = moviegen::EncodeVqFrame(previous, indices, W, H, 2);
      if (!vq.empty())
        w.Chunk(MovieTag::Video2, vq);
      else
        w.Chunk(MovieTag::Video1, moviegen::EncodeKeyFrame(indices, W, H, palette));
      previous = indices;
    } else if (m.video == "zq") {
      w.Chunk(MovieTag::Video3, moviegen::EncodeZqFrame(picture, 80));
    } else {
      // Taken by "zq2", "zq2s" and any name not handled above. The encoder was made outside the
      // loop because it must remember the frame before.
      w.Chunk(MovieTag::Video4, zq2.Encode(picture));
    }
  }
  w.End();
  return w.Save(path);
}

// Small seeds for the fuzz entry points: one of each frame kind, sound
// codec and chunk stream, made by the encoders above.
bool WriteSeeds(const std::string& root) {
  // Opens the file without making its folder, so the movie_frames, movie_audio, byte_code and
  // movie_stream folders must already exist under root.
  auto save = [&root](const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(root + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
  };
  RgbImage a = moviegen::MakeImage(32, 32), b = moviegen::MakeImage(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      for (int k = 0; k < 3; ++k) {
        a.At(x, y)[k] = uint8_t(40 + 5 * x + 3 * y * k);
        // The first picture moved one column to the left, wrapping round, so that the frames that
        // build on another have movement to code.
        b.At(x, y)[k] = uint8_t(40 + 5 * ((x + 1) % 32) + 3 * y * k);
      }
  moviegen::Palette palette = moviegen::BuildPalette({&a, &b}, 32);
  const std::vector<uint8_t> ia = moviegen::MapToPalette(a, palette), ib = moviegen::MapToPalette(b, palette);
  const std::vector<uint8_t> key = moviegen::EncodeKeyFrame(ia, 32, 32, palette);
  const std::vector<uint8_t> vq = moviegen::EncodeVqFrame(ia, ib, 32, 32, 2);
  const std::vector<uint8_t> zq = moviegen::EncodeZqFrame(a, 70);
  moviegen::Zq2Encoder zq2(32, 32, 70, false), zq2s(32, 32, 70, true);
  // The order counts: z4b is encoded against the decoded z4a.
  const std::vector<uint8_t> z4a = zq2.Encode(a), z4b = zq2.Encode(b), z4s = zq2s.Encode(a);
  bool ok = true;
  // Puts a selector byte in front of a body. In the frame seeds it is the frame kind, with 4 added
  // for the wide variants.
  auto prefixed = [](uint8_t first, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> v = {first};
    v.insert(v.end(), body.begin(), body.end());
    return v;
  };
  // With &= every seed is still written after one has failed, and the result remembers the
  // failure.
  ok &= save("movie_frames/key", prefixed(0, key));
  ok &= save("movie_frames/vq", prefixed(1, vq));
  ok &= save("movie_frames/zq", prefixed(2, zq));
  ok &= save("movie_frames/zq_wide", prefixed(2 | 4, zq));
  ok &= save("movie_frames/zq2", prefixed(3, z4b));
  ok &= save("movie_frames/zq2_studio_wide", prefixed(3 | 4, z4s));
  std::vector<int16_t> tone(2 * 112);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(6000 * std::sin(double(i) * 0.1));
  moviegen::ImaEncoder ima;
  moviegen::XaEncoder xa2(2), xa1(1);
  ok &= save("movie_audio/pcm_stereo", prefixed(0, prefixed(1, moviegen::EncodePcmChunk(tone.data(), 40, 2))));
  // 56 frames are two whole XA blocks.
  ok &= save("movie_audio/xa_stereo", prefixed(1, prefixed(1, xa2.Encode(tone.data(), 56))));
  ok &= save("movie_audio/xa_mono", prefixed(1, prefixed(0, xa1.Encode(tone.data(), 56))));
  ok &= save("movie_audio/ima", prefixed(2, prefixed(1, ima.Encode(tone.data(), 50))));
  ok &= save("movie_audio/header", prefixed(3, prefixed(0, moviegen::AudioHeaderBody({16, 2, 44100, 10}))));
  // Skips the key frame's 12-byte head and 3 bytes for each palette colour, leaving the picture
  // bytes alone.
  const std::vector<uint8_t> picture(key.begin() + 12 + 3 * palette.count, key.end());
  ok &= save("byte_code/key_picture", prefixed(0, prefixed(4, picture)));
  // Streams: sound with every frame kind, and a silent one.
  for (int kind = 0; kind < 3; ++kind) {
    moviegen::MovieWriter w;
    const MovieAudioFormat formats[3] = {{16, 2, 22050, MovieCodecPcm}, {16, 1, 22050, MovieCodecXa},
                                         {16, 2, 22050, MovieCodecIma}};
    w.AudioHeader(formats[kind]);
    // Fresh encoders for each stream, as their history must not carry over from the stream before.
    moviegen::ImaEncoder i2;
    moviegen::XaEncoder x1(1);
    for (int f = 0; f < 3; ++f) {
      w.Chunk(MovieTag::AudioData, kind == 0   ? moviegen::EncodePcmChunk(tone.data(), 40, 2)
                                   : kind == 1 ? x1.Encode(tone.data(), 56)
                                               : i2.Encode(tone.data(), 40));
      // Opens with a frame that stands alone; the following ones build on it.
      if (kind == 0) w.Chunk(f == 0 ? MovieTag::Video1 : MovieTag::Video2, f == 0 ? key : vq);
      if (kind == 1) w.Chunk(MovieTag::Video3, zq);
      if (kind == 2) w.Chunk(MovieTag::Video4, f == 0 ? z4a : z4b);
    }
    w.End();
    ok &= save("movie_stream/sound_" + std::to_string(kind), w.Bytes());
  }
  moviegen::MovieWriter silent;
  // This stream has no sound header, no sound chunks and no End chunk.
  silent.Chunk(MovieTag::Video3, zq);
  silent.Chunk(MovieTag::Ignored, {1, 2, 3});
  silent.Chunk(MovieTag::Video3, zq);
  ok &= save("movie_stream/silent", silent.Bytes());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit codes: 0 for success, 1 when something could not be read or written, 2 for wrong usage.
  if (argc == 3 && std::string(argv[1]) == "--seeds") return WriteSeeds(argv[2]) ? 0 : 1;
  if (argc < 5) {
    std::fprintf(stderr, "usage: moviegen <movies.txt> <terrain.txt> <font.ttf> <out folder> [name...]\n");
    return 2;
  }
  const std::vector<MovieSpec> list = ReadList(argv[1]);
  if (list.empty()) {
    std::fprintf(stderr, "moviegen: no movies in %s\n", argv[1]);
    return 1;
  }
  Terrain terrain;
  terrain.Read(argv[2]);
  Typeface type;
  if (!type.Open(argv[3])) {
    std::fprintf(stderr, "moviegen: cannot open the face %s\n", argv[3]);
    return 1;
  }
  // The fly-by through the game's graphics library; without a display
  // device (no GL at all) the ray-cast picture of the same flight serves.
  GxFlyBy gx;
  // gx is declared after terrain, so it is destroyed first and its pointer to the terrain stays
  // valid throughout.
  if (gx.Start(terrain))
    TheGxFlyBy = &gx;
  else
    std::fprintf(stderr, "moviegen: the graphics library did not start; the fly-by is ray-cast instead\n");
  // Names after the four paths limit the run to those movies; with none given, all are written.
  const std::vector<std::string> only(argv + 5, argv + argc);
  for (const MovieSpec& m : list) {
    if (!only.empty() && std::find(only.begin(), only.end(), m.name) == only.end()) continue;
    const std::string path = std::string(argv[4]) + "/" + m.name;
    // The first movie that cannot be written ends the run; those already saved stay in place.
    if (!WriteMovie(m, terrain, type, path)) {
      std::fprintf(stderr, "moviegen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
