#pragma once

#include "tools/host/Lv2Bundle.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loads the built plug-in binary through JUCE's plug-in hosting, the way a
// DAW does. The paths of the built VST3 bundle and LV2 bundle are given by
// the build.
namespace vlk::test
{
    enum class Format
    {
        vst3,
        lv2
    };

    inline const char* formatName (Format f) { return f == Format::vst3 ? "VST3" : "LV2"; }

    inline std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (Format format, double rate = 44100.0, int block = 512)
    {
        juce::AudioPluginFormatManager formats;
        formats.addDefaultFormats();

        juce::OwnedArray<juce::PluginDescription> found;
        for (auto* f : formats.getFormats())
        {
            if (format == Format::vst3 && f->getName() == "VST3")
                f->findAllTypesForFile (found, VLK_BUILT_VST3);
            if (format == Format::lv2 && f->getName() == "LV2")
            {
                // JUCE's LV2 format ignores LV2_PATH: search the bundle's folder,
                // then ask for the plug-in the bundle declares.
                const juce::File bundle (VLK_BUILT_LV2);
                f->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
                f->findAllTypesForFile (found, lv2PluginUri (bundle));
            }
        }
        if (found.isEmpty())
            return nullptr;

        juce::String error;
        return formats.createPluginInstance (*found.getFirst(), rate, block, error);
    }

    // LV2 hosts see the parameter keys (inside JUCE's "des:<uri>:<key>" ids),
    // VST3 hosts JUCE's numeric ids: a parameter is found by its key, or by its
    // name where the key is not visible.
    inline juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& p, const juce::String& key, const juce::String& name)
    {
        for (auto* param : p.getParameters())
            if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
                if (withId->getParameterID().endsWith (":" + key) || withId->getParameterID() == key)
                    return param;
        for (auto* param : p.getParameters())
            if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
                if (! withId->getParameterID().startsWith ("sym:") && param->getName (256) == name)
                    return param;
        return nullptr;
    }

    // The plug-in's own parameters, without what the format wrappers add (VST3's
    // program parameter, LV2's "enabled" and "freeWheeling" ports).
    inline int countOwnParameters (juce::AudioPluginInstance& p)
    {
        int n = 0;
        for (auto* param : p.getParameters())
            if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
                if (param->getName (256) != "Program" && withId->getParameterID() != "sym:enabled"
                    && withId->getParameterID() != "sym:freeWheeling")
                    ++n;
        return n;
    }

    // JUCE's LV2 hosting gives a control port's value as a position along the
    // port's range, which runs from the parameter's lowest to its highest value
    // in its own unit; a VST3 host hands over the plug-in's own positions (where
    // threshold and dry/wet run backwards). These two turn one into the other
    // through the plug-in's own reading of a value's text, its VST3 view.
    inline bool isLv2ControlPort (juce::AudioProcessorParameter& hosted)
    {
        auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (&hosted);
        return withId != nullptr && withId->getParameterID().startsWith ("sym:");
    }

    inline float pluginPosition (juce::AudioProcessorParameter& hosted, float hostValue, juce::AudioProcessorParameter& view)
    {
        if (! isLv2ControlPort (hosted))
            return hostValue;
        return view.getValueForText (hosted.getText (hostValue, 64));
    }

    inline float hostValueFor (juce::AudioProcessorParameter& hosted, float position, juce::AudioProcessorParameter& view)
    {
        if (! isLv2ControlPort (hosted))
            return position;
        if (hosted.isBoolean())
            return position >= 0.5f ? 1.0f : 0.0f;
        const auto text = view.getText (position, 64);
        if (hosted.isDiscrete() || text.containsOnly ("-+.0123456789"))
            return hosted.getValueForText (text);
        // An end label ("off", "Peak"): that end of the range.
        return (position < 0.5f) != view.isOrientationInverted() ? 0.0f : 1.0f;
    }

    inline bool setLayout (juce::AudioPluginInstance& p, const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return p.setBusesLayout (layout);
    }
    // Shows an editor as a DAW holds it: the window owns the editor and
    // deletes it while it is still on screen, then goes itself. It goes on the
    // desktop only once it has its content and place: switching an X window to
    // the native title bar maps it at once, at its first bounds (128 x 128 at
    // 0, 0), and a starved window manager could take it on with those and keep
    // them.
    inline std::unique_ptr<juce::DocumentWindow> showInHostWindow (juce::AudioProcessorEditor* editor, const juce::String& title = "host")
    {
        auto window = std::make_unique<juce::DocumentWindow> (title, juce::Colours::black, 0, false);
        window->setUsingNativeTitleBar (true);
        window->setContentOwned (editor, true);
        window->setTopLeftPosition (40, 40);
        window->addToDesktop();
        window->setVisible (true);
        return window;
    }
} // namespace vlk::test
