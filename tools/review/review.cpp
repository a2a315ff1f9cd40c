// dunmarrow-review: renders the actor models with the game's loaders and
// drawing into PNG contact sheets, so that every pose can be looked at.
#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "actors/actor_draw.h"
#include "app/shared_assets.h"
#include "assets/model.h"
#include "assets/texture.h"
#include "scene/hit_spark_draw.h"
#include "scene/hit_sparks.h"
#include "settings/settings.h"
#include "tools/review/png.h"

namespace {

constexpr int SCREEN_W = 640, SCREEN_H = 480;   // window; cells use its lower-left corner
constexpr int GAP = 2;                            // pixels between cells

constexpr int ACTOR_TEXTURE_COUNT = 38;   // the skins; shadow, explosion, HUD and font are not the cast's

// One look: a roster slot filled the way the game fills it (heroes at
// start-up, enemies from a stage line of kind and variant).
struct Look {
  const char* name;
  int kind, variant;
  int slot;
};
// Each look has a slot of its own, so all ten stay set up together and can be drawn in any order.
// The order here is also the row order of the turntable and the left-to-right order of the lineup.
const Look LOOKS[] = {
    {"hero1", KIND_HERO, 0, 0},        {"hero2", KIND_HERO, 1, 1},
    {"raider1-0", KIND_RAIDER1, 0, 2}, {"raider1-1", KIND_RAIDER1, 1, 3}, {"raider1-2", KIND_RAIDER1, 2, 4},
    {"raider2-0", KIND_RAIDER2, 0, 5}, {"raider2-1", KIND_RAIDER2, 1, 6}, {"raider2-2", KIND_RAIDER2, 2, 7},
    {"knight-0", KIND_KNIGHT, 0, 8},   {"knight-1", KIND_KNIGHT, 1, 9},
};

struct Options {
  std::string data, out = ".", only;
  std::string poseLook;   // --pose: one big picture of one look
  int poseState = 0, poseFacing = 1;
  float poseTime = 0;
  int cellW = 160, cellH = 200;
};

// Tells the clean-up in main which models to free; all false until LoadCast runs, so an early
// failure frees none.
bool modelsRead[ACTOR_MODEL_COUNT];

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
    // Takes the following argument, or gives null at the end of the line. It is called only once
    // the option's name has matched, so a missing value falls through to the final else and fails
    // the parse.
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
      // Look, state and time are required and facing keeps its default of 1: "knight-0:6:0.3"
      // reads three fields and passes. The width 31 leaves room in look for the terminating zero.
      if (std::sscanf(v, "%31[^:]:%d:%f:%d", look, &o.poseState, &o.poseTime, &o.poseFacing) < 3) return false;
      o.poseLook = look;
    } else if (a == "--cell" && (v = next())) {
      // A cell may not be larger than the window, because Capture reads it back from there.
      if (std::sscanf(v, "%dx%d", &o.cellW, &o.cellH) != 2 || o.cellW < 16 || o.cellH < 16 || o.cellW > SCREEN_W ||
          o.cellH > SCREEN_H)
        return false;
    } else {
      return false;
    }
  }
  return !o.data.empty();
}

// Loads the cast from the data folder (the current folder by then) into the
// game's own tables and fills the roster slots of the looks.
bool LoadCast() {
  for (int i = 0; i < ACTOR_MODEL_COUNT; ++i) {
    modelsRead[i] = LoadModel(ACTOR_MODEL_FILES[i], &actorModels[i]);
    if (!modelsRead[i]) {
      std::fprintf(stderr, "dunmarrow-review: cannot load %s\n", ACTOR_MODEL_FILES[i]);
      return false;
    }
  }
  // Waits until the whole model table is loaded; StateSpan later computes its times from the
  // models' frame durations.
  ImposeFrameDurations();
  for (int i = 0; i < ACTOR_TEXTURE_COUNT; ++i)
    if (!LoadTexture(SHARED_TEXTURE_FILES[i], &textureIds[i], false)) {
      std::fprintf(stderr, "dunmarrow-review: cannot load %s\n", SHARED_TEXTURE_FILES[i]);
      return false;
    }
  settings.highdetails = true;   // the ghostly raider shows see-through
  InitHeroes();
  for (const Look& look : LOOKS)
    if (look.kind != KIND_HERO) SetUpEnemy(look.slot, look.kind, look.variant, 0, 0, 100, 10);
  return true;
}

