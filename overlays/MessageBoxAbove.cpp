#include "overlays/MessageBoxAbove.h"

#include "overlays/EditorWindowFocus.h"

namespace MessageBoxAbove
{
    juce::AlertWindow* show (const juce::MessageBoxOptions& options, std::function<void (int)> onClose)
    {
        juce::Component::SafePointer<juce::Component> owner (options.getAssociatedComponent());

        // Not the owner's look: a box that belongs to the editor panel or a
        // widget would otherwise come out in that part's look.
        auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();
        const int buttons = options.getNumButtons();

        std::unique_ptr<juce::AlertWindow> box (lf.createAlertWindow (options.getTitle(), options.getMessage(),
                                                                      buttons == 1 ? juce::String (okButtonText) : options.getButtonText (0),
                                                                      options.getButtonText (1), options.getButtonText (2),
                                                                      options.getIconType(), buttons, owner.getComponent()));

        if (box == nullptr)
            return nullptr;

        box->setAlwaysOnTop (true);
        box->enterModalState (true, juce::ModalCallbackFunction::create ([owner, onClose = std::move (onClose)] (int result)
                                                                         {
        if (owner != nullptr)
            EditorWindowFocus::giveBackTo (*owner);

        if (onClose)
            onClose (result); }),
                              true);

        return box.release();
    }

    juce::AlertWindow* tell (const juce::String& title, const juce::String& message, juce::Component* owner,
                             std::function<void()> onClose, juce::MessageBoxIconType icon)
    {
        return show (juce::MessageBoxOptions()
                         .withIconType (icon)
                         .withTitle (title)
                         .withMessage (message)
                         .withButton (okButtonText)
                         .withAssociatedComponent (owner),
                     [onClose = std::move (onClose)] (int)
                     {
                         if (onClose)
                             onClose();
                     });
    }

    juce::AlertWindow* ask (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                            const juce::String& cancelText, juce::Component* owner, std::function<void (bool)> onAnswer)
    {
        // The look gives the first button 1 and the second 0.
        return show (juce::MessageBoxOptions()
                         .withIconType (juce::MessageBoxIconType::QuestionIcon)
                         .withTitle (title)
                         .withMessage (message)
                         .withButton (confirmText)
                         .withButton (cancelText)
                         .withAssociatedComponent (owner),
                     [onAnswer = std::move (onAnswer)] (int result)
                     {
                         if (onAnswer)
                             onAnswer (result == 1);
                     });
    }
}
