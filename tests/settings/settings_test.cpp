/*
 * Puts exact bytes on disk, loads them into the global settings record and checks that record, the
 * reported messages and the bytes a save writes back. The fixture gives each test its own folder
 * and a default record, but the message strings and the flag beside that record are global too, so
 * tests that need them empty clear them by hand. Larger tests walk a table of cases, and each pass
 * starts by writing the file again. A merged save depends on the load before it, because what was
 * read is the base for telling this run's changes from another program's. Tests of size limits,
 * lock waits and once-a-run messages fork a child, which hands its result back as an exit status.
 */
#include "settings/settings.h"

#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <fcntl.h>
#include <ctime>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <climits>

#include <gtest/gtest.h>

#include "content/writers/writers.h"
#include "platform/core/paths.h"
#include "test_folder.h"

namespace {

// Compared byte for byte with a save of an untouched record, so the order, the spelling and the
// final newline count as much as the values. It is also loaded back as a file that must give no
// warning. Gamma stands here as a percentage: 1.0 in the record is 100 in the file.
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
    "set joy2attack 0\nset joy2jump 1\nset joy2potion 2\nset joy2pause 9\n"
    "set netdelay auto\n";

// Checks the first fourteen keys only; the fields under extra are compared by the tests that set
// them. The checks are EXPECT and not ASSERT, so one run shows each field that differs.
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
  // The loaded gamma is worked out from a percentage and the expected one is a literal such as
  // 1.2f, so the last bits may differ. This comparison allows a few units in the last place.
  EXPECT_FLOAT_EQ(expected.gamma, actual.gamma);
  EXPECT_EQ(expected.assignjoy, actual.assignjoy);
  EXPECT_EQ(expected.sound44khz, actual.sound44khz);
  EXPECT_EQ(expected.enablemusic, actual.enablemusic);
  EXPECT_EQ(expected.vsync, actual.vsync);
}

// The text is copied by its length and not up to a zero byte, so the UTF-16 and zero-byte cases
// reach the disk whole.
bool WriteText(const std::string& path, const std::string& text) {
  return WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// The record under test is a global that outlives a single test, so it is set back to its defaults
// both before and after the body. A test that changes other globals has to restore them itself.
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeTempFolder();
    // An empty name means that no folder could be made. Going on would turn the path below into
    // "/Dunmarrow.cfg", at the root of the file system, and a fatal failure here keeps the test
    // body from running.
    ASSERT_FALSE(folder.empty());
    path = folder + "/Dunmarrow.cfg";
    settings = Settings{};
  }
  void TearDown() override {
    settings = Settings{};
    RemoveFolder(folder);
  }
  std::string folder;
  // Only the name is prepared: no file is there until a test writes or saves one.
  std::string path;
};

// A row states only how its text differs from a default record, so an empty function body means
// that the input must change none of the compared fields.
struct LoadCase {
  const char* name;
  std::string text;
  std::function<void(Settings&)> expect;   // turns the defaults into the expected record
};

// The reading rules as a table: how numbers are written, which values are refused, where a token
// or a statement ends, and how little of a damaged file is lost. A bad statement costs itself and
// not the ones after it.
TEST_F(SettingsFile, LoadRulesAndOddFiles) {
  // 40 characters, of which 31 are kept: the 26 letters and then 01234. The rows capture this
  // string by reference, so it has to be declared before the table and live as long.
  const std::string language40 = "Abcdefghijklmnopqrstuvwxyz0123456789WXYZ";
  // Tokens far beyond any sensible value. They must be consumed to their end, or the tail would be
  // taken for the next key or value and the statement after it would be lost.
  const std::string long300(300, 'q');
  const std::string long5000(5000, 'k');
  // Worked values: 0x320 is 3*256 + 2*16 = 800, octal 0640 is 6*64 + 4*8 = 416, and 4294967298 is
  // 2^32 + 2, which would pass for two players if it were cut to 32 bits. Rows with the same key
  // twice first move the field off its default, so that the second value's effect can be seen. The
  // literal is split after \x01 because a hex escape would otherwise take in the digits that
  // follow.
  const std::vector<LoadCase> cases = {
      {"hex integer", "set screenx 0x320", [](Settings& s) { s.screenx = 800; }},
      {"too large is no window width", "set screenx 4294967936", [](Settings&) {}},
      {"too large is no valid player count", "set numplayers 4294967298", [](Settings& s) { s.numplayers = 1; }},
      {"octal integer", "set screenx 0640", [](Settings& s) { s.screenx = 416; }},
      {"number with junk after it is refused", "set screeny 600px", [](Settings&) {}},
      {"negative depth refused", "set screenbpp -8", [](Settings&) {}},
      {"depth 24", "set screenbpp 24", [](Settings& s) { s.screenbpp = 24; }},
      {"numplayers 2", "set numplayers 2", [](Settings& s) { s.numplayers = 2; }},
      {"numplayers 3 becomes 1", "set numplayers 2 set numplayers 3", [](Settings&) {}},
      {"numplayers 0 becomes 1", "set numplayers 0", [](Settings&) {}},
      {"assignjoy 1 and 2 stay", "set assignjoy 1", [](Settings& s) { s.assignjoy = 1; }},
      {"assignjoy 2", "set assignjoy 2", [](Settings& s) { s.assignjoy = 2; }},
      {"assignjoy 5 becomes 0", "set assignjoy 2 set assignjoy 5", [](Settings&) {}},
      {"44khzsound 2 is off", "set 44khzsound 2", [](Settings& s) { s.sound44khz = false; }},
      {"44khzsound 1 is on", "set 44khzsound 0 set 44khzsound 1", [](Settings&) {}},
      {"fullscreen 2 is on", "set fullscreen 0 set fullscreen 2", [](Settings&) {}},
      {"fullscreen yes is no number and keeps the default", "set fullscreen 1 set fullscreen yes", [](Settings&) {}},
      {"every bool off",
       "set mipmapping 0 set filtering 0 set highdetails 0 set enablemusic 0 set vsync 0",
       [](Settings& s) { s.mipmapping = s.filtering = s.highdetails = s.enablemusic = s.vsync = false; }},
      {"vsync 2 is on", "set vsync 0 set vsync 2", [](Settings&) {}},
      {"gamma 150", "set gamma 150", [](Settings& s) { s.gamma = 1.5f; }},
      {"gamma bright keeps the default", "set gamma bright", [](Settings&) {}},
      {"gamma 0 is black", "set gamma 0", [](Settings& s) { s.gamma = 0.0f; }},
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
       "set\tscreenx\v800 set\fscreeny\x01" "600\r\nset\x1fnumplayers   2",
       [](Settings& s) { s.screenx = 800; s.screeny = 600; s.numplayers = 2; }},
      {"a value on the next line is not the key's", "set screenx\n800 set screeny 600",
       [](Settings& s) { s.screeny = 600; }},
      {"an empty value does not swallow the next key", "set vsync \nset gamma 120\n",
       [](Settings& s) { s.gamma = 1.2f; }},
      {"an empty width leaves the height its own", "set screenx \nset screeny 600\n",
       [](Settings& s) { s.screeny = 600; }},
      {"an empty language is no language", "set language \nset language set\nset gamma 120",
       [](Settings& s) { s.gamma = 1.2f; }},
      {"byte-order mark before the first key", "\xEF\xBB\xBFset screenx 800\n", [](Settings& s) { s.screenx = 800; }},
      {"byte-order mark before the language", "\xEF\xBB\xBFset language Cestina\r\n",
       [](Settings& s) { snprintf(s.language, sizeof s.language, "%s", "Cestina"); }},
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
    // The rows share one global record, and a key that is absent from the text leaves its field
    // alone, so a value from the row before would show up here.
    settings = Settings{};
    // True means that the file could be read, not that it held anything useful: the empty file and
    // the files of stray tokens succeed too.
    EXPECT_TRUE(LoadSettings(path.c_str()));
    Settings expected;
    c.expect(expected);
    ExpectSameSettings(expected, settings);
  }
}

