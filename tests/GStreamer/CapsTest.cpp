// The GStreamer bridge against GStreamer itself: every row's caps are accepted by the parser or
// decoder that GStreamer's registry has for them, raw caps read as GStreamer's own video and
// audio info read them, descriptions survive caps and their text, and bad caps are refused with
// the field named.
#include <Tarvek/Formats.h>
#include <Tarvek/GStreamer/Caps.h>
#include <gst/audio/audio.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <boost/exception/get_error_info.hpp>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
}

namespace {

using namespace Tarvek;
using Conf::IFormatCodec;

const std::uint8_t kAvcC[] = {0x01, 0x64, 0x00, 0x28, 0xFF, 0xE1, 0x00, 0x04, 0x67,
                              0x64, 0x00, 0x28, 0x01, 0x00, 0x02, 0x68, 0xEE};
const std::uint8_t kAacLc[] = {0x11, 0x90};
const std::uint8_t kHeAac[] = {0x2B, 0x11, 0x88};
const std::uint8_t kHeAacV2[] = {0xEB, 0x09, 0x88};

// A description of `row`'s codec with every setting the caps carry.
boost::intrusive_ptr<IFormatCodec> Describe(const GStreamer::CapsMapping& row) {
  boost::intrusive_ptr<IFormatCodec> description;
  if (row.codecType == 0) {
    auto video = Conf::FormatCodecVideo::Create();
    video->InitByPixelAspect(1280, 720, 4, 3);
    video->SetFrameRate(30000, 1001);
    description = video;
  } else if (row.codecType == 1) {
    auto audio = Conf::FormatCodecAudio::Create();
    audio->SetSampleRate(48000);
    // G.711 carries at most two channels.
    const bool g711 = std::string(row.codecId).find("law") != std::string::npos;
    audio->SetChannelLayout(g711 ? Conf::CH_LAYOUT_STEREO : Conf::CH_LAYOUT_5POINT1);
    // PCM caps carry the sample format: libavcodec's encoder of the codec says which.
    if (std::string(row.mediaType) == "audio/x-raw")
      audio->SetSampleFormat(avcodec_find_encoder_by_name(row.codecId)->sample_fmts[0]);
    description = audio;
  } else {
    description = Conf::FormatCodecSubtitle::Create();
  }
  description->SetCodecID(row.codecId);
  const std::string id = row.codecId;
  if (id == "h264") description->SetPrivateData(CreateBlob(kAvcC, sizeof kAvcC));
  if (id == "aac") description->SetPrivateData(CreateBlob(kAacLc, sizeof kAacLc));
  if (id == "aac_he") description->SetPrivateData(CreateBlob(kHeAac, sizeof kHeAac));
  if (id == "aac_he_v2") description->SetPrivateData(CreateBlob(kHeAacV2, sizeof kHeAacV2));
  return description;
}

// The element of GStreamer's registry that parses or decodes each codec, as "prefix=element" by
// codec identifier prefix; for PGS subtitles, which GStreamer does not decode, the demuxer that
// gives them.
constexpr const char* kElements =
    "h264=h264parse hevc=h265parse vp9=vp9parse av1=av1parse mpeg2video=mpegvideoparse "
    "mpeg4=mpeg4videoparse prores=avdec_prores dnx=avdec_dnxhd aac=aacparse mp3=mpegaudioparse "
    "ac3=ac3parse eac3=ac3parse alac=avdec_alac flac=flacparse opus=opusparse "
    "vorbis=vorbisparse pcm_alaw=alawdec pcm_mulaw=mulawdec ass=assrender ssa=assrender "
    "subrip=subparse webvtt=subparse dvd_subtitle=dvdsubdec dvb_subtitle=dvbsuboverlay "
    "hdmv_pgs_subtitle=matroskademux text=webvttenc";

std::string ElementFor(const std::string& codecId) {
  std::istringstream pairs(kElements);
  for (std::string pair; pairs >> pair;) {
    const std::size_t equals = pair.find('=');
    if (codecId.rfind(pair.substr(0, equals), 0) == 0) return pair.substr(equals + 1);
  }
  return "";
}

// Raw video of every libavutil pixel format the bridge maps reads in GStreamer with the same bit
// depth and plane count (a palette is a plane of its own in GStreamer). The fuzz corpus holds
// these caps, so the round trip back to the pixel format is checked there.
TEST(GStreamerCapsTest, RawVideoAgreesWithVideoInfo) {
  gst_init(nullptr, nullptr);
  int mapped = 0;
  for (const AVPixFmtDescriptor* format = av_pix_fmt_desc_next(nullptr); format;
       format = av_pix_fmt_desc_next(format)) {
    auto video = Conf::FormatCodecVideo::Create();
    video->SetCodecID("rawvideo");
    video->InitByPixelAspect(640, 480, 1, 1);
    video->SetPixelFormat(av_pix_fmt_desc_get_id(format));
    g_autoptr(GstCaps) caps = nullptr;
    try {
      caps = GStreamer::ToCaps(video);
    } catch (const GStreamer::CapsError&) {
      continue;
    }
    ++mapped;
    GstVideoInfo info;
    ASSERT_TRUE(gst_video_info_from_caps(&info, caps)) << format->name;
    EXPECT_EQ(GST_VIDEO_INFO_COMP_DEPTH(&info, 0), format->comp[0].depth) << format->name;
    const int palette = (format->flags & AV_PIX_FMT_FLAG_PAL) != 0 ? 1 : 0;
    EXPECT_EQ(static_cast<int>(GST_VIDEO_INFO_N_PLANES(&info)),
              av_pix_fmt_count_planes(video->GetPixelFormat()) + palette)
        << format->name;
  }
  EXPECT_GE(mapped, 50);
}

// Every row's caps are taken by its element (raw audio read by GStreamer's audio info), and go to
// text and back (which only fixed caps do) as the same description, private data included (its
// codec_data is in the text written again); rows whose caps another row already gives read back
// as that row's codec.
TEST(GStreamerCapsTest, EveryRowRoundTripsAndIsAcceptedByGStreamer) {
  gst_init(nullptr, nullptr);
  std::size_t count = 0;
  const GStreamer::CapsMapping* rows = GStreamer::GetCapsMappings(count);
  std::map<std::string, std::string> firstWithCaps;
  std::string missing;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string id = rows[i].codecId;
    if (id == "rawvideo") continue;
    const auto description = Describe(rows[i]);
    const std::string text = GStreamer::ToCapsString(description);
    const auto back = GStreamer::FromCapsString(text);
    EXPECT_EQ(back->GetCodecID(), firstWithCaps.emplace(text, id).first->second) << text;
    back->SetCodecID(id);  // then the whole description is the same
    EXPECT_TRUE(back->Compare(description)) << text;
    EXPECT_EQ(GStreamer::ToCapsString(back), text);

    g_autoptr(GstCaps) caps = GStreamer::ToCaps(description);
    if (std::string(rows[i].mediaType) == "audio/x-raw") {
      // PCM reads in GStreamer with its rate, channels and libavcodec's sample size.
      GstAudioInfo info;
      ASSERT_TRUE(gst_audio_info_from_caps(&info, caps)) << id;
      const AVCodecID codec = avcodec_descriptor_get_by_name(id.c_str())->id;
      EXPECT_EQ(std::make_tuple(GST_AUDIO_INFO_RATE(&info), GST_AUDIO_INFO_CHANNELS(&info),
                                GST_AUDIO_INFO_WIDTH(&info),
                                GST_AUDIO_INFO_LAYOUT(&info) == GST_AUDIO_LAYOUT_NON_INTERLEAVED),
                std::make_tuple(48000, 6, av_get_bits_per_sample(codec),
                                id.find("planar") != std::string::npos))
          << id;
      continue;
    }
    const std::string element = ElementFor(id);
    ASSERT_FALSE(element.empty()) << id;
    GstElementFactory* factory = gst_element_factory_find(element.c_str());
    if (!factory) {
      missing += " " + element;
      continue;
    }
    EXPECT_TRUE(element == "matroskademux" ? gst_element_factory_can_src_any_caps(factory, caps)
                                           : gst_element_factory_can_sink_any_caps(factory, caps))
        << element << " refuses " << text;
    gst_object_unref(factory);
  }
  if (!missing.empty()) GTEST_SKIP() << "elements not installed:" << missing;
}

