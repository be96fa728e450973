#pragma once

// Stereo WAV files the tests hand to hosts in other processes and read back.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

namespace vlk::test
{
    // 32-bit float, so the file holds exactly the samples played. Any older
    // file is replaced: a file output stream appends.
    inline bool writeWav (const juce::File& file, double rate, const juce::AudioBuffer<float>& b)
    {
        file.deleteFile();
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
        if (stream == nullptr)
            return false;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 32, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release();
        return writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    }

    // nullopt when the file is not audio, or longer than maxSamples (a file
    // a host wrote wrongly should not fill the memory).
    inline std::optional<juce::AudioBuffer<float>> readWav (const juce::File& file,
                                                            juce::int64 maxSamples = std::numeric_limits<juce::int64>::max())
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr || reader->lengthInSamples > maxSamples)
            return std::nullopt;
        juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&b, 0, b.getNumSamples(), 0, true, true);
        return b;
    }
} // namespace vlk::test
