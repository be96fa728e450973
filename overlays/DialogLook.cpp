#include "overlays/DialogLook.h"

namespace
{
    // Weak: a look deleted without being taken back is never used.
    juce::WeakReference<juce::LookAndFeel>& lent()
    {
        static juce::WeakReference<juce::LookAndFeel> look;
        return look;
    }

    juce::Component::SafePointer<juce::Component>& lendingComponent()
    {
        static juce::Component::SafePointer<juce::Component> component;
        return component;
    }
}

juce::Component* DialogLook::getLender()
{
    return lent().get() != nullptr ? lendingComponent().getComponent() : nullptr;
}

juce::LookAndFeel& DialogLook::get()
{
    if (auto* look = lent().get())
        return *look;

    return juce::LookAndFeel::getDefaultLookAndFeel();
}

void DialogLook::lend (juce::LookAndFeel* look, juce::Component* lender)
{
    auto* previous = lent().get();
    lent() = look;
    lendingComponent() = look != nullptr ? lender : nullptr;

    if (previous == nullptr || previous == look)
        return;

    // A box still open in the look taken back (its editor has closed) goes on
    // in the one lent now, as JUCE does with its default look.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i); window != nullptr && &window->getLookAndFeel() == previous)
            window->setLookAndFeel (look);
}

bool DialogLook::isLent (const juce::LookAndFeel& look)
{
    return lent().get() == &look;
}
