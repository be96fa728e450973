#include "lookandfeel/SharedFonts.h"

#include "lookandfeel/HintedTypeface.h"

#include "resources/EmbeddedResources.h"

namespace
{
    // Set up by static initialisation at load time and alive until exit; the
    // instance itself is deleted only by deleteInstance, never at exit.
    juce::CriticalSection holderLock;
    std::atomic<SharedFonts*> instance { nullptr };
    bool isBeingCreated = false; // guarded by holderLock
    int liveLifetimes = 0;       // guarded by holderLock

    juce::Typeface::Ptr createTypeface (const char* data, int size)
    {
        // Small text drawn from hinted outlines keeps its i dots apart.
        return HintedTypeface::wrap (juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size)),
                                     data, static_cast<size_t> (size));
    }
}

SharedFonts::SharedFonts()
{
    semiBold = createTypeface (EmbeddedResources::OpenSansSemiBold_ttf, EmbeddedResources::OpenSansSemiBold_ttfSize);
    regular = createTypeface (EmbeddedResources::OpenSansRegular_ttf, EmbeddedResources::OpenSansRegular_ttfSize);
}

SharedFonts::~SharedFonts()
{
    semiBold = nullptr;
    regular = nullptr;
}

SharedFonts* SharedFonts::getInstance()
{
    if (auto* fonts = instance.load (std::memory_order_acquire))
        return fonts;

    const juce::ScopedLock sl (holderLock);

    // A call from inside the construction below (same thread, the lock is
    // recursive) builds nothing and gets the still-empty pointer.
    if (instance.load (std::memory_order_relaxed) == nullptr && ! isBeingCreated)
    {
        // Cleared again even when construction throws (memory exhausted), so
        // the next request tries once more.
        const juce::ScopedValueSetter<bool> creating (isBeingCreated, true);
        instance.store (new SharedFonts(), std::memory_order_release);
    }

    return instance.load (std::memory_order_relaxed);
}

void SharedFonts::deleteInstance()
{
    const juce::ScopedLock sl (holderLock);
    delete instance.exchange (nullptr, std::memory_order_acq_rel);
}

SharedFonts::Lifetime::Lifetime()
{
    const juce::ScopedLock sl (holderLock);
    ++liveLifetimes;
}

SharedFonts::Lifetime::~Lifetime()
{
    const juce::ScopedLock sl (holderLock);

    if (--liveLifetimes == 0)
        deleteInstance();
}

juce::Typeface::Ptr SharedFonts::takeTypeface (juce::Typeface::Ptr SharedFonts::*which)
{
    // Holding the lock keeps deleteInstance from freeing the holder between
    // reading its pointer and taking the reference.
    const juce::ScopedLock sl (holderLock);

    if (auto* fonts = getInstance())
        return fonts->*which;

    return nullptr;
}

juce::Typeface::Ptr SharedFonts::getRegularTypeface() { return takeTypeface (&SharedFonts::regular); }
juce::Typeface::Ptr SharedFonts::getSemiBoldTypeface() { return takeTypeface (&SharedFonts::semiBold); }

juce::Font SharedFonts::makeFont (const juce::Typeface::Ptr& typeface, float height)
{
    // No typeface (asked for during the holder's own construction): JUCE's
    // default face rather than a font on a null typeface.
    juce::Font font = typeface != nullptr ? juce::Font (typeface) : juce::Font();
    font.setHeight (height);
    return font;
}

juce::Font SharedFonts::getRegularFont (float height) { return makeFont (getRegularTypeface(), height); }
juce::Font SharedFonts::getSemiBoldFont (float height) { return makeFont (getSemiBoldTypeface(), height); }
