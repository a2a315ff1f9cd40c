// dunmarrow-review: renders the actor models with the game's loaders and
// drawing into PNG contact sheets, so that every pose can be looked at.
#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "assets/model.h"
#include "assets/model_draw.h"
#include "assets/texture.h"
#include "tools/review/part_modes.h"
#include "tools/review/png.h"

namespace {

constexpr int SCREEN_W = 640, SCREEN_H = 480;   // window; cells use its lower-left corner
constexpr int GAP = 2;                            // pixels between cells

const char* const KIND_FOLDERS[] = {"hero", "raider1", "raider2", "knight"};
const char* const PART_FILES[4][REVIEW_PART_COUNT] = {
    {"body", "head", "hand_left", "hand_right", "sword", nullptr, nullptr, "potion"},
    {"body", "head", "hand_left", "hand_right", "club", nullptr, nullptr, nullptr},
    {"body", "head", "hand_left", "hand_right", "axe", "helmet", nullptr, nullptr},
    {"body", "head", "hand_left", "hand_right", "sword", "helmet", "shield", nullptr},
};

// One look: a kind with the skins of one of its variants (the game's skin table).
struct Look {
  const char* name;
  int kind;
  const char* skins[7];   // body, head, hands, weapon, helmet, shield, potion; under textures/actors/
  float scale;
  bool ghost;             // drawn half transparent
};
const Look LOOKS[] = {
    {"hero1", REVIEW_HERO, {"hero/body1", "hero/head1", "hero/hand1", "hero/sword", nullptr, nullptr, "hero/potion"}, 1.0f, false},
    {"hero2", REVIEW_HERO, {"hero/body2", "hero/head2", "hero/hand2", "hero/sword", nullptr, nullptr, "hero/potion"}, 1.0f, false},
    {"raider1-0", REVIEW_RAIDER1, {"raider1/body1", "raider1/head1", "raider1/hand1", "raider1/club1"}, 1.0f, false},
    {"raider1-1", REVIEW_RAIDER1, {"raider1/body2", "raider1/head2", "raider1/hand2", "raider1/club2"}, 1.0f, false},
    {"raider1-2", REVIEW_RAIDER1, {"raider1/body3", "raider1/head3", "raider1/hand3", "raider1/club3"}, 1.0f, true},
    {"raider2-0", REVIEW_RAIDER2, {"raider2/body1", "raider2/head1", "raider2/hand1", "raider2/axe1", "raider2/helmet1"}, 1.0f, false},
    {"raider2-1", REVIEW_RAIDER2, {"raider1/body2", "raider1/head2", "raider1/hand2", "raider2/axe1", "raider2/helmet1"}, 1.0f, false},
    {"raider2-2", REVIEW_RAIDER2, {"raider1/body3", "raider1/head3", "raider1/hand3", "raider2/axe3", "raider2/helmet1"}, 1.0f, true},
    {"knight-0", REVIEW_KNIGHT, {"knight/body1", "knight/head1", "knight/hand1", "knight/sword1", "knight/helmet1", "knight/shield1"}, 1.2f, false},
    {"knight-1", REVIEW_KNIGHT, {"knight/body2", "knight/head2", "knight/hand2", "knight/sword2", "knight/helmet2", "knight/shield2"}, 1.4f, false},
};
constexpr int SKIN_OF_PART[REVIEW_PART_COUNT] = {0, 1, 2, 2, 3, 4, 5, 6};

struct Options {
  std::string data, out = ".", only;
  std::string poseLook;   // --pose: one big picture of one look
  int poseState = 0, poseFacing = 1;
  float poseTime = 0;
  int cellW = 160, cellH = 200;
};

Model models[4][REVIEW_PART_COUNT];
bool modelLoaded[4][REVIEW_PART_COUNT];
std::map<std::string, unsigned int> textures;

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: dunmarrow-review --data DIR [--out DIR] [--only TEXT] [--cell WxH]\n"
               "Renders the actor models of the data folder DIR (the folder beside the game)\n"
               "into PNG contact sheets in --out (default: the current folder):\n"
               "  <look>.png     one row per animation (0 stand .. 12 drink, then the blast),\n"
               "                 columns at five times across the state, drawn with the game's\n"
               "                 part modes; the jump row has a sixth column: the falling pose\n"
               "  turntable.png  every look standing, turned in eight steps\n"
               "  lineup.png     all looks side by side, seen from the game's camera\n"
               "Looks: hero1 hero2 raider1-0..2 raider2-0..2 knight-0 knight-1.\n"
               "--only renders just the sheets whose name contains TEXT.\n"
               "--pose LOOK:STATE:TIME[:FACING] renders only pose.png, one look large.\n");
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      std::exit(0);
    } else if (a == "--data" && (v = next())) {
      o.data = v;
    } else if (a == "--out" && (v = next())) {
      o.out = v;
    } else if (a == "--only" && (v = next())) {
      o.only = v;
    } else if (a == "--pose" && (v = next())) {
      char look[32] = {0};
      if (std::sscanf(v, "%31[^:]:%d:%f:%d", look, &o.poseState, &o.poseTime, &o.poseFacing) < 3) return false;
      o.poseLook = look;
    } else if (a == "--cell" && (v = next())) {
      if (std::sscanf(v, "%dx%d", &o.cellW, &o.cellH) != 2 || o.cellW < 16 || o.cellH < 16 || o.cellW > SCREEN_W ||
          o.cellH > SCREEN_H)
        return false;
    } else {
      return false;
    }
  }
  return !o.data.empty();
}

