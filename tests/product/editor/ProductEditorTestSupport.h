#pragma once

// A temporary home, a product processor with chosen settings, and the product
// editor with hooks a test can watch.

#include "core/state/ProductSettings.h"
#include "product/ProductTestSupport.h"
#include "product/VelkorinTemplateAudioProcessor.h"
#include "product/editor/VelkorinTemplateAudioProcessorEditor.h"
#include "widgets/BetterSlider.h"
#include "support/UiTestWindow.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace ProductEditorTest
{
    class WatchedEditor : public VelkorinTemplateAudioProcessorEditor
    {
    public:
        using VelkorinTemplateAudioProcessorEditor::VelkorinTemplateAudioProcessorEditor;

        void showContextMenu (const juce::MouseEvent&, juce::PopupMenu&) override { ++contextMenus; }

        // The clock's ticks, once dropClockTicks is set: a test that stops the
        // clock runs the ticks itself (tick), and those the clock posted
        // before it stopped, still queued (a slow construction leaves
        // several), come to nothing.
        void refresh() override
        {
            if (! dropClockTicks)
                VelkorinTemplateAudioProcessorEditor::refresh();
        }

        void tick() { VelkorinTemplateAudioProcessorEditor::refresh(); }

        bool dropClockTicks = false;
        void resized() override
        {
            ++layouts;
            VelkorinTemplateAudioProcessorEditor::resized();
        }

        int contextMenus = 0;
        int layouts = 0;
    };

    // The panel's knob bound to a parameter, wherever it sits.
    inline BetterSlider* findKnob (juce::Component& root, int parameterIndex)
    {
        for (auto* child : root.getChildren())
        {
            if (auto* knob = dynamic_cast<BetterSlider*> (child); knob != nullptr && knob->parameterIndex == parameterIndex)
                return knob;

            if (auto* inside = findKnob (*child, parameterIndex))
                return inside;
        }

        return nullptr;
    }

    // What the host hears: gestures and values, each with the number of undo
    // entries the StateManager held at that moment.
    class HostRecorder : public juce::AudioProcessorListener
    {
    public:
        struct Event
        {
            char kind; // 'b' begin, 'v' value, 'e' end
            int index;
            int undoEntries;
        };

        explicit HostRecorder (VelkorinAudioProcessor& p) :
            processor (p) { processor.addListener (this); }
        ~HostRecorder() override { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { note ('v', index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { note ('b', index); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { note ('e', index); }

        // The kinds in order, with runs of values collapsed: "bve" for a
        // gesture with at least one value.
        juce::String shape() const
        {
            juce::String s;
            for (const auto& e : events)
                if (! (e.kind == 'v' && s.endsWithChar ('v')))
                    s << juce::String::charToString ((juce::juce_wchar) e.kind);
            return s;
        }

        std::vector<Event> events;

    private:
        void note (char kind, int index)
        {
            events.push_back ({ kind, index, processor.getStateManager().getUndoHistory().getNumEntries() });
        }

        VelkorinAudioProcessor& processor;
    };

    // The processor tests' temporary home and settings cache.
    class ProductEditorFixture : public ProductTest::ProcessorFixture
    {
    protected:
        // A processor whose product file holds these settings (element,
        // attribute, value) before any editor opens.
        static std::unique_ptr<VelkorinTemplateAudioProcessor> makeProcessor (std::initializer_list<std::array<const char*, 3>> settings = {})
        {
            auto processor = std::make_unique<VelkorinTemplateAudioProcessor>();
            for (const auto& s : settings)
                processor->getStateManager().setSetting (s[0], s[1], s[2]);
            return processor;
        }
    };
}