// A failed load must not reset the record, so a caller can set its values first and go on with
// them when there is no file.
TEST_F(SettingsFile, MissingFileKeepsWhatWasThere) {
  // Not the default 640, so both a reset to defaults and a kept value can be told apart.
  settings.screenx = 1234;
  EXPECT_FALSE(LoadSettings((folder + "/absent.cfg").c_str()));
  EXPECT_EQ(1234, settings.screenx);
}

// Pins the format itself. A new key, another order or another default changes this text and has to
// be entered in DEFAULT_FILE_TEXT as well.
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
  // Set before the save, and narrower than the mode a new file usually gets, so a replacement file
  // made without copying the old permissions would be noticed.
  ASSERT_EQ(0, chmod(target.c_str(), 0600));
  ASSERT_EQ(0, symlink(target.c_str(), path.c_str()));
  ASSERT_TRUE(SaveSettings(path.c_str()));
  // Both calls are needed: lstat looks at the link itself and stat at the file behind it. A save
  // that renamed its new file over the link would leave the right text at the path, but as a
  // regular file, with the target still old.
  struct stat linkInfo, targetInfo;
  ASSERT_EQ(0, lstat(path.c_str(), &linkInfo));
  EXPECT_TRUE(S_ISLNK(linkInfo.st_mode));
  ASSERT_EQ(0, stat(target.c_str(), &targetInfo));
  // The mask drops the file type and keeps the permission bits along with set-user-ID,
  // set-group-ID and sticky.
  EXPECT_EQ(0600u, targetInfo.st_mode & 07777);
  EXPECT_EQ(DEFAULT_FILE_TEXT, ReadWholeFile(target));
}

// Each of the fourteen fields gets a value other than its default. A field that the writer leaves
// out or the reader ignores would come back as the default and fail the comparison.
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
  // Without this reset the values would still be in memory, and a load that read nothing would
  // pass.
  settings = Settings{};
  ASSERT_TRUE(LoadSettings(path.c_str()));
  ExpectSameSettings(changed, settings);
}

// A value nobody touched comes back as it was, however many saves it goes
// through: gamma is held as a float, and 0.9 x 100 is 89.99... in floating point.
TEST_F(SettingsFile, EveryGammaPercentSurvivesSaves) {
  // Counts failures, so that the loop can stop early when the rounding is wrong in general.
  int changed = 0;
  for (int percent = 0; percent <= 400; ++percent) {
    const std::string line = "set gamma " + std::to_string(percent) + "\n";
    ASSERT_TRUE(WriteText(path, line));
    // The first pass uses the plain save and the second the merged one, which starts from what the
    // first wrote. A loss of one percent in either would show, as would a drift that builds up
    // from save to save.
    for (int save = 0; save < 2; ++save) {
      settings = Settings{};
      ASSERT_TRUE(LoadSettings(path.c_str()));
      ASSERT_TRUE(save == 0 ? SaveSettings(path.c_str()) : SaveSettingsMerged(path.c_str()));
      const std::string text = ReadWholeFile(path);
      // The line is searched for with its newline, so "set gamma 4" is not found inside "set gamma
      // 40".
      if (text.find(line) == std::string::npos) {
        ADD_FAILURE() << line << "came back as\n" << text;
        ++changed;
      }
    }
    // 0 to 400 is the whole accepted range, both ends included, so no percentage in the loop may
    // cause a warning.
    EXPECT_TRUE(settingsWarnings.empty()) << settingsWarnings;
    // Checked once per percentage, after both saves, so a general rounding error prints a handful
    // of messages and not some eight hundred.
    if (changed > 5) break;
  }
}

// The value is put straight into the record and so passes by the 0 to 400 check of a load. 1e30 *
// 100 does not fit an int, and C++ leaves such a conversion undefined, so the writer has to clamp
// first: the largest int, 2147483647, is what must appear.
TEST_F(SettingsFile, HugeGammaIsWrittenInRange) {
  settings.gamma = 1e30f;
  ASSERT_TRUE(SaveSettings(path.c_str()));
  EXPECT_NE(std::string::npos, ReadWholeFile(path).find("set gamma 2147483647\n"));
}

// A path component that is a regular file makes it impossible to create anything below it. The
// save must report that and must not replace the file that stands in the way.
TEST_F(SettingsFile, SaveIntoFolderThatIsAFileFails) {
  ASSERT_TRUE(WriteText(folder + "/plain", "not a folder"));
  EXPECT_FALSE(SaveSettings((folder + "/plain/Dunmarrow.cfg").c_str()));
  EXPECT_EQ("not a folder", ReadWholeFile(folder + "/plain"));
}

// Only the folder is closed to writing. A save that makes a new file and renames it needs the
// folder, so it fails before the old file is touched.
TEST_F(SettingsFile, SaveIntoReadOnlyFolderKeepsOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: permission bits do not stop writes";
  ASSERT_TRUE(WriteText(path, "set screenx 800\n"));
  ASSERT_EQ(0, chmod(folder.c_str(), 0555));
  settings.screenx = 1024;
  bool saved = SaveSettings(path.c_str());
  // Opened again before the checks, because the clean-up after the test could not delete the file
  // from a folder without write permission.
  chmod(folder.c_str(), 0755);
  EXPECT_FALSE(saved);
  EXPECT_EQ("set screenx 800\n", ReadWholeFile(path));
}

