// Host state is outside input: whatever bytes a host hands back, restoring
// must not crash, hang or read outside them, and must leave a usable instance.
// Every case runs on a heap block of exactly its size, so a build with
// AddressSanitizer reports any read past the end.
//
// VLK_HOSTSTATE_FUZZ_CASES overrides the number of random and mutated cases.

#include "HostStateTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace HostStateTest;
using namespace StateTest;

namespace
{
    // Reads the case count from the environment when set. Text that is not a number, or a count
    // below one, makes std::atoi's result clamp to one, so the loop always runs at least once.
    int fuzzCases()
    {
        if (const char* v = std::getenv ("VLK_HOSTSTATE_FUZZ_CASES"))
            return juce::jmax (1, std::atoi (v));

        return 300000;
    }

    // Built once on the first call and shared by every later one. Mutations pick from these tokens
    // by index.
    const std::vector<std::string>& interestingTokens()
    {
        static const std::vector<std::string> tokens {
            "", " ", "nan", "inf", "-inf", "1e308", "-1e308", "1e-320", "-0", "0x1p3", "1,5",
            "99999999999999999999", "-2147483648", "2147483647", "4294967296", "-1", "255", "256",
            "999", "1000", "1999", "1000000", "&#0;", "&amp;", "&#x110000;", "&#xD800;", "&bogus;",
            "\xff\xfe", "\xe2\x82", "\xc3\xa9", "<", ">", "\"", "'", "</undo>", "<ui op=\"8\" n=\"9999\"/>",
            "<!DOCTYPE x>", "<![CDATA[", "<!--", "]]>", "-->", "<?", "?>"
        };

        return tokens;
    }

    // Single bytes that mutation case 1 writes over a random position, in place of a fully random
    // byte.
    const std::vector<unsigned char>& interestingBytes()
    {
        static const std::vector<unsigned char> bytes {
            0, '<', '>', '/', '"', '\'', '&', ';', '#', '=', ' ', '0', '1', '9', '-', '.', 'e', 'x',
            0x80, 0xbf, 0xc0, 0xc3, 0xe2, 0xed, 0xf0, 0xf4, 0xff
        };

        return bytes;
    }

    // Returns a uniform index in [0, n). For n of zero it returns zero. Callers that index an
    // element only call it on a non-empty container; callers that pick a position pass size + 1,
    // which is never zero.
    size_t pick (juce::Random& r, size_t n)
    {
        return n == 0 ? 0 : (size_t) r.nextInt ((int) n);
    }

