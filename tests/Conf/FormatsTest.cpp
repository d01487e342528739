// The descriptions: the layout masks, reference counting, the printed content, the derived values
// of video and the compatibility test of every kind. The description fuzz target checks the rest:
// the setting accessors (where each write lands, the keys kept apart), Create's defaults, Clone,
// Compare, SetProperty and the option setters (with trees of their own), and the private data's
// references.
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
using TarvekTest::CatchAs;
using TarvekTest::MissingKey;
using Format = boost::intrusive_ptr<const IFormat>;

static_assert(std::is_same_v<std::underlying_type_t<ChannelLayout>, std::uint32_t>);

template <class T, class = void>
struct HasClone : std::false_type {};
template <class T>
struct HasClone<T, std::void_t<decltype(std::declval<T&>().Clone())>> : std::true_type {};
// Video and audio descriptions clone through const ones too; subtitles only through non-const.
static_assert(HasClone<const IFormatCodecVideo>::value &&
              HasClone<const IFormatCodecAudio>::value && HasClone<IFormatCodecSubtitle>::value &&
              !HasClone<const IFormatCodecSubtitle>::value);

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
  for (const auto& [ours, theirs] : rows) {
    EXPECT_EQ(static_cast<std::uint64_t>(ours), theirs) << std::hex << "libavutil's 0x" << theirs;
  }
}

// A description that records its destruction, to see when Release frees the whole object.
class TrackedFormat : public FormatBase {
 public:
  TrackedFormat(const std::string& name, bool* destroyed)
      : FormatBase(name), destroyed_(destroyed) {}
  ~TrackedFormat() override { *destroyed_ = true; }

 private:
  bool* destroyed_;
};

// The count starts at 0 for the first intrusive_ptr to take; only the Release that reaches 0
// frees the object, derived part included.
TEST(FormatBaseTest, OnlyTheLastReleaseFreesTheObject) {
  bool destroyed = false;
  const auto* raw = new TrackedFormat("x", &destroyed);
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
  TarvekTest::CaptureStdout capture;
  base.PrintContent();
  EXPECT_EQ(capture.Text(),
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
  TarvekTest::CaptureStdout capture;
  FormatCodec::Create()->PrintContent();
  EXPECT_EQ(capture.Text(),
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

boost::intrusive_ptr<IFormatCodecVideo> Video(unsigned w, unsigned h, unsigned x, unsigned y) {
  auto video = FormatCodecVideo::Create();
  video->InitByPixelAspect(w, h, x, y);
  return video;
}

boost::intrusive_ptr<IFormatCodecAudio> Audio(int rate, ChannelLayout layout, AVSampleFormat f) {
  auto audio = FormatCodecAudio::Create();
  audio->SetSampleRate(rate);
  audio->SetChannelLayout(layout);
  audio->SetSampleFormat(f);
  return audio;
}

// Video compares the geometry, audio the rate, layout and sample format, and neither accepts null
// or another kind; the base and subtitles accept anything. The other description gets its
// reference back, also when a missing setting throws (the first one read is named). The
// description fuzz target checks the answers over every pair of its descriptions.
TEST(CompatibilityTest, EachKindComparesItsOwnSettingsOnly) {
  const auto sd = Video(720, 576, 64, 45);
  const auto stereo = Audio(48000, CH_LAYOUT_STEREO, AV_SAMPLE_FMT_FLTP);
  const Format codec = FormatCodec::Create();
  const struct {
    Format a, b;
    bool compatible;
  } rows[] = {
      {sd, sd->Clone(), true},
      {sd, Video(720, 576, 64, 46), false},
      {sd, codec, false},
      {stereo, Audio(48000, CH_LAYOUT_STEREO, AV_SAMPLE_FMT_FLTP), true},
      {stereo, Audio(48000, CH_LAYOUT_STEREO, AV_SAMPLE_FMT_S16), false},
      {stereo, nullptr, false},
      {FormatCodecSubtitle::Create(), stereo, true},
      {new FormatBase("base"), codec, true},
  };
  int index = 0;
  for (const auto& row : rows) {
    const int held = row.b ? row.b->GetRefCount() : 0;
    EXPECT_EQ(row.a->IsCompatible(row.b), row.compatible) << "row " << index++;
    EXPECT_EQ(row.b ? row.b->GetRefCount() : 0, held);
  }

  const auto bare = FormatCodecVideo::Create();
  const auto rateOnly = FormatCodecAudio::Create();
  rateOnly->SetSampleRate(48000);
  const int sdHeld = sd->GetRefCount(), stereoHeld = stereo->GetRefCount();
  EXPECT_EQ(MissingKey([&] { sd->IsCompatible(bare); }), IFormatCodecVideo::TAG_WIDTH);
  EXPECT_EQ(bare->GetRefCount(), 1);
  EXPECT_EQ(MissingKey([&] { bare->IsCompatible(sd); }), IFormatCodecVideo::TAG_WIDTH);
  EXPECT_EQ(MissingKey([&] { rateOnly->IsCompatible(stereo); }), IFormatCodecAudio::TAG_LAYOUT);
  EXPECT_EQ(sd->GetRefCount(), sdHeld);
  EXPECT_EQ(stereo->GetRefCount(), stereoHeld);
}

}  // namespace
