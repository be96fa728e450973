#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <set>

namespace juce
{
    class ReaperExtensions;
}

// The live processors of a process and the rule that keeps their instance
// names unique. A processor joins as the last step of its constructor (after
// it has been named) and leaves as the first step of its destructor.
//
// Every access to the set and to the members' names holds the registry's
// lock: a recursive, priority-inheriting mutex. Construction, destruction,
// state save and restore and the editor's dialogs can all run at once on
// different threads. Lock order: this lock before the settings-cache lock.
class InstanceRegistry
{
public:
    // What the registry keeps of a processor: its instance name and whether
    // that is still the automatic one. Both are guarded by the registry lock.
    class Member
    {
    public:
        Member() = default;
        virtual ~Member() = default;

    private:
        friend class InstanceRegistry;

        juce::String instanceName;
        bool instanceNameIsDefault = true;

        JUCE_DECLARE_NON_COPYABLE (Member)
    };

    // productName is the base of automatic names ("VLK Brisemont (1)").
    explicit InstanceRegistry (const juce::String& productName);
    ~InstanceRegistry();

    // The registry of this process, built at program load.
    static InstanceRegistry& getProcessRegistry();

    juce::CriticalSection& getLock() const noexcept { return lock; }
    const juce::String& getProductName() const noexcept { return productName; }

    //==============================================================================
    // Adds member. One whose automatic name another member took meanwhile
    // gets the next free automatic name.
    void add (Member& member);

    // Removes member. When the registry is now empty, whenEmpty runs before
    // the lock is released: the last processor of the process releases what
    // all of them shared.
    void remove (Member& member, const std::function<void()>& whenEmpty = {});

    bool contains (const Member& member) const;
    int getNumMembers() const;

    // Calls visit for every member, in address order, holding the lock for the
    // whole walk (the rename dialog lists the names; "Set quality for all
    // instances" writes to every processor).
    template <typename Visitor>
    void forEachMember (Visitor&& visit) const
    {
        const juce::ScopedLock scope (lock);

        for (auto* member : members)
            visit (*member);
    }

    //==============================================================================
    // makeUnique: the name given (the product name when it is empty) followed
    // by " (n)", n the smallest number from 1 to 999 that no other member
    // uses; nothing changes when all are used. The name counts as automatic
    // only when the name given was empty.
    //
    // Otherwise the name as given, when no other member uses it. A used name
    // that ends in a digit 0-9 and holds a space is made unique from the part
    // before its last space ("Kick 2" becomes "Kick (1)"); any other used name
    // changes nothing.
    //
    // Names compare exactly, character by character. The member need not be
    // registered yet (the constructor names a processor before it joins).
    void setInstanceName (Member& member, const juce::String& name, bool makeUnique);

    // Under REAPER: while the member still has its automatic name, names it
    // after the take the plug-in sits on, else after its track: the product
    // name, a space and the host's name in double quotes, made unique. Does
    // nothing without REAPER, without a host name, or once the name is no
    // longer the automatic one, so a later rename in the host is not followed.
    void nameInstanceFromHost (Member& member, const juce::ReaperExtensions* reaper);

    juce::String getInstanceName (const Member& member) const;
    bool isInstanceNameDefault (const Member& member) const;

    // Whether a member other than except uses name.
    bool isNameTaken (const juce::String& name, const Member* except = nullptr) const;

    // Every member's name, in address order.
    juce::StringArray getInstanceNames() const;

private:
    const juce::String productName;
    mutable juce::CriticalSection lock;
    std::set<Member*> members;

    JUCE_DECLARE_NON_COPYABLE (InstanceRegistry)
};