std::string FieldOfError(const std::function<void()>& call) {
  try {
    call();
  } catch (const GStreamer::CapsError& error) {
    const std::string* field = boost::get_error_info<GStreamer::CapsError::FieldInfo>(error);
    return field ? *field : "(no field)";
  }
  return "(accepted)";
}

// Fields without a place in the interfaces are kept, typed, under the metadata; caps that do not
// parse or hold a bad field are refused with the field named, and so are descriptions caps cannot
// carry (the tool's transcript has caps not fixed, an avcC record cut short, a description without
// a codec and a codec without caps).
TEST(GStreamerCapsTest, OtherFieldsAreKeptBadOnesNamed) {
  gst_init(nullptr, nullptr);
  const auto kept = GStreamer::FromCapsString(
      "video/x-vp9, profile=(string)2, level=(int)41, interlaced=(boolean)true");
  const Core::Property& metadata = kept->GetMetadata();
  EXPECT_EQ(metadata["profile"].GetString(), "2");
  EXPECT_EQ(metadata["level"].GetInt64(), 41);
  EXPECT_TRUE(metadata["interlaced"].GetBool());
  const struct {
    const char* caps;
    const char* field;
  } kBad[] = {
      {"video/x-h264, width=(int)", ""},
      {"video/x-h264; video/x-h265", ""},
      {"ANY", ""},
      {"image/x-unknown", ""},
      {"video/x-h264, width=(string)wide, height=(int)5", "width"},
      {"video/x-h264, width=(int)-4, height=(int)5", "width"},
      {"video/x-h264, stream-format=(string)avc", "codec_data"},
      {"video/x-h265, stream-format=(string)hvc1, codec_data=(buffer)02", "codec_data"},
      {"audio/mpeg, mpegversion=(int)4, stream-format=(string)raw, codec_data=(buffer)f8",
       "codec_data"},
      {"video/x-h264, codec_data=(string)0164", "codec_data"},
      {"audio/mpeg, mpegversion=(int)3", "mpegversion"},
      {"audio/mpeg, mpegversion=(string)4", "mpegversion"},
      {"audio/mpeg", "mpegversion"},
      {"audio/mpeg, mpegversion=(int)1, layer=(int)1", "layer"},
      {"video/mpeg, mpegversion=(int)2, systemstream=(boolean)true", "systemstream"},
      {"audio/x-raw, format=(string)S16LE, layout=(string)interleaved, rate=(int)0", "rate"},
      {"audio/x-raw, format=(string)S16LE, layout=(string)interleaved, channels=(int)3, "
       "channel-mask=(bitmask)0x3",
       "channel-mask"},
      {"audio/x-raw, format=(string)S16LE, layout=(string)interleaved, channels=(int)2, "
       "channel-mask=(bitmask)0x8000000000000003",
       "channel-mask"},
      {"audio/x-raw, format=(string)S64LE, layout=(string)interleaved", "format"},
      {"video/x-raw, format=(string)NOPE", "format"},
      {"video/x-raw, width=(int)4", "format"},
      {"video/x-raw, format=(string)NULL", "format"},
      {"text/x-raw, format=(string)NULL", "format"},
      {"video/x-vp9, profile=(string)NULL", "profile"},
  };
  for (const auto& bad : kBad)
    EXPECT_EQ(FieldOfError([&] { GStreamer::FromCapsString(bad.caps); }), bad.field) << bad.caps;

  auto generic = Conf::FormatCodec::Create();
  generic->SetCodecID("h264");
  EXPECT_EQ(FieldOfError([&] { GStreamer::ToCaps(generic); }), "");
  auto video = Conf::FormatCodecVideo::Create();
  video->SetCodecID("rawvideo");
  EXPECT_EQ(FieldOfError([&] { GStreamer::ToCaps(video); }), "pix_fmt");
  video->SetCodecID("h264");
  video->InitByPixelAspect(0x80000000u, 4, 1, 1);
  EXPECT_EQ(FieldOfError([&] { GStreamer::ToCaps(video); }), "width");
}

}  // namespace
