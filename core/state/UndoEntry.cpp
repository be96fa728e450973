/*
 * Turns undo entries into "ui" XML elements and back. writeToXml writes "op" and then only the
 * attributes that op uses: stored states as "pvl0" up to "pvl<n-1>", extra attributes as the
 * attributes of an "sp" child, and multi-parameter edits as "n" plus indexed "p", "v" and "x"
 * attributes. fromXml reads the same layout and returns nothing when a number, count or stored
 * state fails its check, so the caller drops the item. An op it does not know reads back as an
 * entry holding only that op. makeUndoEntries fills a vector with blank entries.
 */
#include "core/state/UndoEntry.h"

#include "core/parameters/NumberText.h"
#include "core/state/ProductFile.h"

#include <cmath>

namespace
{
    // The "sp" child holds one attribute per extra attribute pair.
    const char* const extraAttributesTag = "sp";

    // Text that readLeadingInt cannot read gives 0. A damaged "op" therefore lands in the default
    // case of fromXml, which fills no fields.
    int readInt (const juce::XmlElement& e, const juce::String& name)
    {
        int v = 0;

        if (! NumberText::readLeadingInt (e.getStringAttribute (name), v))
            return 0;

        return v;
    }

    // A missing attribute reads as 0; one that is there must hold a finite
    // number, or the entry could put a non-number into the signal path.
    bool readNumber (const juce::XmlElement& e, const juce::String& name, double& out)
    {
        // Set first, so a missing attribute gives 0 and still succeeds.
        out = 0.0;

        if (! e.hasAttribute (name))
            return true;

        return NumberText::readLeadingNumber (e.getStringAttribute (name), out);
    }

    bool readPosition (const juce::XmlElement& e, const juce::String& name, float& out)
    {
        double v = 0.0;

        if (! readNumber (e, name, v))
            return false;

        // The finiteness check is made on the float, the value the entry keeps.
        out = (float) v;
        return std::isfinite (out);
    }

    // An attribute that may be absent; when present it must be finite.
    bool readOptionalValue (const juce::XmlElement& e, const juce::String& name, std::optional<double>& out)
    {
        // Cleared first, so a missing attribute leaves no exact value and the position is used
        // when the entry is applied.
        out.reset();

        if (! e.hasAttribute (name))
            return true;

        double v = 0.0;

        if (! NumberText::readLeadingNumber (e.getStringAttribute (name), v))
            return false;

        out = v;
        return true;
    }

    // Without an "sp" child the map is empty.
    std::map<juce::String, juce::String> readExtraAttributes (const juce::XmlElement& ui)
    {
        std::map<juce::String, juce::String> pairs;

        if (const auto* sp = ProductFile::findChild (ui, extraAttributesTag))
            for (int i = 0; i < sp->getNumAttributes(); ++i)
                pairs[sp->getAttributeName (i)] = sp->getAttributeValue (i);

        return pairs;
    }

    void writeExtraAttributes (juce::XmlElement& ui, const std::map<juce::String, juce::String>& pairs)
    {
        // The child is created even for an empty map. The stored-state writer skips the call in
        // that case, but StatePaste makes it every time.
        auto* sp = ui.createNewChildElement (extraAttributesTag);

        for (const auto& pair : pairs)
            sp->setAttribute (pair.first, pair.second);
    }

    // A stored state holds exactly one value per parameter: "pvl0" up to
    // "pvl<n-1>", and no "pvl<n>" (a state of a build with more parameters).
    bool readStoredState (const juce::XmlElement& ui, int parameterCount, UndoEntry& entry)
    {
        // With 4 parameters the state must hold "pvl0" to "pvl3"; a "pvl4" rejects it.
        if (ui.hasAttribute ("pvl" + juce::String (parameterCount)))
            return false;

        // Sized and zeroed first; any missing or unreadable "pvl" name then rejects the whole
        // state.
        entry.presetValues.assign ((size_t) parameterCount, 0.0);

        for (int i = 0; i < parameterCount; ++i)
        {
            const auto name = "pvl" + juce::String (i);

            if (! ui.hasAttribute (name) || ! readNumber (ui, name, entry.presetValues[(size_t) i]))
                return false;
        }

        entry.extraAttributes = readExtraAttributes (ui);
        return true;
    }
}

