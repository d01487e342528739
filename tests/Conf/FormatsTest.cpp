// The descriptions: the layout masks, reference counting, the printed content, the derived values
// of video and the compatibility test's errors. The description fuzz target checks the rest: the
// setting accessors (where each write lands, the keys kept apart), Create's defaults, Clone,
// Compare, IsCompatible's answers, SetProperty and the option setters (with trees of their own),
// the derived values of every size, and the private data's references.
#include <Tarvek/Formats.h>

#include <cmath>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "Support/TestSupport.h"

namespace {

using namespace Tarvek::Conf;
using Tarvek::Core::Property;
using TarvekTest::MissingKey;
using Format = boost::intrusive_ptr<const IFormat>;

static_assert(std::is_same_v<std::underlying_type_t<ChannelLayout>, std::uint32_t>);

// Its arguments as a vector, to list many values without one line each.
template <class First, class... Rest>
std::vector<First> List(const First& first, const Rest&... rest) {
  return {first, rest...};
}

// Masks exchanged with media libraries must mean the same speakers there.
TEST(KeysTest, ChannelLayoutsAreLibavutilsMasks) {
#define SAME(name) std::pair<std::uint64_t, std::uint64_t>(CH_##name, AV_CH_##name)
  const auto rows =
      List(SAME(FRONT_LEFT), SAME(FRONT_RIGHT), SAME(FRONT_CENTER), SAME(LOW_FREQUENCY),
           SAME(BACK_LEFT), SAME(BACK_RIGHT), SAME(FRONT_LEFT_OF_CENTER),
           SAME(FRONT_RIGHT_OF_CENTER), SAME(BACK_CENTER), SAME(SIDE_LEFT), SAME(SIDE_RIGHT),
           SAME(TOP_CENTER), SAME(TOP_FRONT_LEFT), SAME(TOP_FRONT_CENTER), SAME(TOP_FRONT_RIGHT),
           SAME(TOP_BACK_LEFT), SAME(TOP_BACK_CENTER), SAME(TOP_BACK_RIGHT), SAME(LAYOUT_MONO),
           SAME(LAYOUT_STEREO), SAME(LAYOUT_2POINT1), SAME(LAYOUT_2_1), SAME(LAYOUT_SURROUND),
           SAME(LAYOUT_3POINT1), SAME(LAYOUT_4POINT0), SAME(LAYOUT_4POINT1), SAME(LAYOUT_2_2),
           SAME(LAYOUT_QUAD), SAME(LAYOUT_5POINT0), SAME(LAYOUT_5POINT1), SAME(LAYOUT_5POINT0_BACK),
           SAME(LAYOUT_5POINT1_BACK), SAME(LAYOUT_6POINT0), SAME(LAYOUT_6POINT1),
           SAME(LAYOUT_7POINT0), SAME(LAYOUT_7POINT1), SAME(LAYOUT_7POINT1_WIDE));
#undef SAME
  for (const auto& [ours, theirs] : rows) EXPECT_EQ(ours, theirs) << std::hex << "0x" << theirs;
}

// A description that records its destruction, to see when Release frees the whole object.
struct TrackedFormat : FormatBase {
  explicit TrackedFormat(bool* flag) : FormatBase("x"), destroyed(flag) {}
  ~TrackedFormat() override { *destroyed = true; }
  bool* destroyed;
};

// The count starts at 0 for the first intrusive_ptr to take; only the Release that reaches 0
// frees the object, derived part included.
TEST(FormatBaseTest, OnlyTheLastReleaseFreesTheObject) {
  bool destroyed = false;
  const auto* raw = new TrackedFormat(&destroyed);
  EXPECT_EQ(raw->GetRefCount(), 0);
  boost::intrusive_ptr<const IFormat> held(raw);
  EXPECT_EQ(raw->AddRef(), 2);
  EXPECT_EQ(raw->Release(), 1);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(held.detach()->Release(), 0);
  EXPECT_TRUE(destroyed);
}

// The runtime entry key is read by tools that inspect descriptions, so its text is fixed; runtime
// entries print in insertion order, top level only ("a.b" shows as the empty "a").
TEST(FormatBaseTest, NewBaseAndItsPrintedContent) {
  FormatBase base("desc");
  auto& internal = base.GetInternalProperties();
  Property metadata("ignored");
  metadata.SetChildT<std::string>("language", "eng");
  base.SetMetadata(metadata);
  internal.put("zeta", "1");
  internal.put("a.b", "hidden");
  internal.put("alpha", "two words");
  testing::internal::CaptureStdout();  // standard output, at the descriptor
  base.PrintContent();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "======External props:=====\n"
            "desc (container)\n"
            "  metadata (container)\n"
            "    language (string): \"eng\"\n"
            "======Runtime props:=======\n"
            "object_name: desc\n"
            "zeta: 1\n"
            "a: \n"
            "alpha: two words\n");
}

