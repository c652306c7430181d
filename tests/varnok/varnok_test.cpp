// The Varnok class's own behaviours, as a host drives it through the effect
// record of an instance built by the platform's creation machinery: its
// tapers and derived gains, its clean mode, the block engine against the
// frame-by-frame order, and what each of its switches takes off the path.
// What it shares with Tolvane is one typed suite in
// tests/plugins/plugin_classes_test.cpp.
#include "Varnok/varnok.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/frame_reference.h"
#include "tests/support/plugin_checks.h"
#include "tests/varnok/varnok_probe.h"

using namespace varnok;

namespace {

using Host = PluginInstance<Varnok, VarnokProbe>;

// ---- Parameters -------------------------------------------------------------

// The opening pass derives every field from the defaults; the factor follows
// the rate the platform holds at the time of the pass.
TEST(VarnokParameters, OpeningPassDerivesTheFieldsFromTheDefaults) {
  struct Case {
    double rate;
    int factor;
  };
  const Case cases[] = {{44100.0, 4}, {48000.0, 4}, {88200.0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    Host host;
    // The rate is set before Open so that the opening pass itself has to pick the factor. Set
    // afterwards, the rate would bring its own reset, and the pending flag checked below would
    // already be served.
    host.SetRate(c.rate);
    host.Open();
    VarnokProbe p = host.probe();
    EXPECT_NEAR(p.driveA(), 0.295166875, 1e-12);
    EXPECT_NEAR(p.driveB(), 0.295166875, 1e-12);
    // The three gains hang together. sqrtTwoGainA is the square root of twice gainA:
    // sqrt(0.3317694) = 0.575994. invGainA fits 1 / (gainA + 0.00001), which is 1 / 0.1658947 =
    // 6.02792; the plain reciprocal would be 6.02828, far outside the tolerance.
    EXPECT_NEAR(p.gainA(), 0.1658847056, 1e-10);
    EXPECT_NEAR(p.invGainA(), 6.0279199, 1e-7);
    EXPECT_NEAR(p.sqrtTwoGainA(), 0.57599428, 1e-8);
    EXPECT_NEAR(p.contourLevelA(), 1.010475, 1e-12);
    EXPECT_NEAR(p.contourLevelB(), 1.010475, 1e-12);
    EXPECT_EQ(p.outputGain(), 0.5);
    EXPECT_EQ(p.inputGain(), 0.5) << "clean mode (the default) halves the input gain";
    // One sum stands for nine switches; a total of 0 means that each is 0 as long as none is
    // negative.
    EXPECT_EQ(p.channel() + p.rhythmLead() + p.cleanCrunch() + p.openFocusA() + p.bottomA() +
                  p.brightA() + p.openFocusB() + p.bottomB() + p.brightB(),
              0);
    EXPECT_EQ(p.stereo(), 0);
    EXPECT_EQ(p.oversampling(), c.factor);
    EXPECT_EQ(p.resetPending(), 1) << "the opening pass must leave a reset pending";
    EXPECT_EQ(p.trim(), 0.005);
  }
}

TEST(VarnokParameters, DriveTaperAndChannelAGains) {
  struct Case {
    double drive;
    double driveA, gainA, invGainA, sqrtTwoGainA;
  };
  // The taper is bent and does not reach 0 at its lower end: halfway between these two drives
  // would be 0.5413, while the default knob position of 0.5 gives 0.295166875.
  const Case cases[] = {
      {0.0, 0.086128, 0.054084291, 18.486239, 0.32888992},
      {1.0, 0.996495, 0.62143768, 1.6091459, 1.1148432},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drive);
    Host host;
    host.Open();
    host.SetParam(kDriveA, c.drive);
    VarnokProbe p = host.probe();
    EXPECT_NEAR(p.driveA(), c.driveA, 1e-12);
    EXPECT_NEAR(p.gainA(), c.gainA, 1e-8);
    EXPECT_NEAR(p.invGainA(), c.invGainA, 1e-6);
    EXPECT_NEAR(p.sqrtTwoGainA(), c.sqrtTwoGainA, 1e-7);

    // Channel A's gains are saved after its own drive was set, so that the exact comparisons below
    // catch even a last-bit change caused by "Drive B".
    const double gainA = p.gainA(), invGainA = p.invGainA(), sqrtTwoGainA = p.sqrtTwoGainA();
    host.SetParam(kDriveB, c.drive);
    // Both channels share one taper, so channel A's column also serves as the expected value for
    // channel B.
    EXPECT_NEAR(p.driveB(), c.driveA, 1e-12);
    EXPECT_EQ(p.gainA(), gainA) << "a change of Drive B touched channel A's gains";
    EXPECT_EQ(p.invGainA(), invGainA);
    EXPECT_EQ(p.sqrtTwoGainA(), sqrtTwoGainA);
  }
}

TEST(VarnokParameters, ContourLevel) {
  struct Case {
    double contour, level;
  };
  // With the default's 1.010475 these ends pin three points of a curve: a straight line between
  // them would pass through 0.98355 at the middle.
  const Case cases[] = {{0.0, 0.5225}, {1.0, 1.4446}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contour);
    Host host;
    host.Open();
    host.SetParam(kContourA, c.contour);
    host.SetParam(kContourB, c.contour);
    EXPECT_NEAR(host.probe().contourLevelA(), c.level, 1e-12);
    EXPECT_NEAR(host.probe().contourLevelB(), c.level, 1e-12);
  }
}

