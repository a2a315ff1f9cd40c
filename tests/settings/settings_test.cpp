#include "settings/settings.h"

#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <fcntl.h>
#include <ctime>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <climits>

#include <gtest/gtest.h>

#include "content/writers/writers.h"
#include "test_folder.h"

namespace {

constexpr const char* DEFAULT_FILE_TEXT =
    "set language English\n"
    "set screenx 640\n"
    "set screeny 480\n"
    "set screenbpp 0\n"
    "set numplayers 1\n"
    "set mipmapping 1\n"
    "set fullscreen 1\n"
    "set filtering 1\n"
    "set highdetails 1\n"
    "set gamma 100\n"
    "set assignjoy 0\n"
    "set 44khzsound 1\n"
    "set enablemusic 1\n"
    "set vsync 1\n"
    // The keys added after vsync, in their fixed order.
    "set maxfps 60\n"
    "set musicvolume 100\n"
    "set soundvolume 100\n"
    "set p1up 0\nset p1down 0\nset p1left 0\nset p1right 0\nset p1attack 0\nset p1jump 0\nset p1potion 0\n"
    "set p2up 0\nset p2down 0\nset p2left 0\nset p2right 0\nset p2attack 0\nset p2jump 0\nset p2potion 0\n"
    "set joy1 0\nset joy2 0\n"
    "set joy1attack 0\nset joy1jump 1\nset joy1potion 2\nset joy1pause 9\n"
    "set joy2attack 0\nset joy2jump 1\nset joy2potion 2\nset joy2pause 9\n";

void ExpectSameSettings(const Settings& expected, const Settings& actual) {
  EXPECT_STREQ(expected.language, actual.language);
  EXPECT_EQ(expected.screenx, actual.screenx);
  EXPECT_EQ(expected.screeny, actual.screeny);
  EXPECT_EQ(expected.screenbpp, actual.screenbpp);
  EXPECT_EQ(expected.numplayers, actual.numplayers);
  EXPECT_EQ(expected.mipmapping, actual.mipmapping);
  EXPECT_EQ(expected.fullscreen, actual.fullscreen);
  EXPECT_EQ(expected.filtering, actual.filtering);
  EXPECT_EQ(expected.highdetails, actual.highdetails);
  EXPECT_FLOAT_EQ(expected.gamma, actual.gamma);
  EXPECT_EQ(expected.assignjoy, actual.assignjoy);
  EXPECT_EQ(expected.sound44khz, actual.sound44khz);
  EXPECT_EQ(expected.enablemusic, actual.enablemusic);
  EXPECT_EQ(expected.vsync, actual.vsync);
}

bool WriteText(const std::string& path, const std::string& text) {
  return WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeTempFolder();
    ASSERT_FALSE(folder.empty());
    path = folder + "/Dunmarrow.cfg";
    settings = Settings{};
  }
  void TearDown() override {
    settings = Settings{};
    RemoveFolder(folder);
  }
  std::string folder;
  std::string path;
};

struct LoadCase {
  const char* name;
  std::string text;
  std::function<void(Settings&)> expect;   // turns the defaults into the expected record
};

