// What a read and a save do with files that are not plain files of the
// user's: links to devices, FIFOs, sockets and folders, dangling and hard
// links, files that cannot be read, and two programs saving into one folder.
// Device nodes are made with mknod in a scratch folder, never taken from /dev.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "flow/game_state.h"
#include "flow/high_scores.h"
#include "flow/menu.h"
#include "platform/core/file_read.h"
#include "platform/core/paths.h"
#include "settings/settings.h"
#include "tests/hardening/damage.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t NOBODY = 65534;

struct Scratch {
  std::string path;
  Scratch() {
    char pattern[] = "/tmp/dm_safety_XXXXXX";
    if (mkdtemp(pattern)) path = pattern;
    // Open to the unprivileged child of RunUnprivileged.
    chmod(path.c_str(), 0777);
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// Character devices like the null and zero devices, made here.
bool MakeDevice(const std::string& path, unsigned minor) {
  return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
}

bool MakeSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  const bool made = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) close(fd);
  return made;
}

// Runs body in a child that is not root (root reads a mode-000 file), as
// nobody when the tests run as root; returns its exit code, -1 when it died.
int RunUnprivileged(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) _exit(100);
    _exit(body());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct Node {
  bool exists = false;
  mode_t type = 0;
  ino_t inode = 0;
  dev_t rdev = 0;
};
Node Inspect(const std::string& path) {
  struct stat info;
  Node node;
  if (lstat(path.c_str(), &info) != 0) return node;
  node.exists = true;
  node.type = info.st_mode & S_IFMT;
  node.inode = info.st_ino;
  node.rdev = info.st_rdev;
  return node;
}

// ---- reading -------------------------------------------------------------

