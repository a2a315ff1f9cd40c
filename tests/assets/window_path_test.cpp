// Every test that opens a GL window does it through tests/assets/gl_window,
// which keeps the window and its driver until the process ends. A test that
// opened its own window, or closed SDL's video, would let the driver unload
// before the leak check at exit, which then reports allocations it cannot
// name. Read from the sources, so a new test that does so fails here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Finding {
  std::string file;
  std::string what;
};

// What a test source does wrong with the window, if anything.
std::vector<std::string> WindowFaults(const std::string& text) {
  std::vector<std::string> faults;
  // The support's own calls are the only ones allowed.
  for (const char* opening : {"SDL_SetVideoMode", "SDL_INIT_VIDEO", "SDL_INIT_EVERYTHING"}) {
    if (text.find(opening) != std::string::npos) faults.push_back(std::string("calls ") + opening);
  }
  const bool drawsInWindow = text.find("gl_window.h") != std::string::npos;
  for (const char* closing : {"SDL_Quit()", "SDL_QuitSubSystem(SDL_INIT_VIDEO"}) {
    if (drawsInWindow && text.find(closing) != std::string::npos) faults.push_back(std::string("calls ") + closing);
  }
  return faults;
}

TEST(WindowPath, TheCheckSeesEachWayOfLosingTheDriver) {
  EXPECT_FALSE(WindowFaults("SDL_SetVideoMode(640, 480, 0, SDL_OPENGL);").empty());
  EXPECT_FALSE(WindowFaults("SDL_Init(SDL_INIT_VIDEO);").empty());
  EXPECT_FALSE(WindowFaults("#include \"gl_window.h\"\nSDL_Quit();").empty());
  EXPECT_TRUE(WindowFaults("#include \"gl_window.h\"\nOpenGlWindow(64, 64);").empty());
  // Audio alone may come and go: no window, no GL driver.
  EXPECT_TRUE(WindowFaults("SDL_Init(SDL_INIT_AUDIO);\nSDL_Quit();").empty());
}

TEST(WindowPath, EveryGlTestOpensItsWindowThroughTheSupport) {
  const char* source = std::getenv("DUNMARROW_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "DUNMARROW_SOURCE_DIR is not set";
  const fs::path tests = fs::path(source) / "tests";
  const fs::path support = tests / "assets" / "gl_window.cpp";
  ASSERT_TRUE(fs::exists(support));
  std::vector<Finding> findings;
  int scanned = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tests)) {
    const fs::path& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
    if (fs::equivalent(path, support) || path.filename() == "window_path_test.cpp") continue;
    ++scanned;
    for (const std::string& fault : WindowFaults(ReadText(path)))
      findings.push_back({fs::relative(path, tests).string(), fault});
  }
  EXPECT_GT(scanned, 20);   // the walk did see the tests
  for (const Finding& f : findings) ADD_FAILURE() << "tests/" << f.file << " " << f.what;
}

}  // namespace
