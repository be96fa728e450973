#pragma once

// What the settings dialog needs of the editor that opens it, so the dialog
// does not depend on the whole editor. Message thread only.
class SettingsOverlayOwner
{
public:
    virtual ~SettingsOverlayOwner() = default;

    // The rate the editor's clock runs at.
    virtual int getFramesPerSecond() const = 0;

    // Compares the stored latest version with the built-in one again and
    // returns whether it is newer.
    virtual bool compareUpdateVersions() = 0;

    // The result of the last comparison.
    virtual bool isUpdateAvailable() const = 0;
};