unsigned int Texture(const Options& o, const char* name) {
  if (!name) return 0;
  auto it = textures.find(name);
  if (it != textures.end()) return it->second;
  unsigned int id = 0;
  std::string path = o.data + "/textures/actors/" + name + ".bmp";
  if (!LoadTexture(path.c_str(), &id, false)) std::fprintf(stderr, "dunmarrow-review: cannot load %s\n", path.c_str());
  textures[name] = id;
  return id;
}

bool LoadModels(const Options& o) {
  for (int k = 0; k < 4; ++k)
    for (int p = 0; p < REVIEW_PART_COUNT; ++p) {
      if (!PART_FILES[k][p]) continue;
      std::string path = o.data + "/models/actors/" + KIND_FOLDERS[k] + "/" + PART_FILES[k][p] + ".dnm";
      if (!LoadModel(path.c_str(), &models[k][p])) {
        std::fprintf(stderr, "dunmarrow-review: cannot load %s\n", path.c_str());
        return false;
      }
      modelLoaded[k][p] = true;
    }
  return true;
}

void SetUpGl() {
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_NORMALIZE);
  glEnable(GL_LIGHTING);
  glEnable(GL_CULL_FACE);   // a mesh wound the wrong way shows its inside
  glFrontFace(GL_CCW);
  glMateriali(GL_FRONT, GL_SHININESS, 128);
  const float ambient[] = {0.2f, 0.2f, 0.2f, 1}, diffuse[] = {0.8f, 0.8f, 0.8f, 1};
  glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  const float day[] = {0.5f, 0.5f, 0.5f, 1};
  for (GLenum light : {GL_LIGHT0, GL_LIGHT1}) {
    glLightfv(light, GL_AMBIENT, day);
    glLightfv(light, GL_DIFFUSE, day);
    glEnable(light);
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

void DrawFloor() {
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  glColor3f(0.42f, 0.45f, 0.4f);
  glVertex3f(-6, 0, -3);
  glVertex3f(-6, 0, 3);
  glVertex3f(6, 0, 3);
  glVertex3f(6, 0, -3);
  glEnd();
  glBegin(GL_LINES);
  glColor3f(0.3f, 0.33f, 0.3f);
  for (float g = -6; g <= 6.01f; g += 0.5f) {
    glVertex3f(g, 0.002f, -3);
    glVertex3f(g, 0.002f, 3);
  }
  for (float g = -3; g <= 3.01f; g += 0.5f) {
    glVertex3f(-6, 0.002f, g);
    glVertex3f(6, 0.002f, g);
  }
  glEnd();
  glColor3f(1, 1, 1);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_LIGHTING);
}

// Draws one actor at game position (x, y, 0) the way the game composes its parts.
void DrawActorLook(const Options& o, const Look& look, int state, float stateTime, int facing, float x, float y) {
  const Model& body = models[look.kind][REVIEW_BODY];
  glPushMatrix();
  glTranslatef(x, 0.02f, y);
  glRotatef(facing * 45.0f, 0, 1, 0);
  if (look.ghost) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    const float half[] = {0.8f, 0.8f, 0.8f, 0.5f};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, half);
  }
  glScalef(look.scale, look.scale, look.scale);
  for (int p = 0; p < REVIEW_PART_COUNT; ++p) {
    if (!modelLoaded[look.kind][p]) continue;
    const Model& model = models[look.kind][p];
    PartDraw draw = ChoosePartDraw(look.kind, p, state, stateTime, body, model);
    if (!draw.visible) continue;
    unsigned int texture = Texture(o, look.skins[SKIN_OF_PART[p]]);
    if (draw.atFrame)
      DrawModelFrame(&model, texture, draw.animation, draw.frame);
    else
      DrawModelAnimated(&model, texture, draw.animation, draw.time);
  }
  if (look.ghost) {
    glDisable(GL_BLEND);
    const float full[] = {0.8f, 0.8f, 0.8f, 1};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, full);
  }
  glPopMatrix();
}

