// The X window tree is only reachable through JUCE's X11 layer, whose
// declarations come with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "overlays/EditorWindowFocus.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace EditorWindowFocus
{
    bool isFocused (const juce::Component& component)
    {
        auto* peer = component.getPeer();

        if (peer == nullptr)
            return false;

        if (peer->isFocused())
            return true;

#if JUCE_LINUX || JUCE_BSD
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

        if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
            return false;

        const auto ours = (::Window) peer->getNativeHandle();
        ::Window focused = 0;
        int revert = 0;

        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            juce::X11Symbols::getInstance()->xGetInputFocus (windowSystem->getDisplay(), &focused, &revert);
        }

        if (focused == 0 || focused == PointerRoot || ours == 0)
            return false;

        return windowSystem->isParentWindowOf (focused, ours);
#else
        return false;
#endif
    }

    void giveBackTo (juce::Component& component)
    {
        // Later, so the closing window is off the screen first and the manager
        // does not pass the focus on from it afterwards.
        juce::Component::SafePointer<juce::Component> target (&component);

        juce::MessageManager::callAsync ([target]
                                         {
        if (target == nullptr || ! target->isShowing())
            return;

        auto* top = target->getTopLevelComponent();

        // Another box or dialog opened meanwhile keeps the focus; a dialog
        // that is itself the modal window gets it.
        if (top == nullptr || top->getPeer() == nullptr || top->isCurrentlyBlockedByAnotherModalComponent())
            return;

        top->toFront (true); });
    }
}