// Sets the GL state that holds for the whole run, so it needs the context to exist. The light
// positions are left to the camera code, since GL transforms them by the modelview matrix of the
// moment they are set.
void SetUpGl() {
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  // Keeps normals at unit length when a model is drawn scaled; the lighting would change with the
  // scale otherwise.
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
  // Capture expects rows without padding. A cell 161 wide has 483 bytes a row, which GL's default
  // alignment of 4 would pad to 484, running past the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

// Draws a plain floor with a grid every 0.5 units, without light or texture, and turns both back
// on for the actor drawn next. The quad's corners run counter-clockwise seen from above, so
// culling keeps it.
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
    // Raised slightly above the quad so that the lines do not flicker against it in the depth
    // test.
    glVertex3f(g, 0.002f, -3);
    glVertex3f(g, 0.002f, 3);
  }
  for (float g = -3; g <= 3.01f; g += 0.5f) {
    glVertex3f(-6, 0.002f, g);
    glVertex3f(6, 0.002f, g);
  }
  glEnd();
  // The current colour outlives glEnd, so it goes back to white to keep the grid's colour out of
  // later drawing.
  glColor3f(1, 1, 1);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_LIGHTING);
}

// Draws one look at game position (x, y, 0) with the game's actor drawing.
void DrawLook(const Look& look, int state, float stateTime, int facing, float x, float y) {
  // Poses the look by overwriting its roster slot, so nothing of the previous cell's pose, place
  // or life carries over. Models, radius and the rest stay as LoadCast left them.
  Actor& actor = actors[look.slot];
  actor.x = x;
  actor.y = y;
  actor.z = 0;
  actor.facing = facing;
  actor.state = state;
  actor.stateTime = stateTime;
  actor.life = 100;
  actor.invulnerable = false;
  DrawActor(&actor);
}

// The cell cameras multiply their distance and aim height by this, so that large and small looks
// fill a cell alike.
float Scale(const Look& look) { return ActorDrawScale(&actors[look.slot]); }

// The spark of the blow that caused a flinch, as the game draws it that long
// after the blow: on the front of the chest of a look at the origin facing 1.
void DrawBlowSpark(const Look& look, float age) {
  if (age >= HIT_SPARK_SECONDS) return;
  const Actor& actor = actors[look.slot];
  // 0.7071 is the sine and cosine of 45 degrees: equal steps along x and y put the spark one
  // radius from the centre on the diagonal.
  const float front = actor.radius * 0.7071f;
  // Emptied before and after, so that exactly this blow is drawn and no spark is left for the next
  // cell.
  ClearHitSparks();
  RecordHitSpark(front, front, actor.hitHeight);
  AgeHitSparks(age);
  DrawHitSparks();
  ClearHitSparks();
}

// A grid of equal cells with a gap around each one, outer edges included: six columns of 160 make
// 6 x 162 + 2 = 974 pixels.
struct Sheet {
  int columns, rows, cellW, cellH;
  std::vector<uint8_t> rgb;
  int Width() const { return columns * (cellW + GAP) + GAP; }
  int Height() const { return rows * (cellH + GAP) + GAP; }
};

Sheet MakeSheet(int columns, int rows, int cellW, int cellH) {
  Sheet s{columns, rows, cellW, cellH, {}};
  // Dark grey shows in the gaps and in cells that are never captured, such as the sixth column of
  // most rows.
  s.rgb.assign(static_cast<size_t>(s.Width()) * s.Height() * 3, 24);
  return s;
}

// Reads the window's lower-left cellW x cellH into a sheet cell.
void Capture(Sheet& sheet, int column, int row) {
  std::vector<uint8_t> pixels(static_cast<size_t>(sheet.cellW) * sheet.cellH * 3);
  // Reads the back buffer, GL's default in a double-buffered window, so a cell needs no buffer
  // swap but must be captured before the next one is cleared.
  glReadPixels(0, 0, sheet.cellW, sheet.cellH, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  // With cells 160 wide, column 1 starts at x = 2 + 162 = 164. The copy below reverses the rows,
  // since GL delivers the bottom one first and the sheet keeps the top one first.
  int x0 = GAP + column * (sheet.cellW + GAP), y0 = GAP + row * (sheet.cellH + GAP);
  for (int y = 0; y < sheet.cellH; ++y)
    std::memcpy(&sheet.rgb[(static_cast<size_t>(y0 + y) * sheet.Width() + x0) * 3],
                &pixels[static_cast<size_t>(sheet.cellH - 1 - y) * sheet.cellW * 3], static_cast<size_t>(sheet.cellW) * 3);
}

// Starts a fresh picture in the window's lower-left corner: clears, sets the camera, places the
// lights and draws the floor. It comes before DrawLook, with Capture last.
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
  // The camera circles the point at lookHeight above the origin. Distance 4.8, elevation 18 and
  // azimuth 0 put it about 4.57 in front of that point and 1.48 above it.
  gluLookAt(distance * std::cos(el) * std::sin(az), lookHeight + distance * std::sin(el), distance * std::cos(el) * std::cos(az),
            0, lookHeight, 0, 0, 1, 0);
  // A fourth component of 0 makes these directions, not places. Set after gluLookAt, they stay
  // fixed in the world however the camera stands.
  const float light0[] = {-20, 100, -20, 0}, light1[] = {0, 100, 100, 0};
  glLightfv(GL_LIGHT0, GL_POSITION, light0);
  glLightfv(GL_LIGHT1, GL_POSITION, light1);
  DrawFloor();
}

