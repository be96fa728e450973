#include "overlays/MessageBoxAbove.h"

#include "overlays/DesktopWindows.h"
#include "overlays/DialogLook.h"
#include "overlays/EditorWindowFocus.h"

namespace MessageBoxAbove
{
    juce::AlertWindow* show (const juce::MessageBoxOptions& options, std::function<void (int)> onClose)
    {
        juce::Component::SafePointer<juce::Component> owner (options.getAssociatedComponent());

        // Not the owner's look: a box that belongs to the editor panel or a
        // widget would otherwise come out in that part's look.
        auto& lf = DialogLook::get();
        const int buttons = options.getNumButtons();

        // JUCE draws a box at the host factor of the component it belongs
        // to and centres it there; one that belongs to none goes with the
        // editor that lends the look, on that editor's screen.
        auto* placedBy = owner != nullptr ? owner.getComponent() : DialogLook::getLender();

        // No icon: the look draws none, but JUCE would still move the title
        // and the text aside to the top left, out of the title band's middle.
        std::unique_ptr<juce::AlertWindow> box (lf.createAlertWindow (options.getTitle(), options.getMessage(),
                                                                      buttons == 1 ? juce::String (okButtonText) : options.getButtonText (0),
                                                                      options.getButtonText (1), options.getButtonText (2),
                                                                      juce::MessageBoxIconType::NoIcon, buttons, placedBy));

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

        // Above the window it belongs to even when that one is clicked: the
        // window manager raises a clicked window over a box that is merely
        // kept on top, as the dialogs are too.
        if (owner != nullptr)
            if (auto* ownerPeer = owner->getTopLevelComponent()->getPeer())
                if (auto* boxPeer = box->getPeer())
                    DesktopWindows::keepAboveOwner ((unsigned long) (juce::pointer_sized_uint) boxPeer->getNativeHandle(),
                                                    (unsigned long) (juce::pointer_sized_uint) ownerPeer->getNativeHandle());

        return box.release();
    }

    juce::AlertWindow* tell (const juce::String& title, const juce::String& message, juce::Component* owner,
                             std::function<void()> onClose)
    {
        return show (juce::MessageBoxOptions()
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
