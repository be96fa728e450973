#include "overlays/MessageBoxAbove.h"

#include "overlays/EditorWindowFocus.h"

namespace MessageBoxAbove
{
    void show (const juce::MessageBoxOptions& options, std::function<void (int)> onClose)
    {
        juce::Component::SafePointer<juce::Component> owner (options.getAssociatedComponent());

        auto& lf = owner != nullptr ? owner->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();

        std::unique_ptr<juce::AlertWindow> box (lf.createAlertWindow (options.getTitle(), options.getMessage(),
                                                                      options.getButtonText (0), options.getButtonText (1),
                                                                      options.getButtonText (2), options.getIconType(),
                                                                      options.getNumButtons(), owner.getComponent()));

        if (box == nullptr)
            return;

        box->setAlwaysOnTop (true);
        box->enterModalState (true, juce::ModalCallbackFunction::create ([owner, onClose = std::move (onClose)] (int result)
                                                                         {
        if (owner != nullptr)
            EditorWindowFocus::giveBackTo (*owner);

        if (onClose)
            onClose (result); }),
                              true);

        box.release();
    }
}