struct Sheet {
  int columns, rows, cellW, cellH;
  std::vector<uint8_t> rgb;
  int Width() const { return columns * (cellW + GAP) + GAP; }
  int Height() const { return rows * (cellH + GAP) + GAP; }
};

Sheet MakeSheet(int columns, int rows, int cellW, int cellH) {
  Sheet s{columns, rows, cellW, cellH, {}};
  s.rgb.assign(static_cast<size_t>(s.Width()) * s.Height() * 3, 24);
  return s;
}

// Reads the window's lower-left cellW x cellH into a sheet cell.
void Capture(Sheet& sheet, int column, int row) {
  std::vector<uint8_t> pixels(static_cast<size_t>(sheet.cellW) * sheet.cellH * 3);
  glReadPixels(0, 0, sheet.cellW, sheet.cellH, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  int x0 = GAP + column * (sheet.cellW + GAP), y0 = GAP + row * (sheet.cellH + GAP);
  for (int y = 0; y < sheet.cellH; ++y)
    std::memcpy(&sheet.rgb[(static_cast<size_t>(y0 + y) * sheet.Width() + x0) * 3],
                &pixels[static_cast<size_t>(sheet.cellH - 1 - y) * sheet.cellW * 3], static_cast<size_t>(sheet.cellW) * 3);
}

void BeginCell(int w, int h, float distance, float elevationDeg, float azimuthDeg, float lookHeight) {
  glViewport(0, 0, w, h);
  glClearColor(0.55f, 0.62f, 0.7f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(30.0, static_cast<double>(w) / h, 0.5, 80.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  float el = elevationDeg * 3.14159265f / 180, az = azimuthDeg * 3.14159265f / 180;
  gluLookAt(distance * std::cos(el) * std::sin(az), lookHeight + distance * std::sin(el), distance * std::cos(el) * std::cos(az),
            0, lookHeight, 0, 0, 1, 0);
  const float light0[] = {-20, 100, -20, 0}, light1[] = {0, 100, 100, 0};
  glLightfv(GL_LIGHT0, GL_POSITION, light0);
  glLightfv(GL_LIGHT1, GL_POSITION, light1);
  DrawFloor();
}

float AnimLength(const Model& m, int a) {   // (frames - 1) x duration, as the game's state timing reads it
  if (a >= m.animationCount) return 0;
  return (m.animations[a].frameCount - 1) * m.animations[a].frameDuration;
}

// The span of state time over which a row is sampled.
float StateSpan(const Look& look, int state) {
  const Model& weapon = models[look.kind][REVIEW_WEAPON];
  const Model& body = models[look.kind][REVIEW_BODY];
  switch (state) {
    case 0: case 1: case 2:
      return weapon.animations[state].frameCount * weapon.animations[state].frameDuration;
    case 3: return 1.0f;                                  // the time a living actor lies
    case 4: return AnimLength(weapon, 4);
    case 5: return 0.41f;
    case 8: return 0.3f;
    case 9: return AnimLength(body, 9) + 0.3f;
    case 12: return 0.4f;
    case 13: return 0.5f;
    default: return 1.25f * AnimLength(weapon, state);   // attacks strike at the end
  }
}

bool Wanted(const Options& o, const std::string& sheet) { return o.only.empty() || sheet.find(o.only) != std::string::npos; }

bool Save(const Options& o, const std::string& name, const Sheet& sheet) {
  std::string path = o.out + "/" + name;
  if (!WritePng(path, sheet.Width(), sheet.Height(), sheet.rgb)) {
    std::fprintf(stderr, "dunmarrow-review: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}

bool RenderLookSheet(const Options& o, const Look& look) {
  const int states = look.kind == REVIEW_HERO ? 14 : models[look.kind][REVIEW_BODY].animationCount;
  Sheet sheet = MakeSheet(6, states, o.cellW, o.cellH);
  for (int state = 0; state < states; ++state) {
    float span = StateSpan(look, state);
    bool loop = state <= 2;
    for (int c = 0; c < 5; ++c) {
      float t = loop ? span * c / 5.0f : span * c / 4.0f;
      if (!loop && c == 4) t = span - 1e-4f;
      BeginCell(o.cellW, o.cellH, 4.8f * look.scale, 18, 0, 0.9f * look.scale);
      DrawActorLook(o, look, state, t, 1, 0, 0);
      Capture(sheet, c, state);
    }
    if (state == 9) {   // the falling pose shown after a jump attack
      BeginCell(o.cellW, o.cellH, 4.8f * look.scale, 18, 0, 0.9f * look.scale);
      DrawActorLook(o, look, state, 5.0f, 1, 0, 0);
      Capture(sheet, 5, state);
    }
  }
  return Save(o, std::string(look.name) + ".png", sheet);
}

bool RenderTurntable(const Options& o) {
  const int looks = sizeof LOOKS / sizeof LOOKS[0];
  Sheet sheet = MakeSheet(8, looks, o.cellW, o.cellH);
  for (int l = 0; l < looks; ++l)
    for (int f = 0; f < 8; ++f) {
      BeginCell(o.cellW, o.cellH, 4.8f * LOOKS[l].scale, 12, 0, 0.9f * LOOKS[l].scale);
      DrawActorLook(o, LOOKS[l], 0, 0.0f, f, 0, 0);
      Capture(sheet, f, l);
    }
  return Save(o, "turntable.png", sheet);
}

bool RenderLineup(const Options& o) {
  const int looks = sizeof LOOKS / sizeof LOOKS[0];
  Sheet sheet = MakeSheet(1, 2, SCREEN_W, SCREEN_H);
  for (int row = 0; row < 2; ++row) {
    // The game's camera: 10 up and 10 back from the point it looks at.
    glViewport(0, 0, SCREEN_W, SCREEN_H);
    glClearColor(0.55f, 0.62f, 0.7f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(30.0, 4.0 / 3.0, 6.0, 27.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 10, 10, 0, 0, -0.9, 0, 1, 0);
    const float light0[] = {-20, 100, -20, 0}, light1[] = {0, 100, 100, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, light0);
    glLightfv(GL_LIGHT1, GL_POSITION, light1);
    DrawFloor();
    for (int l = 0; l < looks; ++l) {
      float x = -4.2f + l * 0.93f;
      // First row faces right as heroes walk; second row walks, facing left like enemies.
      if (row == 0)
        DrawActorLook(o, LOOKS[l], 0, 0.0f, 2, x, 0);
      else
        DrawActorLook(o, LOOKS[l], 1, 0.2f, 6, x, 0);
    }
    Capture(sheet, 0, row);
  }
  return Save(o, "lineup.png", sheet);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    Usage(stderr);
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "dunmarrow-review: SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  if (!SDL_SetVideoMode(SCREEN_W, SCREEN_H, 0, SDL_OPENGL)) {
    std::fprintf(stderr, "dunmarrow-review: no OpenGL window: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_WM_SetCaption("dunmarrow-review", nullptr);
  SetUpGl();
  bool ok = LoadModels(o);
  if (ok && !o.poseLook.empty()) {
    ok = false;
    for (const Look& look : LOOKS) {
      if (o.poseLook != look.name) continue;
      Sheet sheet = MakeSheet(1, 1, SCREEN_H, SCREEN_H);
      BeginCell(SCREEN_H, SCREEN_H, 4.6f * look.scale, 12, 0, 0.95f * look.scale);
      DrawActorLook(o, look, o.poseState, o.poseTime, o.poseFacing, 0, 0);
      Capture(sheet, 0, 0);
      ok = Save(o, "pose.png", sheet);
    }
    o.only = "-";   // nothing else
  }
  for (const Look& look : LOOKS)
    if (ok && Wanted(o, look.name)) ok = RenderLookSheet(o, look);
  if (ok && Wanted(o, "turntable")) ok = RenderTurntable(o);
  if (ok && Wanted(o, "lineup")) ok = RenderLineup(o);
  for (auto& entry : textures) FreeTexture(&entry.second);
  for (int k = 0; k < 4; ++k)
    for (int p = 0; p < REVIEW_PART_COUNT; ++p)
      if (modelLoaded[k][p]) FreeModel(&models[k][p]);
  SDL_Quit();
  return ok ? 0 : 1;
}