float AnimLength(const Model& m, int a) {   // (frames - 1) x duration, as the game's state timing reads it
  // An animation the model lacks counts as 0 seconds long.
  if (a >= m.animationCount) return 0;
  return (m.animations[a].frameCount - 1) * m.animations[a].frameDuration;
}

// The span of state time over which a row is sampled.
float StateSpan(const Look& look, int state) {
  const Model& weapon = *actors[look.slot].models[PART_WEAPON];
  const Model& body = *actors[look.slot].models[PART_BODY];
  switch (state) {
    case 0: case 1: case 2:
      // A loop lasts all its frames, one duration more than AnimLength gives, because the last
      // frame still blends back into the first.
      return weapon.animations[state].frameCount * weapon.animations[state].frameDuration;
    case 3: return 1.0f;                                  // the time a living actor lies
    case 4: return AnimLength(weapon, 4);
    case 5: return 0.41f;
    case 8: return 0.3f;
    case 9: return AnimLength(body, 9) + 0.3f;
    case 12: return 0.4f;
    case 13: return 0.5f;
    // A quarter more than the weapon's animation, so the row also shows what follows its last
    // frame: 9 frames of 0.05 s last 0.4 s and are sampled over 0.5 s.
    default: return 1.25f * AnimLength(weapon, state);   // attacks strike at the end
  }
}

// Matches any part of the name: "raider1" picks three sheets. An empty filter picks all of them.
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

// Draws one row per state and saves the sheet under the look's name. Heroes get a row for each
// actor state, the others one for each animation their body model has.
bool RenderLookSheet(const Options& o, const Look& look) {
  const int states = look.kind == KIND_HERO ? ACTOR_STATE_COUNT : actors[look.slot].models[PART_BODY]->animationCount;
  Sheet sheet = MakeSheet(6, states, o.cellW, o.cellH);
  for (int state = 0; state < states; ++state) {
    float span = StateSpan(look, state);
    bool loop = state <= 2;
    for (int c = 0; c < 5; ++c) {
      // A loop's end looks like its start, so it is cut in fifths and the end left out: 1 s gives
      // 0, 0.2, 0.4, 0.6 and 0.8. Other states are cut in quarters to reach their end.
      float t = loop ? span * c / 5.0f : span * c / 4.0f;
      // Stays just inside the span: 0.4 s is sampled last at 0.3999.
      if (!loop && c == 4) t = span - 1e-4f;
      BeginCell(o.cellW, o.cellH, 4.8f * Scale(look), 18, 0, 0.9f * Scale(look));
      DrawLook(look, state, t, 1, 0, 0);
      // Here t doubles as the spark's age, since the flinch starts with the blow; columns later
      // than the spark's lifetime show none.
      if (state == STATE_HURT) DrawBlowSpark(look, t);
      Capture(sheet, c, state);
    }
    if (state == 9) {   // the falling pose shown after a jump attack
      BeginCell(o.cellW, o.cellH, 4.8f * Scale(look), 18, 0, 0.9f * Scale(look));
      // Uses a fixed time in place of a share of the span, and goes in column 5, which the other
      // rows leave empty.
      DrawLook(look, state, 5.0f, 1, 0, 0);
      Capture(sheet, 5, state);
    }
  }
  return Save(o, std::string(look.name) + ".png", sheet);
}