TEST_F(SettingsFile, LoadRulesAndOddFiles) {
  const std::string language40 = "Abcdefghijklmnopqrstuvwxyz0123456789WXYZ";
  const std::string long300(300, 'q');
  const std::string long5000(5000, 'k');
  const std::vector<LoadCase> cases = {
      {"hex integer", "set screenx 0x320", [](Settings& s) { s.screenx = 800; }},
      {"too large saturates", "set screenx 4294967936", [](Settings& s) { s.screenx = INT32_MAX; }},
      {"too large is no valid player count", "set numplayers 4294967298", [](Settings& s) { s.numplayers = 1; }},
      {"octal integer", "set screenx 0640", [](Settings& s) { s.screenx = 416; }},
      {"number with junk after it", "set screeny 600px", [](Settings& s) { s.screeny = 600; }},
      {"negative depth kept", "set screenbpp -8", [](Settings& s) { s.screenbpp = -8; }},
      {"numplayers 2", "set numplayers 2", [](Settings& s) { s.numplayers = 2; }},
      {"numplayers 3 becomes 1", "set numplayers 2 set numplayers 3", [](Settings&) {}},
      {"numplayers 0 becomes 1", "set numplayers 0", [](Settings&) {}},
      {"assignjoy 1 and 2 stay", "set assignjoy 1", [](Settings& s) { s.assignjoy = 1; }},
      {"assignjoy 2", "set assignjoy 2", [](Settings& s) { s.assignjoy = 2; }},
      {"assignjoy 5 becomes 0", "set assignjoy 2 set assignjoy 5", [](Settings&) {}},
      {"44khzsound 2 is off", "set 44khzsound 2", [](Settings& s) { s.sound44khz = false; }},
      {"44khzsound 1 is on", "set 44khzsound 0 set 44khzsound 1", [](Settings&) {}},
      {"fullscreen 2 is on", "set fullscreen 0 set fullscreen 2", [](Settings&) {}},
      {"fullscreen yes reads 0", "set fullscreen yes", [](Settings& s) { s.fullscreen = false; }},
      {"every bool off",
       "set mipmapping 0 set filtering 0 set highdetails 0 set enablemusic 0 set vsync 0",
       [](Settings& s) { s.mipmapping = s.filtering = s.highdetails = s.enablemusic = s.vsync = false; }},
      {"vsync 2 is on", "set vsync 0 set vsync 2", [](Settings&) {}},
      {"gamma 150", "set gamma 150", [](Settings& s) { s.gamma = 1.5f; }},
      {"gamma bright is black", "set gamma bright", [](Settings& s) { s.gamma = 0.0f; }},
      {"language cut to 31", "set language " + language40,
       [&](Settings& s) { snprintf(s.language, sizeof s.language, "%s", language40.substr(0, 31).c_str()); }},
      {"unknown key dropped alone", "set bogus set screenx 800", [](Settings& s) { s.screenx = 800; }},
      {"value of unknown key is a stray token", "set bogus 5 set screenx 800",
       [](Settings& s) { s.screenx = 800; }},
      {"keys are case-sensitive", "set Screenx 800 SET screeny 600", [](Settings&) {}},
      {"stray tokens outside set", "hello world 42 set screeny 600", [](Settings& s) { s.screeny = 600; }},
      {"statement cut after key", "set screeny 600 set screenx", [](Settings& s) { s.screeny = 600; }},
      {"statement cut after set", "set screeny 600\nset\n", [](Settings& s) { s.screeny = 600; }},
      {"last occurrence wins", "set screenx 800\nset screenx 1024\n", [](Settings& s) { s.screenx = 1024; }},
      {"any whitespace, several per line",
       "set\tscreenx\r\n800 set\fscreeny\v600\r\x01set\x1fnumplayers   2",
       [](Settings& s) { s.screenx = 800; s.screeny = 600; s.numplayers = 2; }},
      {"CR LF lines", "set screenx 1280\r\nset screeny 1024\r\n",
       [](Settings& s) { s.screenx = 1280; s.screeny = 1024; }},
      {"300-byte language token", "set language " + long300 + " set screenx 800",
       [](Settings& s) { memset(s.language, 'q', 31); s.language[31] = '\0'; s.screenx = 800; }},
      {"5000-byte key skipped whole", "set " + long5000 + " set screenx 800",
       [](Settings& s) { s.screenx = 800; }},
      {"5000-byte stray token", long5000 + " set screeny 600", [](Settings& s) { s.screeny = 600; }},
      {"empty file", "", [](Settings&) {}},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteText(path, c.text));
    settings = Settings{};
    EXPECT_TRUE(LoadSettings(path.c_str()));
    Settings expected;
    c.expect(expected);
    ExpectSameSettings(expected, settings);
  }
}

TEST_F(SettingsFile, MissingFileKeepsWhatWasThere) {
  settings.screenx = 1234;
  EXPECT_FALSE(LoadSettings((folder + "/absent.cfg").c_str()));
  EXPECT_EQ(1234, settings.screenx);
}

