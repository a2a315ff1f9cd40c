// The content generator: one pass that writes the whole data folder.
#pragma once

#include <string>

struct ContentContext {
  std::string sourceDir;   // content/ in the source tree
  std::string outputDir;   // the folder beside the programs
};

// Each writes its part of the data folder; false stops the build.
bool GenerateTexts(const ContentContext& context);      // texts/*.lng
bool GenerateFonts(const ContentContext& context);      // texts/*_font.bmp and companions
bool GenerateOverlay(const ContentContext& context);    // icon, HUD, shadow, explosion
bool GenerateCast(const ContentContext& context);       // actor models and skins
bool GenerateSounds(const ContentContext& context);     // sounds/*.wav
bool GenerateMusic(const ContentContext& context);      // music/*.ogg
bool GenerateSong(const ContentContext& context, const std::string& name);   // music/NAME.ogg
bool GenerateStages(const ContentContext& context);     // maps/*.dnmx, models/terrain/*, textures/terrain/*
bool GenerateMenuScene(const ContentContext& context);  // models/menu/*, textures/menu/*
bool GenerateDesktopIcons(const ContentContext& context);  // icons/hicolor/*/apps/dunmarrow.png, for installing
bool GenerateDesktopIcon(const ContentContext& context, int size);   // one of them
constexpr int DESKTOP_ICON_SIZES[] = {48, 128, 256};