// The camera stands still and the actor turns, one facing per column from 0 to 7, so the lighting
// on each side changes as it would in play.
bool RenderTurntable(const Options& o) {
  const int looks = sizeof LOOKS / sizeof LOOKS[0];
  Sheet sheet = MakeSheet(8, looks, o.cellW, o.cellH);
  for (int l = 0; l < looks; ++l)
    for (int f = 0; f < 8; ++f) {
      BeginCell(o.cellW, o.cellH, 4.8f * Scale(LOOKS[l]), 12, 0, 0.9f * Scale(LOOKS[l]));
      DrawLook(LOOKS[l], 0, 0.0f, f, 0, 0);
      Capture(sheet, f, l);
    }
  return Save(o, "turntable.png", sheet);
}

bool RenderLineup(const Options& o) {
  const int looks = sizeof LOOKS / sizeof LOOKS[0];
  // Two cells of the full window size, one above the other: 644 x 966 pixels with the gaps.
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
    // Sets up its own view instead of calling BeginCell, whose camera always looks level with a
    // point above the origin from a scaled distance. The lights must again follow this call.
    gluLookAt(0, 10, 10, 0, 0, -0.9, 0, 1, 0);
    const float light0[] = {-20, 100, -20, 0}, light1[] = {0, 100, 100, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, light0);
    glLightfv(GL_LIGHT1, GL_POSITION, light1);
    DrawFloor();
    for (int l = 0; l < looks; ++l) {
      // Ten looks 0.93 apart run from -4.2 to 4.17, which centres the line in the view.
      float x = -4.2f + l * 0.93f;
      // First row faces right as heroes walk; second row walks, facing left like enemies.
      if (row == 0)
        DrawLook(LOOKS[l], 0, 0.0f, 2, x, 0);
      else
        DrawLook(LOOKS[l], 1, 0.2f, 6, x, 0);
    }
    Capture(sheet, 0, row);
  }
  return Save(o, "lineup.png", sheet);
}

}  // namespace

// Opens the window, loads the cast, renders the wanted sheets and cleans up. Exit status: 0 when
// everything asked for was written, 1 when a step failed, 2 for a bad command line.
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
  // SDL reads these attributes when the video mode is set, so they have to come first.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  if (!SDL_SetVideoMode(SCREEN_W, SCREEN_H, 0, SDL_OPENGL)) {
    std::fprintf(stderr, "dunmarrow-review: no OpenGL window: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_WM_SetCaption("dunmarrow-review", nullptr);
  // GL calls need the context that SDL_SetVideoMode has just made.
  SetUpGl();
  // The game's asset paths are relative to its data folder; sheets go where asked.
  if (o.out.empty() || o.out[0] != '/') {
    char here[PATH_MAX];
    // The current folder has to be read before chdir below; a relative --out would otherwise end
    // up inside the data folder.
    if (getcwd(here, sizeof here)) o.out = std::string(here) + "/" + o.out;
  }
  // From here on ok carries the first failure: later steps are skipped, but the clean-up at the
  // end still runs.
  bool ok = chdir(o.data.c_str()) == 0;
  if (!ok) std::fprintf(stderr, "dunmarrow-review: no data folder %s\n", o.data.c_str());
  ok = ok && LoadCast();
  if (ok && !o.poseLook.empty()) {
    // Stays false unless a look has the given name, so an unknown name ends with status 1.
    ok = false;
    for (const Look& look : LOOKS) {
      if (o.poseLook != look.name) continue;
      // A square as high as the window, the largest that fits into it.
      Sheet sheet = MakeSheet(1, 1, SCREEN_H, SCREEN_H);
      BeginCell(SCREEN_H, SCREEN_H, 4.6f * Scale(look), 12, 0, 0.95f * Scale(look));
      DrawLook(look, o.poseState, o.poseTime, o.poseFacing, 0, 0);
      Capture(sheet, 0, 0);
      ok = Save(o, "pose.png", sheet);
    }
    o.only = "-";   // nothing else
  }
  // Stops at the first sheet that cannot be saved, since ok is tested before each one.
  for (const Look& look : LOOKS)
    if (ok && Wanted(o, look.name)) ok = RenderLookSheet(o, look);
  if (ok && Wanted(o, "turntable")) ok = RenderTurntable(o);
  if (ok && Wanted(o, "lineup")) ok = RenderLineup(o);
  // Textures are freed while the GL context still exists; SDL_Quit takes it away.
  for (int i = 0; i < ACTOR_TEXTURE_COUNT; ++i) FreeTexture(&textureIds[i]);
  for (int i = 0; i < ACTOR_MODEL_COUNT; ++i)
    if (modelsRead[i]) FreeModel(&actorModels[i]);
  SDL_Quit();
  return ok ? 0 : 1;
}
