#include "flow/online_page.h"

#include <SDL.h>
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/controls.h"
#include "flow/menu_page.h"
#include "netplay/net_text.h"
#include "scene/camera.h"
#include "scene/hud.h"
#include "settings/settings.h"

OnlinePageState onlinePage;

namespace {

// Rows as on the options page: thirteen fit above the logos at the bottom.
constexpr float ONLINE_FIRST_ROW_Y = 346.0f;
constexpr float ONLINE_ROW_SPACING = 20.0f;
constexpr int ONLINE_GAME_ROWS_SHOWN = 9;
constexpr int ONLINE_ROW_CHARACTERS = 48;   // of the 12-unit font, from the rows' x to the right edge
constexpr size_t ONLINE_LINE_CHARACTERS = 52;   // from x 10 to the right edge
constexpr float ONLINE_LINE_SPACING = 21.0f;
constexpr int ONLINE_LINES_MAX = 4;             // of a wrapped line: the rows keep room below

// The page's words in the two languages the game ships, in UTF-8.
struct PageWords {
  const char* heading;
  const char* menuItem;
  const char* host;          // %d port, %s difficulty
  const char* join;          // the typed address follows
  const char* watch;
  const char* look;
  const char* noGames;
  const char* help;
  const char* noAddress;
  const char* lookFailed;    // %s why
  const char* difficulties[3];
};

const PageWords ENGLISH = {
    "Play online",
    "F9  Play online",
    "Host a game on port %d: hero 1, %s",
    "Join as hero 2: ",
    "Watch the game at that address",
    "Look for games on this network",
    "No games found on this network",
    "Up/Down choose, Enter go, type an address, Esc back",
    "Type the address of the host first",
    "Looking for games failed: %s",
    {"easy", "normal", "hard"},
};

const PageWords CZECH = {
    "Hra po síti",
    "F9  Hra po síti",
    "Založit hru na portu %d: hrdina 1, %s",
    "Připojit se jako hrdina 2: ",
    "Dívat se na hru na té adrese",
    "Hledat hry v místní síti",
    "V místní síti se žádná hra nenašla",
    "Nahoru/Dolů výběr, Enter, adresu napište, Esc zpět",
    "Nejdřív napište adresu hostitele",
    "Hledání her selhalo: %s",
    {"lehká", "střední", "těžká"},
};

// The font indexes Windows-1250 bytes: the Czech words are converted on use.
std::string ToFontBytes(const char* utf8) {
  iconv_t converter = iconv_open("CP1250//TRANSLIT", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return utf8;
  std::string in = utf8;
  std::string out(in.size() * 2 + 4, '\0');
  char* inPointer = in.data();
  size_t inLeft = in.size();
  char* outPointer = out.data();
  size_t outLeft = out.size();
  const size_t result = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
  iconv_close(converter);
  if (result == static_cast<size_t>(-1)) return utf8;
  out.resize(out.size() - outLeft);
  return out;
}

// The language the texts were loaded in: a change of language shows from the next start.
bool Czech() {
  if (onlinePage.language.empty()) onlinePage.language = settings.language;
  return onlinePage.language == "Cestina";
}

const PageWords& Words() { return Czech() ? CZECH : ENGLISH; }

std::string Word(const char* utf8) { return Czech() ? ToFontBytes(utf8) : std::string(utf8); }

int RowCount() { return ONLINE_ROW_FIRST_GAME + static_cast<int>(onlinePage.games.size()); }

int Step(int index, int count, int direction) { return ((index + direction) % count + count) % count; }

bool IsAddressCharacter(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == ':' ||
         c == '-' || c == '[' || c == ']';
}

// How a listed game is joined: its address and the port its game waits on.
std::string JoinAddress(const DiscoveredGame& game) {
  const bool v6 = game.address.find(':') != std::string::npos;
  return (v6 ? "[" + game.address + "]" : game.address) + ":" + std::to_string(game.answer.gamePort);
}

void Ask(const NetRequest& request) {
  std::string error;
  if (AskForNetworkGame(request, &error)) {
    onlinePage.message.clear();
  } else {
    onlinePage.message = error.empty() ? std::string("?") : error;
  }
}

void ActOnRow(int row) {
  NetRequest request;
  if (row == ONLINE_ROW_HOST) {
    request.host = true;
    request.port = NET_DEFAULT_PORT;
    Ask(request);
  } else if (row == ONLINE_ROW_JOIN || row == ONLINE_ROW_WATCH) {
    if (onlinePage.address.empty()) {
      onlinePage.message = Word(Words().noAddress);
      return;
    }
    request.address = onlinePage.address;
    request.watch = row == ONLINE_ROW_WATCH;
    Ask(request);
  } else if (row == ONLINE_ROW_LOOK) {
    LookForOnlineGames();
  } else if (row - ONLINE_ROW_FIRST_GAME < static_cast<int>(onlinePage.games.size())) {
    request.address = JoinAddress(onlinePage.games[row - ONLINE_ROW_FIRST_GAME]);
    Ask(request);
  }
}

void AddLine(OverlayList* list, float x, float y, const std::string& text, float alpha, bool bright) {
  if (list->count >= HUD_ITEM_CAPACITY) return;
  OverlayItem* item = &list->items[list->count++];
  std::memset(item, 0, sizeof(*item));
  const float f = fadeLevel;
  item->isText = true;
  item->x0 = x;
  item->y0 = y;
  item->red = f;
  item->green = f;
  item->blue = bright ? f : 0.8f * f;
  item->alpha = bright ? alpha : 0.8f * alpha;
  std::snprintf(item->text, sizeof(item->text), "%s", text.c_str());
}

std::string HostRowText() {
  const int level = difficulty >= 0 && difficulty <= 2 ? difficulty : 1;
  char line[128];
  std::snprintf(line, sizeof line, Word(Words().host).c_str(), static_cast<int>(NET_DEFAULT_PORT),
                Word(Words().difficulties[level]).c_str());
  return line;
}

// The label and as much of the end of the address as fits, with a cursor while typing.
std::string JoinRowText(bool chosen) {
  const std::string label = Word(Words().join);
  std::string address = onlinePage.address + (chosen ? "_" : "");
  const size_t room = static_cast<size_t>(std::max(8, ONLINE_ROW_CHARACTERS - static_cast<int>(label.size())));
  if (address.size() > room) address = ".." + address.substr(address.size() - (room - 2));
  return label + address;
}

// "name  address:port  version", the name cut first so the rest shows.
std::string GameRowText(const DiscoveredGame& game) {
  const std::string rest = "  " + JoinAddress(game) + "  " + game.answer.version;
  std::string name = game.answer.name;
  const size_t room = static_cast<size_t>(std::max(6, ONLINE_ROW_CHARACTERS - static_cast<int>(rest.size())));
  if (name.size() > room) name.resize(room);
  std::string line = name + rest;
  if (line.size() > static_cast<size_t>(ONLINE_ROW_CHARACTERS)) line.resize(ONLINE_ROW_CHARACTERS);
  return line;
}

}  // namespace

char TypedAddressCharacter(int key, int mod, int unicode) {
  // What the keyboard layout made of the key, when SDL says.
  if (unicode != 0) return unicode < 128 && IsAddressCharacter(unicode) ? static_cast<char>(unicode) : 0;
  const bool shift = (mod & KMOD_SHIFT) != 0;
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<char>(shift ? 'A' + (key - SDLK_a) : key);
  if (key >= SDLK_0 && key <= SDLK_9) return shift ? 0 : static_cast<char>(key);
  if (key >= SDLK_KP0 && key <= SDLK_KP9) return static_cast<char>('0' + (key - SDLK_KP0));
  // The rest as a US layout places them.
  switch (key) {
    case SDLK_PERIOD: return shift ? 0 : '.';
    case SDLK_KP_PERIOD: return '.';
    case SDLK_MINUS: return shift ? 0 : '-';
    case SDLK_KP_MINUS: return '-';
    case SDLK_SEMICOLON: return shift ? ':' : 0;
    case SDLK_COLON: return ':';
    case SDLK_LEFTBRACKET: return shift ? 0 : '[';
    case SDLK_RIGHTBRACKET: return shift ? 0 : ']';
    default: return 0;
  }
}

void EnterOnlinePage() {
  // Only typing an address needs the characters the keyboard layout gives.
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_EnableUNICODE(1);
  SetMenuPage(MENU_PAGE_ONLINE, true);
  onlinePage.message.clear();
  // Nothing goes to the local network until the player asks, on the look's row.
}

void LookForOnlineGames() {
  std::vector<DiscoveredGame> found;
  std::string error;
  onlinePage.message.clear();
  if (!DiscoverGames(onlinePage.discoveryTargets, onlinePage.discoveryPort, onlinePage.discoveryWaitMs, &found,
                     &error)) {
    char line[256];
    std::snprintf(line, sizeof line, Word(Words().lookFailed).c_str(), error.c_str());
    onlinePage.message = line;
    found.clear();
  }
  if (found.size() > static_cast<size_t>(NET_DISCOVERED_MAX)) found.resize(NET_DISCOVERED_MAX);
  // In a fixed order, so that a look again does not shuffle the rows under the player.
  std::sort(found.begin(), found.end(), [](const DiscoveredGame& a, const DiscoveredGame& b) {
    const int byName = std::strcmp(a.answer.name, b.answer.name);
    if (byName != 0) return byName < 0;
    if (a.address != b.address) return a.address < b.address;
    return a.answer.gamePort < b.answer.gamePort;
  });
  onlinePage.games = found;
  onlinePage.looked = true;
  // A game that went away takes its row with it.
  if (onlinePage.row >= RowCount()) onlinePage.row = ONLINE_ROW_LOOK;
}

void OnlinePageKey(int key, char typed) {
  // Whatever row is chosen, typing writes the address to join.
  if (typed != 0) {
    if (onlinePage.address.size() < static_cast<size_t>(ONLINE_ADDRESS_MAX)) onlinePage.address.push_back(typed);
    onlinePage.row = ONLINE_ROW_JOIN;
    onlinePage.message.clear();
    return;
  }
  switch (key) {
    case SDLK_UP:
    case SDLK_DOWN:
      onlinePage.row = Step(onlinePage.row, RowCount(), key == SDLK_UP ? -1 : 1);
      onlinePage.message.clear();
      break;
    case SDLK_BACKSPACE:
    case SDLK_DELETE:
      if (!onlinePage.address.empty()) onlinePage.address.pop_back();
      onlinePage.row = ONLINE_ROW_JOIN;
      onlinePage.message.clear();
      break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      ActOnRow(onlinePage.row);
      break;
    case SDLK_ESCAPE:
    case SDLK_F9:
      onlinePage.message.clear();
      SetMenuPage(MENU_PAGE_MAIN, true);
      break;
    default:
      break;
  }
}

bool NetworkGameTakesKey(int key) {
  if (NetworkGamePhase() == NET_GAME_WAITING) {
    // Nothing else starts while a partner is awaited.
    if (key == SDLK_ESCAPE) CancelNetworkGame();
    return true;
  }
  // The key that puts the message away does nothing else: Escape on the main page would quit.
  if (!NetworkGameMessage().empty()) {
    ClearNetworkGameMessage();
    return true;
  }
  return false;
}

std::string NetworkGameLine() {
  if (NetworkGamePhase() == NET_GAME_WAITING) return NetworkGameStatus();
  return NetworkGameMessage();
}

void BuildOnlinePage(float alpha, OverlayList* list) {
  const PageWords& words = Words();
  AddLine(list, 10, 400, Word(words.heading), alpha, true);
  // What the network game says comes first, then why a request was refused,
  // else the help; a long line is wrapped, and the rows move down under it.
  const std::string network = NetworkGameLine();
  const std::string said = !network.empty() ? network : onlinePage.message;
  std::vector<std::string> lines = WrapNetLine(said.empty() ? Word(words.help) : said, ONLINE_LINE_CHARACTERS);
  if (lines.size() > static_cast<size_t>(ONLINE_LINES_MAX)) lines.resize(ONLINE_LINES_MAX);
  for (size_t k = 0; k < lines.size(); ++k)
    AddLine(list, 10, 374 - ONLINE_LINE_SPACING * k, lines[k], alpha, !said.empty());
  const int extraLines = lines.empty() ? 0 : static_cast<int>(lines.size()) - 1;
  const float firstRowY = ONLINE_FIRST_ROW_Y - ONLINE_LINE_SPACING * extraLines;
  const int gameRowsShown = ONLINE_GAME_ROWS_SHOWN - extraLines;

  // The games scroll so that the chosen one shows.
  const int chosenGame = onlinePage.row - ONLINE_ROW_FIRST_GAME;
  const int firstGame = std::max(0, chosenGame - (gameRowsShown - 1));
  const int games = static_cast<int>(onlinePage.games.size());
  for (int row = 0; row < ONLINE_ROW_FIRST_GAME + std::min(games, gameRowsShown); ++row) {
    const int shown = row < ONLINE_ROW_FIRST_GAME ? row : row + firstGame;
    const bool chosen = shown == onlinePage.row;
    std::string text;
    if (shown == ONLINE_ROW_HOST)
      text = HostRowText();
    else if (shown == ONLINE_ROW_JOIN)
      text = JoinRowText(chosen);
    else if (shown == ONLINE_ROW_WATCH)
      text = Word(words.watch);
    else if (shown == ONLINE_ROW_LOOK)
      text = Word(words.look);
    else
      text = GameRowText(onlinePage.games[shown - ONLINE_ROW_FIRST_GAME]);
    AddLine(list, chosen ? 22 : 34, firstRowY - ONLINE_ROW_SPACING * row, chosen ? "> " + text : text, alpha,
            chosen);
  }
  if (onlinePage.looked && games == 0)
    AddLine(list, 34, firstRowY - ONLINE_ROW_SPACING * ONLINE_ROW_FIRST_GAME, Word(words.noGames), alpha, false);
  else if (!onlinePage.looked && games == 0)
    AddLine(list, 34, firstRowY - ONLINE_ROW_SPACING * ONLINE_ROW_FIRST_GAME,
            NetSayingText(Saying(NET_SAY_NOT_LOOKED)), alpha, false);
}

const char* OnlineMenuItem() {
  static std::string item;
  item = Word(Words().menuItem);
  return item.c_str();
}