// The layout is read by people diagnosing streams and by tools that diff it: fixed to the byte,
// the empty object name included.
TEST(FormatCodecTest, PrintContentOfNewDescriptionIsExact) {
  testing::internal::CaptureStdout();  // standard output, at the descriptor
  FormatCodec::Create()->PrintContent();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "======External props:=====\n"
            "<unnamed> (container)\n"
            "  metadata (container)\n"
            "  encode_options (container)\n"
            "  analyze_options (container)\n"
            "  codec_name (string): \"Unknown codec\"\n"
            "======Runtime props:=======\n"
            "object_name: \n");
}

// Numerator over denominator, the denominator read first: when it is 0 the rate is 0 and the
// numerator is not read at all.
TEST(FormatCodecVideoTest, FrameRateReadsTheDenominatorFirst) {
  const auto video = FormatCodecVideo::Create();
  EXPECT_EQ(MissingKey([&] { video->GetFrameRate(); }), IFormatCodecVideo::TAG_TIMEBASE_D);
  video->SetFrameRateDen(0);
  EXPECT_EQ(video->GetFrameRate(), 0.0);
  video->SetFrameRateDen(1);
  EXPECT_EQ(MissingKey([&] { video->GetFrameRate(); }), IFormatCodecVideo::TAG_TIMEBASE_N);
  video->SetFrameRate(4294967295u, 2);
  EXPECT_DOUBLE_EQ(video->GetFrameRate(), 4294967295.0 / 2);
}

// InitByFrameAspect stores the pixel aspect that gives the frame aspect back; a reduced term
// beyond 32 bits keeps its low 32 bits; 0:0 is not a number. The description fuzz target checks
// the reduced products of every other size and aspect.
TEST(FormatCodecVideoTest, FrameAndPixelAspectsConvertExactly) {
  const auto video = FormatCodecVideo::Create();
  using Pair = std::pair<unsigned, unsigned>;
  video->InitByFrameAspect(720, 576, 16, 9);
  EXPECT_EQ(Pair(video->GetPixelAspectX(), video->GetPixelAspectY()), Pair(64, 45));
  video->InitByFrameAspect(65536, 65536, 65536, 32768);  // 2^32 : 2^31
  EXPECT_EQ(Pair(video->GetPixelAspectX(), video->GetPixelAspectY()), Pair(2, 1));
  // (2^32-1)(2^32-2) : 2 reduces to (2^32-1)(2^31-1) : 1.
  video->InitByPixelAspect(4294967295u, 1, 4294967294u, 2);
  EXPECT_EQ(Pair(video->GetFrameAspectX(), video->GetFrameAspectY()), Pair(2147483649u, 1));
  video->InitByPixelAspect(0, 0, 1, 1);
  EXPECT_TRUE(std::isnan(video->GetFrameAspect()));
}

// Each kind's answers are checked by the description fuzz target over pairs of its descriptions,
// the base's here: it accepts anything. A missing setting throws naming the first one read, and
// the other description gets its reference back.
TEST(CompatibilityTest, BaseAcceptsAnythingAndMissingSettingsAreNamed) {
  EXPECT_TRUE(Format(new FormatBase("base"))->IsCompatible(nullptr));
  const auto sd = FormatCodecVideo::Create();
  sd->InitByPixelAspect(720, 576, 64, 45);
  const auto bare = FormatCodecVideo::Create();
  EXPECT_EQ(MissingKey([&] { sd->IsCompatible(bare); }), IFormatCodecVideo::TAG_WIDTH);
  EXPECT_EQ(bare->GetRefCount(), 1);
  EXPECT_EQ(MissingKey([&] { bare->IsCompatible(sd); }), IFormatCodecVideo::TAG_WIDTH);
  EXPECT_EQ(sd->GetRefCount(), 1);
  const auto rateOnly = FormatCodecAudio::Create();
  rateOnly->SetSampleRate(48000);
  EXPECT_EQ(MissingKey([&] { rateOnly->IsCompatible(rateOnly); }), IFormatCodecAudio::TAG_LAYOUT);
  EXPECT_EQ(rateOnly->GetRefCount(), 1);
}

}  // namespace
