/*
 * Keeps the live processors of a process in a set of pointers and hands out their instance names
 * under one lock. A processor is named through setInstanceName or nameInstanceFromHost and then
 * joins through add, which renames it again if its automatic name was taken meanwhile; remove runs
 * the caller's cleanup when the last member leaves. Every naming path goes through isNameTaken,
 * and because a JUCE CriticalSection is recursive the naming methods can call it and each other
 * while already holding the lock.
 */
#include "core/processor/InstanceRegistry.h"

#include "core/processor/ReaperExtensions.h"

namespace
{
    // Upper bound of the " (n)" search; once every number is used, the name stays as it was.
    constexpr int maxSuffix = 999;

    // Built at program load, like the processors' other process-wide data.
    InstanceRegistry processRegistry (JucePlugin_Name);
}

InstanceRegistry::InstanceRegistry (const juce::String& name) :
    productName (name)
{
}

InstanceRegistry::~InstanceRegistry() = default;

InstanceRegistry& InstanceRegistry::getProcessRegistry()
{
    return processRegistry;
}

//==============================================================================
// A processor names itself before it joins, in a separate step: two
// processors constructed at the same moment can both have picked the same
// free number. The second to join picks again.
void InstanceRegistry::add (Member& member)
{
    const juce::ScopedLock scope (lock);

    // Only an automatic name is replaced; a name the host or user gave is kept even when another
    // member uses it.
    if (member.instanceNameIsDefault && isNameTaken (member.instanceName, &member))
        setInstanceName (member, {}, true);

    members.insert (&member);
}

void InstanceRegistry::remove (Member& member, const std::function<void()>& whenEmpty)
{
    const juce::ScopedLock scope (lock);

    // whenEmpty runs only when this call really removed the member, so removing one that was never
    // added cannot trigger it.
    if (members.erase (&member) != 0 && members.empty() && whenEmpty)
        whenEmpty();
}

bool InstanceRegistry::contains (const Member& member) const
{
    const juce::ScopedLock scope (lock);
    return members.count (const_cast<Member*> (&member)) != 0;
}

int InstanceRegistry::getNumMembers() const
{
    const juce::ScopedLock scope (lock);
    return (int) members.size();
}

//==============================================================================
bool InstanceRegistry::isNameTaken (const juce::String& name, const Member* except) const
{
    const juce::ScopedLock scope (lock);

    for (const auto* other : members)
        if (other != except && other->instanceName == name)
            return true;

    return false;
}

void InstanceRegistry::setInstanceName (Member& member, const juce::String& name, bool makeUnique)
{
    const juce::ScopedLock scope (lock);

    if (makeUnique)
    {
        // With base "Kick", "Kick (1)" taken and "Kick (2)" free, the member becomes "Kick (2)".
        const auto base = name.isNotEmpty() ? name : productName;

        for (int n = 1; n <= maxSuffix; ++n)
        {
            const auto candidate = base + " (" + juce::String (n) + ")";

            if (! isNameTaken (candidate, &member))
            {
                member.instanceName = candidate;
                // A name built from the product name stays automatic, so add and
                // nameInstanceFromHost may still replace it.
                member.instanceNameIsDefault = name.isEmpty();
                return;
            }
        }

        return;
    }

    if (! isNameTaken (name, &member))
    {
        member.instanceName = name;
        member.instanceNameIsDefault = false;
        return;
    }

    // "Kick 2" taken: the last character is a digit and there is a space, so the search restarts
    // from "Kick" and gives "Kick (1)" or the next free number.
    const auto last = name.getLastCharacter();

    if (name.isNotEmpty() && last >= '0' && last <= '9' && name.containsChar (' '))
        setInstanceName (member, name.substring (0, name.lastIndexOfChar (' ')), true);
}

void InstanceRegistry::nameInstanceFromHost (Member& member, const juce::ReaperExtensions* reaper)
{
    // isInstanceNameDefault holds the lock only for the check, so it is free again during the
    // REAPER call below.
    if (reaper == nullptr || ! isInstanceNameDefault (member))
        return;

    // Asked without the lock: REAPER is not called while other instances wait.
    const auto hostName = reaper->getTakeOrTrackName();

    if (hostName.isEmpty())
        return;

    const juce::ScopedLock scope (lock);

    // A rename that came in meanwhile wins.
    if (member.instanceNameIsDefault)
        setInstanceName (member, productName + " \"" + hostName + "\"", true);
}

juce::String InstanceRegistry::getInstanceName (const Member& member) const
{
    const juce::ScopedLock scope (lock);
    return member.instanceName;
}

bool InstanceRegistry::isInstanceNameDefault (const Member& member) const
{
    const juce::ScopedLock scope (lock);
    return member.instanceNameIsDefault;
}

juce::StringArray InstanceRegistry::getInstanceNames() const
{
    const juce::ScopedLock scope (lock);
    juce::StringArray names;

    // A set of pointers iterates in address order, not in the order the members joined.
    for (const auto* member : members)
        names.add (member->instanceName);

    return names;
}