//==============================================================================
void UndoEntry::writeToXml (juce::XmlElement& ui, int parameterCount) const
{
    ui.setAttribute ("op", op);

    const auto writeStoredState = [&] (bool isLinked)
    {
        // "ab" is always written. A linked state writes no values, and fromXml reads that flag to
        // decide whether any values are expected.
        ui.setAttribute ("ab", isLinked ? 1 : 0);

        if (isLinked)
            return;

        // Values past presetValues are written as 0, so the count always equals parameterCount, as
        // readStoredState requires.
        for (int i = 0; i < parameterCount; ++i)
            ui.setAttribute ("pvl" + juce::String (i),
                             NumberText::formatExact ((size_t) i < presetValues.size() ? presetValues[(size_t) i] : 0.0));

        if (! extraAttributes.empty())
            writeExtraAttributes (ui, extraAttributes);
    };

    switch (op)
    {
        case UndoOp::ParameterChange:
            ui.setAttribute ("pi", parameterIndex);
            // The float position is widened to double and written exactly, so it reads back as the
            // same float.
            ui.setAttribute ("nv", NumberText::formatExact ((double) parameterPosition));

            if (parameterValue.has_value())
                ui.setAttribute ("xv", NumberText::formatExact (*parameterValue));

            break;

        case UndoOp::PresetChange:
            ui.setAttribute ("pi", presetIndex);
            break;

        case UndoOp::PresetValuesRestore:
            ui.setAttribute ("pn", presetName);
            writeStoredState (false);
            break;

        case UndoOp::CopyAToB:
        case UndoOp::CopyBToA:
            writeStoredState (linked);
            break;

        case UndoOp::ABSwitch:
            ui.setAttribute ("is_b", wasB ? 1 : 0);
            break;

        case UndoOp::PresetRename:
            ui.setAttribute ("pn", presetName);
            break;

        case UndoOp::MultiParameterChange:
        {
            // The pairs are written in ascending index order, the map's order, numbered from k =
            // 0. "x" + k appears only when that index has an exact value.
            ui.setAttribute ("n", (int) positions.size());
            int k = 0;

            for (const auto& pair : positions)
            {
                ui.setAttribute ("p" + juce::String (k), pair.first);
                ui.setAttribute ("v" + juce::String (k), NumberText::formatExact ((double) pair.second));

                const auto exact = values.find (pair.first);

                if (exact != values.end())
                    ui.setAttribute ("x" + juce::String (k), NumberText::formatExact (exact->second));

                ++k;
            }

            break;
        }

        case UndoOp::StatePaste:
            writeExtraAttributes (ui, extraAttributes);
            break;

        default:
            break;
    }
}

std::optional<UndoEntry> UndoEntry::fromXml (const juce::XmlElement& ui, int parameterCount)
{
    UndoEntry entry;
    // "op" is read first because it decides which attributes are read. timeMs keeps the
    // constructor's stamp.
    entry.op = readInt (ui, "op");
    // A negative count is treated as 0.
    parameterCount = juce::jmax (0, parameterCount);

    switch (entry.op)
    {
        case UndoOp::ParameterChange:
            entry.parameterIndex = readInt (ui, "pi");

            if (! readPosition (ui, "nv", entry.parameterPosition)
                || ! readOptionalValue (ui, "xv", entry.parameterValue))
                return std::nullopt;

            break;

        case UndoOp::PresetChange:
            entry.presetIndex = readInt (ui, "pi");
            break;

        case UndoOp::PresetValuesRestore:
            entry.presetName = ui.getStringAttribute ("pn");

            // A restore always carries its values; one marked linked has none.
            if (ui.getBoolAttribute ("ab", false) || ! readStoredState (ui, parameterCount, entry))
                return std::nullopt;

            break;

        case UndoOp::CopyAToB:
        case UndoOp::CopyBToA:
            // A linked copy carries no values, so only an unlinked one must hold a full stored
            // state.
            entry.linked = ui.getBoolAttribute ("ab", false);

            if (! entry.linked && ! readStoredState (ui, parameterCount, entry))
                return std::nullopt;

            break;

        case UndoOp::ABSwitch:
            entry.wasB = ui.getBoolAttribute ("is_b", false);
            break;

        case UndoOp::PresetRename:
            entry.presetName = ui.getStringAttribute ("pn");
            break;

        case UndoOp::MultiParameterChange:
        {
            const int n = readInt (ui, "n");

            // With 20 parameters, an "n" of 21 or a negative "n" rejects the entry.
            if (n < 0 || n > parameterCount)
                return std::nullopt;

            for (int k = 0; k < n; ++k)
            {
                float position = 0.0f;
                std::optional<double> exact;

                if (! readPosition (ui, "v" + juce::String (k), position)
                    || ! readOptionalValue (ui, "x" + juce::String (k), exact))
                    return std::nullopt;

                // A repeated index keeps the last pair, exact value included.
                const int index = readInt (ui, "p" + juce::String (k));
                entry.positions[index] = position;

                if (exact.has_value())
                    entry.values[index] = *exact;
                else
                    entry.values.erase (index);
            }

            break;
        }

        case UndoOp::StatePaste:
            entry.extraAttributes = readExtraAttributes (ui);
            break;

        default:
            break;
    }

    return entry;
}

//==============================================================================
std::vector<UndoEntry> makeUndoEntries (int count, uint32_t timeMs)
{
    // A count below 0 gives an empty vector. Each element is a copy of one entry stamped with
    // timeMs.
    return std::vector<UndoEntry> ((size_t) juce::jmax (0, count), UndoEntry (timeMs));
}
