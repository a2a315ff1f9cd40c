// Frames of the title menu and of play drawn in a real window, each in the
// reference path and from arrays, beside an empty frame (a clear and the swap).
#include <GL/gl.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "actors/actor_draw.h"
#include "assets/model_draw.h"
#include "bench_roster.h"
#include "draw_scenes.h"
#include "gl_count.h"

namespace {

// Each registered scene becomes a benchmark whose body, BM_Frame, prepares the scene, draws it
// once untimed, counts the GL work of a second frame and then times the rest. TableReporter
// gathers the results by name while the library runs, and PrintTable sets them against the empty
// frame afterwards. The window size is shared state: ParseSize may change it only before main
// opens the window, since pictures and scene preparation read it later. The GL context must exist
// before scenes are drawn and stay until the assets are freed.
int windowWidth = 640;
int windowHeight = 480;

struct FrameCounts {
  int64_t calls = 0, triangles = 0, actors = 0;
};

// With DUNMARROW_BENCH_PICTURE=<prefix>, the first frame of each scene is
// written to <prefix>_<name>.bmp, to see what was measured.
void SavePicture(const std::string& name) {
  const char* prefix = std::getenv("DUNMARROW_BENCH_PICTURE");
  if (!prefix || !*prefix) return;
  // Tightly packed RGB; the cast makes the product a size_t. At 640x480 this is 921600 bytes.
  std::vector<unsigned char> rgb(static_cast<size_t>(windowWidth) * windowHeight * 3);
  // Swapped already: Mesa under Xvfb keeps the frame in the back buffer (its
  // front buffer reads black); other drivers may leave anything there.
  glReadBuffer(GL_BACK);
  // GL pads rows to four bytes by default. At a width of 641 a row of 1923 bytes would take 1924,
  // and the read would run past the end of the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, windowWidth, windowHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  SDL_Surface* surface =
      SDL_CreateRGBSurface(SDL_SWSURFACE, windowWidth, windowHeight, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
  if (!surface) return;
  // The source steps by the packed width and the target by pitch, which may include padding. At
  // height 480, surface row 0 takes GL row 479.
  for (int y = 0; y < windowHeight; ++y)   // GL rows run bottom-up
    std::memcpy(static_cast<unsigned char*>(surface->pixels) + y * surface->pitch,
                &rgb[static_cast<size_t>(windowHeight - 1 - y) * windowWidth * 3], windowWidth * 3);
  std::string file = name;
  // A slash parts scene and path in the name, and in a file name it would point into a folder.
  for (char& c : file) c = c == '/' ? '_' : c;
  const std::string path = std::string(prefix) + "_" + file + ".bmp";
  if (SDL_SaveBMP(surface, path.c_str()) != 0) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  SDL_FreeSurface(surface);
}

// The library may call this several times with growing iteration counts, so the scene is set up
// and ended on each call, outside the timed loop.
void BM_Frame(benchmark::State& state, DrawScene scene, bool reference, std::string name) {
  referenceDrawing = reference;
  if (!PrepareDrawScene(scene, windowWidth, windowHeight)) {
    state.SkipWithError("cannot prepare the scene");
    EndDrawScene();
    return;
  }
  // This frame feeds the picture and takes any first-use work, keeping both out of the counts and
  // the time.
  DrawSceneFrame(scene);
  SavePicture(name);
  FrameCounts counts;
  // The totals run on across frames and scenes, so one frame's share is the difference around a
  // single draw, whatever the iteration count.
  const int64_t calls = glCallCount, triangles = glTriangleCount, actors = actorsDrawn;
  DrawSceneFrame(scene);
  counts.calls = glCallCount - calls;
  counts.triangles = glTriangleCount - triangles;
  counts.actors = actorsDrawn - actors;
  for (auto _ : state) DrawSceneFrame(scene);
  state.counters["gl_calls"] = static_cast<double>(counts.calls);
  state.counters["triangles"] = static_cast<double>(counts.triangles);
  state.counters["actors"] = static_cast<double>(counts.actors);
  EndDrawScene();
  referenceDrawing = false;
}

// Keeps each run's time (the median when repeated) and counts, for the table at the end.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  struct Row {
    double ms = 0;     // the median when repeated
    double best = 0;   // the fastest repetition: the least disturbed by other load
    double calls = 0, triangles = 0, actors = 0;
  };
  std::map<std::string, Row> rows;

  // With repetitions, the median and the best arrive as separate aggregate runs and fill the same
  // row in turn; the single repetitions are passed over. Without them, the one iteration run fills
  // the whole row.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool best = run.run_type == Run::RT_Aggregate && run.aggregate_name == "best";
      if (!single && !median && !best) continue;
      // The bare registered name, without the suffixes the library adds for display, so it matches
      // the entries in registered.
      const std::string name = run.run_name.function_name;
      Row& row = rows[name];
      // This relies on Register setting microseconds as the unit: 2500 becomes 2.5 ms.
      const double ms = run.GetAdjustedRealTime() / 1000.0;   // microseconds -> ms
      // Only the time is taken from this aggregate; the counts come with the median.
      if (best) {
        row.best = ms;
        continue;
      }
      row.ms = ms;
      if (single) row.best = ms;
      auto counter = [&run](const char* key) {
        auto it = run.counters.find(key);
        // A run that set no such counter gives 0 instead of failing.
        return it == run.counters.end() ? 0.0 : static_cast<double>(it->second);
      };
      row.calls = counter("gl_calls");
      row.triangles = counter("triangles");
      row.actors = counter("actors");
    }
  }
};

