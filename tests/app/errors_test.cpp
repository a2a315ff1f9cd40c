#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/errors.h"
#include "app/replay_file.h"
#include "platform/game/system.h"
#include "settings/texts.h"

namespace {

TEST(FormatErrorText, FillsConversionsInOrder) {
  struct Case {
    const char* format;
    std::vector<const char*> arguments;
    const char* expected;
  };
  const Case cases[] = {
      {"Couldn't load texts from %s.", {"texts/English.lng"}, "Couldn't load texts from texts/English.lng."},
      {"%s: %s", {"sounds/jump.wav", "no such file"}, "sounds/jump.wav: no such file"},
      {"Mode %dx%d, %d bits: %s", {"641", "481", "24", "bad"}, "Mode 641x481, 24 bits: bad"},
      {"100%% sure %s", {"yes"}, "100% sure yes"},
      {"%-8s|", {"left"}, "left|"},
      // A damaged language file: extra conversions take nothing, none reads past the arguments.
      {"%s %s %n %x", {"one"}, "one   "},
      {"no conversion", {"unused"}, "no conversion"},
      {"cut at %", {"x"}, "cut at "},
      // A "*" width or precision belongs to its conversion: no stray letter after it.
      {"width %*d here", {"7"}, "width 7 here"},
      {"part %.*s here", {"abc"}, "part abc here"},
      {"%-*.*s|", {"both"}, "both|"},
  };
  for (const Case& c : cases) {
    char buffer[ERROR_TEXT_SIZE];
    FormatErrorText(buffer, sizeof buffer, c.format, c.arguments.data(), static_cast<int>(c.arguments.size()));
    EXPECT_STREQ(buffer, c.expected) << c.format;
  }
}

TEST(FormatErrorText, LongMessagesAreCutToFit) {
  std::string path(6000, 'p');
  const char* arguments[] = {path.c_str()};
  char buffer[ERROR_TEXT_SIZE + 16];
  std::memset(buffer, '#', sizeof buffer);
  FormatErrorText(buffer, ERROR_TEXT_SIZE, "Model %s failed", arguments, 1);
  EXPECT_EQ(std::strlen(buffer), static_cast<size_t>(ERROR_TEXT_SIZE - 1));
  EXPECT_EQ(std::string(buffer, 6), "Model ");
  EXPECT_EQ(buffer[ERROR_TEXT_SIZE], '#');   // nothing written past the size given
}

TEST(ErrorBox, LongLinesAreWrappedForTheFallbackDialog) {
  struct Case {
    const char* text;
    size_t width;
    const char* wrapped;
  } cases[] = {
      {"short line", 20, "short line"},
      {"one two three four", 9, "one two\nthree\nfour"},
      {"exactly ten", 11, "exactly ten"},
      {"Couldn't load /usr/share/games/dunmarrow/textures/x.bmp", 24,
       "Couldn't load /usr/\nshare/games/dunmarrow/\ntextures/x.bmp"},
      {"abcdefghijklmnop", 5, "abcde\nfghij\nklmno\np"},
      {"first\nsecond line here", 8, "first\nsecond\nline\nhere"},
      {"\n\nkept", 8, "\n\nkept"},
      {"\xc5\xbelu\xc5\xa5ou\xc4\x8dk\xc3\xbd k\xc5\xaf\xc5\x88", 9,
       "\xc5\xbelu\xc5\xa5ou\xc4\x8dk\xc3\xbd\nk\xc5\xaf\xc5\x88"},   // letters, not bytes
  };
  for (const Case& c : cases) EXPECT_EQ(WrapLines(c.text, c.width), c.wrapped) << c.text;
  // For zenity, at spaces only: a path longer than a row keeps a row of its own, whole.
  const Case atSpaces[] = {
      {"Couldn't load /usr/share/games/dunmarrow/textures/x.bmp", 24,
       "Couldn't load\n/usr/share/games/dunmarrow/textures/x.bmp"},
      {"a /very/long/path/here b", 8, "a\n/very/long/path/here\nb"},
      {"/a/path/longer/than/a/row", 8, "/a/path/longer/than/a/row"},
      {"one two three four", 9, "one two\nthree\nfour"},
  };
  for (const Case& c : atSpaces) EXPECT_EQ(WrapLines(c.text, c.width, false), c.wrapped) << c.text;
  // Nothing of a long message is lost, and no row is longer than the box.
  const std::string message = "Could not load the model " + std::string(200, 'm') + ".dnm from the data folder.";
  const std::string wrapped = WrapLines(message, ERROR_BOX_COLUMNS);
  std::string joined;
  size_t row = 0;
  for (char ch : wrapped) {
    if (ch == '\n') {
      row = 0;
      continue;
    }
    joined += ch;
    EXPECT_LE(++row, ERROR_BOX_COLUMNS);
  }
  std::string unspaced = message;
  unspaced.erase(std::remove(unspaced.begin(), unspaced.end(), ' '), unspaced.end());
  joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
  EXPECT_EQ(joined, unspaced);
}

TEST(ErrorBox, MarkupIsEscapedForTheDialog) {
  EXPECT_EQ(EscapeMarkup("a<b>&c"), "a&lt;b&gt;&amp;c");
  EXPECT_EQ(EscapeMarkup("plain / path.bmp"), "plain / path.bmp");
  EXPECT_EQ(EscapeMarkup("a\\n b"), "a\\\\n b");
}

// A scratch data folder for the note about replays, put back afterwards.
class ErrorNote : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dm_errors_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    const char* old = std::getenv("XDG_DATA_HOME");
    hadData = old != nullptr;
    if (old) savedData = old;
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
  }
  void TearDown() override {
    if (hadData)
      setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(folder);
  }
  void WriteRecording(const std::string& name) const {
    Replay replay;
    replay.gameVersion = "1.0.0";
    replay.stepCount = 1;
    replay.steps = {0x80};
    replay.checkpoints = {{0, 0}};
    const std::vector<uint8_t> bytes = EncodeReplay(replay);
    std::filesystem::create_directories(folder + "/dunmarrow/replays");
    std::ofstream(folder + "/dunmarrow/replays/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string folder, savedData;
  bool hadData = false;
};

TEST_F(ErrorNote, CaptionIsTheGamesBeforeTheTextsAndTheLanguagesAfter) {
  bool savedLoaded = textsLoaded;
  char* savedCaption = texts[TEXT_ERROR_CAPTION];
  textsLoaded = false;
  EXPECT_EXIT(FatalErrorF("Couldn't load texts from %s.", "texts/English.lng"), ::testing::ExitedWithCode(1),
              "^Dunmarrow error: Couldn't load texts from texts/English\\.lng\\.\n$");
  texts[TEXT_ERROR_CAPTION] = const_cast<char*>("Chyba hry");
  textsLoaded = true;
  EXPECT_EXIT(FatalErrorF2("%s / %s", "a", "b"), ::testing::ExitedWithCode(1), "^Chyba hry: a / b\n$");
  EXPECT_EXIT(FatalError("100% as is"), ::testing::ExitedWithCode(1), "^Chyba hry: 100% as is\n$");
  texts[TEXT_ERROR_CAPTION] = savedCaption;
  textsLoaded = savedLoaded;
}

// The note points at the replays only when there is one to send, and
// looking for them creates no folder.
TEST_F(ErrorNote, NamesTheReplayFolderOnlyWhenItHoldsARecording) {
  const std::string replays = folder + "/dunmarrow/replays";
  struct Case {
    const char* name;
    const char* file;       // put into the replays folder; null for none
    bool recording;         // a real recording, else a text file of that name
    bool noted;
  } cases[] = {
      {"no folder", nullptr, false, false},
      {"a file of the user's named like a recording", "game-20000101-000000-000.replay", false, false},
      {"a recording", "game-20260101-120000-000.replay", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.file && c.recording) WriteRecording(c.file);
    if (c.file && !c.recording) {
      std::filesystem::create_directories(replays);
      std::ofstream(replays + "/" + c.file) << "notes";
    }
    EXPECT_EXIT(FatalError("Broken."), ::testing::ExitedWithCode(1),
                c.noted ? "^Dunmarrow error: Broken\\.\nReplays of the last games, for a bug report, are in /.*/replays/\n$"
                        : "^Dunmarrow error: Broken\\.\n$");
    if (!c.file) {
      EXPECT_FALSE(std::filesystem::exists(replays));
    }
  }
}

// Stand-ins for the dialog programs on a PATH of their own: each notes its
// arguments, its input and its process id, then waits as a user away from
// the screen would, until it is killed.
class DialogStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dm_dialog_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  void Install(const std::string& name) const {
    const std::string path = folder + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n"
                           "for word in \"$@\"; do printf '%s\\n' \"$word\"; done > " << folder << "/args.part\n"
                           "/bin/cat > " << folder << "/input\n"
                           "echo $$ > " << folder << "/pid\n"
                           "/bin/mv " << folder << "/args.part " << folder << "/args\n"
                           "exec /bin/sleep 600\n";
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }
  bool Started() const { return std::filesystem::exists(folder + "/args"); }
  std::vector<std::string> Arguments() const {
    std::vector<std::string> words;
    std::ifstream in(folder + "/args");
    for (std::string line; std::getline(in, line);) words.push_back(line);
    return words;
  }
  pid_t DialogPid() const {
    long pid = 0;
    std::ifstream(folder + "/pid") >> pid;
    return static_cast<pid_t>(pid);
  }

  // A child process that shows the error with only the stand-ins to show it.
  // It runs body, which ends it.
  template <typename Body>
  pid_t StartChild(Body body) const {
    const pid_t child = fork();
    if (child == 0) {
      setenv("PATH", folder.c_str(), 1);
      setenv("DISPLAY", ":0", 1);
      unsetenv("DUNMARROW_NO_DIALOG");
      textsLoaded = false;
      body();
      _exit(99);
    }
    return child;
  }
  // Waits until the dialog is up; false when the child ended first.
  bool WaitForDialog(pid_t child) const {
    while (!Started()) {
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == child) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  // The child's end, or -1 after a minute (it is killed then).
  static int WaitForEnd(pid_t child) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) != child) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
  }

  std::string folder;
};