    // Applies one to four random edits in turn, so each later edit works on the bytes the earlier
    // ones left.
    void mutate (Bytes& b, juce::Random& r)
    {
        const int edits = 1 + r.nextInt (4);

        for (int e = 0; e < edits; ++e)
        {
            // Ten choices with equal odds. Cases 7 and 8 share one body, so replacing an attribute
            // value is twice as likely as any other edit.
            switch (r.nextInt (10))
            {
                case 0: // one bit
                    if (! b.empty())
                        b[pick (r, b.size())] ^= (unsigned char) (1u << r.nextInt (8));
                    break;

                case 1: // a byte with a meaning to the reader
                    if (! b.empty())
                        b[pick (r, b.size())] = interestingBytes()[pick (r, interestingBytes().size())];
                    break;

                case 2: // a range removed
                {
                    const size_t at = pick (r, b.size() + 1);
                    // The count is capped at what lies after at. For 10 bytes and at = 7, at most
                    // 3 bytes go, and at = size removes nothing.
                    const size_t n = juce::jmin (b.size() - at, (size_t) r.nextInt (64));
                    b.erase (b.begin() + (std::ptrdiff_t) at, b.begin() + (std::ptrdiff_t) (at + n));
                    break;
                }

                case 3: // random bytes inserted
                {
                    const size_t at = pick (r, b.size() + 1);
                    Bytes extra ((size_t) r.nextInt (16));

                    for (auto& x : extra)
                        x = (unsigned char) r.nextInt (256);

                    b.insert (b.begin() + (std::ptrdiff_t) at, extra.begin(), extra.end());
                    break;
                }

                case 4: // a range repeated (more elements, deeper nesting)
                {
                    if (b.empty())
                        break;

                    const size_t from = pick (r, b.size());
                    // Copies up to 256 bytes from a random start, clipped at the end of the
                    // buffer.
                    const size_t n = juce::jmin (b.size() - from, (size_t) 1 + (size_t) r.nextInt (256));
                    const Bytes copy (b.begin() + (std::ptrdiff_t) from, b.begin() + (std::ptrdiff_t) (from + n));
                    const size_t at = pick (r, b.size() + 1);

                    // The loop body runs k times for a starting k of 1 to 3. The copies land back
                    // to back at one position, so nesting and repeated elements grow.
                    for (int k = 1 + r.nextInt (3); --k >= 0;)
                        b.insert (b.begin() + (std::ptrdiff_t) at, copy.begin(), copy.end());

                    break;
                }

                case 5: // cut short
                    // The new size can be anything from zero up to the current size, so this can
                    // empty the buffer entirely.
                    b.resize (pick (r, b.size() + 1));
                    break;

                case 6: // the length field
                {
                    if (b.size() < 8)
                        break;

                    static const uint32_t lengths[] = { 0, 1, 7, 0x7fffffff, 0x80000000, 0xffffffff };
                    // The value is either one of the extreme lengths above or a length near the
                    // real one: size - 9 plus a shift of -4 to 4. For 20 bytes that gives 7 to 15.
                    uint32_t n = r.nextBool() ? lengths[pick (r, 6)] : (uint32_t) ((int) b.size() - 9 + r.nextInt (9) - 4);

                    // Writes n into bytes 4 to 7 with the lowest byte first, the same layout
                    // randomBytes uses.
                    for (int k = 0; k < 4; ++k)
                        b[4 + (size_t) k] = (unsigned char) (n >> (8 * k));

                    break;
                }

                case 7: // an attribute value replaced by a token
                case 8:
                {
                    if (b.size() < 2)
                        break;

                    const size_t start = pick (r, b.size());
                    size_t open = start;

                    // Scans forward from a random start to the first quote, then to the next one.
                    // If no second quote exists, nothing changes. When open is already at the end,
                    // close starts past it and the edit is skipped too.
                    while (open < b.size() && b[open] != '"')
                        ++open;

                    size_t close = open + 1;

                    while (close < b.size() && b[close] != '"')
                        ++close;

                    if (close >= b.size())
                        break;

                    const auto& token = interestingTokens()[pick (r, interestingTokens().size())];
                    // Removes only what lies between the two quotes and puts the token there, so
                    // both quotes stay.
                    b.erase (b.begin() + (std::ptrdiff_t) open + 1, b.begin() + (std::ptrdiff_t) close);
                    b.insert (b.begin() + (std::ptrdiff_t) open + 1, token.begin(), token.end());
                    break;
                }

                default: // a token anywhere
                {
                    const auto& token = interestingTokens()[pick (r, interestingTokens().size())];
                    const size_t at = pick (r, b.size() + 1);
                    b.insert (b.begin() + (std::ptrdiff_t) at, token.begin(), token.end());
                    break;
                }
            }
        }
    }

    // Makes 0 to 95 random bytes. Half of those long enough for a header also get a length field.
    Bytes randomBytes (juce::Random& r)
    {
        Bytes b ((size_t) r.nextInt (96));

        for (auto& x : b)
            x = (unsigned char) r.nextInt (256);

        // Often a plausible header, so the reader gets past the first check.
        if (b.size() >= 8 && r.nextBool())
        {
            b[0] = 'V';
            b[1] = 'C';
            b[2] = '2';
            b[3] = '!';
            // The length field is set to size - 9, plus 0, 1 or 2. For 40 bytes it reads 31, 32 or
            // 33, so most values sit at or just past what the bytes hold.
            const auto n = (uint32_t) b.size() - 9 + (uint32_t) r.nextInt (3);

            for (int k = 0; k < 4; ++k)
                b[4 + (size_t) k] = (unsigned char) (n >> (8 * k));
        }

        return b;
    }

    class HostStateFuzzTest : public HostStateFixture
    {
    protected:
        // Restores a copy of bytes held in a block of exactly their size.
        bool restoreExact (StateManager& sm, const Bytes& bytes)
        {
            // Empty input passes a null pointer with a size of zero. The copy drops any spare room
            // after the source's contents, so the restore sees nothing past the last byte.
            std::unique_ptr<unsigned char[]> exact (bytes.empty() ? nullptr : new unsigned char[bytes.size()]);

            if (! bytes.empty())
                std::memcpy (exact.get(), bytes.data(), bytes.size());

            return hostState.restore (sm, exact.get(), (int) bytes.size()).accepted;
        }