// In the order registered, whatever order the runs took.
std::vector<std::string> registered;

void PrintTable(const TableReporter& reporter) {
  double empty = 0, emptyBest = 0;
  int emptyRuns = 0;
  for (const auto& [name, row] : reporter.rows) {
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    if (name.rfind("empty", 0) == 0) {
      empty += row.ms;
      emptyBest += row.best;
      ++emptyRuns;
    }
  }
  // A benchmark filter may leave out the empty frames; then there is nothing to divide by and no
  // table.
  if (emptyRuns == 0) return;
  empty /= emptyRuns;
  emptyBest /= emptyRuns;
  std::printf("\n%dx%d, empty frame %.3f ms, best %.3f ms (mean of the runs before and after)\n", windowWidth,
              windowHeight, empty, emptyBest);
  std::printf("%-24s %-10s %10s %10s %7s %9s %8s %9s %8s\n", "scene", "path", "GL calls", "triangles", "actors", "ms",
              "x empty", "best ms", "x best");
  for (const std::string& name : registered) {
    // The empty frames are already in the heading, and a name that was filtered out has no row.
    if (name.rfind("empty", 0) == 0 || !reporter.rows.count(name)) continue;
    const TableReporter::Row& row = reporter.rows.at(name);
    const size_t slash = name.find('/');
    const std::string scene = name.substr(0, slash);
    const std::string path = slash == std::string::npos ? "" : name.substr(slash + 1);
    // Median is set against mean empty median and best against mean empty best: 6 ms beside an
    // empty 2 ms prints 3.00.
    std::printf("%-24s %-10s %10.0f %10.0f %7.0f %9.3f %8.2f %9.3f %8.2f\n", scene.c_str(), path.c_str(), row.calls,
                row.triangles, row.actors, row.ms, row.ms / empty, row.best, row.best / emptyBest);
  }
}

// The globals change only when both numbers parse and lie in range, so a refused size such as
// 63x48 leaves the old one in place.
bool ParseSize(const char* text) {
  int w = 0, h = 0;
  if (std::sscanf(text, "%dx%d", &w, &h) != 2 || w < 64 || h < 48 || w > 8192 || h > 8192) return false;
  windowWidth = w;
  windowHeight = h;
  return true;
}

double Fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

// With both paths, the reference run is registered before the arrays and the suffix is ignored.
// Otherwise only the arrays path is registered, under the suffix.
void Register(const DrawScene& scene, bool bothPaths = true, const char* suffix = "") {
  const std::string name = DrawSceneName(scene);
  for (const bool reference : {true, false}) {
    if (reference && !bothPaths) continue;
    const std::string full = name + (bothPaths ? (reference ? "/reference" : "/arrays") : suffix);
    registered.push_back(full);
    // ReportRuns depends on these settings: it converts from this unit and looks for the statistic
    // by the name "best". Real time also includes waiting in the swap, which CPU time would miss.
    benchmark::RegisterBenchmark(full.c_str(), BM_Frame, scene, reference, full)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime()
        ->ComputeStatistics("best", Fastest);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Our own option first; the rest is Google Benchmark's.
  std::vector<char*> args;
  // Starts at 0 because the library expects the program name first in the list it is given.
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
      if (!ParseSize(argv[++i])) {
        std::fprintf(stderr, "--size wants WIDTHxHEIGHT, such as 1280x1024\n");
        return 1;
      }
      continue;
    }
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("Usage: dunmarrow-bench-draw [--size WIDTHxHEIGHT] [Google Benchmark options]\n"
                  "Times drawn frames in a window of the size given (640x480 by default), each scene\n"
                  "in the reference path and from arrays, beside an empty frame.\n");
      return 0;
    }
    args.push_back(argv[i]);
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (!EnterDataFolder()) {
    std::fprintf(stderr, "cannot enter the data folder\n");
    return 1;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  // These attributes take effect only if set before SDL_SetVideoMode creates the context.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  if (!SDL_SetVideoMode(windowWidth, windowHeight, 0, SDL_OPENGL)) {
    std::fprintf(stderr, "SDL_SetVideoMode: %s\n", SDL_GetError());
    return 1;
  }
  if (!LoadDrawSceneAssets() || !FindBusiestFrames()) return 1;
  for (int stage = 1; stage <= 4; ++stage)
    std::printf("stage %d: busiest frame of the bot's play is frame %lld, %d actors near the camera\n", stage,
                static_cast<long long>(BusiestFrameNumber(stage)), BusiestFrameActors(stage));

  // Registered first and last under different suffixes, so the mean of the two evens out a slow
  // drift of the machine during the run.
  const DrawScene empty{SCENE_EMPTY, 0, true};
  Register(empty, false, "/first");
  Register({SCENE_MENU, 0, true});
  Register({SCENE_STAGE_START, 1, true});
  Register({SCENE_STAGE_START, 1, false});
  for (int stage = 1; stage <= 4; ++stage) Register({SCENE_BUSIEST, stage, true});
  for (int stage = 1; stage <= 4; ++stage) Register({SCENE_CONVERGING, stage, true});
  Register({SCENE_FULL_ROSTER, 1, true});
  Register(empty, false, "/last");

  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable(reporter);
  benchmark::Shutdown();
  // Done while the window and its GL context still exist.
  FreeDrawSceneAssets();
  // The window stays open until the process ends: closing it unloads the GL
  // driver, whose own small leaks would then show without a module to name.
  return 0;
}