volatile std::sig_atomic_t noted = 0;
void Note(int) { noted = 1; }

void HandleEndingSignals() {
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = Note;
    action.sa_flags = SA_RESTART;   // as the game's own: a wait goes on after it
    sigaction(signalNumber, &action, nullptr);
  }
}

TEST_F(DialogStandIn, XmessageClosesWithReturnAndHasTheConsolesTitle) {
  Install("xmessage");
  const pid_t child = StartChild([] { FatalErrorF("Couldn't load %s.", "/usr/share/games/dunmarrow/texts/English.lng"); });
  ASSERT_TRUE(WaitForDialog(child));
  const std::vector<std::string> words = Arguments();
  const auto after = [&](const std::string& option) {
    const auto at = std::find(words.begin(), words.end(), option);
    return at == words.end() || at + 1 == words.end() ? std::string("(none)") : *(at + 1);
  };
  EXPECT_EQ(after("-title"), "Dunmarrow error");
  EXPECT_EQ(after("-buttons"), "OK");
  EXPECT_EQ(after("-default"), "OK") << "Return presses the default button";
  std::ifstream in(folder + "/input");
  const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(input.find("/usr/share/games/dunmarrow/texts/English.lng"), std::string::npos) << input;
  kill(DialogPid(), SIGTERM);   // as if OK were pressed
  const int status = WaitForEnd(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

TEST_F(DialogStandIn, ZenityShowsPathsWholeUnderTheConsolesTitle) {
  Install("zenity");
  const std::string path = "/home/user/.local/share/dunmarrow/replays/game-20261219-101500-001.replay";
  const pid_t child = StartChild([&] { FatalErrorF("A <file> & more: %s", path.c_str()); });
  ASSERT_TRUE(WaitForDialog(child));
  const std::vector<std::string> words = Arguments();
  EXPECT_NE(std::find(words.begin(), words.end(), "--error"), words.end());
  EXPECT_NE(std::find(words.begin(), words.end(), "--no-wrap"), words.end()) << "Pango would break the path";
  EXPECT_NE(std::find(words.begin(), words.end(), "--title=Dunmarrow error"), words.end());
  // The text is the message in markup, cut into lines of our own, the path whole on one of them.
  const auto text = std::find_if(words.begin(), words.end(), [](const std::string& w) { return w.rfind("--text=", 0) == 0; });
  ASSERT_NE(text, words.end());
  EXPECT_EQ(text->rfind("--text=A &lt;file&gt; &amp; more:", 0), 0u) << *text;
  EXPECT_TRUE(std::find(text, words.end(), path) != words.end()) << "the path is not a line of its own, whole";
  kill(DialogPid(), SIGTERM);
  EXPECT_EQ(WaitForEnd(child), 1 << 8);
}

// A signal while the box is up ends the program at once: the dialog is
// killed, and the signal does what it does without a box (the program's
// handler, then the status that follows; or the default end).
TEST_F(DialogStandIn, ASignalEndsTheProgramWithTheStatusItWouldHaveHad) {
  Install("xmessage");
  enum Shown { FATAL, TWO_WARNINGS };
  struct Case {
    const char* name;
    int signalNumber;
    bool handled;
    Shown shown;
    bool exited;   // else killed by the signal
    int status;    // the exit code, or the signal
  } cases[] = {
      {"SIGTERM, handled: the fatal error's 1", SIGTERM, true, FATAL, true, 1},
      {"SIGINT, handled: the fatal error's 1", SIGINT, true, FATAL, true, 1},
      {"SIGTERM, not handled: killed by it", SIGTERM, false, FATAL, false, SIGTERM},
      {"SIGHUP, not handled: killed by it", SIGHUP, false, FATAL, false, SIGHUP},
      // The handler saw it, and the second warning opened no dialog to wait on.
      {"SIGHUP, handled, after a warning: noted, no second box", SIGHUP, true, TWO_WARNINGS, true, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(folder + "/args");
    const pid_t child = StartChild([&] {
      if (c.handled) HandleEndingSignals();
      if (c.shown == FATAL) FatalError("Broken.");
      ShowErrorF("First %s.", "warning");
      ShowErrorF("Second %s.", "warning");
      _exit(noted ? 40 : 41);
    });
    ASSERT_TRUE(WaitForDialog(child));
    const pid_t dialog = DialogPid();
    ASSERT_GT(dialog, 0);
    kill(child, c.signalNumber);
    const int status = WaitForEnd(child);
    ASSERT_NE(status, -1) << "the signal did not end the program";
    if (c.exited) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.status) << status;
    }
    // Waited for by the program before it went on: no dialog left on the screen.
    EXPECT_EQ(kill(dialog, 0), -1);
    EXPECT_EQ(errno, ESRCH);
  }
}

TEST(ErrorBox, ShowErrorFReturns) {
  testing::internal::CaptureStderr();
  ShowErrorF("Couldn't save %s.", "/tmp/x.cfg");
  std::string output = testing::internal::GetCapturedStderr();
  EXPECT_NE(output.find("Couldn't save /tmp/x.cfg."), std::string::npos);
}

}  // namespace