TEST(ReadFileBytes, TakesOnlyRegularFilesUpToTheLimit) {
  Scratch scratch;
  const std::string s = scratch.path;
  ASSERT_TRUE(WriteBytes(s + "/plain", {'a', 'b', 'c'}));
  ASSERT_TRUE(WriteBytes(s + "/large", std::vector<uint8_t>(100, 'x')));
  ASSERT_EQ(0, mkfifo((s + "/fifo").c_str(), 0644));
  fs::create_directory(s + "/folder");
  fs::create_symlink(s + "/plain", s + "/link-to-plain");
  fs::create_symlink(s + "/nowhere", s + "/dangling");
  // A socket cannot even be opened: its reason must not be the errno of that.
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s/socket", s.c_str());
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
  const bool devices = MakeDevice(s + "/zero", 5);
  if (devices) fs::create_symlink(s + "/zero", s + "/link-to-zero");
  struct Case {
    const char* name;
    size_t limit;
    FileReadResult want;
    const char* said;   // part of the error
  };
  const Case cases[] = {
      {"plain", 16, FILE_READ_OK, ""},
      {"link-to-plain", 16, FILE_READ_OK, ""},
      {"plain", 3, FILE_READ_OK, ""},
      {"large", 99, FILE_READ_TOO_LARGE, "larger than 99 bytes"},
      {"fifo", 16, FILE_READ_NOT_REGULAR, "a FIFO, not a regular file"},
      {"folder", 16, FILE_READ_NOT_REGULAR, "a folder"},
      {"socket", 16, FILE_READ_NOT_REGULAR, "a socket, not a regular file"},
      {"dangling", 16, FILE_READ_MISSING, "no such file"},
      {"missing", 16, FILE_READ_MISSING, "no such file"},
      {"zero", 1 << 20, FILE_READ_NOT_REGULAR, "a device, not a regular file"},
      {"link-to-zero", 1 << 20, FILE_READ_NOT_REGULAR, "a device, not a regular file"},
  };
  for (const Case& c : cases) {
    if (!devices && std::strstr(c.name, "zero")) continue;
    SCOPED_TRACE(c.name);
    const std::string path = s + "/" + c.name;
    std::vector<uint8_t> bytes = {1, 2};
    std::string error;
    EXPECT_EQ(ReadFileBytes(path.c_str(), c.limit, &bytes, &error), c.want);
    if (c.want == FILE_READ_OK) {
      EXPECT_EQ(Text(bytes), "abc");
    } else {
      EXPECT_TRUE(bytes.empty());
      EXPECT_EQ(error.find(path + ": "), 0u) << error;
      EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
  }
  // Unreadable for its permissions: tested as a user they bind.
  ASSERT_TRUE(WriteBytes(s + "/closed", {'z'}));
  ASSERT_EQ(0, chmod((s + "/closed").c_str(), 0));
  EXPECT_EQ(RunUnprivileged([&] {
              std::vector<uint8_t> bytes;
              return static_cast<int>(ReadFileBytes((s + "/closed").c_str(), 16, &bytes));
            }),
            FILE_READ_UNREADABLE);
  close(listener);
  if (!devices) GTEST_SKIP() << "mknod is not allowed here: the device cases did not run";
}

// Under an address-space limit the buffer for a large file cannot be had: a
// failed read with its reason, not an uncaught exception that aborts.
TEST(ReadFileBytes, OutOfMemoryIsAFailedRead) {
  if (SanitizerBuild()) GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit allows";
  Scratch scratch;
  const std::string path = scratch.path + "/large";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, ftruncate(fd, off_t{512} << 20));   // sparse: nothing is written
  close(fd);
  const pid_t child = fork();
  if (child == 0) {
    // What the process maps now, plus a little: far less than the file.
    std::string maps = Text(ReadBytes("/proc/self/statm"));
    const rlim_t pages = std::strtoull(maps.c_str(), nullptr, 10);
    const rlim_t bytes = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (16 << 20);
    rlimit limit = {bytes, bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    std::vector<uint8_t> bytesRead;
    std::string error;
    const FileReadResult result = ReadFileBytes(path.c_str(), size_t{1} << 30, &bytesRead, &error);
    _exit(result == FILE_READ_UNREADABLE && error.find("out of memory") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---- saving through links ------------------------------------------------

// Each kind of thing a settings file may be: what the save must report and
// what must be there afterwards.
TEST(SaveThroughLinks, OnlyRegularFilesAreWrittenAndLinksStayLinks) {
  const std::string saved = [] {
    settings = Settings{};
    return SettingsText();
  }();
  struct Case {
    const char* what;
    // Makes folder/Dunmarrow.cfg (and what it points at); false when it cannot be made here.
    std::function<bool(const std::string& folder)> make;
    bool saves;
    const char* target;   // where the settings must be afterwards, below folder; "" when nowhere
  };
  // The one node a save may replace (by renaming over it): a link's regular
  // target with no other name.
  const std::string replaceable = "real.cfg";
  const auto link = [](const std::string& folder, const std::string& to) {
    return symlink(to.c_str(), (folder + "/Dunmarrow.cfg").c_str()) == 0;
  };
  const Case cases[] = {
      {"a link to a null device", [&](const std::string& f) { return MakeDevice(f + "/null", 3) && link(f, f + "/null"); },
       false, ""},
      {"a link to a FIFO", [&](const std::string& f) { return mkfifo((f + "/fifo").c_str(), 0644) == 0 && link(f, "fifo"); },
       false, ""},
      {"a link to a socket", [&](const std::string& f) { return MakeSocket(f + "/socket") && link(f, f + "/socket"); },
       false, ""},
      {"a link to a folder", [&](const std::string& f) { return fs::create_directory(f + "/folder") && link(f, "folder"); },
       false, ""},
      {"a FIFO itself", [&](const std::string& f) { return mkfifo((f + "/Dunmarrow.cfg").c_str(), 0644) == 0; }, false, ""},
      {"a link to a link to a device", [&](const std::string& f) {
         return MakeDevice(f + "/null", 3) && symlink("null", (f + "/middle").c_str()) == 0 && link(f, "middle");
       },
       false, ""},
      {"a loop of links", [&](const std::string& f) { return link(f, "Dunmarrow.cfg"); }, false, ""},
      {"a link to a regular file", [&](const std::string& f) { return WriteBytes(f + "/real.cfg", {'x'}) && link(f, "real.cfg"); },
       true, "real.cfg"},
      {"a dangling link in the user's folder", [&](const std::string& f) { return link(f, f + "/later.cfg"); }, true,
       "later.cfg"},
      {"a dangling link into a missing folder", [&](const std::string& f) { return link(f, f + "/gone/x.cfg"); }, false, ""},
      {"a hard link", [&](const std::string& f) {
         return WriteBytes(f + "/other.cfg", {'x'}) && ::link((f + "/other.cfg").c_str(), (f + "/Dunmarrow.cfg").c_str()) == 0;
       },
       true, "other.cfg"},
  };
  int skipped = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    const std::string path = scratch.path + "/Dunmarrow.cfg";
    if (!c.make(scratch.path)) {
      ++skipped;
      continue;
    }
    // Every node in the folder, to see that none was replaced.
    std::vector<std::pair<std::string, Node>> before;
    for (const auto& entry : fs::directory_iterator(scratch.path))
      before.emplace_back(entry.path().string(), Inspect(entry.path().string()));
    const bool linkBefore = Inspect(path).type == S_IFLNK;

    std::string problem;
    EXPECT_EQ(WriteFileAtomically(path, saved.data(), saved.size(), &problem), c.saves) << problem;
    if (!c.saves) {
      EXPECT_FALSE(problem.empty());
    }
    for (const auto& [name, node] : before) {
      const Node now = Inspect(name);
      EXPECT_TRUE(now.exists) << name;
      EXPECT_EQ(now.type, node.type) << name;
      if (name != scratch.path + "/" + replaceable) {
        EXPECT_EQ(now.inode, node.inode) << name << " was replaced";
      }
      EXPECT_EQ(now.rdev, node.rdev) << name;
    }
    EXPECT_EQ(Inspect(path).type == S_IFLNK, linkBefore) << "the link did not stay a link";
    if (*c.target) {
      EXPECT_EQ(Text(ReadBytes(scratch.path + "/" + c.target)), saved);
      EXPECT_EQ(Text(ReadBytes(path)), saved);
    }
    for (const auto& entry : fs::directory_iterator(scratch.path))
      EXPECT_EQ(entry.path().string().find(SAVE_TEMPORARY_MARK), std::string::npos) << entry.path();
  }
  // A link into a folder of another user is never followed.
  if (geteuid() == 0) {
    Scratch scratch;
    fs::create_directory(scratch.path + "/theirs");
    ASSERT_EQ(0, chown((scratch.path + "/theirs").c_str(), NOBODY, NOBODY));
    ASSERT_EQ(0, symlink((scratch.path + "/theirs/x.cfg").c_str(), (scratch.path + "/Dunmarrow.cfg").c_str()));
    EXPECT_FALSE(WriteFileAtomically(scratch.path + "/Dunmarrow.cfg", saved.data(), saved.size()));
    EXPECT_FALSE(fs::exists(scratch.path + "/theirs/x.cfg"));
  }
  if (skipped) GTEST_SKIP() << skipped << " cases could not be set up here (mknod or sockets not allowed)";
}

// ---- unreadable files are kept -------------------------------------------

struct SavePaths {
  std::string settingsName;
  char* previous = settingsPath;
  explicit SavePaths(const std::string& folder) : settingsName(folder + "/Dunmarrow.cfg") {
    settingsPath = &settingsName[0];
  }
  ~SavePaths() { settingsPath = previous; }
};

// A played game whose total enters the one-player table's top row.
void FinishGameWithTotal(int32_t total) {
  settings.numplayers = 1;
  playTime = 10.0f;
  actors[0] = Actor{};
  actors[0].active = true;
  actors[0].score = total;
}

// The settings and the high-score file made unreadable in each way: the run
// reads defaults, says so once, and its saves leave the files as they are.
TEST(UnreadableFiles, AreReportedAndNeverOverwritten) {
  struct Case {
    const char* what;
    std::function<bool(const std::string& path)> make;   // turns path into the unreadable thing
    bool unprivileged;                                    // run as a user that permissions bind
  };
  const Case cases[] = {
      {"mode 000", [](const std::string& p) { return WriteBytes(p, {'s', 'e', 't'}) && chmod(p.c_str(), 0) == 0; }, true},
      {"a FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0644) == 0; }, false},
      {"a link to a zero device", [](const std::string& p) { return MakeDevice(p + ".zero", 5) && symlink((p + ".zero").c_str(), p.c_str()) == 0; }, false},
      {"a folder", [](const std::string& p) { return fs::create_directory(p); }, false},
      {"too large", [](const std::string& p) { return WriteBytes(p, std::vector<uint8_t>(FILE_LIMIT_SETTINGS + 1, ' ')); }, false},
  };
  int skipped = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    SavePaths paths(scratch.path);
    const std::string scores = scratch.path + "/Dunmarrow.his";
    if (!c.make(paths.settingsName) || !c.make(scores)) {
      ++skipped;
      continue;
    }
    const Node settingsBefore = Inspect(paths.settingsName), scoresBefore = Inspect(scores);
    const auto check = [&]() -> int {
      settings = Settings{};
      settingsProblem.clear();
      settings.screenx = 1024;
      if (LoadSettings(paths.settingsName.c_str())) return 10;      // the file read as if it were fine
      if (!settingsKept) return 11;                               // taken for a missing file
      if (settingsProblem.find(paths.settingsName) == std::string::npos) return 12;   // the file is not named
      settings.numplayers = 2;
      if (SaveSettingsMerged(paths.settingsName.c_str())) return 13;
      highScoresKept = false;
      FinishGameWithTotal(9000);
      ReadAndRecordHighScores(CurrentGameScore(game));
      if (!highScoresKept) return 14;
      if (highScores[0][0].score != 9000) return 15;   // the game still shows its row
      LeaveMenu();
      return 0;
    };
    EXPECT_EQ(c.unprivileged ? RunUnprivileged(check) : check(), 0);
    const Node settingsAfter = Inspect(paths.settingsName), scoresAfter = Inspect(scores);
    EXPECT_EQ(settingsAfter.inode, settingsBefore.inode);
    EXPECT_EQ(settingsAfter.type, settingsBefore.type);
    EXPECT_EQ(scoresAfter.inode, scoresBefore.inode);
    EXPECT_EQ(scoresAfter.type, scoresBefore.type);
    if (c.unprivileged) {
      chmod(paths.settingsName.c_str(), 0644);
      EXPECT_EQ(Text(ReadBytes(paths.settingsName)), "set");
    }
  }
  settings = Settings{};
  settingsKept = false;
  highScoresKept = false;
  playTime = 0.0f;
  if (skipped) GTEST_SKIP() << skipped << " cases could not be set up here (mknod not allowed)";
}

// ---- two runs saving into one folder -------------------------------------

// Each save re-reads the file under the lock: the settings keep what another
// program wrote meanwhile unless this run changed that key, and the high
// scores keep the other run's rows.
TEST(MergedSaves, KeepWhatAnotherRunSavedMeanwhile) {
  Scratch scratch;
  SavePaths paths(scratch.path);
  settings = Settings{};
  ASSERT_TRUE(SaveSettings(settingsPath));
  ASSERT_TRUE(LoadSettings(settingsPath));
  // This run changes the players; another program meanwhile sets the window size.
  settings.numplayers = 2;
  ASSERT_TRUE(WriteBytes(settingsPath, [] {
    const std::string text = "set screenx 1024\nset screeny 768\nset numplayers 1\nset language Cestina\n";
    return std::vector<uint8_t>(text.begin(), text.end());
  }()));
  ASSERT_TRUE(SaveSettingsMerged(settingsPath));
  const std::string file = Text(ReadBytes(settingsPath));
  for (const char* line : {"set screenx 1024\n", "set screeny 768\n", "set numplayers 2\n", "set language Cestina\n"})
    EXPECT_NE(file.find(line), std::string::npos) << line << " missing from\n" << file;

  // High scores: this run's game, then a row another run saved meanwhile.
  highScoresKept = false;
  FinishGameWithTotal(5000);
  ReadAndRecordHighScores(CurrentGameScore(game));
  ASSERT_EQ(newHighScoreIndex, 0);
  HighScoreEntry shown[2][HIGH_SCORE_COUNT];
  std::memcpy(shown, highScores, sizeof shown);
  SetDefaultHighScores();
  InsertHighScore(1, 7000, "2026-01-02 03:04:05");
  uint8_t other[HIGH_SCORE_FILE_SIZE];
  EncodeHighScores(other);
  ASSERT_TRUE(WriteFileAtomically(HighScorePath(), other, sizeof other));
  std::memcpy(highScores, shown, sizeof shown);
  StoreHighScores();
  playTime = 0.0f;
  ReadAndRecordHighScores(CurrentGameScore(game));
  EXPECT_EQ(highScores[0][0].score, 7000);
  EXPECT_STREQ(highScores[0][0].date, "2026-01-02 03:04:05");
  EXPECT_EQ(highScores[0][1].score, 5000);
  EXPECT_EQ(highScores[0][2].score, 1600);
  EXPECT_TRUE(fs::exists(scratch.path + "/Dunmarrow.lock"));
  settings = Settings{};
}

}  // namespace