// Clean mode halves "Input" from the current values of "Input" and
// "Clean/Crunch", never in place, and leaves "Drive A" unscaled: the order and
// number of changes do not matter, and a full pass over the same values gives
// the same fields.
TEST(VarnokParameters, CleanModeDoesNotDependOnTheOrderOfChanges) {
  struct Change {
    int index;
    double value;
  };
  struct Case {
    const char* name;
    std::vector<Change> changes;
    double input, drive, crunch;  // the values the changes end on (normalized)
  };
  // The last three numbers of a row must match where its changes end, because the comparison
  // instance is set from them. Repeated clean clicks are the telling case: halving the default 1.0
  // in place would give 0.25 after two clicks, where 0.5 is right.
  const Case cases[] = {
      {"input, drive, clean", {{kInput, 0.4}, {kDriveA, 0.7}, {kCleanCrunch, 0}}, 0.4, 0.7, 0},
      {"clean clicked twice before drive and input",
       {{kCleanCrunch, 0}, {kCleanCrunch, 0}, {kDriveA, 0.7}, {kInput, 0.4}},
       0.4, 0.7, 0},
      {"clean, crunch, clean, clean after the knobs",
       {{kDriveA, 0.7}, {kInput, 0.4}, {kCleanCrunch, 0}, {kCleanCrunch, 1}, {kCleanCrunch, 0},
        {kCleanCrunch, 0}},
       0.4, 0.7, 0},
      {"many clean clicks, then crunch",
       {{kCleanCrunch, 0}, {kCleanCrunch, 0}, {kCleanCrunch, 0}, {kInput, 0.4}, {kDriveA, 0.7},
        {kCleanCrunch, 0}, {kCleanCrunch, 1}},
       0.4, 0.7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host changed;
    changed.Open();
    for (const Change& change : c.changes) changed.SetParam(change.index, change.value);

    // The same values taken by one full pass (the pass on open).
    Host passed;
    // Set before Open, so these values wait for the opening pass, which derives all fields from
    // them at once. Opening first would turn this into another run of single changes.
    passed.SetParam(kInput, c.input);
    passed.SetParam(kDriveA, c.drive);
    passed.SetParam(kCleanCrunch, c.crunch);
    passed.Open();

    VarnokProbe a = changed.probe(), b = passed.probe();
    const double input = changed.Value(kInput);
    EXPECT_EQ(a.inputGain(), c.crunch < 0.5 ? input * 0.5 : input);
    // Exact equality is meant here: a single change and a full pass must do the same arithmetic on
    // the same values, not just come close.
    EXPECT_EQ(a.inputGain(), b.inputGain());
    EXPECT_EQ(a.driveA(), b.driveA()) << "clean mode scaled the drive of channel A";
    EXPECT_EQ(a.gainA(), b.gainA());
    EXPECT_EQ(a.invGainA(), b.invGainA());
    EXPECT_EQ(a.sqrtTwoGainA(), b.sqrtTwoGainA());
  }
}

// ---- The block engine -------------------------------------------------------

// The block engine against the frame-by-frame order, bit for bit: every
// factor, mono and stereo, block lengths around and beyond the engine's
// chunk, parameter changes between blocks and resets in mid-stream.
TEST(VarnokAudio, BlockEngineMatchesTheFrameByFrameOrder) {
  using frame_reference::Announce;
  using frame_reference::Frames;
  using frame_reference::Rate;
  using frame_reference::Set;
  using frame_reference::Suspend;
  const std::vector<frame_reference::Case> cases = {
      {"factor 4, mono, lead, blocks of 1, 7, 333 and 64",
       {Set(kChannel, 1), Set(kRhythmLead, 1), Set(kDriveB, 0.9), Frames(1), Frames(7),
        Frames(333), Frames(64)}},
      {"factor 8, stereo, crunch with bright and bottom, odd blocks",
       {Set(kOversampling, 1), Set(kMonoStereo, 1), Set(kCleanCrunch, 1), Set(kBrightA, 1),
        Set(kBottomA, 1), Set(kDriveA, 0.8), Frames(129), Frames(3), Frames(500)}},
      {"factor 2 at 88200 Hz, stereo clean, blocks longer than announced",
       {Rate(88200.0), Announce(64), Set(kMonoStereo, 1), Frames(1000), Frames(77)}},
      {"factor 4 at 96000 Hz, stereo rhythm with the Focus set, bottom and bright",
       {Rate(96000.0), Set(kOversampling, 1), Set(kMonoStereo, 1), Set(kChannel, 1),
        Set(kOpenFocusB, 1), Set(kBottomB, 1), Set(kBrightB, 1), Frames(257), Frames(31)}},
      {"automation between blocks: drives, tone controls, channel, voicings, bright",
       {Frames(50), Set(kDriveA, 0.9), Frames(50), Set(kLowA, 0.1), Set(kContourA, 0.9),
        Frames(13), Set(kBrightA, 1), Frames(40), Set(kDriveA, 0.2), Frames(40),
        Set(kChannel, 1), Frames(41), Set(kDriveB, 0.7), Set(kHighB, 0.9), Frames(42),
        Set(kRhythmLead, 1), Frames(43), Set(kOpenFocusB, 1), Set(kContourB, 0.1), Frames(44),
        Set(kChannel, 0), Set(kCleanCrunch, 1), Set(kOpenFocusA, 1), Frames(45)}},
      {"oversampling and mono/stereo switched in mid-stream",
       {Frames(100), Set(kOversampling, 1), Frames(100), Set(kMonoStereo, 1), Frames(99),
        Set(kOversampling, 0), Frames(101), Set(kMonoStereo, 0), Frames(50),
        Set(kOversampling, 1), Frames(0), Frames(1), Frames(2)}},
      {"sample rate, block size and suspend in mid-stream",
       {Set(kMonoStereo, 1), Frames(200), Rate(96000.0), Frames(33), Announce(17), Frames(17),
        Suspend(), Frames(300), Rate(44100.0), Frames(5), Frames(4100)}},
  };
  ExpectBlockEngineMatchesTheFrameByFrameOrder<Host>(cases);
}

// ---- Switches ---------------------------------------------------------------

#define MEMBER(m) IDLE_CHAIN_MEMBER(VarnokProbe, m)
using IdleBlocks = std::vector<IdleBlock<VarnokProbe>>;
const IdleBlocks kChannelAMembers = {
    MEMBER(triodeA1),       MEMBER(triodeA2),   MEMBER(triodeA3),     MEMBER(bottomShelfA),
    MEMBER(bottomCutA),     MEMBER(brightShelfA), MEMBER(crunchShelfA), MEMBER(cleanShelfA),
    MEMBER(lowpassA2),      MEMBER(toneStackOpenA), MEMBER(toneStackFocusA)};
const IdleBlocks kChannelBMembers = {
    MEMBER(triodeB1),       MEMBER(triodeB2),       MEMBER(triodeB3),    MEMBER(triodeB4),
    MEMBER(onePoleB1),      MEMBER(shelfB1),        MEMBER(lowpassB1),   MEMBER(rhythmShelfB),
    MEMBER(rhythmOnePoleB), MEMBER(leadShelfB),     MEMBER(leadOnePoleB), MEMBER(lowpassB2a),
    MEMBER(lowpassB2b),     MEMBER(onePoleB3),      MEMBER(lowpassB3a),  MEMBER(lowpassB3b),
    MEMBER(bottomShelfB),   MEMBER(brightPeakB),    MEMBER(toneStackOpenB), MEMBER(toneStackFocusB)};

// Each row: a switch, the channel it belongs to, and the blocks each position
// takes off the path. Every switch changes the output, and the blocks off the
// path keep their state untouched while the other position plays.
TEST(VarnokAudio, SwitchesChangeTheOutputAndLeaveTheUnusedPathAlone) {
  ExpectSwitchesChangeTheOutputAndLeaveTheUnusedPathAlone<Host, VarnokProbe>(
      kChannel, {
                    {"Channel", kChannel, -1, kChannelBMembers, kChannelAMembers},
                    {"Bottom A", kBottomA, 0, {MEMBER(bottomShelfA)}, {MEMBER(bottomCutA)}},
                    {"Bright A", kBrightA, 0, {MEMBER(brightShelfA)}, {}},
                    {"Clean/Crunch", kCleanCrunch, 0, {MEMBER(crunchShelfA)},
                     {MEMBER(cleanShelfA)}},
                    {"Open/Focus A", kOpenFocusA, 0, {MEMBER(toneStackFocusA)},
                     {MEMBER(toneStackOpenA)}},
                    {"Rhythm/Lead", kRhythmLead, 1, {MEMBER(leadShelfB), MEMBER(leadOnePoleB)},
                     {MEMBER(rhythmShelfB), MEMBER(rhythmOnePoleB)}},
                    {"Bottom B", kBottomB, 1, {MEMBER(bottomShelfB)}, {}},
                    {"Bright B", kBrightB, 1, {MEMBER(brightPeakB)}, {}},
                    {"Open/Focus B", kOpenFocusB, 1, {MEMBER(toneStackFocusB)},
                     {MEMBER(toneStackOpenB)}},
                });
}
#undef MEMBER

}  // namespace
