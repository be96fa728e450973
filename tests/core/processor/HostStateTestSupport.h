#pragma once

// Host-state fixtures: the state manager over the small test parameter set
// (temporary home, injectable clock) with a HostState named after the product,
// and helpers that build the binary form by hand, independently of the code
// under test.

#include "core/processor/HostState.h"
#include "core/state/StateManagerTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

namespace HostStateTest
{
    using Bytes = std::vector<unsigned char>;

    inline Bytes toBytes (const juce::MemoryBlock& block)
    {
        const auto* p = static_cast<const unsigned char*> (block.getData());
        return Bytes (p, p + block.getSize());
    }

    inline uint32_t readLittleEndian32 (const Bytes& b, size_t at)
    {
        return (uint32_t) b[at] | ((uint32_t) b[at + 1] << 8) | ((uint32_t) b[at + 2] << 16) | ((uint32_t) b[at + 3] << 24);
    }

    // "VC2!", a length field, the text and, when terminated, one zero byte.
    inline Bytes binaryState (const std::string& text, uint32_t lengthField, bool terminated = true)
    {
        Bytes b { 'V', 'C', '2', '!' };

        for (int shift = 0; shift < 32; shift += 8)
            b.push_back ((unsigned char) (lengthField >> shift));

        b.insert (b.end(), text.begin(), text.end());

        if (terminated)
            b.push_back (0);

        return b;
    }

    // The length a correct writer puts in the field: total size - 9.
    inline Bytes binaryState (const std::string& text)
    {
        return binaryState (text, (uint32_t) text.size());
    }

    class HostStateFixture : public StateTest::StateManagerFixture
    {
    protected:
        // An instance with some of everything: a modified user slot, an
        // unlinked B that is active, extra undo steps of several kinds.
        std::unique_ptr<StateManager> makeBusyStateManager()
        {
            using namespace StateTest;
            auto sm = makeStateManager();
            editPresetsAndAB (*sm);
            advance (10);
            edit (*sm, attack, 20.0); // merges with the step before into a multi-parameter step
            sm->undo();
            return sm;
        }

        bool restore (StateManager& sm, const Bytes& bytes)
        {
            return hostState.restore (sm, bytes.empty() ? nullptr : bytes.data(), (int) bytes.size()).accepted;
        }

        HostState hostState { "VLK Brisemont", "1.6.6" };
    };
}