        // The instance is usable: every value a number inside its range, a
        // current slot that exists, undo and redo that work, and (when asked)
        // a state that saves and reads back.
        void expectUsable (StateManager& sm, bool saveAgain = true)
        {
            // The ASSERTs below only leave this helper. The caller checks HasFatalFailure to stop
            // its own loop.
            const auto& pm = *sm.getParamManager();

            for (int i = 0; i < pm.getCount(); ++i)
            {
                const auto* p = pm.getParameter (i);
                ASSERT_TRUE (std::isfinite (p->getValue())) << "parameter " << i;
                ASSERT_GE (p->getNormalisedValue(), 0.0f) << "parameter " << i;
                ASSERT_LE (p->getNormalisedValue(), 1.0f) << "parameter " << i;
            }

            ASSERT_GE (pm.currentPreset, 0);
            ASSERT_LT (pm.currentPreset, pm.getPresetCount());

            // Two undos, each preceded by reading the description of the entry it would undo, then
            // one redo. This exercises histories a restore may have filled from the hostile input.
            for (int k = 0; k < 2; ++k)
            {
                if (const auto entry = sm.getUndoEntry())
                    sm.getUndoDescription (*entry);

                sm.undo();
            }

            if (const auto entry = sm.getRedoEntry())
                sm.getUndoDescription (*entry);

            sm.redo();

            // A refused restore leaves nothing new to save, so saving is checked only when asked.
            // When it runs, the saved block must decode again.
            if (saveAgain)
            {
                juce::MemoryBlock saved;
                hostState.save (sm, "Fuzz (1)", saved);
                ASSERT_NE (HostState::decode (saved.getData(), saved.getSize()), nullptr);
            }
        }

        // The state that the source instance saves, used as a seed.
        Bytes saveBytes (StateManager& sm)
        {
            juce::MemoryBlock block;
            hostState.save (sm, "VLK Brisemont (1)", block);
            return toBytes (block);
        }
    };
}

TEST_F (HostStateFuzzTest, RandomAndMutatedStatesNeverBreakAnInstance)
{
    // The source instance is built busy so that the saved seed carries more than a default state.
    auto source = makeBusyStateManager();

    // Seeds: what the framework writes, and a hand-written document with the
    // constructs JUCE's writer never produces.
    std::vector<Bytes> seeds { saveBytes (*source) };
    // The hand-written seed holds a comment, an entity, escaped and UTF-8 text, undo items of
    // several op values, and nested elements with CDATA.
    seeds.push_back (binaryState (
        "<?xml version=\"1.0\"?><!-- c --><VLKBrisemont thresholdParam=\"-12\" softKneeParam=\"2\">"
        "<logical thresholdParam=\"-12.25\"/><presets active=\"1001\"><preset _No_=\"1002\" _Name_=\"Caf\xc3\xa9 &amp; co\" thresholdParam=\"-3\"/></presets>"
        "<A _Active_=\"0\" thresholdParam=\"-4\"/><B _Active_=\"1\"/>"
        "<undo><ui op=\"8\" n=\"2\" p0=\"0\" v0=\"0.25\" p1=\"2\" v1=\"0.75\" active=\"1\"/><ui op=\"3\" pn=\"x\" ab=\"0\" pvl0=\"1\" pvl1=\"2\" pvl2=\"3\" pvl3=\"4\" pvl4=\"1\" pvl5=\"-60\" pvl6=\"1\" pvl7=\"5\" pvl8=\"10\"><sp k=\"v\"/></ui>"
        "<ui op=\"2\" pi=\"5\"/><ui op=\"9\"><sp a=\"b\"/></ui><ui op=\"4\" is_b=\"1\"/><ui op=\"6\" ab=\"1\"/><ui op=\"7\" pn=\"n\"/></undo>"
        "<info version=\"1.6.6\"/><param instance=\"X\"><deep><deeper a=\"&#233;\">text<![CDATA[<raw>]]></deeper></deep></param></VLKBrisemont>"));

    // The fixed seed makes every run draw the same cases, so a failing case index can be
    // reproduced.
    const int cases = fuzzCases();
    juce::Random random (0x5eed);
    // The same instance takes up to 2000 restores in a row. With the default 300000 cases, 150
    // fresh instances are made.
    std::unique_ptr<StateManager> sm;
    int accepted = 0;

    for (int c = 0; c < cases; ++c)
    {
        // A fresh instance now and then; in between, restored histories pile up.
        if (c % 2000 == 0)
            sm = makeStateManager();

        Bytes bytes;

        // One case in four is random bytes; the other three mutate a seed chosen at random.
        if (c % 4 == 0)
        {
            bytes = randomBytes (random);
        }
        else
        {
            bytes = seeds[pick (random, seeds.size())];
            mutate (bytes, random);
        }

        // A reset instance saves what a fresh one saves; only states that
        // were read can save something new.
        const bool wasAccepted = restoreExact (*sm, bytes);
        // Counts restores the reader took, for the check after the loop.
        accepted += wasAccepted ? 1 : 0;
        expectUsable (*sm, wasAccepted);

        // Stops at the first broken case and reports its index with at most its first 512 bytes in
        // hex, so a long input does not flood the log.
        if (HasFatalFailure())
        {
            ADD_FAILURE() << "case " << c << ": " << juce::String::toHexString (bytes.data(), (int) juce::jmin ((size_t) 512, bytes.size()));
            return;
        }
    }

    // The mutations must have reached the document reader, not only the
    // header check.
    EXPECT_GT (accepted, cases / 20);
    // Stores the number of cases run in the test report.
    RecordProperty ("cases", cases);
}

