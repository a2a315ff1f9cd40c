// The pack tool: plain text to the stored form and back, read by the game's loader.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "world_fixture.h"

namespace {

// Runs the built pack tool as a separate process inside the folder of WorldFolder and checks it
// from outside, by exit status, printed text and the files it leaves. Run sends both output
// streams to out.txt, overwriting the last run's, so Read has to look at it before the next Run.
// The tests cover a round trip that ends in the game's own loader, refusals with their statuses,
// and the help text.
class DnmxTool : public WorldFolder {
 protected:
  void SetUp() override {
    WorldFolder::SetUp();
    const char* bin = std::getenv("DUNMARROW_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    tool_ = std::string(bin) + "/dunmarrow-dnmx";
  }
  // Exit status of the tool with the given arguments; its output goes to out.txt.
  int Run(const std::string& arguments) {
    // system() gives a wait status, not an exit code; a tool killed by a signal becomes -1, which
    // no test expects.
    int status = std::system((tool_ + " " + arguments + " > out.txt 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string tool_;
};

TEST_F(DnmxTool, PackUnpackRoundTripAndTheGameReadsThePackedMap) {
  const std::string map =
      "Korvath Map\nversion 1.0\n\twidth 2 length 3\r\nplayer1_posx 1\nfield a tile\nfield . <NOTHING>\n"
      "fields\na4 .5 .6\n.7 .8 .9\nenemy raider2 1 2 1 30 6\n";
  const std::string area = "Korvath Area version 1.0 heights 0.5\n";
  WriteText("map.txt", map);
  WriteText("area.txt", area);
  ASSERT_EQ(Run("pack map.txt map.dnmx"), 0) << Read("out.txt");
  // Packed under the name that "field a tile" looks up, so it must exist before the map is loaded.
  ASSERT_EQ(Run("pack area.txt models/terrain/tile.dnmx"), 0) << Read("out.txt");
  EXPECT_NE(Read("map.dnmx"), map);
  // Compared with ScrambleDnmx too, since a pack and unpack that merely undo each other would pass
  // the round trip.
  EXPECT_EQ(Read("map.dnmx"), ScrambleDnmx(map));
  ASSERT_EQ(Run("unpack map.dnmx back.txt"), 0) << Read("out.txt");
  EXPECT_EQ(Read("back.txt"), map);

  ASSERT_TRUE(LoadStageLayout("map.dnmx", &stage));
  EXPECT_EQ(stage->width, 2);
  EXPECT_EQ(stage->length, 3);
  // Cell a4: base 4 plus the area's height 0.5.
  EXPECT_FLOAT_EQ(stage->cells[0].height, 4.5f);
  EXPECT_FLOAT_EQ(stage->cells[5].height, 9.0f);
  EXPECT_FLOAT_EQ(actors[0].x, 1.5f);
  EXPECT_TRUE(actors[FIRST_ENEMY_SLOT].active);
  EXPECT_EQ(actors[FIRST_ENEMY_SLOT].kind, KIND_RAIDER2);
}

TEST_F(DnmxTool, RefusesWhatItCannotHandle) {
  WriteText("notes.txt", "Some other text\n");
  WriteText("wide.txt", std::string("Korvath Map version 1.0 field ") + static_cast<char>(0xE0) + " x\n");
  WriteText("keep.dnmx", "untouched");
  struct Case {
    const char* why;
    const char* arguments;
    int status;
  };
  // Status 2 is a wrong command line, 1 a well-formed command that failed.
  const Case cases[] = {
      {"no arguments", "", 2},
      {"unknown command", "squash notes.txt x", 2},
      {"missing output", "pack notes.txt", 2},
      {"missing input", "pack nowhere.txt x.dnmx", 1},
      {"not a stage or area", "pack notes.txt keep.dnmx", 1},
      {"a byte the stored form cannot hold", "pack wide.txt keep.dnmx", 1},
      {"output folder cannot be made", "pack map.txt notes.txt/x.dnmx", 1},
  };
  WriteText("map.txt", "Korvath Map version 1.0\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Run(c.arguments), c.status) << Read("out.txt");
    // Two refused cases name keep.dnmx as output, so refusal must leave an existing file alone.
    EXPECT_EQ(Read("keep.dnmx"), "untouched");
  }
}

TEST_F(DnmxTool, HelpExplainsTheCommands) {
  ASSERT_EQ(Run("--help"), 0);
  const std::string help = Read("out.txt");
  EXPECT_NE(help.find("pack"), std::string::npos);
  EXPECT_NE(help.find("unpack"), std::string::npos);
}

}  // namespace
