// dunmarrow-campaign: plays many bot games at once, one worker process per
// game, and names every game that stops progressing.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "campaign.h"
#include "harness.h"
#include "platform/core/paths.h"

namespace {

// The defaults are spelled out in the text, so a change to the starting values in main or to the
// CAMPAIGN_ limits has to be repeated here.
void PrintHelp() {
  std::printf(
      "Usage: dunmarrow-campaign [options]\n"
      "Plays headless bot games of Dunmarrow, each a stage from a new game, for\n"
      "every combination of the lists below, several at once, and names every\n"
      "game that stops progressing: heroes and enemies left, but no enemy hurt\n"
      "or gone and no scrolling for --stall seconds, or still going after\n"
      "--seconds seconds of play.\n\n"
      "  --data DIR          data folder (default: the program's folder)\n"
      "  --stages LIST       stages, comma separated (default 1,2,3,4)\n"
      "  --players LIST      default 1,2\n"
      "  --difficulties LIST default 0,1,2\n"
      "  --seeds N           seeds 1 to N (default 20)\n"
      "  --first-seed N      start the seeds at N (default 1)\n"
      "  --rates LIST        frames per second; each frame lasts 1/rate s, at most\n"
      "                      0.05 (default 30,60,240)\n"
      "  --seconds S         play limit of a game (default 400)\n"
      "  --stall S           seconds without progress that make a game stuck (default 60)\n"
      "  --jobs N            games played at once (default: the number of cores)\n"
      "  --short             the short campaign of the test command: seeds 1 and 2\n"
      "  --all               print a line for every game, not only the stuck ones\n"
      "  --help              this text\n\n"
      "Every stuck game is printed with the harness command that plays it again.\n"
      "Exit status: 0 no game stuck, 2 one was, 1 an error.\n");
}

// Reads comma-separated whole numbers from low to high. A trailing comma is accepted, but "1,,2"
// and an empty text are refused. Repeats are kept, so "1,1" plays those games twice. The list is
// cleared first, so after a failure it no longer holds the defaults.
bool ParseList(const char* text, int low, int high, std::vector<int>* out) {
  out->clear();
  const char* p = text;
  while (*p != '\0') {
    char* end = nullptr;
    const long value = std::strtol(p, &end, 10);
    if (end == p || value < low || value > high) return false;
    out->push_back(static_cast<int>(value));
    if (*end == ',') ++end;
    else if (*end != '\0') return false;
    p = end;
  }
  return !out->empty();
}

bool ParseNumber(const char* text, double low, double high, double* out) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // The range test is written so that NaN fails it too. Fractions pass, and callers that want a
  // whole number cut them off: 2.5 seeds become 2.
  if (end == text || *end != '\0' || !(value >= low && value <= high)) return false;
  *out = value;
  return true;
}

const char* OutcomeName(int outcome) {
  switch (outcome) {
    case OUTCOME_CLEARED: return "cleared";
    case OUTCOME_LOST: return "lost";
    case OUTCOME_STALLED: return "STUCK (no progress)";
    case OUTCOME_TIMED_OUT: return "STUCK (play limit)";
    default: return "FAILED";
  }
}

// Frame times are printed with nine digits, enough to restore the same float: 1/60 appears as
// 0.0166666675. The printed harness command therefore replays with the same time step.
void PrintGame(const CampaignGame& g, const CampaignResult& r, float playLimit) {
  std::printf("stage %d players %d difficulty %d seed %u frame %.9g: %s after %.1f s, last progress %.1f s, "
              "enemies %d of %d left, camera %.2f limit %.1f",
              g.stage, g.players, g.difficulty, g.seed, g.frameSeconds, OutcomeName(r.outcome), r.played,
              r.lastProgress, r.enemiesLeft, r.enemies, r.cameraX, r.scrollLimit);
  for (int slot = 0; slot < g.players; ++slot) {
    const HeroEnd& h = r.heroes[slot];
    std::printf("; hero %d %s x %.2f y %.2f z %.2f state %d life %d", slot + 1, h.active ? "in" : "out", h.x, h.y,
                h.z, h.state, h.life);
  }
  if (r.nearestEnemyKind >= 0)
    std::printf("; nearest enemy kind %d x %.2f y %.2f z %.2f state %d", r.nearestEnemyKind, r.nearestEnemyX,
                r.nearestEnemyY, r.nearestEnemyZ, r.nearestEnemyState);
  std::printf("\n");
  // The command carries the play limit but not the stall limit.
  if (CampaignStuck(r) || r.outcome == OUTCOME_FAILED)
    std::printf("  again: dunmarrow-harness --stage %d --players %d --difficulty %d --seed %u --frame %.9g "
                "--seconds %g --trace\n",
                g.stage, g.players, g.difficulty, g.seed, g.frameSeconds, playLimit);
}

