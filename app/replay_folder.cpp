#include "app/replay_folder.h"

#include "platform/core/paths.h"

std::string ReplayFolder() {
  const std::string data = UserDataFolder();
  if (data.empty()) return "";
  const std::string folder = data + "/replays";
  return MakeFolders(folder) ? folder : "";
}