TEST_F(SettingsFile, DefaultsAreWrittenByteForByte) {
  ASSERT_TRUE(SaveSettings(path.c_str()));
  EXPECT_EQ(DEFAULT_FILE_TEXT, ReadWholeFile(path));
  // No temporary file is left beside it.
  EXPECT_EQ(0, system(("test \"$(ls -A '" + folder + "')\" = Dunmarrow.cfg").c_str()));
}

// A settings file that is a link to a file elsewhere (a dotfiles folder, say)
// stays a link, and a file the user made private stays private.
TEST_F(SettingsFile, SaveKeepsALinkAndThePermissions) {
  const std::string target = folder + "/kept.cfg";
  ASSERT_TRUE(WriteText(target, "set screenx 800\n"));
  ASSERT_EQ(0, chmod(target.c_str(), 0600));
  ASSERT_EQ(0, symlink(target.c_str(), path.c_str()));
  ASSERT_TRUE(SaveSettings(path.c_str()));
  struct stat linkInfo, targetInfo;
  ASSERT_EQ(0, lstat(path.c_str(), &linkInfo));
  EXPECT_TRUE(S_ISLNK(linkInfo.st_mode));
  ASSERT_EQ(0, stat(target.c_str(), &targetInfo));
  EXPECT_EQ(0600u, targetInfo.st_mode & 07777);
  EXPECT_EQ(DEFAULT_FILE_TEXT, ReadWholeFile(target));
}

// What a save killed before its rename left behind goes at the next save;
// a temporary file younger than a minute may be another save under way.
TEST_F(SettingsFile, SaveRemovesTheLeftoversOfAKilledSave) {
  const std::string stale = path + ".tmpAbC123", fresh = path + ".tmpXyZ789";
  ASSERT_TRUE(WriteText(stale, "set scr"));
  ASSERT_TRUE(WriteText(fresh, "set scr"));
  struct timespec old[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, stale.c_str(), old, 0));
  ASSERT_TRUE(SaveSettings(path.c_str()));
  EXPECT_NE(0, access(stale.c_str(), F_OK));
  EXPECT_EQ(0, access(fresh.c_str(), F_OK));
  std::remove(fresh.c_str());
}

TEST_F(SettingsFile, RoundTripKeepsEveryField) {
  Settings changed;
  snprintf(changed.language, sizeof changed.language, "%s", "Cestina");
  changed.screenx = 1024;
  changed.screeny = 768;
  changed.screenbpp = 32;
  changed.numplayers = 2;
  changed.mipmapping = false;
  changed.fullscreen = false;
  changed.filtering = false;
  changed.highdetails = false;
  changed.gamma = 1.2f;
  changed.assignjoy = 2;
  changed.sound44khz = false;
  changed.enablemusic = false;
  changed.vsync = false;
  settings = changed;
  ASSERT_TRUE(SaveSettings(path.c_str()));
  settings = Settings{};
  ASSERT_TRUE(LoadSettings(path.c_str()));
  ExpectSameSettings(changed, settings);
}