// A running child: fd is the read end of its pipe, and game is the index into both games and
// results, needed because workers finish in no fixed order.
struct Worker {
  pid_t pid;
  int fd;
  size_t game;
};

}  // namespace

int main(int argc, char** argv) {
  std::string data;
  std::vector<int> stages = {1, 2, 3, 4}, players = {1, 2}, difficulties = {0, 1, 2}, rates = {30, 60, 240};
  int seeds = 20, firstSeed = 1;
  double playLimit = CAMPAIGN_PLAY_LIMIT, stallLimit = CAMPAIGN_STALL_LIMIT;
  // May come back as -1 when the count is unknown; the check after the options turns that into one
  // worker.
  long jobs = sysconf(_SC_NPROCESSORS_ONLN);
  bool all = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0) {
      PrintHelp();
      return 0;
    }
    if (std::strcmp(arg, "--all") == 0) {
      all = true;
      continue;
    }
    // Options apply from left to right: "--short --seeds 5" plays five seeds, "--seeds 5 --short"
    // plays two.
    if (std::strcmp(arg, "--short") == 0) {
      seeds = 2;
      firstSeed = 1;
      continue;
    }
    // From here on every option takes a value, so a new flag without one must be handled above.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (value == nullptr) {
      std::fprintf(stderr, "dunmarrow-campaign: %s needs a value (see --help)\n", arg);
      return 1;
    }
    ++i;
    double number = 0.0;
    // Where the number is parsed inside the condition, a failure falls through the rest of the
    // chain to the last else, which also leaves good false.
    bool good = true;
    if (std::strcmp(arg, "--data") == 0) data = value;
    else if (std::strcmp(arg, "--stages") == 0) good = ParseList(value, 1, 4, &stages);
    else if (std::strcmp(arg, "--players") == 0) good = ParseList(value, 1, 2, &players);
    else if (std::strcmp(arg, "--difficulties") == 0) good = ParseList(value, 0, 2, &difficulties);
    else if (std::strcmp(arg, "--rates") == 0) good = ParseList(value, 20, 100000, &rates);
    else if (std::strcmp(arg, "--seeds") == 0 && (good = ParseNumber(value, 1, 1e6, &number))) seeds = static_cast<int>(number);
    else if (std::strcmp(arg, "--first-seed") == 0 && (good = ParseNumber(value, 0, 4e9, &number)))
      firstSeed = static_cast<int>(number);
    else if (std::strcmp(arg, "--seconds") == 0) good = ParseNumber(value, 1, 1e6, &playLimit);
    else if (std::strcmp(arg, "--stall") == 0) good = ParseNumber(value, 1, 1e6, &stallLimit);
    else if (std::strcmp(arg, "--jobs") == 0 && (good = ParseNumber(value, 1, 1024, &number))) jobs = static_cast<long>(number);
    else good = false;
    if (!good) {
      std::fprintf(stderr, "dunmarrow-campaign: bad option %s %s (see --help)\n", arg, value);
      return 1;
    }
  }
  if (jobs < 1) jobs = 1;

  // Every combination becomes one game: the defaults give 4 * 2 * 3 * 20 * 3 = 1440, and --short
  // gives 144. The lowest rate accepted, 20, gives the longest frame allowed, 0.05 s.
  std::vector<CampaignGame> games;
  for (int stage : stages)
    for (int p : players)
      for (int d : difficulties)
        for (int s = 0; s < seeds; ++s)
          for (int rate : rates)
            games.push_back({stage, p, d, static_cast<unsigned>(firstSeed + s), 1.0f / static_cast<float>(rate)});

  // The folder is entered before the models are loaded, and the workers inherit it along with
  // them.
  if (data.empty()) data = ExecutableFolder();
  if (chdir(data.c_str()) != 0) {
    std::fprintf(stderr, "dunmarrow-campaign: cannot enter %s\n", data.c_str());
    return 1;
  }
  // Once, before the workers: each inherits them.
  if (!HarnessLoadActorModels()) return 1;
  // Text still in the buffer would be copied into every forked child.
  std::fflush(stdout);

  const auto start = std::chrono::steady_clock::now();
  // Sized up front and filled by game index, so the report follows the order of games and not the
  // order of finishing.
  std::vector<CampaignResult> results(games.size());
  std::vector<Worker> running;
  size_t next = 0;
  // Starts workers until jobs of them are running, then waits for one to end, which frees a place
  // for the next game.
  while (next < games.size() || !running.empty()) {
    while (next < games.size() && static_cast<long>(running.size()) < jobs) {
      int fds[2];
      if (pipe(fds) != 0) {
        std::perror("dunmarrow-campaign: pipe");
        return 1;
      }
      const pid_t pid = fork();
      if (pid < 0) {
        std::perror("dunmarrow-campaign: fork");
        return 1;
      }
      if (pid == 0) {
        close(fds[0]);
        const CampaignResult r = PlayCampaignGame(games[next], static_cast<float>(playLimit),
                                                  static_cast<float>(stallLimit));
        // Smaller than PIPE_BUF: written whole, never blocks on a waiting parent.
        const ssize_t written = write(fds[1], &r, sizeof r);
        // _exit skips the exit handlers and stream flushing that the child inherited from the
        // parent. The status tells the parent whether the whole result was sent.
        _exit(written == static_cast<ssize_t>(sizeof r) ? 0 : 1);
      }
      // With the parent's write end closed, a worker that dies before writing leaves an end of
      // file, and the read below returns short instead of blocking.
      close(fds[1]);
      running.push_back({pid, fds[0], next});
      ++next;
    }
    int status = 0;
    // Waits for whichever child ends first. Its result is read only afterwards, which works
    // because the bytes stay in the pipe after the writer has gone.
    const pid_t done = waitpid(-1, &status, 0);
    if (done < 0) {
      std::perror("dunmarrow-campaign: waitpid");
      return 1;
    }
    for (size_t k = 0; k < running.size(); ++k) {
      if (running[k].pid != done) continue;
      // A result counts only if it arrived whole and the worker exited with 0. A crash ends in a
      // signal, so WIFEXITED is false and the game is marked failed.
      CampaignResult r{};
      if (read(running[k].fd, &r, sizeof r) == static_cast<ssize_t>(sizeof r) && WIFEXITED(status) &&
          WEXITSTATUS(status) == 0) {
        results[running[k].game] = r;
      } else {
        results[running[k].game] = CampaignResult{};
        // Has to be set by hand, because a zeroed outcome means OUTCOME_CLEARED.
        results[running[k].game].outcome = OUTCOME_FAILED;
      }
      close(running[k].fd);
      // Erasing shifts the later entries, so the loop stops right after.
      running.erase(running.begin() + static_cast<long>(k));
      break;
    }
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  HarnessFreeActorModels();

  int counts[5] = {0, 0, 0, 0, 0};
  double played = 0.0;
  for (size_t k = 0; k < games.size(); ++k) {
    const CampaignResult& r = results[k];
    // An outcome outside 0 to 4 is counted as failed, which keeps the index inside counts.
    ++counts[r.outcome >= 0 && r.outcome < 5 ? r.outcome : OUTCOME_FAILED];
    played += r.played;
    if (all || CampaignStuck(r) || r.outcome == OUTCOME_FAILED) PrintGame(games[k], r, static_cast<float>(playLimit));
  }
  // Both kinds of stuck game, the same two that CampaignStuck accepts.
  const int stuck = counts[OUTCOME_STALLED] + counts[OUTCOME_TIMED_OUT];
  std::printf("campaign: %zu games, %d cleared, %d lost, %d stuck (%d without progress for %g s, %d at the %g s limit), "
              "%d failed; %.0f s of play in %.1f s on %ld workers\n",
              games.size(), counts[OUTCOME_CLEARED], counts[OUTCOME_LOST], stuck, counts[OUTCOME_STALLED], stallLimit,
              counts[OUTCOME_TIMED_OUT], playLimit, counts[OUTCOME_FAILED], played, wall, jobs);
  // An error outranks a stuck game: with one of each the exit status is 1.
  if (counts[OUTCOME_FAILED] > 0) return 1;
  return stuck > 0 ? 2 : 0;
}
