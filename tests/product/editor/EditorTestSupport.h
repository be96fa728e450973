#pragma once

// Fixtures for the compressor editor tests: a temporary home, a processor
// whose published values a test can script, a recorder of what the host
// hears, and helpers that run editor ticks.

#include "core/state/ProductSettings.h"
#include "product/ProductParameterTable.h"
#include "product/VelkorinTemplateAudioProcessor.h"
#include "product/editor/VelkorinTemplateAudioProcessorEditor.h"
#include "support/TempHome.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace EditorTest
{
    namespace Table = ProductParameterTable;

    // The product processor with scripted display values: an id with a script
    // entry is served that value (void: nothing new); others as the product
    // serves them. Counts the editor's curve requests.
    class ScriptedProcessor : public VelkorinTemplateAudioProcessor
    {
    public:
        juce::var getValue (int id) override
        {
            if (auto it = script.find (id); it != script.end())
                return it->second;

            return VelkorinTemplateAudioProcessor::getValue (id);
        }

        void setValue (int id, const juce::var& value) override
        {
            if (id == 0)
                ++curveRequests;

            VelkorinTemplateAudioProcessor::setValue (id, value);
        }

        // Gains and levels in dB; both flags false.
        void scriptLevels (double peakGain, double rmsGain, double peakLevel = -100.0, double rmsLevel = -100.0)
        {
            script[DisplayValueId::monoBus] = false;
            script[DisplayValueId::hostBypass] = false;
            script[DisplayValueId::peakPathGain] = peakGain;
            script[DisplayValueId::rmsPathGain] = rmsGain;
            script[DisplayValueId::peakLevel] = peakLevel;
            script[DisplayValueId::rmsLevel] = rmsLevel;
            script[DisplayValueId::keyFilterCurve] = juce::var();
        }

        static juce::var curveOf (const std::vector<double>& magnitudes)
        {
            juce::Array<juce::var> values;
            for (auto m : magnitudes)
                values.add (m);
            return values;
        }

        std::map<int, juce::var> script;
        std::atomic<int> curveRequests { 0 };
    };

    // What the host hears: values and gesture begins and ends, by host index.
    struct HostRecorder : juce::AudioProcessorListener
    {
        struct Event
        {
            enum Kind
            {
                value,
                begin,
                end
            } kind;
            int index;
            float newValue;
        };

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override
        {
            events.push_back ({ Event::value, index, newValue });
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            events.push_back ({ Event::begin, index, 0.0f });
        }

        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            events.push_back ({ Event::end, index, 0.0f });
        }

        bool heardValue (int index) const
        {
            for (auto& e : events)
                if (e.kind == Event::value && e.index == index)
                    return true;
            return false;
        }

        float lastValue (int index) const
        {
            float v = -1.0f;
            for (auto& e : events)
                if (e.kind == Event::value && e.index == index)
                    v = e.newValue;
            return v;
        }

        int count (Event::Kind kind, int index) const
        {
            int n = 0;
            for (auto& e : events)
                if (e.kind == kind && e.index == index)
                    ++n;
            return n;
        }

        std::vector<Event> events;
    };

    using Editor = VelkorinTemplateAudioProcessorEditor;

    // A temporary home, a fresh settings cache and a scripted processor.
    class EditorFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (home.redirectsApplicationData()) << "refusing to touch the real home folder";
            ProductSettings::destroySettingsCache();
            processor = std::make_unique<ScriptedProcessor>();
        }

        void TearDown() override
        {
            editor.reset();
            processor.reset();
            ProductSettings::destroySettingsCache();
        }

        Editor& openEditor()
        {
            editor = std::make_unique<Editor> (*processor);
            return *editor;
        }

        // Runs ticks as the clock would; the fourth removes the start-up cover.
        void ticks (int n)
        {
            for (int i = 0; i < n; ++i)
                editor->refresh();
        }

        Parameter& param (int index) const
        {
            return *processor->getParamManager().getParameter (index);
        }

        // Sets a parameter as the host or a preset would.
        void setValue (int index, double value)
        {
            param (index).setValue (false, value);
        }

        juce::String storedScale() const
        {
            juce::String text;
            processor->getStateManager().getSetting ("ui_scale", "scale", {}, text);
            return text;
        }

        TempHome home;
        std::unique_ptr<ScriptedProcessor> processor;
        std::unique_ptr<Editor> editor;
    };

    // Transparency as JUCE stores it: 0 opaque, 178 at 30 % opacity.
    inline int transparencyOf (const juce::Component& c)
    {
        return 255 - juce::roundToInt (c.getAlpha() * 255.0f);
    }
}
