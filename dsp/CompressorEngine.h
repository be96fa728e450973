#pragma once

#include "BlockHalfBand.h"
#include "DelayLine.h"
#include "DetectorCore.h"
#include "KeyHighPass.h"
#include "MeterSmoother.h"

#include <array>
#include <memory>

namespace vlk::dsp
{

// The per-sample compressor: key filtering, detection, gain as a delta
// ((g - 1) * x), delta/dry mixing, make-up and output gain, meters.
// Everything runs in double precision, except that the "Eco" quality runs
// the audio-path half-bands in single precision.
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

    void prepare (double sampleRate) noexcept;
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

    // How a channel routing keeps a stereo signal in the two-channel lines:
    // stored (a, b) = encode * (left, right), (left, right) = decode * (a, b),
    // and the routing's output is output * (a, b) once a is processed. With
    // bothProcessed the stereo frame operations run and both channels carry
    // a delta; otherwise the single-channel ones, with a delta on a only.
    struct ChannelDomain
    {
        double encode[2][2];
        double decode[2][2];
        bool bothProcessed;
        double output[2][2];
    };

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
    void convertStoredAudio (const ChannelDomain& from, const ChannelDomain& to) noexcept;

    // Below 70 kHz, after every block with its output (whatever the routing):
    // adds what is left of the last switch's correction. A bypassed block
    // uses up its frames without adding anything.
    void addSwitchCorrection (double* left, double* right, int numSamples, bool processed) noexcept;

    // Settings (written by the parameter mapping between samples).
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

    double hostRate = 44100.0;
    double internalRate = 88200.0;
    int quality = 1;
    bool delta = false;
    bool bypass = false;
    double threshold = 0.0;
    double knee = 0.0;
    double makeupGain = 1.0;
    double dryGain = 0.0;
    double dryFraction = 0.0;
    double outputGain = 1.0;
    double keyFilterFrequency = 30.0;
    double keyFilterSlope = 3.0;
    double stereoDiff = 0.0;
    int dryMixMode = 0;

    // Sets both key filters from keyFilterFrequency, keyFilterSlope and the internal rate.
    void setupKeyFilters() noexcept;

private:
    double mix (double dry, double deltaValue) const noexcept;
    // count frames' mix: dry and deltas in, out may be either of them.
    void mixBlock (const double* dry, const double* deltas, double* out, unsigned count) const noexcept;
    // count traces, one every stride entries from first.
    void updateMeters (const DetectorTrace* first, std::size_t stride, unsigned count) noexcept;
    // count internal-rate samples: key filters, then the detector.
    void detectStereo (double* gains, const double* left, const double* right, unsigned count) noexcept;
    void detectMonoBlock (double* gains, const double* key, unsigned count) noexcept;
    void refillOversampledAudio (bool bothProcessed) noexcept;
    // Plays the deltas waiting in the routing's down-samplers out into
    // deltas (one pair per frame, b's 0 for a single-channel routing) and
    // leaves every down-sampler empty.
    void flushDeltas (bool bothProcessed, StereoSample* deltas, std::size_t frames) noexcept;
    // held[k], k below switchFrames: the part of change[k] (the dry output
    // the switch changes, one value per frame in flight) that the old
    // routing's deltas go with.
    void heldPartOfChange (const double* change, std::size_t length, double* held) noexcept;

    DetectorTrace trace[2 * maxBlock] {};

    static constexpr std::size_t switchFrames = BlockHalfBand::evenTaps;

    // The frames after a routing switch and what is added to them, oldest first.
    std::array<StereoSample, switchFrames> switchCorrection {};
    std::size_t correctionRead = 0, correctionEnd = 0;
};

} // namespace vlk::dsp
