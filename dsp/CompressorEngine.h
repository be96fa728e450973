#pragma once

#include "BlockHalfBand.h"
#include "ChannelRouting.h"
#include "DelayLine.h"
#include "DetectorCore.h"
#include "KeyHighPass.h"
#include "MeterSmoother.h"

#include <array>
#include <memory>
#include <utility>

namespace vlk::dsp
{

// The per-sample compressor: key filtering, detection, gain as a delta
// ((g - 1) * x), delta/dry mixing, make-up and output gain, meters.
// Everything runs in double precision, except that the "Eco" quality runs
// the audio-path half-bands in single precision. ChannelRouter drives it in
// the channel modes.
//
// Settings come in through the setters, which derive what depends on them.
// Everything runs on the thread holding the processor's callback lock and
// allocates nothing after construction; only the meters may be read from
// other threads.
class CompressorEngine
{
public:
    // Below this host rate the audio path runs at twice the host rate. The
    // per-block driver and the reported latency use the same boundary.
    static constexpr double twiceRateBelow = 70000.0;

    static constexpr std::size_t oversampledLatency = 184;
    static constexpr std::size_t hostRateLatency = 16;
    static constexpr std::size_t detectorDelayInternal = 16;

    explicit CompressorEngine (const double* halfBandPrototype351);
    ~CompressorEngine();

    CompressorEngine (const CompressorEngine&) = delete;
    CompressorEngine& operator= (const CompressorEngine&) = delete;

    // Sets the host rate and the quality and derives the rates, the
    // detector's coefficients and the key filters; keeps the audio state.
    void prepare (double sampleRate, int quality) noexcept;
    void reset() noexcept;

    // True when the current host rate runs the twice-rate (oversampled) loops.
    bool usesTwiceRatePath() const noexcept { return hostRate < twiceRateBelow; }
    static bool usesTwiceRatePath (double sampleRate) noexcept { return sampleRate < twiceRateBelow; }

    // Latency of the audio path at the prepared host rate, in host samples.
    std::size_t getLatencySamples() const noexcept;
    static std::size_t latencyForRate (double sampleRate) noexcept
    {
        return usesTwiceRatePath (sampleRate) ? oversampledLatency : hostRateLatency;
    }

    // Host frames the block entry points take at once; the parameter mapping
    // runs between blocks of at most this length.
    static constexpr unsigned maxBlock = 32;

    // Each stage runs over the whole block before the next one starts. The
    // result is the same for any split of the signal into blocks; the
    // single-frame entry points below are blocks of one.
    void processStereoBlock (double* left, double* right, unsigned count) noexcept;
    // processed: the channel compressed; other: the channel carried along
    // (the right input of a stereo bus), delayed as the dry path is. Returns
    // the last frame's gain.
    double processMonoBlock (double* processed, double* other, unsigned count) noexcept;

    void processStereoSample (double& left, double& right, double* gain, double keyLeft, double keyRight) noexcept;
    void processStereoFrame (double& left, double& right) noexcept;
    void processStereoFrameOversampled (double& left, double& right) noexcept;
    void processMonoSample (double& x, double& other, double* gain) noexcept;
    void processMonoSampleOversampled (double& x, double& other, double* gain) noexcept;

    // The settings, in the engine's own units (EngineMapping.h converts the
    // parameter values). Each setter derives what depends on its value.
    struct Settings
    {
        double threshold = 0.0;  // dB
        double knee = 0.0;       // soft-knee half-width, dB; 0 is a hard knee
        double ratioSlope = 0.0; // gain change per dB above the knee, 0 or negative
        double peakCrest = 8.0;  // dB, -6 (peak path only) to 16 (RMS path only)
        double attackTime = 0.0; // the detector's time units (mapping::detectorTimeMs)
        double peakReleaseTime = 0.0;
        double rmsReleaseTime = 0.0;
        double makeupGain = 1.0;          // linear
        double dryGain = 0.0;             // linear; 0 is off
        double dryFraction = 0.0;         // 0..1, the dry share in dry/wet mode
        int dryMixMode = 0;               // 0: dry added, 1: dry/wet
        double outputGain = 1.0;          // linear
        double keyFilterFrequency = 30.0; // Hz
        double keyFilterSlope = 3.0;      // mapping::keySlopeFactor
        double stereoDiff = 0.0;          // 0..1
        bool delta = false;
        bool bypass = false;
        int quality = 1; // 0: "Eco", 1: "Precise"
    };