// Each document below either sits at or one past a limit, or could cost far more than its size to
// expand. The test only checks accept or refuse and a usable instance afterwards.
TEST_F (HostStateFuzzTest, HostileDocumentsAreRefusedOrReadInLinearTime)
{
    // Joins n copies of s. The space is reserved once, since some cases repeat a string up to a
    // million times.
    const auto repeat = [] (const std::string& s, int n)
    {
        std::string out;
        out.reserve (s.size() * (size_t) n);

        for (int i = 0; i < n; ++i)
            out += s;

        return out;
    };

    // Ten elements, each with a thousand attributes whose names run from n0 to n9999 with no name
    // repeated.
    const auto manyNames = [&]
    {
        std::string s;

        for (int e = 0; e < 10; ++e)
        {
            s += "<e";

            for (int i = 0; i < 1000; ++i)
                s += " n" + std::to_string (e * 1000 + i) + "=\"\"";

            s += "/>";
        }

        return s;
    };

    // One element with n attributes named a0, a1 and so on. The cases use 1024 and 1025.
    const auto attributes = [] (int n)
    {
        std::string s ("<e");

        for (int i = 0; i < n; ++i)
            s += " a" + std::to_string (i) + "=\"1\"";

        return s + "/>";
    };

    struct Case
    {
        const char* name;
        std::string text;
        bool terminated;
        bool accepted;
    };

    // Accepted documents that use this opening carry a threshold of -20, and the check after
    // restore relies on that.
    const std::string open ("<VLKBrisemont thresholdParam=\"-20\">");
    const std::string close ("</VLKBrisemont>");

    const std::vector<Case> cases {
        { "nesting 100000 deep", open + repeat ("<a>", 100000) + repeat ("</a>", 100000) + close, true, false },
        { "nesting at the limit", open + repeat ("<a>", 63) + repeat ("</a>", 63) + close, true, true },
        { "nesting one past the limit", open + repeat ("<a>", 64) + repeat ("</a>", 64) + close, true, false },
        { "self-referring entity", "<!DOCTYPE VLKBrisemont [<!ENTITY a \"x&a;\">]><VLKBrisemont x=\"&a;\"/>", true, false },
        { "entity expansion bomb", "<!DOCTYPE VLKBrisemont [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                   "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                                   "<VLKBrisemont x=\"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"/>",
          true, false },
        { "external entity", "<!DOCTYPE VLKBrisemont SYSTEM \"/etc/passwd\"><VLKBrisemont x=\"&e;\"/>", true, false },
        { "a million escapes", "<VLKBrisemont thresholdParam=\"-20\" x=\"" + repeat ("&amp;", 1000000) + "\"/>", true, true },
        { "ten thousand distinct names", open + "<param>" + manyNames() + "</param>" + close, true, false },
        { "attributes at the limit", open + attributes (1024) + close, true, true },
        { "attributes one past the limit", open + attributes (1025) + close, true, false },
        { "two hundred thousand undo items", open + "<undo>" + repeat ("<ui op=\"1\" pi=\"0\" nv=\"0.5\"/>", 200000) + "</undo>" + close, true, true },
        { "broken UTF-8 at the very end", "<VLKBrisemont thresholdParam=\"-20\"/>\xf0\x9f", false, true },
        { "broken UTF-8 in a value", "<VLKBrisemont thresholdParam=\"-20\"><param instance=\"\xc3\x28\xed\xa0\x80\xf4\x90\x80\x80\"/></VLKBrisemont>", false, true },
        { "unterminated everything", "<VLKBrisemont thresholdParam=\"-20\"><undo><ui op=\"1\" pi=\"", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto sm = makeStateManager();
        // Unterminated cases get a length field of 0xffffffff, which claims far more bytes than
        // the block holds.
        const auto bytes = binaryState (c.text, c.terminated ? (uint32_t) c.text.size() : 0xffffffffu, c.terminated);

        EXPECT_EQ (restoreExact (*sm, bytes), c.accepted);

        if (c.accepted)
        {
            // Every accepted case sets thresholdParam to -20, so reading it back shows that the
            // document was read and not merely let through.
            EXPECT_DOUBLE_EQ (value (*sm, threshold), -20.0);
        }

        // Both refused and accepted documents must leave an instance that still works and saves
        // again.
        expectUsable (*sm);
    }
}