TEST_F(SettingsFile, GammaPercentAfterSave) {
  // The float field truncates on the way out: 101 comes back one lower.
  const struct {
    const char* read;
    const char* written;
  } cases[] = {{"100", "set gamma 100\n"}, {"110", "set gamma 110\n"}, {"150", "set gamma 150\n"},
               {"120", "set gamma 120\n"}, {"101", "set gamma 100\n"}, {"0", "set gamma 0\n"},
               {"-50", "set gamma -50\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    ASSERT_TRUE(WriteText(path, std::string("set gamma ") + c.read));
    settings = Settings{};
    ASSERT_TRUE(LoadSettings(path.c_str()));
    ASSERT_TRUE(SaveSettings(path.c_str()));
    std::string text = ReadWholeFile(path);
    EXPECT_NE(std::string::npos, text.find(c.written)) << text;
  }
}

TEST_F(SettingsFile, HugeGammaIsWrittenInRange) {
  settings.gamma = 1e30f;
  ASSERT_TRUE(SaveSettings(path.c_str()));
  EXPECT_NE(std::string::npos, ReadWholeFile(path).find("set gamma 2147483647\n"));
}

TEST_F(SettingsFile, SaveIntoFolderThatIsAFileFails) {
  ASSERT_TRUE(WriteText(folder + "/plain", "not a folder"));
  EXPECT_FALSE(SaveSettings((folder + "/plain/Dunmarrow.cfg").c_str()));
  EXPECT_EQ("not a folder", ReadWholeFile(folder + "/plain"));
}

TEST_F(SettingsFile, SaveIntoReadOnlyFolderKeepsOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: permission bits do not stop writes";
  ASSERT_TRUE(WriteText(path, "set screenx 800\n"));
  ASSERT_EQ(0, chmod(folder.c_str(), 0555));
  settings.screenx = 1024;
  bool saved = SaveSettings(path.c_str());
  chmod(folder.c_str(), 0755);
  EXPECT_FALSE(saved);
  EXPECT_EQ("set screenx 800\n", ReadWholeFile(path));
}

TEST_F(SettingsFile, SaveOnFullDiskKeepsOldFile) {
  // A file size limit fails the write part-way like a full disk, even for root.
  const std::string old = "set screenx 800\nset screeny 600\n";
  ASSERT_TRUE(WriteText(path, old));
  pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit = {16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(SaveSettings(path.c_str()) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "the save reported success";
  EXPECT_EQ(old, ReadWholeFile(path));
  EXPECT_EQ(0, system(("test \"$(ls -A '" + folder + "')\" = Dunmarrow.cfg").c_str()))
      << "a temporary file was left behind";
}

// Sets or clears an environment variable for one test and puts it back after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    if (hadOld_) setenv(name_, old_.c_str(), 1); else unsetenv(name_);
  }
 private:
  const char* name_;
  bool hadOld_ = false;
  std::string old_;
};

std::string TakePath(char* path) {
  std::string text = path ? path : "<null>";
  free(path);
  return text;
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

TEST_F(SettingsFile, FindSettingsPathFollowsXdgThenHome) {
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", (folder + "/xdg").c_str());
    EXPECT_EQ(folder + "/xdg/dunmarrow/Dunmarrow.cfg", TakePath(FindSettingsPath()));
    EXPECT_TRUE(IsFolder(folder + "/xdg/dunmarrow"));
  }
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", (folder + "/home").c_str());
    EXPECT_EQ(folder + "/home/.config/dunmarrow/Dunmarrow.cfg", TakePath(FindSettingsPath()));
    EXPECT_TRUE(IsFolder(folder + "/home/.config/dunmarrow"));
  }
}

// No fallback into whatever folder the program runs in: an unusable folder
// means no settings file, and the reason is said.
TEST_F(SettingsFile, UnusableFolderGivesNoPathAndSaysWhy) {
  ASSERT_TRUE(WriteText(folder + "/blocked/dunmarrow", "a file where the folder should be"));
  const std::string tooLong = folder + "/" + std::string(PATH_MAX, 'x');
  struct Case {
    const char* what;
    const char* xdg;      // XDG_CONFIG_HOME, null = unset
    const char* home;     // HOME
    const char* reason;   // part of settingsProblem
  };
  const std::string blocked = folder + "/blocked", home = folder + "/home";
  const Case cases[] = {
      {"a file where the folder goes", blocked.c_str(), home.c_str(), "not a folder"},
      {"a path beyond PATH_MAX", tooLong.c_str(), home.c_str(), "longer than"},
      {"a relative home", nullptr, "relative/home", "not an absolute path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv homeVariable("HOME", c.home);
    settingsProblem.clear();
    EXPECT_EQ("<null>", TakePath(FindSettingsPath()));
    EXPECT_NE(std::string::npos, settingsProblem.find("No usable settings folder")) << settingsProblem;
    EXPECT_NE(std::string::npos, settingsProblem.find(c.reason)) << settingsProblem;
  }
  settingsProblem.clear();
  EXPECT_FALSE(IsFolder("relative"));
}

}  // namespace