    const Settings& getSettings() const noexcept { return settings; }

    void setThreshold (double dB) noexcept;
    void setKnee (double dB) noexcept;
    void setRatioSlope (double slope) noexcept;
    void setPeakCrest (double dB) noexcept;
    void setAttackTime (double time) noexcept;
    void setPeakReleaseTime (double time) noexcept;
    void setRmsReleaseTime (double time) noexcept;
    void setMakeupGain (double gain) noexcept { settings.makeupGain = gain; }
    void setDryGain (double gain) noexcept { settings.dryGain = gain; }
    void setDryFraction (double fraction) noexcept { settings.dryFraction = fraction; }
    void setDryMixMode (int mode) noexcept { settings.dryMixMode = mode; }
    void setOutputGain (double gain) noexcept { settings.outputGain = gain; }
    void setKeyFilterFrequency (double hz) noexcept;
    void setKeyFilterSlope (double factor) noexcept;
    void setStereoDiff (double amount) noexcept { settings.stereoDiff = amount; }
    void setDelta (bool on) noexcept { settings.delta = on; }
    void setBypass (bool on) noexcept { settings.bypass = on; }
    // The host's own bypass: the engine goes on running (so nothing is stale
    // when the host lifts it) and outputs the latency-aligned dry signal,
    // as with the "Bypass" setting; the meters stand still.
    void setHostBypass (bool on) noexcept { hostBypass = on; }
    // Re-prepares at the current host rate without a reset: the delay lines
    // and histories carry on, and the other quality's filters take over from
    // where this one's stand.
    void setQuality (int quality) noexcept;

    double getHostRate() const noexcept { return hostRate; }
    double getInternalRate() const noexcept { return internalRate; }
    double getDetectorRate() const noexcept { return detector.detectorRate; }

    // The detector and the key filters as the settings left them, for inspection.
    const DetectorCore& getDetector() const noexcept { return detector; }
    const KeyHighPass& getKeyFilterMid() const noexcept { return keyFilterMid; }
    const KeyHighPass& getKeyFilterSide() const noexcept { return keyFilterSide; }

    // The smoothed meter values, dB. Any thread may read them.
    double getPeakGainMeter() const noexcept { return peakGainMeter.getOutput(); }
    double getRmsGainMeter() const noexcept { return rmsGainMeter.getOutput(); }
    double getPeakLevelMeter() const noexcept { return peakLevelMeter.getOutput(); }
    double getRmsLevelMeter() const noexcept { return rmsLevelMeter.getOutput(); }

    // The key filter's curve for the display: asked for by the editor,
    // marked due by every new set-up, taken once.
    void requestKeyFilterCurve() noexcept { keyFilterMid.markCurveDirty(); }
    bool takeKeyFilterCurveDue() noexcept { return keyFilterMid.takeCurveDirty(); }
    // |H| of the key filter at hz.
    double getKeyFilterMagnitude (double hz) const noexcept;

private:
    friend class ChannelRouter;

    // Sets both key filters from the settings and the internal rate.
    void setupKeyFilters() noexcept;
    void updateKnee() noexcept;
    void setUpMeterLanes() noexcept;

    bool bypassed() const noexcept { return settings.bypass || hostBypass; }

    // Rewrites the audio in flight from one routing's domain into another's,
    // so that after a routing change every delayed sample is decoded the way
    // it was stored: the latency lines are converted and the audio-path
    // up-samplers and the audio line are refilled from the converted dry
    // history (it spans their whole memory). Below 70 kHz the deltas already
    // waiting in the down-samplers belong to the old routing: they are played
    // out into a correction that addSwitchCorrection adds to the next frames,
    // as the old routing would have output them, and the dry part of those
    // frames moves from the old routing's output to the new one's in the
    // same proportion as their deltas do.
    void convertStoredAudio (const ChannelRouting& from, const ChannelRouting& to) noexcept;

    // Below 70 kHz, after every block with its output (whatever the routing):
    // adds what is left of the last switch's correction. A bypassed block
    // uses up its frames without adding anything.
    void addSwitchCorrection (double* left, double* right, int numSamples, bool processed) noexcept;

