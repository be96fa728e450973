// The update check: the request, the reply and its comparison with the built-in version.

#include "editor/VelkorinEditor.h"

#include "overlays/SettingsOverlay.h"
#include "platform/UrlLauncher.h"

#include <climits>
#include <cstdlib>

// The update check. The server answers a GET of its version page with the
// latest version as plain text; anything else it might send (a captive
// portal's page, an error text) is refused rather than stored, so it can
// never pose as a version.

namespace
{
    // C atoi without its overflow: leading blanks, an optional sign and the
    // digits that follow, 0 when there are none, kept within int.
    int leadingNumber (const juce::String& field)
    {
        const char* text = field.toRawUTF8();
        const long value = std::strtol (text, nullptr, 10);
        return (int) juce::jlimit ((long) INT_MIN, (long) INT_MAX, value);
    }

    juce::StringArray versionFields (const juce::String& version)
    {
        juce::StringArray fields;
        fields.addTokens (version, ".", "");
        return fields;
    }
}

void VelkorinEditor::setUpUpdateCheck()
{
    // The reply is a version number; anything longer is no reply of ours.
    auto limits = updateFetcher.getLimits();
    limits.maxTextBytes = 256;
    updateFetcher.setLimits (limits);
    updateFetcher.addListener (this);
}

juce::URL VelkorinEditor::updateCheckUrl() const
{
    return juce::URL (updateServerOrigin() + "/api/version.php").withParameter ("p", velkorinProcessor.getName());
}

void VelkorinEditor::startUpdateCheck()
{
    // A check still running is left to finish; this request is dropped.
    if (updateFetcher.isThreadRunning())
        return;

    updateFetcher.startTextFetch (updateCheckUrl());
}

bool VelkorinEditor::isVersionText (const juce::String& text)
{
    const auto fields = versionFields (text);
    if (text.isEmpty() || fields.size() > 4)
        return false;

    for (const auto& field : fields)
        if (field.isEmpty() || field.length() > 9 || ! field.containsOnly ("0123456789"))
            return false;

    return true;
}

void VelkorinEditor::asyncUrlTextLoaded (AsyncUrl* source, const juce::String& text)
{
    if (source != &updateFetcher)
        return;

    const auto reply = text.trim();

    if (reply.startsWith ("Unknown"))
    {
        updateAvailable = false;
        finishUpdateCheck ("the update server knows no version of this product");
        return;
    }

    if (! isVersionText (reply))
    {
        finishUpdateCheck ("invalid reply from the update server");
        return;
    }

    stateManager->setSetting ("last_update_check", "version", reply);
    stateManager->setSetting ("last_update_check", "time", juce::String (juce::Time::currentTimeMillis()));
    compareVersions();
    finishUpdateCheck ({});
}

void VelkorinEditor::asyncUrlFailed (AsyncUrl* source, const juce::String& status)
{
    if (source != &updateFetcher)
        return;

    const int code = status.getIntValue();

    if (code == 0)
        finishUpdateCheck ("no connection to the update server");
    else if (code >= 400)
        finishUpdateCheck ("http error status: " + status);
    else
        finishUpdateCheck ("invalid reply from the update server");
}

void VelkorinEditor::finishUpdateCheck (const juce::String& errorText)
{
    refreshUpdatePage (errorText);
}

void VelkorinEditor::compareVersions()
{
    juce::String stored;
    stateManager->getSetting ("last_update_check", "version", {}, stored);

    const auto storedFields = versionFields (stored);
    const auto builtInFields = versionFields (builtInVersion);

    latestVersion = builtInVersion;
    updateAvailable = false;

    for (int i = 0; i < storedFields.size(); ++i)
    {
        const int a = leadingNumber (storedFields[i]);
        const int b = i < builtInFields.size() ? leadingNumber (builtInFields[i]) : 0;

        if (a != b)
        {
            updateAvailable = a > b;
            latestVersion = stored;
            return;
        }
    }
}

void VelkorinEditor::openProductPage()
{
    UrlLauncher::openUrl (SettingsOverlay::productPageUrl);
}
