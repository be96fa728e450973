#include "overlays/SettingsOverlay.h"

// The Local Data page's procedures and the folder check every settings dialog
// runs before it opens. Empty until the local-data package arrives.

void SettingsOverlay::checkUserDataFolder() {}

void SettingsOverlay::importLocalData() {}

void SettingsOverlay::exportLocalData() {}

void SettingsOverlay::deleteLocalData() {}

void SettingsOverlay::revealLocalData() {}