    double mix (double dry, double deltaValue) const noexcept;
    // count frames' mix: dry and deltas in, out may be either of them.
    void mixBlock (const double* dry, const double* deltas, double* out, unsigned count) const noexcept;
    // count traces from first, one per frame.
    void updateMeters (const DetectorTrace* first, unsigned count) noexcept;
    // count internal-rate samples: key filters, then the detector.
    void detectStereo (double* gains, const double* left, const double* right, unsigned count) noexcept;
    void detectMonoBlock (double* gains, const double* key, unsigned count) noexcept;
    // alsoMono: the single-channel "Precise" up-sampler too (a quality
    // change does not know the routing).
    void refillOversampledAudio (bool bothProcessed, bool alsoMono = false) noexcept;
    // Below 70 kHz, when the quality changes: the deltas the old quality's
    // down-samplers hold are played out into deltaTail, which the next
    // frames' deltas take in (the filters are linear, so that and the new
    // filters started empty add up to one continuous output), and the new
    // quality's up-samplers and the audio line are rebuilt from the dry line.
    void handOverAudioPath (int toQuality) noexcept;
    // Adds what is left of deltaTail to switchFrames deltas (the right ones
    // only withRight) and ends the tail.
    void takeRestOfDeltaTail (StereoSample* deltas, bool withRight) noexcept
    {
        for (std::size_t k = 0; k < switchFrames && tailRead + k < tailEnd; ++k)
        {
            deltas[k].left += deltaTail[tailRead + k].left;
            if (withRight)
                deltas[k].right += deltaTail[tailRead + k].right;
        }
        tailRead = tailEnd = 0;
    }
    // Adds what is left of deltaTail to count frames' deltas (b may be null).
    void addDeltaTail (double* a, double* b, unsigned count) noexcept
    {
        for (unsigned i = 0; i < count && tailRead < tailEnd; ++i, ++tailRead)
        {
            a[i] += deltaTail[tailRead].left;
            if (b != nullptr)
                b[i] += deltaTail[tailRead].right;
        }
    }
    // Plays the deltas waiting in the routing's down-samplers out into
    // deltas (one pair per frame, b's 0 for a single-channel routing) and
    // leaves every down-sampler empty.
    void flushDeltas (bool bothProcessed, StereoSample* deltas, std::size_t frames) noexcept;
    // held[k], k below switchFrames: the part of change[k] (the dry output
    // the switch changes, one value per frame in flight) that the old
    // routing's deltas go with.
    void heldPartOfChange (const double* change, std::size_t length, double* held) noexcept;

    Settings settings;
    bool hostBypass = false;
    double hostRate = 44100.0;
    double internalRate = 88200.0;

    DetectorCore detector;
    KeyHighPass keyFilterMid;
    KeyHighPass keyFilterSide;

    std::unique_ptr<DelayLine> dryDelay;
    std::unique_ptr<DelayLine> highRateLatency;
    std::unique_ptr<DelayLine> audioDelay;

    // "Eco": the mono path shares the left filters.
    BlockFloatHalfBand floatUpsamplerLeft, floatUpsamplerRight;
    BlockFloatHalfBand floatDownsamplerLeft, floatDownsamplerRight;

    BlockHalfBand upsamplerLeft, upsamplerRight;
    BlockHalfBand downsamplerLeft, downsamplerRight;
    BlockHalfBand monoUpsampler;
    BlockHalfBand monoDownsampler;

    MeterSmoother peakGainMeter { MeterSmoother::FastDirection::downwards };
    MeterSmoother rmsGainMeter { MeterSmoother::FastDirection::downwards };
    MeterSmoother peakLevelMeter { MeterSmoother::FastDirection::upwards };
    MeterSmoother rmsLevelMeter { MeterSmoother::FastDirection::upwards };
    // The meters' coefficients in lanes for updateMeters, set up whenever they are prepared.
    kernels::MeterLanes meterLanes {};

    // The meters see the last sub-sample of each frame: one trace per frame.
    unsigned traceEvery() const noexcept { return usesTwiceRatePath() ? 2 : 1; }
    DetectorTrace trace[maxBlock] {};

    static constexpr std::size_t switchFrames = BlockHalfBand::evenTaps;

    // The frames after a routing switch and what is added to them, oldest first.
    std::array<StereoSample, switchFrames> switchCorrection {};
    std::size_t correctionRead = 0, correctionEnd = 0;

    // The deltas a quality change left in flight, oldest first.
    std::array<StereoSample, switchFrames> deltaTail {};
    std::size_t tailRead = 0, tailEnd = 0;
};

} // namespace vlk::dsp