// A save that emptied the old file first would lose the user's settings here. The limit is set in
// a child because a lowered hard limit cannot be raised again by an ordinary process, and it would
// hold for the tests that follow.
TEST_F(SettingsFile, SaveOnFullDiskKeepsOldFile) {
  // A file size limit fails the write part-way like a full disk, even for root.
  const std::string old = "set screenx 800\nset screeny 600\n";
  ASSERT_TRUE(WriteText(path, old));
  pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    // By default this signal ends the process when a write passes the limit. Ignored, the write
    // fails with an error, which is the path under test.
    signal(SIGXFSZ, SIG_IGN);
    // The first line, "set language English" with its newline, is already 21 bytes, so the write
    // breaks off inside it.
    rlimit limit = {16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    // The result is turned round: 0 means that the save failed, as it should. _exit leaves out the
    // exit handlers and the buffered output that the child inherited from the test program.
    _exit(SaveSettings(path.c_str()) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "the save reported success";
  EXPECT_EQ(old, ReadWholeFile(path));
  // ls -A also lists hidden names, but not "." and "..". The whole listing must equal one name, so
  // a leftover of whatever name fails the check.
  EXPECT_EQ(0, system(("test \"$(ls -A '" + folder + "')\" = Dunmarrow.cfg").c_str()))
      << "a temporary file was left behind";
}

// Sets or clears an environment variable for one test and puts it back after.
class ScopedEnv {
 public:
  // A null value unsets the variable, which is a different case from setting it to an empty
  // string. The old value is copied, because the pointer from getenv may no longer hold after
  // setenv.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  // Runs at the end of the enclosing block, also when an ASSERT leaves the test early, so the
  // changed environment does not reach the next row or test.
  ~ScopedEnv() {
    if (hadOld_) setenv(name_, old_.c_str(), 1); else unsetenv(name_);
  }
 private:
  // Kept as a pointer and not copied, so the name has to outlive the object. The callers pass
  // string literals.
  const char* name_;
  // Tells a variable that was unset from one that was set but empty; without it the first would be
  // put back as the second.
  bool hadOld_ = false;
  std::string old_;
};

// Takes over the malloc'd string and frees it, so a caller must not use the pointer afterwards. A
// null becomes "<null>", which no absolute path can equal, so one comparison covers both outcomes;
// free accepts null.
std::string TakePath(char* path) {
  std::string text = path ? path : "<null>";
  free(path);
  return text;
}

// stat follows links, so a link to a folder counts as one. A name that does not exist gives false
// and not an error.
bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// XDG_CONFIG_HOME is used as it stands, while HOME gets "/.config" added. In both cases the lookup
// also makes the folders it needs, so that a save can follow at once.
TEST_F(SettingsFile, FindSettingsPathFollowsXdgThenHome) {
  {
    // Nothing has made the xdg folder yet, so both it and the dunmarrow folder below it have to
    // come from the call.
    ScopedEnv xdg("XDG_CONFIG_HOME", (folder + "/xdg").c_str());
    EXPECT_EQ(folder + "/xdg/dunmarrow/Dunmarrow.cfg", TakePath(FindSettingsPath()));
    EXPECT_TRUE(IsFolder(folder + "/xdg/dunmarrow"));
  }
  {
    // The home folder itself must exist beforehand, since a missing home is refused and not
    // created. Only .config and what is below it are made.
    ASSERT_EQ(0, mkdir((folder + "/home").c_str(), 0755));
    // A value from the environment the tests run in would otherwise win over the HOME set on the
    // next line.
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", (folder + "/home").c_str());
    EXPECT_EQ(folder + "/home/.config/dunmarrow/Dunmarrow.cfg", TakePath(FindSettingsPath()));
    EXPECT_TRUE(IsFolder(folder + "/home/.config/dunmarrow"));
  }
}

// No fallback into whatever folder the program runs in: an unusable folder
// means no settings file, and the reason is said.
TEST_F(SettingsFile, UnusableFolderGivesNoPathAndSaysWhy) {
  // The parent folder blocked has not been made before, so the write makes it along with the file.
  // The file then sits exactly where the settings folder would have to go.
  ASSERT_TRUE(WriteText(folder + "/blocked/dunmarrow", "a file where the folder should be"));
  // The x's alone already make PATH_MAX characters, so the path is too long wherever the temporary
  // folder lies.
  const std::string tooLong = folder + "/" + std::string(PATH_MAX, 'x');
  // The members borrow their text from the strings declared around the table, so those strings
  // must stay alive and unchanged while the rows are used.
  struct Case {
    const char* what;
    const char* xdg;      // XDG_CONFIG_HOME, null = unset
    const char* home;     // HOME
    const char* reason;   // part of settingsProblem
  };
  const std::string blocked = folder + "/blocked", home = folder + "/home", missing = folder + "/nohome";
  const std::string homeFile = folder + "/blocked/dunmarrow";
  const std::string homeFileSaid = "the home folder \"" + homeFile + "\" is a file, not a folder";
  // A home that is not there is refused, not made, and an unset or empty one
  // is not replaced by the password file's.
  const Case cases[] = {
      {"a file where the folder goes", blocked.c_str(), home.c_str(), "not a folder"},
      {"a path beyond PATH_MAX", tooLong.c_str(), home.c_str(), "longer than"},
      {"a relative home", nullptr, "relative/home", "the home folder \"relative/home\" is not an absolute path"},
      {"an empty home", nullptr, "", "the home folder \"\" is not an absolute path"},
      {"no home", nullptr, nullptr, "the home folder \"\" is not an absolute path"},
      {"a home that does not exist", nullptr, missing.c_str(), "does not exist"},
      {"a home that is a file", nullptr, homeFile.c_str(), homeFileSaid.c_str()},
      {"a home that is /dev/null", nullptr, "/dev/null", "the home folder \"/dev/null\" is a device, not a folder"},
      {"an empty XDG folder and no home", "", nullptr, "is not an absolute path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv homeVariable("HOME", c.home);
    // The rows look for parts of this text, so a message left by the row before could make a later
    // one pass.
    settingsProblem.clear();
    EXPECT_EQ("<null>", TakePath(FindSettingsPath()));
    EXPECT_NE(std::string::npos, settingsProblem.find("No usable settings folder")) << settingsProblem;
    EXPECT_NE(std::string::npos, settingsProblem.find(c.reason)) << settingsProblem;
  }
  // The refusals must also leave nothing behind: no "relative" in the working folder, and no home
  // folder made for a path that did not exist.
  settingsProblem.clear();
  EXPECT_FALSE(IsFolder("relative"));
  EXPECT_FALSE(IsFolder(missing));
}

// Each value the game cannot use is said once, naming the file, the key and
// the value used instead, and that value (not the bad one) is what a save writes.
TEST_F(SettingsFile, BadValuesAreSaidWithTheValueUsedAndSavedAsThatValue) {
  struct Case {
    const char* text;
    const char* said;      // after "<path>: "; null: nothing said
    const char* written;   // a line of the file after a merged save
  };
  // Two kinds of fallback are told apart. A refused gamma keeps the last good value, so 130
  // followed by "bright" gives 130. A switch does not go back: vsync 0 followed by 2 gives 1,
  // because other numbers count as on, while 44khzsound is on for 1 alone, so 2 gives 0. Gamma
  // takes plain digits only, so "1e3" is refused outright and not read as 1.
  const Case cases[] = {
      {"set gamma -50\n", "gamma \"-50\" is outside 0 to 400; 100 is used instead.", "set gamma 100\n"},
      {"set gamma banana\n", "gamma \"banana\" is not a number; 100 is used instead.", "set gamma 100\n"},
      {"set gamma 99999999999\n", "gamma \"99999999999\" is outside 0 to 400; 100 is used instead.", "set gamma 100\n"},
      {"set gamma 1e3\n", "gamma \"1e3\" is not a number; 100 is used instead.", "set gamma 100\n"},
      {"set gamma 401\n", "gamma \"401\" is outside 0 to 400; 100 is used instead.", "set gamma 100\n"},
      {"set gamma 130 set gamma bright\n", "gamma \"bright\" is not a number; 130 is used instead.", "set gamma 130\n"},
      {"set screenx banana\n", "screenx \"banana\" is not a number; 640 is used instead.", "set screenx 640\n"},
      {"set screenx 0\n", "screenx \"0\" is outside 320 to 16384; 640 is used instead.", "set screenx 640\n"},
      {"set screeny -480\n", "screeny \"-480\" is outside 240 to 16384; 480 is used instead.", "set screeny 480\n"},
      {"set screenx 99999999999\n", "screenx \"99999999999\" is outside 320 to 16384; 640 is used instead.",
       "set screenx 640\n"},
      {"set screenbpp 64\n", "screenbpp \"64\" is outside 0 to 32; 0 is used instead.", "set screenbpp 0\n"},
      {"set vsync banana\n", "vsync \"banana\" is not a number; 1 is used instead.", "set vsync 1\n"},
      {"set vsync 0\nset vsync -1\n", "vsync \"-1\" is not 0 or 1; 1 is used instead.", "set vsync 1\n"},
      {"set vsync 0 set vsync 2\n", "vsync \"2\" is not 0 or 1; 1 is used instead.", "set vsync 1\n"},
      {"set vsync 0 set vsync 99999999999\n", "vsync \"99999999999\" is not 0 or 1; 1 is used instead.",
       "set vsync 1\n"},
      {"set vsync \nset gamma 120\n", "vsync has no value; 1 is used instead.", "set gamma 120\n"},
      {"set numplayers 7\n", "numplayers \"7\" is not 1 or 2; 1 is used instead.", "set numplayers 1\n"},
      {"set assignjoy -1\n", "assignjoy \"-1\" is not 0, 1 or 2; 0 is used instead.", "set assignjoy 0\n"},
      {"set fullscreen 0 set fullscreen 2\n", "fullscreen \"2\" is not 0 or 1; 1 is used instead.",
       "set fullscreen 1\n"},
      {"set 44khzsound 2\n", "44khzsound \"2\" is not 0 or 1; 0 is used instead.", "set 44khzsound 0\n"},
      {"set language \n", "language has no value; English is used instead.", "set language English\n"},
      {"set screenx \nset screeny 600\n", "screenx has no value; 640 is used instead.", "set screeny 600\n"},
      // Values in range say nothing.
      {DEFAULT_FILE_TEXT, nullptr, "set gamma 100\n"},
      {"set screenx 320 set screeny 16384 set screenbpp 32 set gamma 400 set assignjoy 2 set numplayers 2\n",
       nullptr, "set screeny 16384\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(WriteText(path, c.text));
    settings = Settings{};
    ASSERT_TRUE(LoadSettings(path.c_str()));
    if (c.said) {
      // The whole text is compared, so a second warning or a repeated one fails as well.
      EXPECT_EQ(path + ": " + c.said + "\n", settingsWarnings);
    } else {
      EXPECT_EQ("", settingsWarnings);
    }
    // No value outside its range is held for SDL or GL to see.
    EXPECT_GE(settings.screenx, 320);
    EXPECT_GE(settings.screeny, 240);
    EXPECT_TRUE(settings.gamma >= 0.0f && settings.gamma <= 4.0f) << settings.gamma;
    // No key is marked as chosen here, so the save goes by what the file says, and it must still
    // write the usable value in place of the bad text.
    ASSERT_TRUE(SaveSettingsMerged(path.c_str()));
    const std::string saved = ReadWholeFile(path);
    EXPECT_NE(std::string::npos, saved.find(c.written)) << saved;
    // The file now holds what is used: the next run says nothing.
    ASSERT_TRUE(LoadSettings(path.c_str()));
    EXPECT_EQ("", settingsWarnings);
  }
}

// Two runs saving into one file: what this run chose is written even when it
// equals the starting value, what nobody touched keeps the file's value, and
// lines of keys the game does not know stay as they stand.
TEST_F(SettingsFile, MergedSaveKeepsEveryAnswerAndEveryForeignLine) {
  // The expected and absent entries are searched for as plain text. With a newline an entry stands
  // for one exact value; without one, as "set mykey", it rules out the key with whatever value.
  struct Case {
    const char* what;
    std::string start;                      // the file when this run reads it
    std::function<void()> run;              // what this run does before saving
    std::string meanwhile;                  // the file another program leaves before the save; empty: untouched
    std::vector<std::string> expected;      // lines the file holds after the save
    std::vector<std::string> absent;        // lines it must not hold
  };
  // Deliberately not a full file: the keys missing here have to be filled in by the save.
  const std::string base = "set screenx 640\nset screeny 480\nset numplayers 1\nset gamma 100\n";
  // Worked case: two presses take numplayers from 1 to 2 and back to 1. Compared with the start it
  // looks untouched, and the 2 from the file would win; only the mark makes the 1 this run's
  // answer. The other way round, screenbpp going from 0 to 32 needs no mark, since it differs from
  // what was read. Where base is followed by a second line for the same key, the later line is the
  // file's value and a single line is left after the save.
  const Case cases[] = {
      {"an answer equal to the start beats another's change", base,
       [] {
         settings.screenx = 640;
         settings.screeny = 480;
         MarkSettingChosen("screenx");
         MarkSettingChosen("screeny");
       },
       "set screenx 1024\nset screeny 768\nset gamma 120\n",
       {"set screenx 640\n", "set screeny 480\n", "set gamma 120\n"}, {"set screenx 1024\n"}},
      {"a toggle pressed twice beats a hand edit", base,
       [] {
         for (int press = 0; press < 2; ++press) {
           settings.numplayers = settings.numplayers == 1 ? 2 : 1;
           MarkSettingChosen("numplayers");
         }
       },
       base + "set numplayers 2\n", {"set numplayers 1\n"}, {"set numplayers 2\n"}},
      {"an untouched key takes the file's value now", base, [] {}, base + "set gamma 120\n",
       {"set gamma 120\n"}, {"set gamma 100\n"}},
      {"a changed key is ours even unmarked", base, [] { settings.screenbpp = 32; }, base + "set screenbpp 16\n",
       {"set screenbpp 32\n"}, {"set screenbpp 16\n"}},
      {"a foreign key is kept as it stands", "set mykey 5\n" + base,
       [] {
         settings.numplayers = 2;
         MarkSettingChosen("numplayers");
       },
       "", {"set mykey 5\n", "set numplayers 2\n"}, {}},
      {"foreign lines written meanwhile are kept", base, [] {},
       base + "set newkey  a b\r\n# a note of the user's\nset\n",
       {"set newkey  a b\r\n", "# a note of the user's\n", "set\n"}, {}},
      {"an unknown name is not a known key", base, [] { MarkSettingChosen("mykey"); }, "",
       {"set screenx 640\n"}, {"set mykey"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteText(path, c.start));
    settings = Settings{};
    ASSERT_TRUE(LoadSettings(path.c_str()));
    c.run();
    // An empty text means that nobody else wrote, so the file stays as this run read it; it does
    // not stand for an emptied file.
    if (!c.meanwhile.empty()) {
      ASSERT_TRUE(WriteText(path, c.meanwhile));
    }
    ASSERT_TRUE(SaveSettingsMerged(path.c_str()));
    // A second save changes nothing: foreign lines are not doubled.
    const std::string once = ReadWholeFile(path);
    ASSERT_TRUE(SaveSettingsMerged(path.c_str()));
    const std::string file = ReadWholeFile(path);
    EXPECT_EQ(once, file);
    for (const std::string& line : c.expected) {
      const size_t at = file.find(line);
      EXPECT_NE(std::string::npos, at) << line << " missing from\n" << file;
      // Needed before the second search: npos + 1 wraps to 0, and the missing line would then be
      // searched for from the start again.
      if (at != std::string::npos) {
        EXPECT_EQ(std::string::npos, file.find(line, at + 1)) << line << " twice";
      }
    }
    for (const std::string& line : c.absent) {
      EXPECT_EQ(std::string::npos, file.find(line)) << line << " in\n" << file;
    }
    // The known keys come first and in their fixed order, even when the file began with a foreign
    // line or had no language at all.
    EXPECT_EQ(0u, file.find("set language English\n")) << file;
  }
}

// Another program holding the lock for ever: the save waits a short while,
// goes on without it and says so. Run in a child, so that a hang ends the test.
TEST_F(SettingsFile, AHeldLockIsWaitedOnBrieflyThenTheSaveGoesOn) {
  const std::string lockName = folder + "/Dunmarrow.lock";
  const int holder = open(lockName.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(holder, 0);
  // flock belongs to the opened file and not to the process. The child inherits this descriptor,
  // but the save opens the lock file anew, and that second opening finds the lock taken.
  ASSERT_EQ(0, flock(holder, LOCK_EX));
  ASSERT_TRUE(WriteText(path, "set screenx 800\n"));
  const std::string said = folder + "/said.txt";
  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    // The child's error output goes to a file, so that the parent can read the message after the
    // child has ended.
    const int errors = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(errors, STDERR_FILENO);
    // The exit status tells the failures apart: 2 for a load that failed, 1 for a save that
    // failed, 0 when both went through.
    if (!LoadSettings(path.c_str())) _exit(2);
    settings.numplayers = 2;
    _exit(SaveSettingsMerged(path.c_str()) ? 0 : 1);
  }
  int status = 0;
  pid_t done = 0;
  // Looks every tenth of a second, 300 times, so about 30 s at most. With WNOHANG waitpid gives 0
  // while the child still runs, and its process number once it has ended.
  for (int tenth = 0; tenth < 300 && (done = waitpid(child, &status, WNOHANG)) == 0; ++tenth) usleep(100000);
  // A child that still hangs is killed and then waited for, so that neither it nor a dead entry
  // outlives the test. The variable done stays 0, and the check further down relies on that to
  // report the hang.
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  // Let go only after the child has ended. Sooner, the save could get the lock and the test would
  // no longer show that it gives up waiting.
  close(holder);
  ASSERT_NE(0, done) << "the save still waited for the lock after 30 s";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  const std::string file = ReadWholeFile(path);
  // Going on without the lock does not mean overwriting blindly: the width from the file is still
  // there next to the player count this run changed.
  EXPECT_NE(std::string::npos, file.find("set screenx 800\n")) << file;
  EXPECT_NE(std::string::npos, file.find("set numplayers 2\n")) << file;
  // Who holds it is named: this test's own process.
  EXPECT_NE(std::string::npos, ReadWholeFile(said).find(lockName + " is held by another program (process " +
                                                        std::to_string(getpid()) + ", settings_tests); saving " +
                                                        path + " without it.")) << ReadWholeFile(said);
}

// The holder of the lock re-reads the file under it before it writes: a save
// that gave up waiting and wrote unguarded meanwhile is merged, not lost.
TEST_F(SettingsFile, TheLockHolderMergesWhatAnUnguardedSaveWrote) {
  ASSERT_TRUE(WriteText(path, "set screenx 800\n"));
  ASSERT_TRUE(LoadSettings(path.c_str()));
  // Taken before the fork, so that the child is sure to find the lock busy.
  SaveLock lock(path, SAVE_LOCK_TRY_ONCE);
  ASSERT_TRUE(lock.held);
  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    // Its own lock on the same file is busy: it waits, gives up and writes.
    if (!LoadSettings(path.c_str())) _exit(2);
    // The parent loaded the file before this change and still holds the old player count in
    // memory.
    settings.numplayers = 2;
    bool unguarded = false;
    const bool saved = SaveSettingsMerged(path.c_str(), nullptr, nullptr, &unguarded);
    // _exit runs no destructors, so the child's copy of the parent's lock object is left alone and
    // the parent goes on holding the lock.
    _exit(saved && unguarded ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  // This run changes the height only. Its player count is still the one it loaded, so the merge
  // has to treat that as untouched and take the child's 2 from the file.
  settings.screeny = 600;
  // Starts as true, so the false checked below can only come from the save itself.
  bool unguarded = true;
  // The lock already held is handed over, so the save works under it and does not try to take a
  // second one, which would be busy.
  ASSERT_TRUE(SaveSettingsMerged(path.c_str(), nullptr, &lock, &unguarded));
  EXPECT_FALSE(unguarded);
  const std::string file = ReadWholeFile(path);
  EXPECT_NE(std::string::npos, file.find("set numplayers 2\n")) << file;
  EXPECT_NE(std::string::npos, file.find("set screeny 600\n")) << file;
  EXPECT_NE(std::string::npos, file.find("set screenx 800\n")) << file;
}

// A lock tried once: busy while another holds it, had once it is let go.
TEST_F(SettingsFile, ABusyLockIsHadOnceLetGo) {
  const std::string lockName = folder + "/Dunmarrow.lock";
  const int holder = open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(0, flock(holder, LOCK_EX));
  // Tried once, so the constructor comes back at once. The object stays usable after the failure,
  // keeping the name it tried and the fact that another holds the lock.
  SaveLock lock(path, SAVE_LOCK_TRY_ONCE);
  EXPECT_FALSE(lock.held);
  EXPECT_TRUE(lock.busy);
  // The lock file lies beside the settings file, with .lock in place of .cfg.
  EXPECT_EQ(lockName, lock.name);
  EXPECT_FALSE(TakeSaveLockAgain(&lock));
  // This is the only descriptor of that opening, so closing it releases the flock.
  close(holder);
  EXPECT_TRUE(TakeSaveLockAgain(&lock));
  EXPECT_TRUE(lock.held);
}

// A lock file that cannot be locked is said once a run (naming what it is),
// and the save goes on without it.
TEST_F(SettingsFile, AnUnusableLockFileIsSaidOnceAndTheSaveGoesOn) {
  struct Case {
    const char* what;
    std::function<bool(const std::string&)> make;   // puts it in place of the lock file
    const char* said;
  };
  // Each kind of obstacle has its own wording in the message. For the socket, bind creates the
  // name on disk and closing the descriptor leaves it there, so the save meets a socket that
  // nobody listens on.
  const Case cases[] = {
      {"a folder", [](const std::string& name) { return mkdir(name.c_str(), 0755) == 0; }, "a folder, not a file"},
      {"a FIFO", [](const std::string& name) { return mkfifo(name.c_str(), 0644) == 0; }, "a FIFO, not a regular file"},
      {"a socket",
       [](const std::string& name) {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         snprintf(address.sun_path, sizeof address.sun_path, "%s", name.c_str());
         const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         close(fd);
         return bound;
       },
       "a socket, not a regular file"},
      {"a file without permission", [](const std::string& name) { return WriteText(name, "") && chmod(name.c_str(), 0) == 0; },
       "cannot be opened (Permission denied)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Root may open a file whatever its mode, so this row would find a working lock. Only the row
    // is passed over and the others still run.
    if (std::string(c.what) == "a file without permission" && geteuid() == 0) continue;
    // The position in the array, 0 to 3, names the folder, so the rows do not meet each other's
    // files. This works because c is a reference into the array and not a copy.
    const std::string run = folder + "/" + std::to_string(&c - cases);
    ASSERT_EQ(0, mkdir(run.c_str(), 0755));
    ASSERT_TRUE(c.make(run + "/Dunmarrow.lock"));
    const std::string settingsFile = run + "/Dunmarrow.cfg";
    // In a child: the message is said once a run.
    const std::string said = run + "/said.txt";
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
      const int errors = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(errors, STDERR_FILENO);
      settings.numplayers = 2;
      bool unguarded = false;
      // No file is there and none was loaded, so the save starts from the defaults with the player
      // count changed. It must succeed and say through the flag that it had no lock.
      const bool first = SaveSettingsMerged(settingsFile.c_str(), nullptr, nullptr, &unguarded);
      // The second save meets the same obstacle and must succeed without a word; its silence is
      // checked on the error text below.
      const bool second = SaveSettingsMerged(settingsFile.c_str());
      _exit(first && second && unguarded ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_NE(std::string::npos, ReadWholeFile(settingsFile).find("set numplayers 2\n"));
    const std::string message = run + "/Dunmarrow.lock: " + c.said + "; saving " + settingsFile + " without the lock";
    const std::string text = ReadWholeFile(said);
    EXPECT_EQ(0u, text.find(message)) << text;
    // The first and the last place of the phrase are the same only if it occurs once.
    EXPECT_EQ(text.find("without the lock"), text.rfind("without the lock")) << "said twice:\n" << text;
  }
}

// A process number that no process has now: a child that has ended.
pid_t GoneProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  // The wait is what frees the number: until then the ended child remains as a process entry and
  // would still seem to be there.
  waitpid(child, nullptr, 0);
  return child;
}

// What a killed save left goes at the next save, and only that: the user's
// own files that look alike (a backup, another program's temporary file, a
// save whose maker still runs) stay, however old.
TEST_F(SettingsFile, ASaveRemovesOnlyTheLeftoversOfKilledSaves) {
  const std::string mark = std::string(SAVE_TEMPORARY_MARK);
  const std::string gone = std::to_string(GoneProcess());
  struct Case {
    std::string name;   // in the folder
    bool removed;
  };
  // A name is a leftover only if it is the settings file's name, the mark, a process number and a
  // dot with exactly six letters or digits. The near misses each break one part: five or seven
  // characters, a hyphen, a leading zero, a letter before the number, no number, a number too
  // large for a process, or another file's name. Process 1 and the parent of this test are
  // running, so their files stay.
  const Case cases[] = {
      {"Dunmarrow.cfg" + mark + gone + ".AbC123", true},
      {"Dunmarrow.cfg" + mark + std::to_string(getpid()) + ".XyZ789", true},   // this run's own, never renamed
      {"Dunmarrow.cfg" + mark + "1.AbC123", false},                            // its maker still runs
      {"Dunmarrow.cfg" + mark + std::to_string(getppid()) + ".AbC123", false},
      {"Dunmarrow.cfg.tmpbackup", false},
      {"Dunmarrow.cfg.tmp.saved", false},
      {"Dunmarrow.cfg.tmpAbC123", false},
      {"Dunmarrow.cfg.tmp", false},
      {"Dunmarrow.cfg" + mark + gone + ".AbC12", false},
      {"Dunmarrow.cfg" + mark + gone + ".AbC1234", false},
      {"Dunmarrow.cfg" + mark + gone + ".AbC-23", false},
      {"Dunmarrow.cfg" + mark + "0" + gone + ".AbC123", false},
      {"Dunmarrow.cfg" + mark + "x" + gone + ".AbC123", false},
      {"Dunmarrow.cfg" + mark + ".AbC123", false},
      {"Dunmarrow.cfg" + mark + "99999999999.AbC123", false},
      {"notes" + mark + gone + ".AbC123", false},
      {"Dunmarrow.his" + mark + gone + ".AbC123", false},
  };
  // Both times are set a day back, 86400 s, so a file that stays does so because of its name or
  // its maker and not because it is new.
  struct timespec old[2] = {{time(nullptr) - 86400, 0}, {time(nullptr) - 86400, 0}};
  // Both ways of saving must clean up alike. The files are written again in each round, since the
  // first round removed some of them.
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "a merged save, under the lock" : "a plain save");
    for (const Case& c : cases) {
      ASSERT_TRUE(WriteText(folder + "/" + c.name, "mine"));
      ASSERT_EQ(0, utimensat(AT_FDCWD, (folder + "/" + c.name).c_str(), old, 0));
    }
    // The name fits the pattern in full, six letters at the end included, but it is a folder, and
    // the clean-up may only take files.
    const std::string folderLike = folder + "/Dunmarrow.cfg" + mark + gone + ".Folder";
    ASSERT_EQ(0, mkdir(folderLike.c_str(), 0755));
    ASSERT_TRUE(locked ? SaveSettingsMerged(path.c_str()) : SaveSettings(path.c_str()));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(c.removed, access((folder + "/" + c.name).c_str(), F_OK) != 0);
      // Works from the name and the process number in it, without looking at the file, so it gives
      // the same answer after the save has removed it.
      EXPECT_EQ(c.removed, IsStaleTemporary(c.name, "Dunmarrow.cfg"));
      // Clears what was meant to stay before the next round. For a file that is already gone the
      // call fails without harm.
      std::remove((folder + "/" + c.name).c_str());
    }
    EXPECT_TRUE(IsFolder(folderLike));
    // Removed by hand, or the mkdir of the second round would fail on the existing folder.
    rmdir(folderLike.c_str());
  }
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
  // The limits are tried from both sides: controller 2 is taken and 17 refused, button 31 is taken
  // and 32 refused. A refused value leaves the default, and the good statements in the same text
  // still count. "netdelay 2" followed by "auto" shows that the word replaces an earlier number.
  const Case cases[] = {
      {"set language English set vsync 0", [](ExtraSettings&) {}},
      {"set maxfps 144 set musicvolume 0 set soundvolume 35",
       [](ExtraSettings& e) { e.maxfps = 144; e.musicvolume = 0; e.soundvolume = 35; }},
      {"set maxfps 0", [](ExtraSettings& e) { e.maxfps = 0; }},
      {"set netdelay 5", [](ExtraSettings& e) { e.netdelay = 5; }},
      {"set netdelay 2 set netdelay auto", [](ExtraSettings& e) { e.netdelay = NET_DELAY_AUTO; }},
      {"set netdelay 9", [](ExtraSettings&) {}},
      {"set netdelay -1", [](ExtraSettings&) {}},
      {"set maxfps -1 set musicvolume 101 set soundvolume -5", [](ExtraSettings&) {}},
      {"set maxfps 1001", [](ExtraSettings&) {}},
      {"set maxfps fast", [](ExtraSettings&) {}},   // a non-number is refused: the default
      {"set p1up 102 set p2potion 304", [](ExtraSettings& e) { e.keys[0][ACTION_UP] = 102; e.keys[1][ACTION_POTION] = 304; }},
      {"set p2potion 0x130", [](ExtraSettings&) {}},   // plain decimal only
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
    // A new record gives the expected defaults, so the rows need not repeat them, and a changed
    // default does not break rows that only expect the default.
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

// Sets some of the later keys for the second player, so that a save mixing up the players or their
// rows would be seen. Then it saves over another program's change.
TEST_F(SettingsFile, ExtraKeysSurviveASaveAndAMergedSave) {
  settings.extra.maxfps = 75;
  // A letter's key number is its character code, so 'g' must be written as 103.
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
  // The volume in memory is still the 100 that was read, so it counts as untouched and the file's
  // later line, 40, wins. The limit went from 75 to 30 and is therefore this run's, though nothing
  // was marked.
  settings.extra.maxfps = 30;
  ASSERT_TRUE(SaveSettingsMerged(path.c_str()));
  settings = Settings{};
  ASSERT_TRUE(LoadSettings(path.c_str()));
  EXPECT_EQ(30, settings.extra.maxfps);
  EXPECT_EQ(40, settings.extra.musicvolume);
  EXPECT_EQ('g', settings.extra.keys[1][ACTION_JUMP]);
}

// The keys after vsync say every value they cannot take, as the first
// fourteen do: the file, the key, the value read and the value finally used.
TEST_F(SettingsFile, NewerKeysSayEveryBadValueAndWhatIsFinallyUsed) {
  struct Case {
    std::string text;
    std::vector<std::string> said;   // each after "<path>: "; empty: nothing said
    std::string written;             // a line of the file after a merged save
  };
  // Too long for a 64-bit integer. It must still be called outside the range and not "not a
  // number", and be quoted in full.
  const std::string digits40(40, '7');
  // These keys take plain decimal digits only, so 0x130 and +1 are refused here although screenx
  // accepts hex. When two actions share a key, both go back to 0 and the others keep theirs: 102
  // on p1up and p2jump is dropped, 103 on p1down stays. The texts with a zero byte carry their
  // length, for instance 14 + 1 + 2 = 17, since a string built from a plain literal would end at
  // the zero.
  const Case cases[] = {
      {"set maxfps 5abc\n", {"maxfps \"5abc\" is not a whole number; 60 is used instead."}, "set maxfps 60\n"},
      {"set musicvolume 1.5\n", {"musicvolume \"1.5\" is not a whole number; 100 is used instead."},
       "set musicvolume 100\n"},
      {"set soundvolume 101\n", {"soundvolume \"101\" is outside 0 to 100; 100 is used instead."},
       "set soundvolume 100\n"},
      {"set maxfps " + digits40 + "\n", {"maxfps \"" + digits40 + "\" is outside 0 to 1000; 60 is used instead."},
       "set maxfps 60\n"},
      {"set maxfps -" + digits40 + "\n", {"maxfps \"-" + digits40 + "\" is outside 0 to 1000; 60 is used instead."},
       "set maxfps 60\n"},
      {"set p2potion 0x130\n", {"p2potion \"0x130\" is not a whole number; 0 is used instead."}, "set p2potion 0\n"},
      {"set joy1 +1\n", {"joy1 \"+1\" is not a whole number; 0 is used instead."}, "set joy1 0\n"},
      {"set joy2pause 32\n", {"joy2pause \"32\" is outside 0 to 31; 9 is used instead."}, "set joy2pause 9\n"},
      {"set joy1 17\n", {"joy1 \"17\" is outside 0 to 16; 0 is used instead."}, "set joy1 0\n"},
      {"set netdelay banana\n", {"netdelay \"banana\" is neither auto nor a whole number; auto is used instead."},
       "set netdelay auto\n"},
      {"set netdelay 9\n", {"netdelay \"9\" is outside 0 to 8; auto is used instead."}, "set netdelay auto\n"},
      {"set netdelay\n", {"netdelay has no value; auto is used instead."}, "set netdelay auto\n"},
      {"set netdelay Auto\n", {"netdelay \"Auto\" is neither auto nor a whole number; auto is used instead."},
       "set netdelay auto\n"},
      {"set p1up 400\n", {"p1up \"400\" is no key (outside 0 to 322); 0 is used instead."}, "set p1up 0\n"},
      // Keys play keeps for itself.
      {"set p1up 27 set p1down 32 set p2jump 293\n",
       {"p1up \"27\" is a key the game keeps for itself; 0 is used instead.",
        "p1down \"32\" is a key the game keeps for itself; 0 is used instead.",
        "p2jump \"293\" is a key the game keeps for itself; 0 is used instead."},
       "set p2jump 0\n"},
      // Two actions on one key: both go back to their usual keys.
      {"set p1up 102 set p2jump 102 set p1down 103\n",
       {"p1up and p2jump are both key 102 (f); each of them has its usual keys instead."}, "set p1down 103\n"},
      {"set p1up 102\nset p1left 102\nset p2potion 102\n",
       {"p1up, p1left, p2potion are all key 102 (f); each of them has its usual keys instead."}, "set p1up 0\n"},
      // A key written twice: the message says the value finally used.
      {"set maxfps fast\nset maxfps 144\n", {"maxfps \"fast\" is not a whole number; 144 is used instead."},
       "set maxfps 144\n"},
      {"set screenx abc\nset screenx 1024\n", {"screenx \"abc\" is not a number; 1024 is used instead."},
       "set screenx 1024\n"},
      // A zero byte inside a value is no end of it.
      {std::string("set screenx 80\0" "0\n", 17), {"screenx \"80\\00\" holds a zero byte; 640 is used instead."},
       "set screenx 640\n"},
      {std::string("set language Eng\0lish\n", 22), {"language \"Eng\\0lish\" holds a zero byte; English is used instead."},
       "set language English\n"},
      {std::string("set netdelay 3\0\n", 16), {"netdelay \"3\\0\" holds a zero byte; auto is used instead."},
       "set netdelay auto\n"},
      // Plain numbers in range say nothing.
      {"set maxfps 0 set musicvolume 0 set soundvolume 100 set netdelay 8 set p1up 102 set joy2 16\n", {},
       "set netdelay 8\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(WriteText(path, c.text));
    settings = Settings{};
    ASSERT_TRUE(LoadSettings(path.c_str()));
    // The sentences are joined in their listed order and compared as a whole, so the order of the
    // warnings is checked too, and an empty list means silence.
    std::string expected;
    for (const std::string& sentence : c.said) expected += path + ": " + sentence + "\n";
    EXPECT_EQ(expected, settingsWarnings);
    ASSERT_TRUE(SaveSettingsMerged(path.c_str()));
    const std::string saved = ReadWholeFile(path);
    EXPECT_NE(std::string::npos, saved.find(c.written)) << saved;
    // The save has to cure the file: even the clashing keys are now written as 0, so reading it
    // again finds nothing to report.
    ASSERT_TRUE(LoadSettings(path.c_str()));
    EXPECT_EQ("", settingsWarnings);
  }
}

// LF, CR LF and lone CR end lines alike: every line is read, and the lines of
// keys the game does not know (comments, other versions' keys) survive a save.
TEST_F(SettingsFile, EveryLineEndKeepsEveryLine) {
  struct Case {
    const char* what;
    const char* end;
  };
  const Case cases[] = {{"LF", "\n"}, {"CR LF", "\r\n"}, {"CR only", "\r"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string e = c.end;
    // The last line has no end at all and must still be read, which the sound volume shows.
    ASSERT_TRUE(WriteText(path, "# my comment" + e + "set screenx 800" + e + "set mykey 5" + e + "set numplayers 2" +
                                    e + "set soundvolume 40"));
    settings = Settings{};
    ASSERT_TRUE(LoadSettings(path.c_str()));
    EXPECT_EQ("", settingsWarnings);
    EXPECT_EQ(800, settings.screenx);
    EXPECT_EQ(2, settings.numplayers);
    EXPECT_EQ(40, settings.extra.soundvolume);
    settings.screeny = 600;
    ASSERT_TRUE(SaveSettingsMerged(path.c_str()));
    const std::string file = ReadWholeFile(path);
    // A foreign line goes back with the line end it came with, while the lines the game writes
    // itself end in LF whatever the file used before.
    EXPECT_NE(std::string::npos, file.find("# my comment" + e)) << file;
    EXPECT_NE(std::string::npos, file.find("set mykey 5" + e)) << file;
    EXPECT_NE(std::string::npos, file.find("set screenx 800\n")) << file;
    EXPECT_NE(std::string::npos, file.find("set screeny 600\n")) << file;
    EXPECT_NE(std::string::npos, file.find("set soundvolume 40\n")) << file;
  }
}

// A file the settings cannot be: UTF-16 (either byte order, with a mark or
// without) is said once and left alone, as an unreadable file; a program's
// bytes are said once and their lines not kept, while text lines stay.
TEST_F(SettingsFile, WideTextIsLeftAloneAndBinaryLinesAreDropped) {
  const std::string plain = "set screenx 800\nset numplayers 2\n";
  // Turns each ASCII character into two bytes: 's' becomes 73 00 in little-endian order and 00 73
  // in big-endian order. An empty mark gives a file that can be recognised only by its zero bytes.
  auto wide = [&](bool bigEndian, const std::string& mark) {
    std::string bytes = mark;
    for (char c : plain) bytes += bigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
    return bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The UTF-32 row starts with the same two bytes as the UTF-16LE mark. Its length of 16 is given
  // because of the zeros: 4 bytes of mark and three characters of 4 bytes.
  const Case wideCases[] = {
      {"UTF-16LE with a mark", wide(false, "\xFF\xFE")},
      {"UTF-16BE with a mark", wide(true, "\xFE\xFF")},
      {"UTF-16LE without a mark", wide(false, "")},
      {"UTF-16BE without a mark", wide(true, "")},
      {"UTF-32LE with a mark", std::string("\xFF\xFE\0\0s\0\0\0e\0\0\0t\0\0\0", 16)},
  };
  for (const Case& c : wideCases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteText(path, c.bytes));
    settings = Settings{};
    settingsProblem.clear();
    EXPECT_FALSE(LoadSettings(path.c_str()));
    // Marks a file that is to be left as it is. The merged save further down must then refuse and
    // return false, or the user's text would be replaced by defaults.
    EXPECT_TRUE(settingsKept);
    EXPECT_NE(std::string::npos, settingsProblem.find(path)) << settingsProblem;
    EXPECT_NE(std::string::npos, settingsProblem.find("UTF-")) << settingsProblem;
    EXPECT_EQ(640, settings.screenx);
    EXPECT_FALSE(SaveSettingsMerged(path.c_str()));
    EXPECT_EQ(c.bytes, ReadWholeFile(path));
  }
  // The fixture resets the record only. These two are cleared here so that the refusal above does
  // not carry over into the second half, which has to save.
  settingsProblem.clear();
  settingsKept = false;

  // 3,000 bytes of a program around one real line and a note.
  std::string program = "\x7F" "ELF\x02\x01\x01";
  // 37 is odd, so i * 37 goes through all 256 byte values before it repeats: zeros, control
  // characters and line ends are all among them.
  for (int i = 0; program.size() < 3000; ++i) program += static_cast<char>((i * 37) % 256);
  // The newlines around the two text lines cut them off from the binary data. The note holds a
  // two-byte UTF-8 letter, because bytes above 127 alone must not make a line count as binary.
  const std::string file = program + "\nset screenx 1024\n# a note, \xC3\xA9\n" + program;
  ASSERT_TRUE(WriteText(path, file));
  settings = Settings{};
  ASSERT_TRUE(LoadSettings(path.c_str()));
  EXPECT_EQ(1024, settings.screenx);
  const size_t at = settingsWarnings.find("lines are not text");
  EXPECT_NE(std::string::npos, at) << settingsWarnings;
  // The phrase found is 18 characters long, so the search from 20 further on starts behind it and
  // finds only a second message.
  EXPECT_EQ(std::string::npos, settingsWarnings.find("not text", at + 20)) << "said more than once";
  ASSERT_TRUE(SaveSettingsMerged(path.c_str()));
  const std::string saved = ReadWholeFile(path);
  EXPECT_EQ(std::string::npos, saved.find("ELF")) << "a binary line was kept";
  EXPECT_NE(std::string::npos, saved.find("# a note, \xC3\xA9\n"));
  EXPECT_NE(std::string::npos, saved.find("set screenx 1024\n"));
  ASSERT_TRUE(LoadSettings(path.c_str()));
  EXPECT_EQ("", settingsWarnings);
}

// The longest language name the settings keep, from the file, comes back whole.
TEST_F(SettingsFile, ALanguageOf31CharactersSurvivesASave) {
  // 26 letters and 5 digits make 31, the most that fits beside the closing zero; one character
  // more would be cut on loading.
  const std::string name31 = "Abcdefghijklmnopqrstuvwxyz01234";
  ASSERT_EQ(31u, name31.size());
  ASSERT_TRUE(WriteText(path, "set language " + name31 + "\n"));
  ASSERT_TRUE(LoadSettings(path.c_str()));
  EXPECT_EQ(name31, settings.language);
  // Changes another key, so that the merged save writes something new while the language has to
  // come through untouched.
  settings.screenx = 800;
  ASSERT_TRUE(SaveSettingsMerged(path.c_str()));
  EXPECT_NE(std::string::npos, ReadWholeFile(path).find("set language " + name31 + "\n"));
  // The plain writer is tried as well: it writes the name from the record, where the merged save
  // could go by the file.
  ASSERT_TRUE(SaveSettings(path.c_str()));
  settings = Settings{};
  ASSERT_TRUE(LoadSettings(path.c_str()));
  EXPECT_EQ(name31, settings.language);
  EXPECT_EQ("", settingsWarnings);
}

}  // namespace