namespace {

// The keys after vsync: each value checked against its range, the
// default for anything outside it; a file from before them keeps every default.
TEST_F(SettingsFile, ExtraKeysAreCheckedAndDefaultWhenAbsent) {
  struct Case {
    const char* text;
    std::function<void(ExtraSettings&)> expect;
  };
  const Case cases[] = {
      {"set language English set vsync 0", [](ExtraSettings&) {}},
      {"set maxfps 144 set musicvolume 0 set soundvolume 35",
       [](ExtraSettings& e) { e.maxfps = 144; e.musicvolume = 0; e.soundvolume = 35; }},
      {"set maxfps 0", [](ExtraSettings& e) { e.maxfps = 0; }},
      {"set maxfps -1 set musicvolume 101 set soundvolume -5", [](ExtraSettings&) {}},
      {"set maxfps 1001", [](ExtraSettings&) {}},
      {"set maxfps fast", [](ExtraSettings& e) { e.maxfps = 0; }},   // a non-number reads as 0, as for the other keys
      {"set p1up 102 set p2potion 0x130", [](ExtraSettings& e) { e.keys[0][ACTION_UP] = 102; e.keys[1][ACTION_POTION] = 304; }},
      // Escape, Space and F12 are the game's own; 400 is no key.
      {"set p1up 27 set p1down 32 set p1left 293 set p1right 400 set p1attack -3", [](ExtraSettings&) {}},
      {"set joy1 2 set joy2 17 set joy1pause 31 set joy2attack 32",
       [](ExtraSettings& e) { e.joy[0] = 2; e.joybuttons[0][JOY_ROLE_PAUSE] = 31; }},
      // A statement cut off keeps what came before.
      {"set soundvolume 20 set maxfps", [](ExtraSettings& e) { e.soundvolume = 20; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    settings = Settings{};
    ASSERT_TRUE(WriteText(path, c.text));
    ASSERT_TRUE(LoadSettings(path.c_str()));
    ExtraSettings expected;
    c.expect(expected);
    EXPECT_EQ(expected.maxfps, settings.extra.maxfps);
    EXPECT_EQ(expected.musicvolume, settings.extra.musicvolume);
    EXPECT_EQ(expected.soundvolume, settings.extra.soundvolume);
    for (int p = 0; p < PLAYER_COUNT; ++p) {
      EXPECT_EQ(expected.joy[p], settings.extra.joy[p]);
      for (int a = 0; a < PLAYER_ACTION_COUNT; ++a) EXPECT_EQ(expected.keys[p][a], settings.extra.keys[p][a]);
      for (int r = 0; r < JOY_BUTTON_ROLE_COUNT; ++r)
        EXPECT_EQ(expected.joybuttons[p][r], settings.extra.joybuttons[p][r]);
    }
  }
}

TEST_F(SettingsFile, ExtraKeysSurviveASaveAndAMergedSave) {
  settings.extra.maxfps = 75;
  settings.extra.keys[1][ACTION_JUMP] = 'g';
  settings.extra.joy[1] = 1;
  settings.extra.joybuttons[1][JOY_ROLE_ATTACK] = 5;
  ASSERT_TRUE(SaveSettings(path.c_str()));
  const std::string text = ReadWholeFile(path);
  // After the first fourteen keys, never among them.
  EXPECT_LT(text.find("set vsync"), text.find("set maxfps 75\n"));
  EXPECT_NE(text.find("set p2jump 103\n"), std::string::npos);
  settings = Settings{};
  ASSERT_TRUE(LoadSettings(path.c_str()));
  EXPECT_EQ(75, settings.extra.maxfps);
  EXPECT_EQ('g', settings.extra.keys[1][ACTION_JUMP]);
  EXPECT_EQ(1, settings.extra.joy[1]);
  EXPECT_EQ(5, settings.extra.joybuttons[1][JOY_ROLE_ATTACK]);

  // Another program changes the volume meanwhile; this run changes the limit only.
  ASSERT_TRUE(WriteText(path, text + "set musicvolume 40\n"));
  settings.extra.maxfps = 30;
  ASSERT_TRUE(SaveSettingsMerged(path.c_str()));
  settings = Settings{};
  ASSERT_TRUE(LoadSettings(path.c_str()));
  EXPECT_EQ(30, settings.extra.maxfps);
  EXPECT_EQ(40, settings.extra.musicvolume);
  EXPECT_EQ('g', settings.extra.keys[1][ACTION_JUMP]);
}

}  // namespace
