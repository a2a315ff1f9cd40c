// The campaign program's command line: usage, refused options, and a game
// that cannot make progress in the time it is given named stuck, with the
// harness command that plays it again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/wait.h>

namespace {

struct ProgramRun {
  int status;
  std::string output;
};

ProgramRun Campaign(const std::string& arguments) {
  const char* bin = std::getenv("DUNMARROW_BIN_DIR");
  const std::string data = bin ? std::string(" --data ") + bin : std::string();
  const std::string command = std::string(DM_CAMPAIGN) + data + " " + arguments + " 2>&1";
  ProgramRun run{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(CampaignProgram, AnswersHelpAndRefusesBadOptions) {
  const ProgramRun help = Campaign("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("Usage: dunmarrow-campaign"), std::string::npos) << help.output;
  for (const char* bad : {"--stages 5", "--players 3", "--rates 10", "--seeds 0", "--jobs", "--frobnicate 1"}) {
    SCOPED_TRACE(bad);
    const ProgramRun run = Campaign(bad);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("dunmarrow-campaign:"), std::string::npos) << run.output;
  }
}

// No stage is cleared in five seconds: with a play limit of five seconds every
// game is named stuck at the limit, and told how to play it again.
TEST(CampaignProgram, NamesAGameThatDoesNotFinishInTime) {
  const ProgramRun run = Campaign("--stages 1 --players 1 --difficulties 1 --seeds 1 --rates 60 --seconds 5 --jobs 1");
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find("STUCK (play limit)"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("again: dunmarrow-harness --stage 1 --players 1 --difficulty 1 --seed 1"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("1 games, 0 cleared, 0 lost, 1 stuck"), std::string::npos) << run.output;
}

}  // namespace
